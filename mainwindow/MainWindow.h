#pragma once

#include <QMainWindow>
#include <QString>

class CloudDrive;

// The lesson window: one per open lesson. For now it shows an empty board and
// knows how to be shown, to report that and to be closed; the lesson, canvas and
// command bar grow into it later.
//
// Owned by nobody: created without parent and deleted when it is closed
// (Qt::WA_DeleteOnClose). GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window full screen when the fullScreen setting is on, else
    // maximised; makes it currentWindow and MainWindow::current; emits hasShown
    // before it returns. With fadeIn, the window opacity then runs from 0.05 to 1
    // over 1000 ms and transitionDone follows.
    void showWindow(bool fadeIn);

    // Opens the lesson file at path (a cloud file when drive is set) into the
    // window. With remember, the window keeps the path as the one it saves to.
    // Returns false when the lesson could not be read; the window then keeps an
    // empty lesson.
    bool loadLesson(const QString &path, CloudDrive *drive, bool remember);

    // The path the lesson was opened from or last saved to; empty for a new lesson.
    QString filePath() const { return m_filePath; }

    // The current lesson window (the active one in split screen), or null.
    static MainWindow *current;

signals:
    void hasShown();
    void transitionDone();

private:
    QString m_filePath;
    CloudDrive *m_cloudDrive = nullptr;
};
