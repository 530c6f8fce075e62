#include "startscreen/StartScreen.h"

#include "app/CurrentWindow.h"
#include "app/Edition.h"
#include "app/RunHooks.h"
#include "app/Settings.h"

#include "mainwindow/MainWindow.h"
#include "ui/WindowShowing.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The launcher opens the start screen through this hook (app/ includes no
// folder above it).
[[maybe_unused]] const bool startScreenRegistered = [] {
    RunHooks::setStartScreenOpener([](std::function<void()> shown) -> QWidget * {
        auto *screen = new StartScreen;
        currentWindow = screen;
        QObject::connect(screen, &StartScreen::hasShown, screen, std::move(shown));
        screen->showWindow(false);
        return screen;
    });
    // A lesson window that closes to the start screen opens it through these.
    MainWindow::startScreenOpener() = [](bool fadeIn, std::function<void()> transitionDone) {
        auto *screen = new StartScreen;
        if (transitionDone)
            QObject::connect(screen, &StartScreen::transitionDone, screen, std::move(transitionDone));
        screen->showWindow(fadeIn);
    };
    MainWindow::minimizer() = [](MainWindow *window) { minimizeToStartScreen(window); };
    return true;
}();

} // namespace

StartScreen::StartScreen(QWidget *parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("StartScreen"));
    setWindowTitle(edition->productName());

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    central->setStyleSheet(QStringLiteral(
        "#centralWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #0b3d5c, stop:1 #00a7c9); }"
        "QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(edition->productName(), central);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSize(48);
    title->setFont(titleFont);
    layout->addWidget(title);
    setCentralWidget(central);
}

StartScreen::~StartScreen()
{
    forgetCurrentWindow(this);
}

void StartScreen::showWindow(bool fadeIn)
{
    showTopLevelWindow(this, fadeIn, [this] {
        currentWindow = this;
        emit hasShown();
    }, [this] { emit transitionDone(); });
}

QList<MainWindow *> &StartScreen::minimizedLessons()
{
    static QList<MainWindow *> lessons;
    return lessons;
}

void minimizeToStartScreen(MainWindow *window)
{
    if (!window)
        return;
    QList<MainWindow *> &lessons = StartScreen::minimizedLessons();
    if (!lessons.contains(window)) {
        lessons.append(window);
        // A lesson closed in another way leaves the list with its window.
        QObject::connect(window, &QObject::destroyed, [window] { StartScreen::minimizedLessons().removeAll(window); });
    }
    auto *start = new StartScreen;
    currentWindow = start;
    start->showWindow(false);
    window->hide();
}
