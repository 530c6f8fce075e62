#pragma once

#include "canvas/Canvas.h"
#include "document/ShapePtr.h"

#include <QColor>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>

class Canvas;
class CloudDrive;
class Image;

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

    /// Makes `canvas` (not owned) the window's board: connects its requests
    /// to the slots below.
    void setCanvas(Canvas *canvas);
    Canvas *canvas() const { return m_canvas; }

signals:
    void hasShown();
    void transitionDone();

public slots:
    // Requests of the canvas. Page moves go through the canvas's document;
    // the bars, links and tools they open come with the command bar.
    void updateOffScreenBar(QRectF selectionBounds);
    void canvasContainerFocused(ContainerPtr oldFocused);
    void addOrNextPage();
    void previousPage();
    void nextPage();
    void nextPageAnimated();
    /// Shows page `index` of the document on the canvas; nothing out of range.
    void changePage(int index);
    void updateFullScreen();
    void exitKelpa();
    void minimize();
    void linkToPage(ShapePtr shape);
    void linkToFile(ShapePtr shape);
    void linkToWebPage(ShapePtr shape);
    void showPageBar();
    void closePageBar();
    /// The document's background becomes `image` and `color`; every page
    /// gets a transparent colour, no picture and no alignment of its own.
    void backgroundAllPages(QPixmap image, QColor color);
    void resetActivity();
    /// Writes the number of questions (tags, groups, quiz cards) of the
    /// canvas's page into `count`.
    void countQuestions(int &count);
    void fillViewport(Image *image);
    void resetTool();
    void colorPickMode(bool enabled);

private:
    QPointer<Canvas> m_canvas;
    QString m_filePath;
    CloudDrive *m_cloudDrive = nullptr;
};
