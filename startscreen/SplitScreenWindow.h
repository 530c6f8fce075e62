#pragma once

#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QVector>

class MainWindow;

namespace Ui {
class SplitScreenWindow;
}

/// A full-screen container in which two or more lesson windows are shown side
/// by side. Each window joins with MainWindow::joinSplitScreen and becomes a
/// child of the container's central widget; exactly one of them is active (it
/// is MainWindow::current and shows its command bar and canvas frame). A
/// window that is minimised or closed leaves; when one is left, the container
/// hands it back as an ordinary window and deletes itself later.
///
/// The container owns no lesson window beyond being their parent while they
/// are in it. Created by the start screen; GUI thread only.
class SplitScreenWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SplitScreenWindow(QWidget *parent = nullptr);
    ~SplitScreenWindow() override;

    /// Takes the windows in (in layout order), lays them out over the
    /// container, activates the first and makes the container currentWindow.
    /// Called once, after the container has been shown.
    void setWindows(const QList<MainWindow *> &windows);
    QList<MainWindow *> windows() const { return m_windows; }

    /// Moves the command bar and canvas frame from the current lesson window
    /// (when it is one of ours) to window, and makes window current.
    void activate(MainWindow *window);

    /// The cells of n windows over a container of the given size, in window
    /// order (pixels of the central widget). Two or more windows share rows
    /// and columns, an odd last one takes the rightmost column at full
    /// height; one window fills the container, none gives no cells.
    static QVector<QRect> layoutRects(int n, QSize size);

public slots:
    void windowActivated(MainWindow *window);
    void windowRemoved(MainWindow *window);

private:
    void layoutWindows();

    Ui::SplitScreenWindow *ui;
    QList<MainWindow *> m_windows;
};
