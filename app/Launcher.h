#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Opens the first window of the run: the lesson window with the file named on the
// command line, or the start screen. Lives on main's stack for the whole run and
// keeps no state. GUI thread only.
class Launcher : public QObject
{
    Q_OBJECT

public:
    explicit Launcher(QObject *parent = nullptr);

    // Opens the first window. When the lesson named by the arguments cannot be
    // shown or read, the lesson window is closed and the start screen opens instead,
    // so a run always ends up with a window on screen.
    void start(int argc, char **argv);

    // The lesson path that the arguments name: the first argument after the program
    // path, with backslash separators turned into "/" when that names something that
    // exists; empty when there is none or nothing (no file, no folder) exists there.
    // Further arguments are ignored.
    static QString lessonPath(const QStringList &arguments);

signals:
    // The first window has shown (relayed from its hasShown, so the first one comes
    // while start runs).
    void done();

private:
    void openLesson(const QString &path);
    void openStartScreen();
};
