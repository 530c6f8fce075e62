// The calculator over a lesson window, with a stand-in command bar (the
// calculator command and Save) until the real command bar has landed. A
// program to look at and drive with xdotool, not a test:
//   calculator_showcase <lesson.klp>
// Opens the lesson when the file exists (its calculator comes back), saves to
// it with the Save button, quits with Ctrl+Q and then prints the page's text
// boxes and the open calculator.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/Calculator.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Text.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTextStream>
#include <QToolButton>

#include <cstdio>

namespace {

void printPage(MainWindow &window)
{
    QTextStream out(stdout);
    for (const ShapePtr &shape : window.canvas()->page()->shapes()) {
        if (auto text = std::dynamic_pointer_cast<Text>(shape)) {
            const QRectF box = text->boundingRect();
            out << "text \"" << text->document()->toPlainText() << "\" at (" << box.x() << ", " << box.y()
                << ") size " << box.width() << " x " << box.height()
                << (window.canvas()->isSelected(text.get()) ? " selected" : "") << '\n';
        }
    }
    if (Calculator *calculator = window.openCalculator())
        out << "calculator " << (calculator->isBasicMode() ? "basic" : "scientific") << " showing "
            << calculator->displayValue() << " at " << calculator->x() << ", " << calculator->y() << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: calculator_showcase <lesson.klp>\n");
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
    auto *calc = new QToolButton(bar);
    calc->setObjectName(QStringLiteral("tool_calc"));
    calc->setIcon(QIcon(QStringLiteral(":/icons/svg/tool_calc.svg")));
    calc->setIconSize(QSize(40, 40));
    auto *save = new QPushButton(QStringLiteral("Save"), bar);
    layout->addWidget(calc);
    layout->addWidget(save);
    bar->setGeometry(0, 800 - 64, 160, 64);
    QObject::connect(calc, &QToolButton::clicked, &window, &MainWindow::showCalculator);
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
    const int result = app.exec();
    printPage(window);
    return result;
}
