#include "mainwindow/MainWindow.h"

#include "app/CurrentWindow.h"
#include "app/Edition.h"
#include "app/RunHooks.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "shapes/media/Image.h"

#include <QDebug>
#include <QPropertyAnimation>
#include <QScreen>

MainWindow *MainWindow::current = nullptr;

namespace {

constexpr double fadeStartOpacity = 0.05;
constexpr int fadeDurationMs = 1000;

// The launcher opens the lesson window through these hooks (app/ includes no
// folder above it).
[[maybe_unused]] const bool lessonWindowRegistered = [] {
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
    return true;
}();

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(edition->productName());
    resize(874, 648);
    setCentralWidget(new QWidget(this));
    centralWidget()->setObjectName(QStringLiteral("centralWidget"));
    centralWidget()->setStyleSheet(QStringLiteral("background-color: white;"));
    if (!current)
        current = this;
}

MainWindow::~MainWindow()
{
    // The instruments are this window's children but listed by the lesson:
    // they go through the lesson's own closing, before Qt deletes children.
    if (Document *lesson = document())
        lesson->closeInstruments();
    forgetCurrentWindow(this);
    if (current == this)
        current = nullptr;
}

void MainWindow::showWindow(bool fadeIn)
{
    if (fadeIn)
        setWindowOpacity(fadeStartOpacity);
    // Without a window manager (a bare X server) nothing would size the window.
    if (QScreen *screen = currentScreen())
        setGeometry(fullScreen() ? screen->geometry() : screen->availableGeometry());
    if (fullScreen())
        showFullScreen();
    else
        showMaximized();
    currentWindow = this;
    current = this;
    emit hasShown();
    if (fadeIn) {
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setStartValue(fadeStartOpacity);
        fade->setEndValue(1.0);
        fade->setDuration(fadeDurationMs);
        fade->setEasingCurve(QEasingCurve::Linear);
        connect(fade, &QPropertyAnimation::finished, this, [this, fade] {
            emit transitionDone();
            fade->deleteLater();
        });
        fade->start();
    }
}

bool MainWindow::loadLesson(const QString &path, CloudDrive *drive, bool remember)
{
    installInstrumentFactory();
    if (remember) {
        m_filePath = path;
        m_cloudDrive = drive;
    }
    // Reading lesson packages arrives with the document model; until then every
    // file counts as unreadable.
    qWarning().noquote() << "Cannot open the lesson" << path << ": lesson files cannot be read yet";
    return false;
}

// --- The canvas's requests ------------------------------------------------------

void MainWindow::setCanvas(Canvas *canvas)
{
    if (m_canvas)
        disconnect(m_canvas, nullptr, this, nullptr);
    m_canvas = canvas;
    if (!canvas)
        return;
    canvas->setMainWindow(this);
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
}

void MainWindow::updateOffScreenBar(QRectF) {}

void MainWindow::canvasContainerFocused(ContainerPtr) {}

void MainWindow::changePage(int index)
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    const PagePtr page = document ? document->pageAt(index) : nullptr;
    if (!page)
        return;
    document->setCurrentPage(index);
    m_canvas->setPage(page);
}

void MainWindow::addOrNextPage()
{
    Document *document = m_canvas ? m_canvas->document() : nullptr;
    if (!document)
        return;
    const int index = document->indexOf(m_canvas->page());
    if (index + 1 >= document->pageCount())
        document->appendNewPage();
    changePage(index + 1);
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

void MainWindow::nextPageAnimated()
{
    nextPage();
}

void MainWindow::updateFullScreen() {}

void MainWindow::exitKelpa()
{
    close();
}

void MainWindow::minimize()
{
    if (m_canvas)
        m_canvas->pauseAllMedia();
    showMinimized();
}

void MainWindow::linkToPage(ShapePtr) {}

void MainWindow::linkToFile(ShapePtr) {}

void MainWindow::linkToWebPage(ShapePtr) {}

void MainWindow::showPageBar() {}

void MainWindow::closePageBar() {}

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

void MainWindow::resetActivity()
{
    if (m_canvas && m_canvas->page())
        m_canvas->page()->resetActivity();
}

void MainWindow::countQuestions(int &count)
{
    count = 0;
    const PagePtr page = m_canvas ? m_canvas->page() : nullptr;
    if (!page)
        return;
    for (const ShapePtr &shape : page->shapes()) {
        if (shape && shape->isActivityShape())
            ++count;
    }
}

void MainWindow::fillViewport(Image *) {}

void MainWindow::resetTool()
{
    if (m_canvas)
        m_canvas->setToolMode(1);
}

void MainWindow::colorPickMode(bool enabled)
{
    if (!m_canvas)
        return;
    if (!enabled) {
        resetTool();
        return;
    }
    m_canvas->setToolMode(3);
    m_canvas->grabColorPickImage();
}
