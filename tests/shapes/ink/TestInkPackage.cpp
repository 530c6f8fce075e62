#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Path.h"
#include "shapes/ink/SvgPathData.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

QByteArray entryBytes(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject jsonOf(Shape &shape)
{
    QJsonObject json;
    shape.save(json, nullptr);
    return json;
}

QImage picture(Shape &shape)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shape.paintForExport(&painter);
    painter.end();
    return image;
}

std::shared_ptr<AutoShape> autoShape(int kind, QRectF frame)
{
    auto shape = std::make_shared<AutoShape>(kind);
    shape->setCenter(frame.center());
    shape->setFrameSize(frame.size());
    shape->setLineWidth(2 + kind);
    shape->setLineColor(QColor(20 * kind, 40, 200));
    shape->setFillColor(QColor(200, 10 * kind, 30));
    shape->setAlpha(100 + 10 * kind);
    shape->setDashStyle(kind % 3 + 1);
    return shape;
}

} // namespace

/// Lines, arrows, auto-shapes (with and without a pattern) and paths through
/// a whole lesson package: saved by Document::save, opened by Document::load.
class TestInkPackage : public QObject
{
    Q_OBJECT

private slots:
    void lessonPackageRoundTrip()
    {
        QList<ShapePtr> shapes;

        auto line = std::make_shared<Line>(false);
        line->setPoints(QPointF(20, 30), QPointF(220, 130));
        line->setLineWidth(5);
        line->setLineColor(QColor(10, 120, 30));
        line->setLineAlpha(180);
        shapes << line;

        auto arrow = std::make_shared<Line>(true);
        arrow->setPoints(QPointF(300, 40), QPointF(320, 250));
        arrow->setLineWidth(3);
        arrow->setDashStyle(Qt::DashLine);
        arrow->rotateBy(20, 310, 145);
        shapes << arrow;

        for (int kind = 0; kind <= AutoShape::RightCallout; ++kind)
            shapes << autoShape(kind, QRectF(10 + 40 * kind, 150, 35 + kind, 60 - kind));
        shapes.last()->rotateBy(30, 340, 180);

        auto tile = autoShape(AutoShape::Ellipse, QRectF(0, 0, 12, 8));
        tile->setId(QStringLiteral("tile1"));
        auto patterned = autoShape(AutoShape::Star, QRectF(100, 40, 90, 70));
        patterned->setFillPattern(tile);
        shapes << patterned;

        const QString data = QStringLiteral("M10 10 C40 0 60 60 90 20 Q120 0 130 60 A30 20 0 1 1 40 70 z");
        QPainterPath outline;
        parseSvgPathData(data, outline);
        QTransform mapping;
        mapping.scale(0.5, 0.5);
        mapping.translate(-4, -6);
        auto path = std::make_shared<Path>(mapping.map(outline), 2.0, QPointF(4, 6), data);
        path->setLineWidth(1.5);
        path->setFillColor(QColor(0, 90, 200));
        path->setAlpha(160);
        path->moveBy(150, 120);
        shapes << path;

        Document original;
        auto page = std::make_shared<Page>(&original);
        for (const ShapePtr &shape : shapes)
            page->addShape(shape);
        original.replacePages({page}, 0);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("ink.klp"));
        QString error;
        QVERIFY2(original.save(file, QPixmap(), &error), qPrintable(error));

        // The pattern is stored once, under the page's "definitions".
        const QJsonObject lesson = QJsonDocument::fromJson(entryBytes(file, QStringLiteral("drawing.json"))).object();
        const QJsonObject savedPage = lesson.value("pages").toArray().first().toObject();
        const QJsonArray definitions = savedPage.value("definitions").toArray();
        QCOMPARE(definitions.size(), 1);
        QCOMPARE(definitions.first().toObject(), jsonOf(*tile));
        QCOMPARE(savedPage.value("shapes").toArray().size(), shapes.size());

        Document copy;
        QVERIFY2(copy.load(file, &error), qPrintable(error));
        QCOMPARE(copy.pageCount(), 1);
        const QList<ShapePtr> loaded = copy.pageAt(0)->shapes();
        QCOMPARE(loaded.size(), shapes.size());
        for (int i = 0; i < shapes.size(); ++i) {
            QCOMPARE(loaded[i]->typeName(), shapes[i]->typeName());
            QCOMPARE(jsonOf(*loaded[i]), jsonOf(*shapes[i]));
            QVERIFY2(picture(*loaded[i]) == picture(*shapes[i]), qPrintable(QStringLiteral("shape %1").arg(i)));
        }
        const auto loadedPatterned = std::dynamic_pointer_cast<AutoShape>(loaded[shapes.indexOf(patterned)]);
        QVERIFY(loadedPatterned && loadedPatterned->fillPattern());
        QCOMPARE(jsonOf(*loadedPatterned->fillPattern()), jsonOf(*tile));
    }

    void nestedPatternsAndSaveSnapshotsKeepTheirPatterns()
    {
        // A pattern filled with a pattern: both are written, the inner one
        // first, and both come back.
        auto inner = autoShape(AutoShape::Rectangle, QRectF(0, 0, 4, 4));
        inner->setId(QStringLiteral("inner"));
        auto outer = autoShape(AutoShape::Ellipse, QRectF(0, 0, 16, 16));
        outer->setId(QStringLiteral("outer"));
        outer->setFillPattern(inner);
        auto shape = autoShape(AutoShape::Rectangle, QRectF(10, 10, 100, 80));
        shape->setFillPattern(outer);

        Document original;
        auto page = std::make_shared<Page>(&original);
        page->addShape(shape);
        original.replacePages({page}, 0);

        // A background save works on a snapshot of copied pages.
        const DocumentSnapshot snapshot = original.snapshot();
        const auto copied = std::dynamic_pointer_cast<AutoShape>(snapshot.pages.first()->shapes().first());
        QVERIFY(copied && copied->fillPattern());
        QCOMPARE(copied->fillPattern()->id(), QStringLiteral("outer"));
        QCOMPARE(jsonOf(*copied->fillPattern()), jsonOf(*outer));
        QVERIFY(picture(*copied) == picture(*shape));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("nested.klp"));
        QVERIFY(original.save(file, QPixmap()));
        const QJsonObject lesson = QJsonDocument::fromJson(entryBytes(file, QStringLiteral("drawing.json"))).object();
        const QJsonArray definitions =
            lesson.value("pages").toArray().first().toObject().value("definitions").toArray();
        QCOMPARE(definitions.size(), 2);
        QCOMPARE(definitions.at(0).toObject().value("id").toString(), QStringLiteral("inner"));
        QCOMPARE(definitions.at(1).toObject().value("id").toString(), QStringLiteral("outer"));

        Document copy;
        QVERIFY(copy.load(file));
        const auto loaded = std::dynamic_pointer_cast<AutoShape>(copy.pageAt(0)->shapes().first());
        QVERIFY(loaded && loaded->fillPattern());
        const auto loadedOuter = std::dynamic_pointer_cast<AutoShape>(loaded->fillPattern());
        QVERIFY(loadedOuter && loadedOuter->fillPattern());
        QCOMPARE(loadedOuter->fillPattern()->id(), QStringLiteral("inner"));
        QVERIFY(picture(*loaded) == picture(*shape));
    }
};

QTEST_MAIN(TestInkPackage)
#include "TestInkPackage.moc"
