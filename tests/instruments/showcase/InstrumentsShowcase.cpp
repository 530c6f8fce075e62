// The clocks, stopwatches and traffic light over a lesson window, with a
// stand-in command bar (one button per instrument and Save) until the real
// command bar has landed. A program to look at and drive with xdotool, not a
// test:
//   instruments_showcase <lesson.klp>
// Opens the lesson when the file exists (its instruments come back), saves to
// it with the Save button and quits with Ctrl+Q.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: instruments_showcase <lesson.klp>\n");
        return 2;
    }
    const QString path = app.arguments().at(1);
    setDialogSlideSuppressed(true);

    Document lesson;
    MainWindow window;
    window.setGeometry(0, 0, 1280, 800);
    auto *canvas = new Canvas(&window);
    canvas->setDocument(&lesson);
    window.setCentralWidget(canvas);
    window.setCanvas(canvas);
    if (QFileInfo::exists(path)) {
        window.installInstrumentFactory();
        QString error;
        if (!window.document()->load(path, &error)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    canvas->setPage(lesson.pageAt(lesson.currentPage()));

    // Stand-in for the command bar: docked at the bottom-left.
    auto *bar = new QWidget(&window);
    bar->setObjectName(QStringLiteral("commandBar"));
    bar->setStyleSheet(QStringLiteral("#commandBar { background: #383838; }"));
    auto *layout = new QHBoxLayout(bar);
    const struct {
        const char *name;
        const char *icon;
        void (MainWindow::*command)();
    } tools[] = {
        {"tool_clock", "clock_digital", &MainWindow::showDigitalClock},
        {"tool_analog_clock", "tool_clock", &MainWindow::showAnalogClock},
        {"stopwatch_digital", "stopwatch_digital", &MainWindow::showDigitalStopwatch},
        {"stopwatch_analog", "stopwatch_analog", &MainWindow::showAnalogStopwatch},
        {"tool_traffic_light", "tool_traffic_light", &MainWindow::showTrafficLight},
    };
    for (const auto &tool : tools) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(tool.name));
        button->setIcon(QIcon(QStringLiteral(":/icons/svg/%1.svg").arg(QLatin1String(tool.icon))));
        button->setIconSize(QSize(40, 40));
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, &window, tool.command);
    }
    auto *save = new QPushButton(QStringLiteral("Save"), bar);
    layout->addWidget(save);
    bar->setGeometry(0, 800 - 64, 420, 64);
    QObject::connect(save, &QPushButton::clicked, &window, [&window, path] {
        QString error;
        const bool saved = window.document()->save(path, window.grab().scaled(320, 200), &error);
        std::printf("%s\n", saved ? "saved" : qPrintable(QStringLiteral("not saved: ") + error));
        std::fflush(stdout);
    });

    // Ctrl+Q quits (there is no window manager to close the window).
    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QCoreApplication::quit);

    window.show();
    window.showDocumentInstruments();
    return app.exec();
}
