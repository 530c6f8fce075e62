/*
 * Builds strokes in memory, writes them to a lesson package in a temporary directory and reads
 * that package into a second document. One test compares the two pages as JSON and as rendered
 * images, so both stored fields and visible ink must survive. The other strips the nib scale from
 * a calligraphic stroke and checks that loading takes it from the board size. Both tests share the
 * canvas and the directory, which must be set up first.
 */
#include "shapes/ink/Scribble.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "tests/shapes/ink/InkTraces.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Points = QVector<QPointF>;

Points shifted(const Points &points, QPointF by)
{
    Points result;
    for (QPointF p : points)
        result.append(p + by);
    return result;
}

// The diameter varies with the point index, so a stroke carries uneven widths through the package
// instead of one constant. The stroke is finished before it is returned, so callers can save it or
// ask for its outline at once.
std::shared_ptr<Scribble> drawn(QObject *parent, int style, const Points &points, QColor colour)
{
    auto s = std::make_shared<Scribble>(parent);
    s->setLineStyle(style);
    s->setLineWidth(8);
    s->setLineColor(colour);
    for (int i = 0; i < points.size(); ++i)
        s->addPoint(points[i], InkTraces::diameterAt(i) + 4);
    s->finish(s);
    return s;
}

QImage render(const PagePtr &page)
{
    QImage image(900, 700, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const ShapePtr &shape : page->shapes())
        shape->paint(&painter);
    return image;
}

// Saves each shape directly, bypassing the package, so two pages can be compared field by field.
// Array order is page order, so swapped shapes also count as a difference.
QJsonArray shapesJson(const PagePtr &page)
{
    QJsonArray shapes;
    for (const ShapePtr &shape : page->shapes()) {
        QJsonObject json;
        shape->save(json, nullptr);
        shapes.append(json);
    }
    return shapes;
}

// Counts every pixel that isn't opaque white, including faint antialiased edges. It relies on
// render() filling the image with white first.
int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

} // namespace

/// Strokes through the lesson package: saved by Document::save and reopened
/// by Document::load in a fresh document.
class TestScribblePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_canvas.resize(1920, 1080);
    }

    void everyStyleSurvivesTheRoundTrip()
    {
        const Points trace = InkTraces::read(QStringLiteral("pen_trace.txt"));
        QVERIFY(trace.size() > 100);
        Document original;
        original.setOriginalBoardSize(QSize(1920, 1080));
        auto page = std::make_shared<Page>(&original);
        const QColor colours[] = {Qt::black, Qt::darkBlue, QColor(200, 0, 0, 180), Qt::darkGreen, Qt::magenta};
        // The styles take page indices 0 to 4, each 100 lower than the last, so style 3 is shifted
        // by 300. The erased piece and the flipped polyline added below become 5 and 6, which the
        // casts at the end rely on.
        for (int style = 0; style < 5; ++style)
            page->addShape(drawn(&m_canvas, style, shifted(trace, QPointF(0, 100 * style)), colours[style]));

        // A piece the eraser left, and a flipped, closed polyline.
        auto source = drawn(&m_canvas, Scribble::SolidLine, shifted(trace, QPointF(450, 0)), Qt::black);
        QPainterPath outline;
        outline.addEllipse(source->boundingRect().center(), 60, 40);
        QPainterPath clip;
        clip.addRect(source->boundingRect().adjusted(0, 0, -40, 0));
        page->addShape(std::make_shared<Scribble>(*source, outline, clip));
        auto flipped = drawn(&m_canvas, Scribble::Polyline, shifted(trace.mid(0, 80), QPointF(450, 300)), Qt::red);
        flipped->setClosed(true);
        flipped->setFillColor(Qt::yellow);
        flipped->flipHorizontally();
        page->addShape(flipped);
        original.replacePages({page}, 0);

        const QString path = m_dir.filePath(QStringLiteral("ink.klp"));
        QString error;
        QVERIFY2(original.save(path, QPixmap(), &error), qPrintable(error));

        Document reopened;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        const PagePtr copy = reopened.pageAt(0);
        // A failed comparison leaves the test here, so the later at(5) and at(6) can't run past
        // the end of a shorter list.
        QCOMPARE(copy->shapes().size(), page->shapes().size());
        QCOMPARE(shapesJson(copy), shapesJson(page));

        const QImage before = render(page);
        // Two blank pages would also compare equal; this makes sure there is real ink to compare.
        QVERIFY(inkedPixels(before) > 5000);
        QCOMPARE(render(copy), before);

        auto piece = std::dynamic_pointer_cast<Scribble>(copy->shapes().at(5));
        QVERIFY(piece && !piece->erasedShape().isEmpty());
        auto mirrored = std::dynamic_pointer_cast<Scribble>(copy->shapes().at(6));
        QVERIFY(mirrored && mirrored->isFlippedX());
        QCOMPARE(mirrored->points(), flipped->points());
    }

    void strokesWithoutNibScaleTakeTheLessonBoard()
    {
        // A calligraphic stroke of an older lesson: no "nibScale" key.
        const Points trace = InkTraces::read(QStringLiteral("pen_trace.txt"));
        auto onBoard = drawn(&m_canvas, Scribble::Calligraphic, trace, Qt::black);
        QJsonObject json;
        onBoard->save(json, nullptr);
        json.remove(QStringLiteral("nibScale"));
        // Built without a canvas, so no canvas size can supply the missing scale.
        auto old = std::make_shared<Scribble>();
        old->load(json, nullptr);

        Document original;
        original.setOriginalBoardSize(QSize(1080, 1920)); // the larger side counts
        auto page = std::make_shared<Page>(&original);
        page->addShape(old);
        original.replacePages({page}, 0);
        const QString path = m_dir.filePath(QStringLiteral("old.klp"));
        QString error;
        QVERIFY2(original.save(path, QPixmap(), &error), qPrintable(error));

        Document reopened;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        auto loaded = std::dynamic_pointer_cast<Scribble>(reopened.pageAt(0)->shapes().at(0));
        QVERIFY(loaded);
        QCOMPARE(loaded->nibScale(), 1920.0);
        // The outlines can only be expected to match because m_canvas is 1920 wide, the same as
        // the larger board side.
        QCOMPARE(*loaded->calligraphicOutline(), *onBoard->calligraphicOutline());
    }

private:
    // Deleted with its contents when the test object goes; each test writes its own file name.
    QTemporaryDir m_dir;
    Canvas m_canvas;
};

QTEST_MAIN(TestScribblePackage)
#include "TestScribblePackage.moc"
