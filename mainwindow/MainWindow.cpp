#include "mainwindow/MainWindow.h"

#include "app/CurrentWindow.h"
#include "app/Edition.h"
#include "app/RunHooks.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"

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
    m_document = new Document(this);
    m_canvas = new Canvas(this);
    m_canvas->setObjectName(QStringLiteral("centralWidget"));
    m_canvas->setDocument(m_document);
    m_canvas->setPage(m_document->pageAt(m_document->currentPage()));
    setCentralWidget(m_canvas);
    if (!current)
        current = this;
}

MainWindow::~MainWindow()
{
    // The instruments are this window's children but listed by the lesson:
    // they go through the lesson's own closing, before Qt deletes children.
    m_document->closeInstruments();
    m_calculator = nullptr;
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
