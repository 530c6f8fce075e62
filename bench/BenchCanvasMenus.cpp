// Times the canvas's hold menus and paste on a lesson window's canvas with a
// QML scene (Xvfb, 1920 x 1080):
// - on a page of 10,000 resting strokes, from the hold gesture to its menu
//   painted on screen, for a hold on a stroke and on empty canvas (target:
//   <= 16 ms; building and placing a menu neither walks nor repaints the page);
// - pasting a copied group of 1,000 strokes (target: <= 100 ms).
// Without a display it runs itself again on an X server of its own.
#include "BenchSupport.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "canvas/TouchState.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using BenchSupport::median;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 21;

QTextStream out(stdout);

ShapePtr makeStroke(QObject *canvas, QRandomGenerator &random, QRectF area)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    QPointF p(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height()));
    QPointF step(random.bounded(7.0) - 3.5, random.bounded(7.0) - 3.5);
    for (int i = 0; i < 50; ++i) {
        stroke->addPoint(p, 4);
        step += QPointF(random.bounded(2.0) - 1, random.bounded(2.0) - 1);
        p += step;
    }
    stroke->setLineWidth(4);
    return stroke;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Milliseconds from the hold to the menu painted.
double holdToMenu(Canvas &canvas, const ShapePtr &shape, QPointF at)
{
    TouchState state;
    state.shape = shape;
    state.pos = at;
    state.startPos = at;
    state.lastPos = at;
    QElapsedTimer timer;
    timer.start();
    canvas.holdGesture(&state, GestureFinished);
    QWidget *menu = canvas.openMenu();
    if (menu)
        menu->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!menu)
        out << "  (no menu opened)\n";
    canvas.closeOpenMenu();
    canvas.deselectAll();
    settle(20);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return BenchSupport::runUnderXvfb(argc, argv, QSize(kWidth, kHeight));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);

    QWidget window;
    window.resize(kWidth, kHeight);
    auto *quick = new QuickWidget(QUrl(QStringLiteral("qrc:/Root.qml")), &window);
    quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick->resize(kWidth, kHeight);
    Document document;
    auto *canvas = new Canvas(&window);
    canvas->resize(kWidth, kHeight);
    canvas->setDocument(&document);
    canvas->setMainWindow(&window);
    canvas->setQuickWidget(quick);
    window.show();

    QRandomGenerator random(7);
    auto page = std::make_shared<Page>();
    document.insertPage(0, page);
    for (int i = 0; i < 10000; ++i)
        page->addShape(makeStroke(canvas, random, QRectF(50, 50, kWidth - 300, kHeight - 300)));
    canvas->setPage(page);
    settle(500);

    QVector<double> onStroke, onEmpty;
    for (int round = 0; round < kRounds; ++round) {
        const ShapePtr stroke = page->shapes().at(random.bounded(page->shapes().size()));
        onStroke << holdToMenu(*canvas, stroke, stroke->boundingRect().center());
        onEmpty << holdToMenu(*canvas, nullptr, QPointF(kWidth - 60, kHeight - 60));
    }

    // A copied group of 1,000 strokes, pasted.
    auto group = std::make_shared<Container>(canvas);
    for (int i = 0; i < 1000; ++i)
        group->addChild(makeStroke(canvas, random, QRectF(200, 200, 600, 400)), false);
    group->fitToChildren();
    canvas->copyShape(group);
    QVector<double> pastes, painted;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        canvas->paste();
        pastes << timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        painted << timer.nsecsElapsed() / 1e6;
        document.undo();
        settle(50);
    }

    const double stroke = median(onStroke), empty = median(onEmpty), paste = median(pastes);
    const bool holdOk = stroke <= 16 && empty <= 16;
    const bool pasteOk = paste <= 100;
    out << "Canvas hold menus on 10,000 strokes, " << kWidth << " x " << kHeight << ", median of " << kRounds << "\n";
    out << "  hold on a stroke to its menu painted: " << QString::number(stroke, 'f', 2) << " ms"
        << "; on empty canvas: " << QString::number(empty, 'f', 2) << " ms  (target <= 16 ms) "
        << (holdOk ? "ok" : "MISSED") << "\n";
    out << "  paste of a copied group of 1,000 strokes: " << QString::number(paste, 'f', 2)
        << " ms  (target <= 100 ms) " << (pasteOk ? "ok" : "MISSED") << "; until the next frame is painted: "
        << QString::number(median(painted), 'f', 2) << " ms\n";
    out.flush();
    canvas->setPage(nullptr);
    return holdOk && pasteOk ? 0 : 2;
}
