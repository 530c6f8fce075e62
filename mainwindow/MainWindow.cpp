#include "mainwindow/MainWindow.h"

#include "app/CurrentWindow.h"
#include "app/DataPaths.h"
#include "app/Edition.h"
#include "app/Platform.h"
#include "app/RunHooks.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "collaboration/AccountUserInterface.h"
#include "document/Document.h"
#include "files/CloudDrive.h"
#include "document/Instrument.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "importexport/LessonReaders.h"
#include "lesson/LessonSession.h"
#include "importexport/Progress.h"
#include "mainwindow/AccountWidget.h"
#include "ui/Menu.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/PageBar.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/media/Image.h"
#include "ui/SplashProcess.h"
#include "ui/WindowShowing.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

MainWindow *MainWindow::current = nullptr;

void installLessonWindowOpener()
{
    RunHooks::setLessonWindowOpener([](std::function<void()> shown) -> QWidget * {
        auto *window = new MainWindow;
        currentWindow = window;
        QObject::connect(window, &MainWindow::hasShown, window, std::move(shown));
        window->showWindow(false);
        return window;
    });
    RunHooks::setLessonLoader([](QWidget *window, const QString &path) {
        auto *lessonWindow = qobject_cast<MainWindow *>(window);
        return lessonWindow && lessonWindow->loadLesson(path, nullptr, true);
    });
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , PageOperations(new Document(this))
{
    m_session = new LessonSession(this);
    m_session->setWindow(this);
    LessonSessionServices sessionServices;
    // Reached when called: tests replace the window's services meanwhile.
    sessionServices.showMessage = [](const QString &title, const QString &text, QWidget *owner) {
        LessonWindowServices::instance().showMessage(title, text, owner);
    };
    sessionServices.choosePath = [](int mode, const QString &folder, const QString &defaultExtension,
                                    const QStringList &nameFilters) {
        return LessonWindowServices::instance().choosePath(mode, folder, defaultExtension, nameFilters);
    };
    sessionServices.choosePages = [](Document *lesson, Canvas *canvas, QWidget *parent, QList<int> *pages) {
        return LessonWindowServices::instance().choosePages(lesson, canvas, parent, pages);
    };
    sessionServices.askPrinter = [](QPrinter *printer, QWidget *parent) {
        return LessonWindowServices::instance().askPrinter(printer, parent);
    };
    m_session->setServices(sessionServices);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(edition->productName() + QStringLiteral("[*]"));
    resize(874, 648);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    central->setStyleSheet(QStringLiteral("#centralWidget { background-color: white; }"));
    auto *layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central);

    m_ownCanvas = new Canvas(central);
    m_ownCanvas->setObjectName(QStringLiteral("canvas"));
    m_ownCanvas->setServices(&LessonCanvasServices::instance());
    m_ownCanvas->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_ownCanvas);
    ShapeFactory::setCanvas(m_ownCanvas);
    m_shapeFactory = new ShapeFactory(m_ownCanvas, this);
    m_ownCanvas->setShapeFactory(m_shapeFactory);

    // The QML scene under the canvas shows the page; the canvas above it
    // takes the input and paints what is being drawn.
    m_quickScene = new QuickWidget(central);
    m_quickScene->setObjectName(QStringLiteral("quickScene"));
    // Multisampling only where the settings ask for it with the OpenGL scene
    // (a 16-sample framebuffer of a full-screen window costs some 66 MB); the
    // software renderer antialiases without it.
    if (openGLScene() && sceneSamples() > 0) {
        QSurfaceFormat format = m_quickScene->format();
        format.setSamples(sceneSamples());
        m_quickScene->setFormat(format);
    }
    m_quickScene->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // The scene's hidden input panel reads the keyboard style as well: it
    // finds it where the keyboard's own view does.
    m_quickScene->engine()->addImportPath(QStringLiteral(":/keyboard_styles"));
    m_quickScene->setSource(QUrl(QStringLiteral("qrc:/Root.qml")));
    m_quickScene->stackUnder(m_ownCanvas);
    m_ownCanvas->setQuickWidget(m_quickScene);

    // Placed by hand over the canvas.
    m_bullets = new BulletsWidget(central);
    m_bullets->setObjectName(QStringLiteral("bulletsWidget"));
    m_accountWidget = new AccountWidget(central);
    m_accountWidget->setObjectName(QStringLiteral("accountWidget"));
    m_accountWidget->setGeometry(20, 20, 80, 80);
    m_accountWidget->setHostWindow(this);
    // The avatar button leads to the account menu once app.config names the
    // school's account service.
    m_accountWidget->setVisible(!accountApiBaseUrl().isEmpty());

    m_ownDocument = PageOperations::document();
    m_ownCanvas->setDocument(m_ownDocument);
    setCanvas(m_ownCanvas);
    m_ownCanvas->setPage(m_ownDocument->pageAt(0));

    connect(m_bullets, &BulletsWidget::layoutInvalid, this, &MainWindow::layOutOverlays);
    connect(m_bullets, &BulletsWidget::click, this, &MainWindow::togglePageBar);
    connect(m_bullets, &BulletsWidget::rightClick, this, &MainWindow::togglePageBar);
    m_bullets->setBullets(0, m_ownDocument->pageCount());

    if (!current)
        current = this;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        m_buttonSize = buttonSizeFor(primary->size().height());
    createCommandBar();
}

MainWindow::~MainWindow()
{
    stopRecording(false);
    // The bar's own destruction comes after this window's: it must not
    // reach back into it.
    if (m_commandBar)
        m_commandBar->disconnect(this);
    // The instruments are this window's children but listed by the lesson:
    // they go through the lesson's own closing, before Qt deletes children.
    if (Document *lesson = document()) {
        lesson->clearHistory();
        lesson->closeInstruments();
    }
    delete m_progress.data();
    m_shapeFactory->cancelDownloads();
    if (ShapeFactory::canvas() == m_ownCanvas)
        ShapeFactory::setCanvas(nullptr);
    forgetCurrentWindow(this);
    if (current == this)
        current = nullptr;
}

MainWindow::StartScreenOpener &MainWindow::startScreenOpener()
{
    static StartScreenOpener opener;
    return opener;
}

MainWindow::Minimizer &MainWindow::minimizer()
{
    static Minimizer minimize;
    return minimize;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layOutOverlays();
}

void MainWindow::layOutOverlays()
{
    // The canvas fills the central widget (no margins); its own geometry is
    // set by the layout only after this window's resize.
    const QRect board = centralWidget() ? centralWidget()->rect() : QRect();
    if (m_quickScene)
        m_quickScene->setGeometry(board);
    layoutCommandBar();
}

int MainWindow::buttonSizeFor(int screenHeight)
{
    return std::max(60, screenHeight / 20);
}

QSize MainWindow::currentScreenSize() const
{
    return LessonWindowServices::instance().screenSize(this);
}

void MainWindow::showWindow(bool fadeIn)
{
    showTopLevelWindow(this, fadeIn, [this] {
        currentWindow = this;
        current = this;
        emit hasShown();
    }, [this] { emit transitionDone(); });
}

bool MainWindow::loadLesson(const QString &path, CloudDrive *drive, bool remember)
{
    // The cloud path is what the window saves to, although a local copy is read.
    if (remember)
        m_session->setOrigin(path, drive);
    const QString google = LessonSession::googleDrivePrefix();
    const QString one = LessonSession::oneDrivePrefix();
    if (drive && path.startsWith(google)) {
        downloadFromCloud(path, drive, google, QStringLiteral("google_drive_download"),
                          edition->googleDriveDownloadText());
        return true;
    }
    if (drive && path.startsWith(one)) {
        downloadFromCloud(path, drive, one, QStringLiteral("one_drive_download"),
                          edition->oneDriveDownloadText());
        return true;
    }
    installInstrumentFactory();
    Document *lesson = document();
    if (!lesson)
        return false;

    bool ok = false;
    bool tooLarge = false;
    QString error;
    QStringList unshown;
    QStringList notImported;
    readLessonFile(path, &ok, &error, &tooLarge, &unshown, &notImported);
    // Its description was parsed into many times the memory of what it made
    // (about 12 KB a stroke); the allocator keeps what was freed for reuse
    // unless it is told to hand it back.
    Platform::returnFreedMemory();
    if (ok) {
        showDocumentInstruments();
        scaleToScreen();
        fitSportsFieldsToView();
    } else {
        resetToEmptyLesson();
        if (tooLarge && !error.isEmpty()) {
            showError(tr("Lesson Too Large"), error);
        } else {
            // The reader's own reason on the second line: which part is damaged.
            QString text = tr("Unfortunately the selected file could not be loaded.");
            if (!error.isEmpty())
                text += QLatin1Char('\n') + error;
            showError(tr("File Corrupt"), text);
        }
    }
    m_currentPageIndex = lesson->currentPage();
    changePage(m_currentPageIndex);
    if (m_canvas)
        m_canvas->setModified(false);
    if (ok && !unshown.isEmpty())
        showError(tr("Some content could not be shown"),
                  tr("This lesson opened, but some of its content could not be shown. What the lesson file holds "
                     "of it is kept, and saved with the lesson unchanged.")
                      + QStringLiteral("\n\n") + unshown.join(QLatin1Char('\n')));
    if (ok && !notImported.isEmpty())
        showError(tr("Some content was not imported"),
                  tr("The file was imported, but it holds content that could not be imported, which the lesson "
                     "leaves out:")
                      + QStringLiteral("\n\n") + notImported.join(QLatin1Char('\n')));
    return ok;
}

void MainWindow::readLessonFile(const QString &path, bool *ok, QString *error, bool *tooLarge, QStringList *unshown,
                                QStringList *notImported)
{
    Document *lesson = document();
    auto *progress = new Progress(nullptr);
    progress->setText(edition->loadingLessonText().arg(path));
    progress->move(40, 40);
    progress->show();
    progress->raise();
    connect(lesson, &Document::loadProgress, progress, &Progress::updateAndRepaint);
    LessonReadTarget target;
    target.lesson = lesson;
    target.canvas = m_canvas;
    target.screen = currentScreenSize();
    // The content is fitted into the board the pages are shown on.
    target.board = m_canvas && !m_canvas->size().isEmpty() ? m_canvas->size() : target.screen;
    m_session->setLesson(lesson);
    LessonReadResult result = m_session->open(path, target);
    delete progress;
    *ok = result.ok;
    *error = result.error;
    *tooLarge = result.tooLarge;
    *unshown = result.unshown;
    *notImported = result.notImported;
    if (!*ok)
        qWarning().noquote() << "Cannot open the lesson" << path << ":" << result.error;
}

void MainWindow::resetToEmptyLesson()
{
    Document *lesson = document();
    // Instruments a failed reader made go with the pages it left.
    lesson->closeInstruments();
    lesson->replacePages({}, 0);
    lesson->setCurrentPage(0);
    if (m_canvas)
        m_canvas->setPage(lesson->pageAt(0));
}

void MainWindow::scaleToScreen()
{
    Document *lesson = document();
    const QSize stored = lesson->originalBoardSize();
    const QSize screen = currentScreenSize();
    lesson->setBoardSize(screen);
    if (stored.isEmpty() || screen.isEmpty() || stored == screen)
        return;
    const double factor = std::min(double(screen.width()) / stored.width(), double(screen.height()) / stored.height());
    for (const PagePtr &page : lesson->pages()) {
        for (const ShapePtr &shape : page->shapes())
            shape->scaleBy(factor, 0, 0);
    }
}

void MainWindow::showError(const QString &title, const QString &text)
{
    LessonWindowServices::instance().showMessage(title, text, this);
}

void MainWindow::downloadFromCloud(const QString &path, CloudDrive *drive, const QString &prefix,
                                   const QString &temporaryName, const QString &text)
{
    QPointer<MainWindow> window(this);
    m_session->download(path, drive, prefix, temporaryName, text, [window](const QString &localPath) {
        if (window)
            window->loadLesson(localPath, nullptr, false);
    });
}

bool MainWindow::splitCloudPath(const QString &path, const QString &prefix, QString *folderId, QString *name)
{
    return LessonSession::splitCloudPath(path, prefix, folderId, name);
}

int MainWindow::closeLesson(bool toStartScreen, bool logOut)
{
    const bool goToStart = toStartScreen && !parentWidget();
    int result = 1;
    bool saving = false;
    // The text of an open edit becomes the box's (and the lesson modified)
    // before the question whether to save.
    TextEditSession::finishAll(m_canvas);
    if (m_canvas)
        m_session->setLesson(m_canvas->document());
    result = m_session->closeWithPrompt([] { return LessonWindowServices::instance().askToSave(); },
                                        [this, &saving] {
                                            // Saved in place when the lesson has its file, as
                                            // the home popup's Save does; a new one asks where.
                                            // No save started (the browser was cancelled, or the
                                            // save could not begin): the window stays.
                                            saving = saveLesson(true, false);
                                            return saving;
                                        });
    if (result == 2)
        return 2;
    // The close is decided: no ward table of the lesson takes a message any
    // more, since none would be saved (a close's save stopped them before
    // its copy was taken). A lesson that stays alive through the start
    // screen's fade-in cannot be changed meanwhile either.
    if (Document *lesson = document())
        m_closingListeners.stop(*lesson);
    stopRecording(true);
    emit removeFromSplitScreen(this);
    if (parentWidget())
        setParent(nullptr, Qt::Window);
    if (goToStart && startScreenOpener()) {
        if (LessonWindowServices::instance().useSplash()) {
            QPointer<QProcess> splash = startSplash();
            QPointer<MainWindow> window(this);
            startScreenOpener()(true, [window, splash, saving] {
                if (splash)
                    splash->kill();
                if (window)
                    window->finishClose(saving);
            });
        } else {
            startScreenOpener()(false, {});
            finishClose(saving);
        }
    } else {
        finishClose(saving);
        if (logOut)
            AccountUserInterface::instance()->logout();
    }
    return result;
}

void MainWindow::finishClose(bool hideOnly)
{
    if (hideOnly) {
        // A save that already failed brought the window back: it stays.
        if (closingAfterSave())
            hide();
        return;
    }
    if (Document *lesson = document())
        lesson->closeInstruments();
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        // The question is asked from the event loop, outside the window
        // system's close; the window then closes itself (or stays).
        event->ignore();
        QPointer<MainWindow> window(this);
        QTimer::singleShot(0, this, [window] {
            if (window)
                window->closeLesson(false);
        });
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::homeClose()
{
    closeLesson(true);
}

void MainWindow::homeMinimize()
{
    QPixmap picture(240, 180);
    picture.fill(Qt::white);
    if (m_canvas && m_canvas->page()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas->page()->renderThumbnail(&painter, m_canvas->size(), QRect(0, 0, 240, 180));
    }
    m_thumbnail = picture;
    emit removeFromSplitScreen(this);
    if (minimizer())
        minimizer()(this);
    else
        hide();
    if (parentWidget())
        setParent(nullptr, Qt::Window);
}

void MainWindow::joinSplitScreen(QWidget *container)
{
    if (m_canvas)
        m_canvas->setSplitScreen(true);
    setParent(container);
}

void MainWindow::leaveSplitScreen()
{
    if (m_canvas) {
        m_canvas->setSplitScreen(false);
        m_canvas->setFrameVisible(false);
    }
}

void MainWindow::showCanvasFrame()
{
    if (m_canvas)
        m_canvas->setFrameVisible(true);
}

void MainWindow::hideCanvasFrame()
{
    if (m_canvas)
        m_canvas->setFrameVisible(false);
}

void MainWindow::canvasActivated()
{
    if (current != this)
        emit activateInSplitScreen(this);
}

void MainWindow::downloadComplete(ShapePtr shape)
{
    // A shape of a page not in view gets its item when its page is shown;
    // attached now, it would show over the page in view.
    if (m_canvas && shape && m_canvas->page() && m_canvas->page()->findShape(shape.get()))
        m_canvas->attachQuickItem(shape.get());
}

void MainWindow::downloadFailed(ShapePtr shape)
{
    if (!m_canvas || !shape)
        return;
    const PagePtr shown = m_canvas->page();
    if (shown && shown->findShape(shape.get())) {
        m_canvas->discardShape(shape);
        return;
    }
    // The teacher has moved on: the empty placeholder still leaves its page.
    if (Document *lesson = document()) {
        for (const PagePtr &page : lesson->pages()) {
            if (page->findShape(shape.get())) {
                page->removeShape(shape);
                break;
            }
        }
    }
}

void MainWindow::appendPage(PagePtr page)
{
    PageOperations::appendPage(std::move(page));
    showOwnCurrentPage();
}

bool MainWindow::takePage(PagePtr page, PagePtr replacement)
{
    const bool replaced = PageOperations::takePage(std::move(page), std::move(replacement));
    showOwnCurrentPage();
    return replaced;
}

bool MainWindow::takePageAt(int index, PagePtr replacement)
{
    const bool replaced = PageOperations::takePageAt(index, std::move(replacement));
    showOwnCurrentPage();
    return replaced;
}

void MainWindow::insertPage(PagePtr page, int index, bool removeReplacement)
{
    PageOperations::insertPage(std::move(page), index, removeReplacement);
    showOwnCurrentPage();
}

void MainWindow::showOwnCurrentPage()
{
    if (document() == m_ownDocument)
        changePage(m_ownDocument->currentPage());
}

void MainWindow::documentChanged()
{
    noteUndoRedoChange();
    if (Document *lesson = document())
        m_bullets->setBullets(lesson->indexOf(m_canvas->page()), lesson->pageCount());
}

// --- The canvas's requests ------------------------------------------------------

void MainWindow::setCanvas(Canvas *canvas)
{
    if (m_canvas) {
        disconnect(m_canvas, nullptr, this, nullptr);
        if (Document *lesson = m_canvas->document())
            disconnect(lesson, nullptr, this, nullptr);
    }
    m_canvas = canvas;
    if (!canvas)
        return;
    canvas->setMainWindow(this);
    connect(canvas, &Canvas::requestActivation, this, &MainWindow::canvasActivated);
    if (Document *lesson = canvas->document())
    {
        m_session->setLesson(lesson);
        connect(lesson, &Document::changed, this, &MainWindow::documentChanged);
        // The title marks a lesson that differs from what was saved.
        connect(lesson, &Document::modifiedChanged, this, &QWidget::setWindowModified);
        setWindowModified(lesson->isModified());
        connect(lesson, &Document::pagesReordered, this, &MainWindow::pagesReordered);
    }
    connect(canvas, &Canvas::selectionBoundsChanged, this, &MainWindow::updateOffScreenBar);
    connect(canvas, &Canvas::containerFocused, this, &MainWindow::canvasContainerFocused);
    connect(canvas, &Canvas::swipeLeft, this, &MainWindow::addOrNextPage);
    connect(canvas, &Canvas::swipeRight, this, &MainWindow::previousPage);
    connect(canvas, &Canvas::backgroundAllPages, this, &MainWindow::backgroundAllPages);
    connect(canvas, &Canvas::resetActivity, this, &MainWindow::resetActivity);
    connect(canvas, &Canvas::fullScreenToggled, this, &MainWindow::updateFullScreen);
    connect(canvas, &Canvas::requestExit, this, &MainWindow::exitKelpa);
    connect(canvas, &Canvas::requestMinimize, this, &MainWindow::minimize);
    connect(canvas, &Canvas::requestPageLink, this, &MainWindow::linkToPage);
    connect(canvas, &Canvas::requestFileLink, this, &MainWindow::linkToFile);
    connect(canvas, &Canvas::requestWebLink, this, &MainWindow::linkToWebPage);
    connect(canvas, &Canvas::requestNextPage, this, &MainWindow::nextPage);
    connect(canvas, &Canvas::requestNextPageAnimated, this, &MainWindow::nextPageAnimated);
    connect(canvas, &Canvas::requestNavigation, this, &MainWindow::changePage);
    connect(canvas, &Canvas::requestPageBar, this, &MainWindow::showPageBar);
    connect(canvas, &Canvas::requestClosePageBar, this, &MainWindow::closePageBar);
    connect(canvas, &Canvas::requestQuizCount, this, &MainWindow::countQuestions, Qt::DirectConnection);
    connect(canvas, &Canvas::requestResetTool, this, &MainWindow::resetTool);
    connect(canvas, &Canvas::requestFillViewport, this, &MainWindow::fillViewport);
    connect(canvas, &Canvas::colorPickModeToggled, this, &MainWindow::colorPickMode);
    if (m_accountWidget)
        connect(m_accountWidget, &AccountWidget::requestMenu, canvas, &Canvas::showAccountMenu, Qt::UniqueConnection);
}

void MainWindow::changePage(int index)
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    const PagePtr page = document ? document->pageAt(index) : nullptr;
    if (!page)
        return;
    document->setCurrentPage(index);
    m_currentPageIndex = index;
    const PagePtr previous = m_canvas->page();
    if (previous != page)
        hidePageInstruments(previous);
    m_canvas->setPage(page);
    showPageInstruments();
    if (m_bullets)
        m_bullets->setBullets(index, document->pageCount());
    if (m_pageBar)
        m_pageBar->setCurrentPage(page);
    prepareNeighbourPages();
    // The new page may hold a shape shown full screen.
    updateFullScreen();
}

void MainWindow::addOrNextPage()
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    if (!document)
        return;
    const int index = document->indexOf(m_canvas->page());
    if (index + 1 < document->pageCount())
        nextPage();
    else
        openAddPageOverlay();
}

void MainWindow::previousPage()
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    if (document)
        changePage(document->indexOf(m_canvas->page()) - 1);
}

void MainWindow::nextPage()
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    if (document)
        changePage(document->indexOf(m_canvas->page()) + 1);
}

void MainWindow::exitKelpa()
{
    closeLesson(false);
}

void MainWindow::minimize()
{
    // The teacher goes on over the desktop: the window minimises with its
    // media paused, and the desktop tool bar comes up.
    drawOnDesktop();
}

void MainWindow::backgroundAllPages(QPixmap image, QColor color)
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    if (!document)
        return;
    document->setBackgroundImage(image);
    document->setBackground(color);
    for (const PagePtr &page : document->pages()) {
        page->setBackgroundAligned(false);
        page->setBackgroundImage(QPixmap());
        page->setBackground(Qt::transparent);
    }
}
