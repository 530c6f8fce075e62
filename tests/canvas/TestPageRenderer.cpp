// The page renderer of a canvas without QML host: strokes rendered into the
// buffer one by one as they are finished (on a worker or at once), or an
// area rendered again after a change, give the very pixels of a whole
// render of the page.

#include "canvas/BackgroundPaint.h"
#include "canvas/Canvas.h"
#include "canvas/PageRenderer.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Builds about one period of a sine wave: 80 points, 4 apart in x, swinging 40 above and below the
// origin. Nothing in it is random, so the same arguments give the same ink each time, which an
// exact pixel comparison needs.
std::shared_ptr<Scribble> stroke(Canvas &canvas, int style, QPointF origin, QColor colour)
{
    auto s = std::make_shared<Scribble>(&canvas);
    s->setLineStyle(style);
    // The width grows with the style, from 6 for style 0 to 14 for style 4.
    s->setLineWidth(6 + style * 2);
    s->setLineColor(colour);
    for (int i = 0; i < 80; ++i) {
        const double a = i * 0.08;
        s->addPoint(origin + QPointF(i * 4, 40 * std::sin(a)), 5 + (i % 5));
    }
    s->finish(s);
    return s;
}

// Compares row by row and counts unequal pixels. Sizes that differ give -1, so a caller that
// expects 0 fails on that too. The rows are read as 32-bit QRgb values, so both images must be in
// the same 32-bit format.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differing += p[x] != q[x];
    }
    return differing;
}

struct Board
{
    Board()
    {
        canvas.show();
        canvas.resize(700, 500);
        canvas.setPage(page);
    }

    /// The buffer after rendering the whole page again.
    QImage wholeRender()
    {
        renderer.renderShapes(nullptr, false);
        return renderer.shapeBuffer().copy();
    }

    // Must stay ahead of the renderer, a reference into this canvas that is bound while the
    // members are initialised in order.
    Canvas canvas;
    PageRenderer &renderer = canvas.renderer();
    PagePtr page = std::make_shared<Page>();
};

} // namespace

class TestPageRenderer : public QObject
{
    Q_OBJECT

private slots:
    // The switch is global and a failed check leaves a test early, so it is put back here and not
    // at the end of the test.
    void cleanup() { BackgroundPaint::setEnabled(true); }
    void strokesRenderedOneByOneMatchAWholeRender_data();
    void strokesRenderedOneByOneMatchAWholeRender();
    void anAreaRenderedAgainMatchesAWholeRender();
    void widgetPaintShowsTheBufferOverTheBackground();
};

void TestPageRenderer::strokesRenderedOneByOneMatchAWholeRender_data()
{
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("painted on a worker") << true;
    QTest::newRow("painted at once") << false;
}

void TestPageRenderer::strokesRenderedOneByOneMatchAWholeRender()
{
    QFETCH(bool, onWorker);
    BackgroundPaint::setEnabled(onWorker);
    Board board;
    const QList<QColor> colours{Qt::red, Qt::darkGreen, Qt::blue, Qt::magenta, Qt::darkCyan};
    for (int i = 0; i < 5; ++i) {
        auto s = stroke(board.canvas, i % 5, QPointF(40 + i * 15, 60 + i * 70), colours.at(i));
        board.page->addShape(s);
        // A finished stroke goes onto the buffer alone.
        board.renderer.renderShape(s);
    }
    // Strokes may still be on the worker here; the buffer is read only after they are in.
    board.renderer.finishBackgroundPaint();
    QVERIFY(!board.renderer.releaseInkPending());
    // Copied first, because the whole render below draws into the same buffer.
    const QImage incremental = board.renderer.shapeBuffer().copy();
    QCOMPARE(differingPixels(incremental, board.wholeRender()), 0);
    // Something was painted at all.
    QVERIFY(incremental.pixelColor(40 + 40, 60 + 40 * std::sin(0.8)).alpha() > 0);
}

void TestPageRenderer::anAreaRenderedAgainMatchesAWholeRender()
{
    Board board;
    // The first two strokes overlap, so the area rendered again has to restore the second one too.
    // The third swings between y 340 and 420, clear of that area, and must survive untouched.
    auto moved = stroke(board.canvas, Scribble::SolidLine, QPointF(50, 100), Qt::red);
    auto crossed = stroke(board.canvas, Scribble::Pencil, QPointF(80, 120), Qt::blue);
    auto apart = stroke(board.canvas, Scribble::Marker, QPointF(60, 380), Qt::darkGreen);
    for (const auto &s : {moved, crossed, apart})
        board.page->addShape(s);
    // Puts the stroke at its old place into the buffer, so that there is something stale to clear.
    board.wholeRender();

    const QRect before = moved->outerRect().toAlignedRect();
    moved->moveBy(30, 25);
    // Both places are needed: the old one to wipe the stroke, the new one to paint it.
    const QRect area = before.united(moved->outerRect().toAlignedRect());
    board.renderer.renderShapes(&area, false);
    const QImage partial = board.renderer.shapeBuffer().copy();
    QCOMPARE(differingPixels(partial, board.wholeRender()), 0);
}

void TestPageRenderer::widgetPaintShowsTheBufferOverTheBackground()
{
    Board board;
    board.page->setBackground(QColor(250, 250, 240));
    board.page->addShape(stroke(board.canvas, Scribble::SolidLine, QPointF(50, 100), Qt::red));
    board.wholeRender();

    // What the widget shows: the background, then the layers.
    const QImage shown = board.canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The same format as the grab, since the pixels are compared as raw values.
    QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(250, 250, 240));
    {
        QPainter painter(&expected);
        board.renderer.paintInteractionLayer(&painter, expected.rect());
    }
    QCOMPARE(differingPixels(shown, expected), 0);
}

QTEST_MAIN(TestPageRenderer)
#include "TestPageRenderer.moc"
