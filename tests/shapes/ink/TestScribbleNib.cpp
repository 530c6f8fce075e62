#include "shapes/ink/Scribble.h"

#include "canvas/Canvas.h"
#include "tests/shapes/ink/InkTraces.h"

#include <QJsonObject>
#include <QPainterPath>
#include <QtTest>

#include <cmath>

namespace {

using Points = QVector<QPointF>;

// A handwritten-looking trace: loops drawn at pen speed.
Points handwriting()
{
    Points points = InkTraces::read(QStringLiteral("pen_trace.txt"));
    return points;
}

std::shared_ptr<Scribble> drawn(QObject *parent, const Points &points, double width = 12)
{
    auto s = std::make_shared<Scribble>(parent);
    s->setLineStyle(Scribble::Calligraphic);
    s->setLineWidth(width);
    for (QPointF p : points)
        s->addPoint(p, width);
    return s;
}

QPainterPath outlineOf(Scribble &s)
{
    const QPainterPath *outline = s.calligraphicOutline();
    return outline ? *outline : QPainterPath();
}

QJsonObject saved(Scribble &s)
{
    QJsonObject json;
    s.save(json, nullptr);
    return json;
}

} // namespace

/// The calligraphic nib: its thresholds, thinning, batches, the outline at
/// release and the replay of stored strokes.
class TestScribbleNib : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_canvas.resize(1920, 1080);
        QVERIFY(handwriting().size() > 100);
    }

    void aStillPointerLeavesNoOutline()
    {
        auto s = drawn(&m_canvas, Points(12, QPointF(300, 300)));
        QCOMPARE(s->nibSampleCount(), 0);
        s->finish(s);
        QVERIFY(outlineOf(*s).isEmpty());
        QImage image(400, 400, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        s->paint(&painter);
        painter.end();
        QCOMPARE(image, [] {
            QImage blank(400, 400, QImage::Format_ARGB32);
            blank.fill(Qt::transparent);
            return blank;
        }());
    }

    void slowStartIsIgnored()
    {
        // Pulls below 0.005 of the canvas (9.6 px) do nothing while the nib
        // was never fast.
        auto s = drawn(&m_canvas, {{300, 300}, {305, 300}, {309, 300}});
        QCOMPARE(s->nibSampleCount(), 0);
        s->addPoint(QPointF(320, 300), 12);
        QCOMPARE(s->nibSampleCount(), 1);
    }

    void thinningStopsAtTwoPercent()
    {
        auto s = drawn(&m_canvas, {{100, 300}, {900, 300}, {1800, 300}});
        QVERIFY(s->nibSampleCount() >= 1);
        const int last = s->nibSampleCount() - 1;
        const double width = std::hypot(s->leftNibSample(last).x() - s->rightNibSample(last).x(),
                                        s->leftNibSample(last).y() - s->rightNibSample(last).y());
        QVERIFY2(std::abs(width - 0.02 * 12) < 1e-9, qPrintable(QString::number(width)));
    }

    void batchesOfSeven()
    {
        Points points{{100, 300}};
        for (int i = 1; i <= 9; ++i)
            points.append(QPointF(100 + 20 * i, 300 + 3 * i));
        auto s = drawn(&m_canvas, points);
        // Nine samples: one batch of seven fitted, the next two (plus the
        // shared one) shown as a box.
        QCOMPARE(s->segmentOutlineCount(), 1);
        QCOMPARE(s->nibSampleCount(), 3);
        QVERIFY(s->currentSegment());
        QCOMPARE(s->currentSegment()->elementCount(), 2 * 3 + 1);
        const QPointF lastBrush = (s->leftNibSample(2) + s->rightNibSample(2)) / 2;

        // The release fits the last, short batch into the outline.
        s->finish(s);
        QCOMPARE(s->segmentOutlineCount(), 0);
        QCOMPARE(s->nibSampleCount(), 0);
        const QPainterPath outline = outlineOf(*s);
        QVERIFY(!outline.isEmpty());
        QVERIFY(outline.boundingRect().right() >= lastBrush.x() - 1);
        QCOMPARE(s->boundingRect(), outline.boundingRect());
    }

    void unfittableBatchesBecomeStraightLines()
    {
        // Edge points too far out for the fit (lengths overflow single
        // precision): each batch is drawn as a box and joins the edges as
        // straight lines.
        Points points;
        for (int i = 0; i < 15; ++i)
            points.append(QPointF(1e37 * i * (1 + 0.3 * std::sin(i)), 1e37 * std::cos(i)));
        auto s = drawn(&m_canvas, points, 1e36);
        QVERIFY(s->nibSampleCount() >= 1);
        QVERIFY(s->segmentOutlineCount() >= 1);
        QVERIFY(s->currentSegment());
        const int k = s->nibSampleCount();
        QCOMPARE(s->currentSegment()->elementCount(), 2 * k + 1);
        s->finish(s);
        const QPainterPath outline = outlineOf(*s);
        // The first batch alone gives six straight pieces on each edge.
        int lines = 0;
        for (int i = 0; i < outline.elementCount(); ++i)
            lines += outline.elementAt(i).type == QPainterPath::LineToElement;
        QVERIFY2(lines >= 12, qPrintable(QString::number(lines)));
    }

    void replayEqualsDrawing()
    {
        const Points trace = handwriting();
        auto live = drawn(&m_canvas, trace);
        live->finish(live);
        QVERIFY(!live->isOutlineDirty()); // the outline built while drawing
        const QPainterPath drawnOutline = outlineOf(*live);
        QVERIFY(drawnOutline.elementCount() > 20);

        Scribble loaded(&m_canvas);
        loaded.load(saved(*live), nullptr);
        QVERIFY(loaded.isOutlineDirty());
        QCOMPARE(outlineOf(loaded), drawnOutline);
        // A second replay (an undo, a width set again) starts from rest too.
        loaded.setLineWidth(12);
        QVERIFY(loaded.isOutlineDirty());
        QCOMPARE(outlineOf(loaded), drawnOutline);
        QCOMPARE(loaded.nibPeakSpeed(), live->nibPeakSpeed());
    }

    void paintingWhileDrawingKeepsTheLiveOutline()
    {
        // The canvas sets the width of a new stroke before its first point and
        // paints it after every point; the live outline must stay the live one.
        const Points trace = handwriting();
        auto quiet = drawn(&m_canvas, trace);
        quiet->finish(quiet);

        auto painted = std::make_shared<Scribble>(&m_canvas);
        painted->setLineStyle(Scribble::Calligraphic);
        painted->setLineWidth(12);
        QImage layer(1000, 800, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::white);
        for (QPointF p : trace) {
            painted->addPoint(p, 12);
            QPainter painter(&layer);
            painted->paintIncremental(&painter);
        }
        QVERIFY(painted->segmentOutlineCount() > 10);
        painted->finish(painted);
        QCOMPARE(outlineOf(*painted), outlineOf(*quiet));
    }

    void forcedLastPointOnReplayOnly()
    {
        const Points trace = handwriting().mid(0, 60);
        auto live = drawn(&m_canvas, trace);
        live->finish(live);
        QJsonObject json = saved(*live);
        QCOMPARE(json.value("forceLastPoint").toBool(), false);

        json.insert("forceLastPoint", true);
        Scribble forced(&m_canvas);
        forced.load(json, nullptr);
        const QPainterPath forcedOutline = outlineOf(forced);
        QVERIFY(forcedOutline != outlineOf(*live));
        // One step more: the outline holds the live one's samples and more.
        QVERIFY(forcedOutline.elementCount() >= outlineOf(*live).elementCount());
    }

    void theOutlineKeepsTheScaleItWasDrawnWith()
    {
        const Points trace = handwriting();
        auto live = drawn(&m_canvas, trace);
        live->finish(live);
        const QJsonObject json = saved(*live);
        QCOMPARE(json.value("nibScale").toDouble(), 1920.0);

        // Reopened on a smaller screen, and with no canvas at all.
        Canvas small;
        small.resize(800, 600);
        Scribble onSmall(&small);
        onSmall.load(json, nullptr);
        QCOMPARE(outlineOf(onSmall), outlineOf(*live));
        Scribble detached;
        detached.load(json, nullptr);
        QCOMPARE(outlineOf(detached), outlineOf(*live));

        // A stroke saved without its scale takes the canvas it is replayed on
        // and then keeps it through a resize.
        QJsonObject old = json;
        old.remove("nibScale");
        Scribble legacy(&small);
        legacy.load(old, nullptr);
        const QPainterPath first = outlineOf(legacy);
        QVERIFY(first != outlineOf(*live));
        QCOMPARE(legacy.nibScale(), 800.0);
        small.resize(1000, 900);
        legacy.setLineWidth(12);
        QCOMPARE(outlineOf(legacy), first);
    }

    void movingTranslatesTheOutline()
    {
        auto live = drawn(&m_canvas, handwriting().mid(0, 80));
        live->finish(live);
        const QPainterPath before = outlineOf(*live);
        live->moveBy(10, -5);
        QVERIFY(!live->isOutlineDirty());
        QCOMPARE(outlineOf(*live), before.translated(10, -5));
    }

private:
    Canvas m_canvas;
};

QTEST_MAIN(TestScribbleNib)
#include "TestScribbleNib.moc"
