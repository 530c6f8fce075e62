#pragma once

#include "canvas/Canvas.h"
#include "document/ShapePtr.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>

class Calculator;
class GroupListSetup;
class RandomizerOverlay;
class RandomizerSetup;
class Canvas;
class CloudDrive;
class Document;
class Image;
class Instrument;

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

    // --- instruments ---
    // The lesson shown by the canvas, or null without canvas or lesson.
    Document *document() const;
    // Makes the instrument stored under typeName with this window as parent,
    // unshown; null for a name this window cannot make.
    Instrument *createInstrument(const QString &typeName);
    // Makes the process-wide instrument factory make instruments for this
    // window (null after the window is gone). loadLesson does it first.
    void installInstrumentFactory();
    // A new calculator, unshown, centred over this window; its close button
    // and its text key are connected to this window.
    Calculator *createCalculator();
    // The calculator opened by showCalculator or shown with the lesson, or null.
    Calculator *openCalculator() const;
    // After a lesson has been read: shows every instrument of the lesson's
    // list and keeps each as the open one of its kind (of several of one kind,
    // the last in the list).
    void showDocumentInstruments();

    // --- class groups and randomizer (MainWindowGroups.cpp) ---
public slots:
    // Opens the group list editor without blocking, or closes the open one.
    // Neither reads nor writes groups.config: the editor's Save and Cancel do.
    void showGroups();
    // Opens the randomizer's set-up, or closes the open one. Its OK runs the
    // draw on a RandomizerOverlay over the whole window.
    void showRandomizer();

public:
    GroupListSetup *openGroupListSetup() const;
    RandomizerSetup *openRandomizerSetup() const;
    // The overlay of the last draw while it is open, or null.
    RandomizerOverlay *randomizerOverlay() const;

private:
    void runRandomizerDraw(RandomizerSetup *setup);
    QPointer<GroupListSetup> m_groupListSetup;
    QPointer<RandomizerSetup> m_randomizerSetup;
    QPointer<RandomizerOverlay> m_randomizerOverlay;

public:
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

    // Instruments
    // Places `expression` on the canvas's page as a new, selected text box
    // with its top-left corner at (40, 40).
    void addCalcText(const QString &expression);
    // Opens a calculator, or closes the open one.
    void showCalculator();
    // A dialog instrument was closed by its close button: it leaves its list
    // and is deleted later.
    void instrumentRejected();

private:
    QPointer<Canvas> m_canvas;
    QString m_filePath;
    CloudDrive *m_cloudDrive = nullptr;

    // --- instruments ---
    // The instrument list that `instrument` belongs in: the current page's
    // for a page-bound one, else the lesson's; null without a lesson.
    QList<Instrument *> *instrumentListFor(Instrument *instrument);
    QPointer<Calculator> m_calculator;
};
