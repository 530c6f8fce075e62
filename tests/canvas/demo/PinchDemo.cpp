// Two-finger pinches on a board laid out as the lesson window lays it out
// (the QML scene under the canvas, 1920 x 1080), for pinch_demo.sh. X under
// Xvfb has no touch screen, so the touches are fed in through Qt's window
// system interface (QTest touch sequences): the canvas gets them as it gets
// a touch screen's. Steps:
//   1. a pinch on a stroke spreads the fingers and turns them by 30 degrees;
//   2. the same pinch on empty canvas outside split screen leaves the view;
//   3. in split screen it zooms the view (and fingers that met add no step).
// Before each step and at the end it prints "shot <name>" and waits until the
// file <folder>/<name>.png exists (the script takes the screenshot), then
// prints what the step did: "stroke <w> <h> <angle>", "view <scale>",
// "history <commands>".
// Usage: pinch_demo <folder>
#include "canvas/Canvas.h"
#include "canvas/GestureRecognizer.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "tests/HangLimit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTouchDevice>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

ShapePtr wave(Canvas *canvas, QPointF start, QColor colour)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    for (int i = 0; i < 50; ++i)
        stroke->addPoint(start + QPointF(i * 6, 30 * std::sin(i / 5.0)), 8);
    stroke->setLineWidth(8);
    stroke->setLineColor(colour);
    stroke->finish(nullptr);
    return stroke;
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Paints what the window shows now, prints "shot <name>" and waits (events
// running) until the script has written the screenshot (it writes the file
// under another name and renames it, so it is whole once it exists).
bool shot(const QString &folder, const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->repaint();
    }
    say(QStringLiteral("shot ") + name);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    return QTest::qWaitFor([&file] { return QFileInfo::exists(file); }, HangLimit::kMs);
}

// Two fingers from a0, b0 to a1, b1 in `steps` moves, 16 ms apart; returns
// once the canvas has seen every finger leave.
void pinch(Canvas *target, QTouchDevice *device, QPointF a0, QPointF b0, QPointF a1, QPointF b1, int steps = 20)
{
    QSignalSpy ended(target->gestureRecognizer(), &GestureRecognizer::allTouchesEnded);
    QTest::touchEvent(target, device).press(0, a0.toPoint(), target).press(1, b0.toPoint(), target);
    // A touch screen reports a finger's moves a frame apart, and the
    // recognizer's time rules see those intervals.
    QTest::qWait(16); // input pacing, not a wait for a result
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        QTest::touchEvent(target, device)
            .move(0, (a0 + (a1 - a0) * t).toPoint(), target)
            .move(1, (b0 + (b1 - b0) * t).toPoint(), target);
        QTest::qWait(16); // input pacing, as above
    }
    QTest::touchEvent(target, device).release(0, a1.toPoint(), target).release(1, b1.toPoint(), target);
    if (ended.isEmpty() && !ended.wait(HangLimit::kMs))
        say(QStringLiteral("the fingers never ended"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTouchDevice *device = QTest::createTouchDevice();

    Document document;
    document.setBackground(Qt::white);
    auto page = std::make_shared<Page>();
    document.insertPage(0, page);

    QWidget window;
    window.setWindowTitle(QStringLiteral("pinch demo"));
    window.setStyleSheet(QStringLiteral("background-color: white;"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *canvas = new Canvas(&window);
    layout->addWidget(canvas);
    auto *scene = new QuickWidget(&window);
    scene->setResizeMode(QQuickWidget::SizeRootObjectToView);
    scene->setSource(QUrl(QStringLiteral("qrc:/Root.qml")));
    scene->stackUnder(canvas);
    canvas->setDocument(&document);
    canvas->setQuickWidget(scene);
    canvas->setPage(page);
    canvas->setToolMode(ToolMode::Select);
    const ShapePtr stroke = wave(canvas, QPointF(300, 300), Qt::darkBlue);
    page->addShape(stroke);
    page->addShape(wave(canvas, QPointF(900, 600), Qt::darkRed));
    window.resize(1920, 1080);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, HangLimit::kMs)
        || !QTest::qWaitFor([scene] { return scene->status() == QQuickWidget::Ready; }, HangLimit::kMs)) {
        say(QStringLiteral("the window did not come up"));
        return 1;
    }
    scene->setGeometry(canvas->geometry());

    auto report = [&] {
        const QRectF r = stroke->boundingRect();
        say(QStringLiteral("stroke %1 %2 %3").arg(r.width(), 0, 'f', 1).arg(r.height(), 0, 'f', 1).arg(stroke->angle(), 0, 'f', 1));
        say(QStringLiteral("view %1").arg(canvas->viewScale(), 0, 'f', 3));
        say(QStringLiteral("history %1").arg(document.historySize()));
    };
    say(QStringLiteral("ready %1").arg(window.winId()));
    report();
    bool ok = shot(folder, QStringLiteral("p1-start"));

    // 1. On the stroke: 100 px apart to 250 px apart, turned by 30 degrees.
    const QPointF c = stroke->boundingRect().center();
    const double turn = 30 * M_PI / 180;
    const QPointF spread(125 * std::cos(turn), 125 * std::sin(turn));
    pinch(canvas, device, c - QPointF(50, 0), c + QPointF(50, 0), c - spread, c + spread);
    report();
    ok = ok && shot(folder, QStringLiteral("p2-pinched"));

    // 2. On empty canvas, not in split screen: the view stays.
    const QPointF empty(1400, 250);
    pinch(canvas, device, empty - QPointF(50, 0), empty + QPointF(50, 0), empty - QPointF(150, 0),
          empty + QPointF(150, 0));
    report();

    // 3. In split screen: the same pinch zooms the view in about its centre.
    canvas->setSplitScreen(true);
    pinch(canvas, device, empty - QPointF(50, 0), empty + QPointF(50, 0), empty - QPointF(150, 0),
          empty + QPointF(150, 0));
    report();
    ok = ok && shot(folder, QStringLiteral("p3-zoomed"));

    // Fingers brought together until they meet and apart again: the view
    // scale stays finite and within its bounds.
    pinch(canvas, device, empty - QPointF(150, 0), empty + QPointF(150, 0), empty, empty);
    pinch(canvas, device, empty, empty + QPointF(1, 0), empty - QPointF(300, 0), empty + QPointF(300, 0));
    report();
    ok = ok && shot(folder, QStringLiteral("p4-met"));
    say(ok ? QStringLiteral("done") : QStringLiteral("no screenshot came"));
    return ok ? 0 : 1;
}
