#pragma once

#include "canvas/Canvas.h"
#include "document/DownloadHandler.h"
#include "document/PageOperations.h"
#include "document/ShapePtr.h"
#include "medical/WardListeners.h"
#include "online/MediaData.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <list>
#include <memory>

class AccountWidget;
class BulletsWidget;
class AnalogClockTool;
class AnalogStopwatchTool;
class CommandBar;
class CommandBarButton;
class CommandBarPopup;
class Calculator;
class DigitalClock;
class Stopwatch;
class TrafficLight;
class GroupListSetup;
class Progress;
class QuickWidget;
class ShapeFactory;
class RandomizerOverlay;
class RandomizerSetup;
class Canvas;
class CloudDrive;
class LessonSession;
class FileBrowser;
class Edition;
class StylePopup;
class BookmarkBrowser;
class EquipmentDialog;
class PodcastBrowser;
class QDialog;
class RssReader;
class Document;
class Image;
class Instrument;
class CurtainOverlay;
class SpotlightOverlay;
class RulerOverlay;
class ScreenRecorder;
class GestureCommand;
class DesktopToolbar;

// The lesson window: one per open lesson. It owns the lesson's Document and
// the canvas that shows it, opens lesson files into it, saves it, exports and
// prints its pages, and closes (asking about unsaved changes) or minimises
// to the start screen.
//
// Saving. Every save writes a snapshot of the lesson (Document::snapshot),
// taken before anything can process input, so what is written is the lesson
// as it was when the save began. A save counts as done only when the package
// is complete and synced on disk; otherwise the previous file stays, the
// lesson stays modified and the teacher is told why. The lesson is marked
// saved only when nothing changed after the snapshot. The save that precedes
// closing runs on a worker thread (SaveWorker) while the window is hidden;
// the window closes when it succeeded and comes back when it failed.
//
// Owned by nobody: created without parent and deleted when it is closed
// (Qt::WA_DeleteOnClose). GUI thread only.
class IconOverlay;
class QParallelAnimationGroup;
class QQuickItemGrabResult;
class QTimer;
class PageBar;

class MainWindow : public QMainWindow, public DownloadHandler, public PageOperations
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
    QString filePath() const;
    CloudDrive *cloudDrive() const;
    /// The life of the lesson this window shows: its origin, open, save,
    /// the question on closing and its modified state.
    LessonSession *session() const { return m_session; }

    // Asks about unsaved changes, leaves split screen and closes the window
    // (to a new start screen with toStartScreen, for a free window). Returns
    // 0 when the lesson is being saved, 1 when there was nothing to save or
    // the changes were discarded, 2 when the user cancelled (or the save
    // could not start): the window then stays as it was. A window that does
    // not go to a start screen logs the account out as it closes, unless
    // logOut is false: the start screen's exit closes its minimised lessons
    // one by one and logs out itself once all of them are closed, so that
    // one cancelled lesson leaves the account signed in.
    int closeLesson(bool toStartScreen, bool logOut = true);
    // With hideOnly the window is only hidden (a background save ends it);
    // otherwise the lesson's instruments close and the window closes.
    void finishClose(bool hideOnly);

    // Saves the lesson: asks for a path with askPath, when none is known or
    // its cloud drive is no longer signed in. Returns true when a save or
    // upload was started (a foreground save has then finished), or when it
    // waits for the save that runs (see saveTo).
    bool saveLesson(bool closeAfter, bool askPath);
    // One save of the lesson at a time: asked while one runs (its progress
    // box lets taps through), the save waits and starts when the running
    // one has ended, with what is on the board then; a waiting close stays
    // waiting when a plain save is asked after it. A window whose close
    // waits for its save is hidden, as during a background save.
    bool saveTo(bool closeAfter, const QString &path, CloudDrive *drive);
    // Whether a save that closes the window runs or waits.
    bool closingAfterSave() const;
    // Saves on the GUI thread; false (with the error shown) when it failed.
    bool saveNow(const QString &path, QSize thumbnailSize, std::function<void()> onDone,
                 std::function<void(QPixmap)> onThumbnail);
    // Saves on a worker thread and closes the window when that succeeded.
    bool saveInBackground(const QString &path, QSize thumbnailSize, std::function<void()> onDone,
                          std::function<void(QPixmap)> onThumbnail);
    // The current page painted into size (120 x 80 when empty).
    QPixmap renderThumbnail(QSize size) const;
    // Writes bytes of a failed upload to a free name in the Documents product
    // folder and tells the user where they went.
    void saveUploadLocally(const QString &name, const QByteArray &bytes);
    // A path in the Documents product folder for name that names no file yet:
    // separators and ".." in name are replaced, numbered "_N" before the
    // suffix (".klp" for lessons, a picture keeps its own).
    static QString uniqueLessonPath(const QString &name);
    // Splits a cloud path after prefix into folder id and file name.
    static bool splitCloudPath(const QString &path, const QString &prefix, QString *folderId, QString *name);
    // Edge of the command-bar buttons for a primary screen screenHeight high.
    static int buttonSizeFor(int screenHeight);
    int buttonSize() const { return m_buttonSize; }
    // The minimised-lesson picture (240 x 180), taken by homeMinimize.
    QPixmap thumbnail() const { return m_thumbnail; }
    // The size of the screen the window is on.
    QSize currentScreenSize() const;

    // Split screen (called by the split-screen container).
    void joinSplitScreen(QWidget *container);
    void leaveSplitScreen();
    void showCommandBar();
    void hideCommandBar();
    void showCanvasFrame();
    void hideCanvasFrame();

    // How a closing window opens a new start screen (installed by the start
    // screen): with fadeIn, transitionDone runs once its fade has finished.
    using StartScreenOpener = std::function<void(bool fadeIn, std::function<void()> transitionDone)>;
    static StartScreenOpener &startScreenOpener();
    // How a window is minimised to the start screen's list (installed by the
    // start screen); without it the window is only hidden.
    using Minimizer = std::function<void(MainWindow *window)>;
    static Minimizer &minimizer();

    // Page operations of the add and remove page commands, on the window's
    // own lesson: the canvas then shows the lesson's current page.
    void appendPage(PagePtr page) override;
    bool takePage(PagePtr page, PagePtr replacement) override;
    bool takePageAt(int index, PagePtr replacement) override;
    void insertPage(PagePtr page, int index, bool removeReplacement) override;

    BulletsWidget *bulletsWidget() const { return m_bullets; }
    AccountWidget *accountWidget() const { return m_accountWidget; }

    // The current lesson window (the active one in split screen), or null.
    static MainWindow *current;
    // Makes window the current lesson window (the split-screen container's
    // activation); null clears it.
    static void setCurrent(MainWindow *window);

    // --- command bar ---
    // Id of the command whose tool is active; empty when none.
    QString activeCommand() const { return m_activeCommand; }
    void setActiveCommand(const QString &id) { m_activeCommand = id; }
    CommandBar *commandBar() const;
    // Places the bar along its edge and the account widget beside it, then the bullets.
    void layoutCommandBar();
    // Centres the page bullets near the bottom, above a bar docked there.
    void placeBullets();
    // The canvas rectangle less the bar's thickness on its side.
    QRect freeCanvasArea() const;
    // What shows of `canvas` (its pixels) beside the command bar: its
    // rectangle less the part the shown bar covers, cut off on the bar's side.
    QRect uncoveredCanvasArea(const QWidget *canvas) const;
    // The canvas less the bar's band when it is docked at the top or the
    // bottom: what fillViewport fills.
    QRectF viewportArea() const;
    // Repaints the bar's visible popups.
    void refreshPopups();
    // The bar docked to another edge.
    void commandBarDocked(int edge);

    // --- drawing tools ---
    // The tool that is on: 0 none, 1-5 ink, 6 eraser, 7-8 text, 9-15 and
    // 23-24 auto-shapes, 16-17 lines, 22 colour picker.
    int activeToolKind() const { return m_activeToolKind; }
    void toggleSolidLinesTool(const QString &commandId);
    void togglePencilTool(const QString &commandId);
    void toggleCalligraphicLinesTool(const QString &commandId);
    void toggleFreeFormTool(const QString &commandId);
    void toggleMarkerTool(const QString &commandId);
    void toggleEraserTool(const QString &commandId);
    void toggleTextTool(const QString &commandId);
    void toggleTitleTextTool(const QString &commandId);
    void toggleSquaresTool(const QString &commandId);
    void toggleHexagonsTool(const QString &commandId);
    void toggleStarsTool(const QString &commandId);
    void toggleCirclesTool(const QString &commandId);
    void toggleTrianglesTool(const QString &commandId);
    void toggleRightTrianglesTool(const QString &commandId);
    void toggleLeftTrianglesTool(const QString &commandId);
    void toggleLeftCalloutTool(const QString &commandId);
    void toggleRightCalloutTool(const QString &commandId);
    void toggleLinesTool(const QString &commandId);
    void toggleArrowsTool(const QString &commandId);
    // A catalogue button reports a short tap on `commandId`: a one-shot
    // command switches the drawing tool off first; tool toggles decide themselves.
    void buttonReleasing(const QString &commandId);
    // (resetTool: no tool; colorPickMode: the colour picker on, kind 22 and
    // canvas mode 3, or off, no tool; declared with the canvas's requests.)
    // Switches any tool off and tells every catalogue button; nothing when none is on.
    void cancelTool();

    /// Makes `canvas` (not owned) the window's board: connects its requests
    /// to the slots below.
    void setCanvas(Canvas *canvas);
    Canvas *canvas() const { return m_canvas; }

    // --- instruments ---
    // The lesson shown by the canvas, or null without canvas or lesson.
    // (The page operations act on the window's own lesson.)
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
    // New clocks, stopwatches and traffic lights, unshown, centred over this
    // window; their close buttons are connected to instrumentRejected.
    DigitalClock *createClock();
    AnalogClockTool *createAnalogClock();
    Stopwatch *createStopwatch();
    AnalogStopwatchTool *createAnalogStopwatch();
    TrafficLight *createTrafficLight();
    // The open dialog instrument of type `typeName` (the one its command
    // closes), or null.
    QWidget *openInstrument(const QString &typeName) const;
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

    // --- pages: adding, removing and duplicating through the history ---
public slots:
    /// Appends a new page and shows it (undoable).
    void addPage();
    /// Asks, then deletes the shown page (undoable).
    void removePage();
    /// Asks, then deletes `page` (undoable).
    void removePage_(PagePtr page);
    /// Appends a copy of the shown page and shows it (undoable).
    void clonePage();
    /// Appends a copy of `page` and shows it (undoable).
    void clonePage_(PagePtr page);
    /// Shows `page`; nothing for a page that is not in the lesson.
    void navigateTo(PagePtr page);
    void editUndo();
    void editRedo();
    /// Closes the page bar when it is shown, else shows it.
    void togglePageBar();
    /// The lesson's page order changed: the shown page stays, its index and
    /// the bullets follow it.
    void pagesReordered();
    /// The page grid over the canvas, with a cell that adds a page.
    void selectPage();
    /// Dims the undo and redo buttons once the last change is
    /// undoRedoHideDelayMs old (Clock::nowMs); else waits for the rest.
    void hideUndoRedo();
    void showUndoRedo();

public:
    /// The page turn's animation while it runs, else null.
    QParallelAnimationGroup *pageTurnAnimation() const;
    static constexpr int pageTurnMs = 2500;
    /// How long after the last change the undo and redo buttons stay lit.
    static constexpr int undoRedoHideDelayMs = 4500;
    /// Whether the undo and redo buttons are dimmed (they are at start).
    bool undoRedoHidden() const { return m_undoRedoHidden; }
    /// The undo and redo buttons' opacity when dimmed, and how long their
    /// fade between dim and lit takes (OutCubic).
    static constexpr double undoRedoDimOpacity = 0.1;
    static constexpr int undoRedoFadeMs = 750;
    /// The fade of the undo and redo buttons while it runs, else null; it
    /// deletes itself when done.
    QParallelAnimationGroup *undoRedoFade() const;
    /// The page thumbnail strip while it is shown, else null.
    PageBar *pageBar() const;
    /// The add-page offer a left swipe on the last page opens, while open.
    IconOverlay *addPageOverlay() const;

private:
    // The instrument windows of a page show only while that page is shown;
    // the lesson's own stay across page changes.
    void hidePageInstruments(const PagePtr &page);
    void showPageInstruments();
    // The canvas's rectangle in this window's pixels.
    QRect canvasAreaInWindow() const;
    // Sets the shape's link as one undoable step.
    void setShapeLink(const ShapePtr &shape, const QString &link, const QString &undoText,
                      const QString &redoText);
    // Offers a new page with the green plus icon over the canvas.
    void openAddPageOverlay();
    QPointer<IconOverlay> m_addPageOverlay;
    QPointer<PageBar> m_pageBar;
    // A change of the history: lights the undo and redo buttons and starts
    // the wait before they dim again.
    void noteUndoRedoChange();
    QTimer *m_undoRedoTimer = nullptr;
    // The snapshot of the old page shrinks, fades and turns over the new one.
    void startPageTurn(const QImage &snapshot);
    QSharedPointer<QQuickItemGrabResult> m_pageTurnGrab;
    QPointer<QParallelAnimationGroup> m_pageTurnAnimation;
    qint64 m_lastChangeMs = 0;
    bool m_undoRedoHidden = true;
    // Fades both buttons to `opacity`, from where the last fade left them.
    void fadeUndoRedo(double opacity);
    QPointer<QParallelAnimationGroup> m_undoRedoFade;
    // A moment after a page is shown (its frame is on screen by then), paints
    // the layers of the pages before and after it, so that a swipe shows
    // them without a repaint.
    void prepareNeighbourPages();
    QTimer *m_neighbourPagesTimer = nullptr;
    static constexpr int neighbourPagesDelayMs = 150;
    // The lesson the page commands act on, when the canvas shows it; else
    // null (a page command is then refused with a log line).
    Document *pageCommandDocument() const;
    bool confirmPageRemoval();

public:
signals:
    void hasShown();
    void transitionDone();
    void activateInSplitScreen(MainWindow *window);
    void removeFromSplitScreen(MainWindow *window);
    // A save of this window ended: ok, and the error shown when it failed.
    void saveFinished(bool ok, const QString &error);
    // A catalogue tool button switched on (itself) or every tool off (null).
    void buttonActivated(CommandBarButton *button);

public slots:
    void homeClose();
    void homeMinimize();
    void homeSaveAs();
    void homeSaveDirect();
    // End of a background save: closes the window after a good save, shows
    // it again after a failed one.
    void saveDone();
    void pageToPdf();
    void printPage();
    void saveImage(QPixmap image);
    void canvasActivated();
    void downloadComplete(ShapePtr shape) override;
    void downloadFailed(ShapePtr shape) override;
    // The document changed: the lesson is modified.
    void documentChanged();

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
    // Each opens an instrument of its kind, or closes the open one.
    void showDigitalClock();
    void showAnalogClock();
    void showDigitalStopwatch();
    void showAnalogStopwatch();
    void showTrafficLight();
    // A dialog instrument was closed by its close button: it leaves its list
    // and is deleted later.
    void instrumentRejected();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // After a page operation: the canvas shows the own lesson's current page.
    void showOwnCurrentPage();
    // Places the QML scene under the canvas and the page bullets over it.
    void layOutOverlays();
    // Puts the bullets right above the canvas in the stacking order of their widget.
    void stackBulletsOverCanvas();
    // `tooLarge` receives the reason when a lesson was refused for its size,
    // `unshown` the shapes of an opened lesson that could not be shown and why.
    void readLessonFile(const QString &path, bool *ok, QString *error, bool *tooLarge, QStringList *unshown,
                        QStringList *notImported);
    void resetToEmptyLesson();
    void scaleToScreen();
    void downloadFromCloud(const QString &path, CloudDrive *drive, const QString &prefix, const QString &temporaryName,
                           const QString &text);
    /// Saves the lesson to a temporary file and uploads it once written;
    /// false (the error shown) when that cannot begin.
    bool uploadLesson(CloudDrive *drive, const QString &path, const QString &prefix, const QString &text,
                      bool closeAfter);
    void updateThumbnailMap(const QString &path, const QPixmap &thumbnail);
    void showError(const QString &title, const QString &text);
    void showProgress(const QString &text);
    void closeProgress();
    void showDocumentInstrumentWindows(bool visible);

    QPointer<Canvas> m_canvas;
    Canvas *m_ownCanvas = nullptr;
    ShapeFactory *m_shapeFactory = nullptr;
    QuickWidget *m_quickScene = nullptr;
    Document *m_ownDocument = nullptr;
    BulletsWidget *m_bullets = nullptr;
    AccountWidget *m_accountWidget = nullptr;
    QPointer<Progress> m_progress;
    LessonSession *m_session = nullptr;
    int m_currentPageIndex = 0;
    int m_buttonSize = 60;
    QPixmap m_thumbnail;
    // Changes of the document so far; a save marks the lesson saved only
    // when this did not move while it ran.
    bool m_lastBackgroundSaveOk = false;
    QString m_lastBackgroundSaveError;
    // The save asked for while another one ran (saveTo).
    struct WaitingSave
    {
        bool closeAfter = false;
        QString path;
        CloudDrive *drive = nullptr;
    };
    std::optional<WaitingSave> m_waitingSave;
    void startWaitingSave();
    // The ward tables' listeners, stopped once a close is decided; they
    // listen again when the window comes back (its close's save failed).
    ClosingWardListeners m_closingListeners;
    void comeBackAfterFailedClose();

    // --- instruments ---
    // The instrument list that `instrument` belongs in: the current page's
    // for a page-bound one, else the lesson's; null without a lesson.
    QList<Instrument *> *instrumentListFor(Instrument *instrument);
    QPointer<Calculator> m_calculator;
    // Opens an instrument of type `typeName` (clocks, stopwatches, traffic
    // light), or closes the open one.
    void toggleInstrument(const QString &typeName);
    // The open clocks, stopwatches and traffic light, by type name.
    QHash<QString, QPointer<QWidget>> m_openInstruments;

    // --- command bar ---
    void createCommandBar();
    void keyPressEvent(QKeyEvent *event) override;
    QString m_activeCommand;
    // Guarded: the bar lives in the central widget or a split-screen container,
    // either of which can go before the window.
    QPointer<CommandBar> m_commandBar;
    void toggleTool(int kind, int strokeStyle, const QString &commandId, std::function<ShapePtr()> factory);
    void toggleAutoShapeTool(int kind, int shapeType, const QString &commandId);
    int m_activeToolKind = 0;
    // The command catalogue: the bar's categories and their popups.
    void buildCatalogue(const Edition &features);
    CommandBarButton *makeButton(const QString &name, void (MainWindow::*operation)());
    CommandBarButton *makeButton(const QString &name, void (MainWindow::*operation)(), std::function<bool()> activePredicate);
    CommandBarButton *makeToggleButton(const QString &name, void (MainWindow::*operation)(const QString &));
    CommandBarButton *setUpButton(CommandBarButton *button);
    // --- full-window overlays: curtain, spotlight, ruler (MainWindowOverlays.cpp) ---
public:
    // Each makes its overlay over this whole window (its child, following its
    // resizes), unshown. The curtain's and the spotlight's closes go to
    // curtainClosed and spotlightClosed, their close squares to homeClose.
    CurtainOverlay *createCurtain();
    SpotlightOverlay *createSpotlight();
    RulerOverlay *createRuler();
    // The curtain and spotlight of the shown page (the last opened or listed),
    // and the ruler of the lesson, or null.
    CurtainOverlay *openCurtain() const;
    SpotlightOverlay *openSpotlight() const;
    RulerOverlay *openRuler() const;

public slots:
    // A new curtain (spotlight) over the window, listed with the shown page.
    void showCurtain();
    void showSpotlight();
    // Opens a ruler listed with the shown page, or closes the open one
    // wherever it is listed.
    void showRuler();
    // A curtain (spotlight) closed itself: it leaves its page's list and is
    // deleted later.
    void curtainClosed();
    void spotlightClosed();

private:
    // The overlay kinds of createInstrument; null for other names.
    Instrument *createOverlay(const QString &typeName);
    // Takes `instrument` out of whichever list of the lesson holds it.
    void unlistInstrument(Instrument *instrument);
    // Takes the ruler of the lesson as the open one, when no other is: one
    // listed with the shown page first, else one of another page (the ruler
    // is shown on every page). A second ruler left by an older lesson is
    // closed, so the ruler command always has the one to close.
    void adoptListedRuler();
    void repaintCommandButtons();
    QPointer<CurtainOverlay> m_curtain;
    QPointer<SpotlightOverlay> m_spotlight;
    QPointer<RulerOverlay> m_ruler;

    // --- content insertion (MainWindowInsert.cpp) ---
public slots:
    /// The "content" command: shows the file browser for adding files (the
    /// same one again while it lives); the insertion point starts at (20, 20).
    void insertFile();
    /// Each puts one item on the current page at the next insertion point;
    /// a file or item no shape can show adds nothing. A file or online item
    /// switches the drawing tool off first; a desktop picture does not.
    void addFileToWorkspace(const QString &path);
    void addOnlineMediaToWorkspace(MediaDataPtr media);
    void addImageToWorkspace(QPixmap image);
    /// A live camera centred at (400, 400), 400 x 300; "No camera" when the
    /// machine has none.
    void insertCamera();
    void doInsertCamera();
    /// A map centred at (400, 400), 400 x 300, nothing selected.
    void insertMap();
    /// A ward schedule table over the canvas less 50 on every side.
    void insertGrid();
    /// A task board over two thirds of the free area's width, inset by 50.
    void insertProject();
    /// A sports field with its players (and team rosters when asked) as one
    /// undo step; on a page that has one, that field's settings instead.
    void insertSportsField();
    /// Fits every sports field of the lesson whose button strip lies off the
    /// view (lessons saved while fields filled the whole board) as a new
    /// field is fitted, its team and formations keeping their places on it.
    void fitSportsFieldsToView();
    /// Team roster tables for the page's sports field or a chosen group.
    void insertTeamRoster();

public:
    /// The file browser of the "content" command while it lives, else null.
    FileBrowser *insertFileBrowser() const;
    /// How insertTeamRoster asks for a group (GroupSelectDialog, run modally
    /// without parent): false when cancelled, else the group in `group`.
    using GroupChooser = std::function<bool(QString *group)>;
    static void setGroupChooser(GroupChooser chooser);

private:
    void insertShape(ShapePtr shape);
    ShapePtr createTeamRoster(double x, const QString &teamName, bool guest);
    double insertTeamRosterAt(double x, const QString &teamName, bool guest);
    QPointer<FileBrowser> m_insertFileBrowser;

    // --- tool windows and collaboration (MainWindowWindows.cpp) ---
public slots:
    /// Each opens its window centred on this one, or closes the open one.
    void showRss();
    /// The equipment catalogue editor: OK stores and saves the edited
    /// groups (equipment.config); Cancel changes nothing.
    void showEquipment();
    /// Podcasts; closing saves podcasts.config only when favourites changed.
    void showPodcasts();
    /// Bookmarks; an empty list gets "Google" and "Bing" first (addresses
    /// from the settings); closing saves bookmarks.config only when changed.
    void showBookmarks();
    /// Starts the collaboration service, or stops the running one.
    void toggleCollaborationService();
    /// Starts the service when stopped, then the full-screen connect page.
    void collaborationConnectScreen();
    /// Starts the service when stopped, then the modal table of devices.
    void collaborationControlPanel();
    /// Allows files from phones, or refuses them again (not saved).
    void collaborationAcceptFiles();

public:
    RssReader *openRssReader() const;
    EquipmentDialog *openEquipmentDialog() const;
    PodcastBrowser *openPodcastBrowser() const;
    BookmarkBrowser *openBookmarkBrowser() const;
    /// How collaborationControlPanel runs its panel (exec); tests answer it.
    using PanelRunner = std::function<int(QDialog &panel)>;
    static void setPanelRunner(PanelRunner runner);

private:
    QPointer<RssReader> m_rssReader;
    QPointer<EquipmentDialog> m_equipmentDialog;
    QPointer<PodcastBrowser> m_podcastBrowser;
    QPointer<BookmarkBrowser> m_bookmarkBrowser;

    // --- catalogue: style, content, tool and collaborate categories
    //     (CommandCatalogueContent.cpp) ---
public:
    /// The style panel of the "style" category (made by the canvas).
    StylePopup *stylePopup() const;
    /// The edition whose feature switches the next catalogue reads; null
    /// restores the program's own edition. For tests of other editions.
    static void setCatalogueEdition(const Edition *edition);

private:
    void addStyleCategory();
    void addContentCategories();
    QList<CommandBarButton *> makeToolButtons();
    QPointer<StylePopup> m_stylePopup;

    // --- screen recording and screenshots (MainWindowRecording.cpp) ---
public slots:
    /// Starts a recording of the screen that shows this window, or stops
    /// the running one.
    void screenToVideo();
    /// Stops a running recording; with notify, says so and clears the
    /// recording look of the "screen_video" button.
    void stopRecording(bool notify);
    /// Puts a picture of the canvas's view on the current page (undoable),
    /// no larger than 480 x 480.
    void screenshot();

public:
    /// The running recorder, or null.
    ScreenRecorder *screenRecorder() const { return m_screenRecorder; }
    /// The "screen_video" button (hidden until the screen popup takes it in).
    CommandBarButton *screenVideoButton() const { return m_screenVideoButton; }

private:
    void addScreenCategory();
    // The recorder reported a failure while recording.
    void recordingFailed();
    void showRecordingNotice(const QString &text, bool isError);
    ScreenRecorder *m_screenRecorder = nullptr;
    CommandBarButton *m_screenVideoButton = nullptr;

    // --- structured-shape tools and layout commands (MainWindowArrange.cpp) ---
public slots:
    // Tools that put task cards, task boards, ward schedule tables, tags,
    // quiz cards, groups and score boards on the page, one per drag.
    void toggleTaskTool(const QString &commandId);
    void toggleTaskBoardTool(const QString &commandId);
    void toggleGridTool(const QString &commandId);
    void toggleTagTool(const QString &commandId);
    void toggleQuizTool(const QString &commandId);
    void toggleGroupTool(const QString &commandId);
    void toggleScoreBoardTool(const QString &commandId);
    /// Animate the current page's movable shapes into the free canvas area
    /// in a grid, in a row, or at random; each is one undo step.
    void arrangeGrid();
    void arrangeLine();
    void scatterShapes();
    /// Stacking order of the canvas's selection (not recorded in the history).
    void sendToBack();
    void sendToFront();
    void moveDown();
    void moveUp();
    /// Flip the canvas's rotation (scale) lock; the new state is signalled.
    void rotationLock();
    void scaleLock();

signals:
    void rotationLockToggled(bool locked);
    void scaleLockToggled(bool locked);

public:
    /// The edition whose feature switches a new window's catalogue reads:
    /// the one given to setCatalogueEdition, else the program's own.
    static const Edition &catalogueEdition();

private:
    // A gesture step holding every shape of the current page as it is now.
    std::shared_ptr<GestureCommand> captureArrangement();
    // Runs one of the page's arrangements and records it when it has ended.
    void arrange(void (Page::*arrangement)(QRect, std::function<void()>));
    void addLayoutCategory();
    // Arrangements whose animation still runs, recorded when it ends.
    std::list<std::shared_ptr<GestureCommand>> m_pendingArrangements;
    // The feature switches the catalogue was built with (never null once built).
    const Edition *m_catalogueFeatures = nullptr;

    // --- context popups and canvas reactions (MainWindowPopups.cpp) ---
public:
    /// The button popup of the shape shown full screen, or null.
    CommandBarPopup *fullScreenPopup() const;
    /// The popup that keeps the buttons of a selected shape reaching beyond
    /// the canvas within reach, and that shape; null when none.
    CommandBarPopup *offScreenPopup() const;
    ShapePtr offScreenShape() const { return m_offScreenShape; }
    void showOffScreenPopup(ShapePtr shape);
    /// Places the off-screen popup at the lower-left of `inner` (canvas
    /// pixels), kept 20 px inside the canvas.
    void placeOffScreenPopup(QRect inner);
    void hideOffScreenPopup();
    /// A video chat shape centred at (400, 300), 800 x 600 (undoable).
    void insertVideoChat();

private:
    // Leaving full screen gives the QML scene the whole window again;
    // coming back from minimised ends drawing on the desktop.
    void changeEvent(QEvent *event) override;
    // A close asked by the window system (Alt+F4, a title bar) goes the way
    // of the home menu's close: a changed lesson is not dropped unasked.
    void closeEvent(QCloseEvent *event) override;
    QPointer<CommandBarPopup> m_fullScreenPopup;
    QPointer<CommandBarPopup> m_offScreenPopup;
    ShapePtr m_offScreenShape;
    // --- draw on desktop (MainWindowDesktop.cpp) ---
public slots:
    /// Minimises the window and offers the desktop tool bar; the instrument
    /// windows stay on screen as free windows. A second call replaces the bar.
    void drawOnDesktop();
    /// Back from the desktop: the window shows again and takes its
    /// instrument windows back.
    void endDrawDesktop(QWidget *toolbar);

public:
    /// The desktop tool bar while the mode lasts, else null.
    DesktopToolbar *desktopToolbar() const;
    /// The hidden window that parents the instrument windows meanwhile.
    QMainWindow *instrumentHolder() const { return m_instrumentHolder; }
    /// The instrument windows the mode moves out and back, in order (open ones only).
    QList<QWidget *> desktopInstrumentWindows() const;

private:
    // Moves `window` under `parent` as a top-level (or back as a sub-window),
    // `shift` further: a top-level's place is on the desktop, a sub-window's
    // on the lesson window.
    static void moveInstrumentWindow(QWidget *window, QWidget *parent, bool topLevel, QPoint shift);
    QPointer<DesktopToolbar> m_desktopToolbar;
    QMainWindow *m_instrumentHolder = nullptr;
};

/// Moves `widget` so that its centre is the centre of `window`'s own
/// rectangle (integer halves of the widget's size).
void centerOnWindow(QWidget *window, QWidget *widget);

/// Sets this folder's RunHooks: the lesson window opener and the lesson loader. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installLessonWindowOpener();
