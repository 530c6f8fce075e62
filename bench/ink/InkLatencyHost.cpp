// KelpaLumo as the program runs it (the same start-up, the launcher, the real
// lesson window or start screen), driven by commands on stdin for the ink
// latency and memory benchmarks (bench/ink_latency.sh, bench/lesson_memory.sh).
//
//     ink_latency_host [lesson.klp]          the program, reading commands
//     ink_latency_host --make-lesson <out.klp> <strokes> [<file.pdf>]
//                                            writes a lesson: page 1 empty, page 2
//                                            with <strokes> strokes, page 3 with
//                                            the PDF when given
//
// Commands, one a line; each answers one line:
//     where            "canvas <window id> <x> <y> <width> <height>" (root pixels)
//                      once a lesson window shows; "start <window id>" while the
//                      start screen is the only window
//     tool <name>      solid, calligraphic, highlighter, marker, pencil, polyline,
//                      line, arrow, rectangle, eraser, select
//     page <n>         shows page n (from 0)
//     layers           "layers <KiB shown> <KiB hidden>", the resting layers' pictures
//     shapes           "shapes <n>", the shapes of the page shown
//     undo             undoes the last step once no contact draws (the stroke just
//                      drawn, whose release may still be queued)
//     new              opens a new lesson from the start screen, as its button does
//     close            closes the lesson window without saving, to the start screen
//     windows          "windows <class>:<shown|hidden> ...", the top-level windows made
//     rss              "rss <VmRSS in KiB>" after the events due have run
//     quit
#include "app/Platform.h"
#include "app/Startup.h"
#include "canvas/Canvas.h"
#include "canvas/RestingLayers.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/PdfDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

QTextStream out(stdout);

void answer(const QString &line)
{
    out << line << Qt::endl;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

bool pickTool(MainWindow *window, const QString &name)
{
    Canvas *canvas = window->canvas();
    if (!canvas)
        return false;
    // Back to select mode first: choosing the active tool again would leave it.
    window->resetTool();
    const QString id = QStringLiteral("bench_") + name;
    if (name == QLatin1String("solid"))
        window->toggleSolidLinesTool(id);
    else if (name == QLatin1String("calligraphic"))
        window->toggleCalligraphicLinesTool(id);
    else if (name == QLatin1String("highlighter"))
        window->toggleFreeFormTool(id);
    else if (name == QLatin1String("marker"))
        window->toggleMarkerTool(id);
    else if (name == QLatin1String("pencil"))
        window->togglePencilTool(id);
    else if (name == QLatin1String("polyline")) {
        window->toggleSolidLinesTool(id);
        canvas->setLineStyle(4);
    } else if (name == QLatin1String("line"))
        window->toggleLinesTool(id);
    else if (name == QLatin1String("arrow"))
        window->toggleArrowsTool(id);
    else if (name == QLatin1String("rectangle"))
        window->toggleSquaresTool(id);
    else if (name == QLatin1String("eraser"))
        window->toggleEraserTool(id);
    else if (name != QLatin1String("select"))
        return false;
    return true;
}

void run(const QString &command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    MainWindow *window = MainWindow::current;
    const QString verb = words.first();
    if (verb == QLatin1String("where")) {
        if (window && window->isVisible() && window->canvas()) {
            Canvas *canvas = window->canvas();
            const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));
            answer(QStringLiteral("canvas %1 %2 %3 %4 %5")
                       .arg(window->winId())
                       .arg(origin.x())
                       .arg(origin.y())
                       .arg(canvas->width())
                       .arg(canvas->height()));
            return;
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits("StartScreen")) {
                answer(QStringLiteral("start %1").arg(top->winId()));
                return;
            }
        }
        answer(QStringLiteral("none"));
    } else if (verb == QLatin1String("tool") && words.size() == 2) {
        answer(window && pickTool(window, words.at(1)) ? QStringLiteral("ok") : QStringLiteral("error no tool"));
    } else if (verb == QLatin1String("page") && words.size() == 2) {
        if (!window) {
            answer(QStringLiteral("error no window"));
            return;
        }
        window->changePage(words.at(1).toInt());
        answer(QStringLiteral("ok"));
    } else if (verb == QLatin1String("windows")) {
        QStringList shown;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->testAttribute(Qt::WA_WState_Created))
                shown << QStringLiteral("%1:%2").arg(QLatin1String(top->metaObject()->className()),
                                                     top->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        }
        answer(QStringLiteral("windows ") + shown.join(QLatin1Char(' ')));
    } else if (verb == QLatin1String("shapes")) {
        const PagePtr page = window && window->canvas() ? window->canvas()->page() : nullptr;
        answer(QStringLiteral("shapes %1").arg(page ? page->shapes().size() : -1));
    } else if (verb == QLatin1String("layers")) {
        // The resting layers' pictures: of the page shown, and of pages kept hidden.
        Canvas *canvas = window ? window->canvas() : nullptr;
        RestingLayers *layers = canvas ? canvas->restingLayers() : nullptr;
        answer(QStringLiteral("layers %1 %2")
                   .arg(layers ? layers->memoryBytes() / 1024 : 0)
                   .arg(canvas ? canvas->hiddenLayerBytes() / 1024 : 0));
    } else if (verb == QLatin1String("undo")) {
        if (!window) {
            answer(QStringLiteral("error no window"));
            return;
        }
        // The stroke just drawn may still wait for its release in the event
        // queue: the undo follows once no contact draws.
        QPointer<MainWindow> target(window);
        auto *poll = new QTimer(qApp);
        auto *waited = new QElapsedTimer;
        waited->start();
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited, target] {
            if (target && target->canvas() && !target->canvas()->toolsByContact().isEmpty()
                && waited->elapsed() < 2000)
                return;
            poll->deleteLater();
            delete waited;
            if (target)
                target->editUndo();
            answer(QStringLiteral("ok"));
        });
        poll->start(5);
    } else if (verb == QLatin1String("new")) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits("StartScreen")) {
                if (auto *button = top->findChild<QPushButton *>(QStringLiteral("newBtn"))) {
                    button->click();
                    answer(QStringLiteral("ok"));
                    return;
                }
            }
        }
        answer(QStringLiteral("error no start screen"));
    } else if (verb == QLatin1String("close")) {
        if (!window) {
            answer(QStringLiteral("error no window"));
            return;
        }
        // Closed as the home menu's close does, without the question whether
        // to save: back to a new start screen.
        window->canvas()->setModified(false);
        window->closeLesson(true, false);
        answer(QStringLiteral("ok"));
    } else if (verb == QLatin1String("trim")) {
        Platform::returnFreedMemory();
        answer(QStringLiteral("ok"));
    } else if (verb == QLatin1String("rss")) {
        // What is due (deferred deletes, a scene frame) runs first.
        QTimer::singleShot(200, qApp, [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            answer(QStringLiteral("rss %1").arg(residentKiB()));
        });
    } else if (verb == QLatin1String("quit")) {
        answer(QStringLiteral("ok"));
        QCoreApplication::quit();
    } else {
        answer(QStringLiteral("error unknown command"));
    }
}

void readCommands()
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);
            return;
        }
        static QByteArray pending;
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            run(line);
        }
    });
}

// A 50-point stroke wandering about a point of a 1920 x 1080 page.
ShapePtr makeStroke(QRandomGenerator &random)
{
    auto stroke = std::make_shared<Scribble>();
    QPointF p(random.bounded(1820) + 50, random.bounded(980) + 50);
    QPointF step(random.bounded(7.0) - 3.5, random.bounded(7.0) - 3.5);
    for (int i = 0; i < 50; ++i) {
        stroke->addPoint(p, 4);
        step += QPointF(random.bounded(2.0) - 1, random.bounded(2.0) - 1);
        p += step;
    }
    stroke->finish(stroke);
    stroke->setLineWidth(4);
    stroke->setLineColor(QColor::fromHsv(random.bounded(360), 200, 160));
    return stroke;
}

int makeLesson(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int strokes = QString::fromLatin1(argv[3]).toInt();
    Document document;
    auto inked = std::make_shared<Page>();
    QRandomGenerator random(54);
    for (int i = 0; i < strokes; ++i)
        inked->addShape(makeStroke(random));
    document.insertPage(1, inked);
    if (argc > 4) {
        auto pdf = std::make_shared<PdfDocument>(QString::fromLocal8Bit(argv[4]));
        pdf->setCenter(QPointF(960, 540));
        pdf->setSize(QSizeF(760, 1000));
        auto paper = std::make_shared<Page>();
        paper->addShape(pdf);
        document.insertPage(2, paper);
    }
    QString error;
    if (!document.save(path, QPixmap(), &error)) {
        std::fprintf(stderr, "the lesson could not be saved: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("lesson %s: %d pages\n", qPrintable(path), document.pageCount());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--make-lesson") == 0)
        return makeLesson(argc, argv);
    StartupHooks hooks;
    hooks.initWebEngine = [] { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); };
    hooks.afterLaunch = [] { readCommands(); };
    return runKelpaLumo(argc, argv, hooks);
}
