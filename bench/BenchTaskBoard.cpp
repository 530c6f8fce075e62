// Times a task board of 4 columns and 100 cards on the canvas's QML scene
// (software scene graph, Xvfb 1920 x 1080):
// - dragging the board across the page: one pointer move to the end of the
//   scene's next frame (target: median <= 16 ms; the first frame apart), and
//   how many card textures are rendered after the first frame (target: 0);
// - one step of the scroll strip's ScrollController to the end of its frame
//   (target: median <= 16 ms);
// - a card dropped into a column of 25 cards to the end of its frame
//   (target: median <= 16 ms).
// Without a display it runs itself again on an X server of its own.
#include "BenchSupport.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Page.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using BenchSupport::median;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCards = 100;
constexpr int kMoves = 120;
constexpr double kTargetMs = 16;

QTextStream out(stdout);

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from `change` to the end of the scene's next frame.
double timeToFrame(QuickWidget &quick, const std::function<void()> &change)
{
    QEventLoop loop;
    bool rendered = false;
    auto connection = QObject::connect(
        quick.quickWindow(), &QQuickWindow::afterRendering, &loop,
        [&] {
            rendered = true;
            loop.quit();
        },
        Qt::DirectConnection);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    change();
    quick.renderNow(false);
    if (!rendered)
        loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return rendered ? ms : -1;
}

void mouse(Canvas &canvas, QEvent::Type type, QPointF pos)
{
    QMouseEvent e(type, pos, pos, canvas.mapToGlobal(pos.toPoint()), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    canvas.deliverEvent(&e);
}

struct Scene {
    Scene()
    {
        quick = std::make_unique<QuickWidget>(QUrl(QStringLiteral("qrc:/Root.qml")));
        quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick->resize(kWidth, kHeight);
        quick->show();
        canvas.setQuickWidget(quick.get());
        canvas.setAttribute(Qt::WA_DontShowOnScreen);
        canvas.resize(kWidth, kHeight);
        canvas.show();
        canvas.setPage(page);
        board = std::make_shared<TaskBoard>(&canvas);
        board->setCenter(QPointF(700, 500));
        board->setSize(QSizeF(1000, 800));
        page->addShape(board);
        for (int i = 0; i < kCards; ++i) {
            auto card = std::make_shared<Task>(&canvas);
            card->setTitle(QStringLiteral("Task %1").arg(i + 1));
            card->setDescription(QStringLiteral("<p>Read chapter %1 and write a summary.</p>").arg(i + 1));
            board->insertTask(i % 4, -1, card);
        }
        settle(300);
    }

    // Card textures as the scene last took them.
    QVector<qint64> textureKeys() const
    {
        QVector<qint64> keys;
        for (const TaskBoard::Column &column : board->columns()) {
            for (const ShapePtr &card : column.tasks)
                keys << (card->isTextureValid() ? card->texture().cacheKey() : -1);
        }
        return keys;
    }

    std::unique_ptr<QuickWidget> quick;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    std::shared_ptr<TaskBoard> board;
};

QString ms(double value)
{
    return QString::number(value, 'f', 2);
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
    initIcons();
    bool ok = true;
    out << "Task board, 4 columns, " << kCards << " cards, " << kWidth << " x " << kHeight
        << ", software scene graph\n";

    // Dragging the board by its header.
    {
        Scene s;
        Canvas &canvas = s.canvas;
        // The board's first show (every card's picture) apart from the drag.
        const double shown = timeToFrame(*s.quick, [&] { s.quick->quickWindow()->update(); });
        out << "first show of the board: " << ms(shown) << " ms\n";
        QPointF at(700, 500 - 400 + 20);
        mouse(canvas, QEvent::MouseButtonPress, at);
        QVector<double> frames;
        double first = 0;
        QVector<qint64> keys;
        for (int i = 1; i <= kMoves; ++i) {
            at += QPointF(i <= kMoves / 2 ? 4 : -4, 2);
            const double t = timeToFrame(*s.quick, [&] { mouse(canvas, QEvent::MouseMove, at); });
            if (i == 1) {
                first = t;
                keys = s.textureKeys();
            } else {
                frames << t;
            }
        }
        mouse(canvas, QEvent::MouseButtonRelease, at);
        settle(50);
        const QVector<qint64> after = s.textureKeys();
        int rendered = 0;
        for (int i = 0; i < after.size(); ++i)
            rendered += after.at(i) != keys.value(i) ? 1 : 0;
        const double m = median(frames);
        const bool moved = s.board->boundingRect().center() != QPointF(700, 500);
        out << "drag frame: first " << ms(first) << " ms, median " << ms(m) << " ms (target <= " << kTargetMs
            << ")" << (moved ? "" : " (the board did not move)") << "\n";
        out << "card textures rendered after the first frame: " << rendered << " (target 0)\n";
        ok = ok && moved && m <= kTargetMs && rendered == 0;
    }

    // One scroll strip step and a drop into a column of 25.
    {
        Scene s;
        const QRectF b = s.board->boundingRect();
        const QPointF press(b.right() - 7, b.top() + 100);
        std::shared_ptr<Tool> strip = s.board->interactionTool(press, s.board);
        QVector<double> steps;
        for (int i = 1; i <= kMoves && strip; ++i) {
            const QPointF p = press + QPointF(0, (i % 60) * 4);
            steps << timeToFrame(*s.quick, [&] { strip->addPoint(p, 0); });
        }
        const double step = median(steps);
        out << "scroll step: median " << ms(step) << " ms (target <= " << kTargetMs << ")"
            << (strip ? "" : " (no scroll tool)") << "\n";
        ok = ok && strip && step <= kTargetMs;

        s.board->setScrollOffset(0);
        QVector<double> drops;
        for (int i = 0; i < 20; ++i) {
            auto card = std::make_shared<Task>(&s.canvas);
            card->setSize(QSizeF(200, 120));
            s.page->addShape(card);
            card->moveCenterTo(QPointF(b.left() + 300 + (i % 3) * 240, b.top() + 300));
            s.board->dragEnter(card);
            drops << timeToFrame(*s.quick, [&] { s.board->drop(card); });
            // Back out again, so that every drop meets a column of 25.
            const int column = s.board->columnAt(card->boundingRect().center());
            const QPointF local = s.board->columnBodyRect(column).topLeft() + card->boundingRect().center();
            if (ShapePtr out = s.board->takeChildAt(b.topLeft() + local, s.board)) {
                s.canvas.deselectShape(out);
                s.page->removeShape(out);
                s.canvas.detachQuickItem(out.get());
            }
        }
        const double drop = median(drops);
        out << "drop into a column of 25: median " << ms(drop) << " ms (target <= " << kTargetMs << ")\n";
        ok = ok && drop <= kTargetMs;
    }
    out << (ok ? "PASS" : "FAIL") << "\n";
    return ok ? 0 : 1;
}
