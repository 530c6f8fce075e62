#include "app/Launcher.h"

#include "app/CurrentWindow.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/StartScreen.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <exception>

Launcher::Launcher(QObject *parent)
    : QObject(parent)
{
}

QString Launcher::lessonPath(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return {};
    const QString given = arguments.at(1);
    if (given.isEmpty())
        return {};
    // A path written with Windows separators (from a lesson link made there).
    QString forward = given;
    forward.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo::exists(forward))
        return forward;
    if (QFileInfo::exists(given))
        return given;
    return {};
}

void Launcher::start(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));

    const QString path = lessonPath(arguments);
    if (path.isEmpty())
        openStartScreen();
    else
        openLesson(path);
}

void Launcher::openLesson(const QString &path)
{
    auto *window = new MainWindow;
    currentWindow = window;
    connect(window, &MainWindow::hasShown, this, &Launcher::done);
    bool opened = false;
    try {
        window->showWindow(false);
        opened = window->loadLesson(path, nullptr, true);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Opening" << path << "failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "Opening" << path << "failed";
    }
    if (opened)
        return;
    // Without a window the process would sit invisible and keep later starts out.
    // The start screen is shown before the lesson window goes, so the last window
    // never closes on the way.
    openStartScreen();
    window->close();
}

void Launcher::openStartScreen()
{
    auto *screen = new StartScreen;
    currentWindow = screen;
    connect(screen, &StartScreen::hasShown, this, &Launcher::done);
    screen->showWindow(false);
}
