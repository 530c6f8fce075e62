// The class groups editor and the randomizer over a lesson window, with a
// stand-in command bar (Groups and Randomizer) until the real command bar
// has landed. A program to look at and drive with xdotool, not a test:
//   groups_showcase
// Works on groups.config of the data folder; Ctrl+Q quits and prints the
// store's groups and members.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "instruments/GroupConfig.h"
#include "mainwindow/MainWindow.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    setDialogSlideSuppressed(true);
    loadGroups();

    Document lesson;
    MainWindow window;
    window.setGeometry(0, 0, 1280, 800);
    auto *canvas = new Canvas(&window);
    canvas->setDocument(&lesson);
    window.setCentralWidget(canvas);
    window.setCanvas(canvas);
    canvas->setPage(lesson.pageAt(lesson.currentPage()));

    auto *bar = new QWidget(&window);
    bar->setObjectName(QStringLiteral("commandBar"));
    bar->setStyleSheet(QStringLiteral("#commandBar { background: #383838; }"));
    auto *layout = new QHBoxLayout(bar);
    auto *groups = new QPushButton(QStringLiteral("Groups"), bar);
    groups->setObjectName(QStringLiteral("tool_groups"));
    auto *randomizer = new QPushButton(QStringLiteral("Randomizer"), bar);
    randomizer->setObjectName(QStringLiteral("tool_randomizer"));
    layout->addWidget(groups);
    layout->addWidget(randomizer);
    bar->setGeometry(0, 800 - 64, 240, 64);
    QObject::connect(groups, &QPushButton::clicked, &window, &MainWindow::showGroups);
    QObject::connect(randomizer, &QPushButton::clicked, &window, &MainWindow::showRandomizer);

    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QCoreApplication::quit);

    window.show();
    const int result = app.exec();
    QTextStream out(stdout);
    for (int g = 0; g < groupList().groupCount(); ++g) {
        out << "group \"" << groupList().groupNames().at(g) << "\":";
        for (const GroupMember &member : groupList().members(g))
            out << " \"" << member.name << "\"" << (member.storedPhoto.isNull() ? "" : " (photo)");
        out << '\n';
    }
    return result;
}
