// IWB and Notebook packages: the page walk, the board mapping, SVG elements
// into shapes, text runs and transforms, and broken packages.

#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "importexport/SvgImporter.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Path.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"
#include "shapes/media/Video.h"
#include "shapes/media/YouTubeDownloader.h"
#include "PeakMemory.h"
#include "tests/ZipFixture.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

using Entries = QMap<QString, QByteArray>;

// Encodes a real PNG in memory, so that a package can carry a picture whose natural size the test
// knows.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The caller passes the document in and keeps it, so it outlives the returned element. Parsing
// again into the same document replaces its content, so an element from an earlier call should not
// be used after that.
QDomElement parse(QDomDocument &dom, const QString &xml)
{
    // Namespace processing is off, so prefixes stay part of the names: a tag reads as "svg:svg"
    // and an attribute as "xlink:href". The importer's name matching is tested against names of
    // this form.
    const bool ok = dom.setContent(xml, false);
    Q_ASSERT(ok);
    return dom.documentElement();
}

/// The shapes made from the children of `svg` on a board of `board` pixels.
QVector<ShapePtr> convert(SvgImporter &importer, const QString &svg)
{
    QDomDocument dom;
    const QDomElement root = parse(dom, svg);
    // Comes before the children, since their positions and sizes are mapped through the viewBox
    // and scale that this call sets.
    importer.readViewBox(root);
    return importer.convertChildren(root);
}

// The default viewBox is as large as m_boardSize, which gives scale 1, so the numbers in a body
// can be read as board pixels. The attribute is spelled in lower case because the importer does
// not read "viewBox".
QString page(const QString &body, const QString &viewBox = QStringLiteral("0 0 1024 768"))
{
    return QStringLiteral("<svg viewbox=\"%1\" xmlns:xlink=\"x\">%2</svg>").arg(viewBox, body);
}

// Comparing ids in page order also catches a page that was replaced or moved, which a page count
// would miss.
QList<QUuid> pageIds(const Document &document)
{
    QList<QUuid> ids;
    for (const PagePtr &p : document.pages())
        ids.append(p->id());
    return ids;
}

} // namespace

// The tests enter the importer at three depths: the mapping functions alone, convert() on a
// fragment of SVG, and importIwb() or importNotebook() on a zip written to a temporary folder.
// Each test makes its own document and importer, because an importer carries its viewBox from one
// page to the next. Broken packages are judged by two things together: the error text, and page
// ids of the open document that are the same before and after.
class TestSvgImporter : public QObject
{
    Q_OBJECT

    QObject m_board;
    // Half of the 2048 by 1536 viewBox that many tests use, so there the expected coordinates are
    // the SVG numbers divided by 2.
    const QSize m_boardSize{1024, 768};

private slots:
    // --- mapping ----------------------------------------------------------

    void viewBoxAndMapping_data()
    {
        // A row gives the board, the attributes of the svg element, and what must come of them:
        // the viewBox, the scale in viewBox units per board pixel, and where one point lands.
        QTest::addColumn<QSize>("board");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QRectF>("viewBox");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("mapped");
        QTest::newRow("none: 1:1") << QSize(1024, 700) << "" << QRectF(0, 0, 1024, 700) << 1.0 << QPointF(10, 20)
                                   << QPointF(10, 20);
        // The larger of the two ratios is the scale, so that the whole content fits: 2048 / 1024 =
        // 2 loses to 1536 / 700 = 2.194. The point then lands at 1024 / 2.194 = 466.67 and 768 /
        // 2.194 = 350.
        QTest::newRow("larger content, taller ratio wins")
            << QSize(1024, 700) << "viewbox=\"0 0 2048 1536\"" << QRectF(0, 0, 2048, 1536) << 1536.0 / 700
            << QPointF(1024, 768) << QPointF(466.67, 350.0);
        // A scale below 1 enlarges. 600 / 900 = 0.667 wins over 800 / 1600 = 0.5, so the far
        // corner (800, 600) comes to (1200, 900): the full height is used and 400 pixels of the
        // width stay free.
        QTest::newRow("smaller content is enlarged") << QSize(1600, 900) << "viewbox=\"0 0 800 600\""
                                                     << QRectF(0, 0, 800, 600) << 600.0 / 900 << QPointF(800, 600)
                                                     << QPointF(1200, 900);
        // Separators may be mixed and repeated. The origin is taken off before dividing, so the
        // viewBox's own corner (100, 50) lands at (0, 0).
        QTest::newRow("commas, spaces and a tab") << QSize(1600, 900) << "viewbox=\"100,  50 ,\t800\n600\""
                                                  << QRectF(100, 50, 800, 600) << 600.0 / 900 << QPointF(100, 50)
                                                  << QPointF(0, 0);
        // Units are dropped here, even the percent sign: "50%" reads as a height of 50. The ratios
        // are 0.5 and 0.05, the larger one wins, and 5 / 0.5 gives 10.
        QTest::newRow("width and height") << QSize(1000, 1000) << "width=\"500px\" height=\"50%\""
                                          << QRectF(0, 0, 500, 50) << 0.5 << QPointF(5, 5) << QPointF(10, 10);
        // Width and height count only as a pair. With one of them missing, the viewBox set before
        // stays in force.
        QTest::newRow("width only: unchanged")
            << QSize(1000, 1000) << "width=\"500\"" << QRectF(0, 0, 1000, 1000) << 1.0 << QPointF(5, 5) << QPointF(5, 5);
        // Attribute names are matched by case. Had this one been read, the scale would be 10 /
        // 1000 = 0.01 and the point would land at (500, 500).
        QTest::newRow("mixed-case viewBox is not read")
            << QSize(1000, 1000) << "viewBox=\"0 0 10 10\"" << QRectF(0, 0, 1000, 1000) << 1.0 << QPointF(5, 5)
            << QPointF(5, 5);
        // A viewBox with a side of zero has no area to scale by, so the one before it is kept. The
        // next two rows fall back in the same way, for a height of zero and for fewer than four
        // numbers.
        QTest::newRow("empty viewbox: unchanged")
            << QSize(1000, 1000) << "viewbox=\"0 0 0 10\"" << QRectF(0, 0, 1000, 1000) << 1.0 << QPointF(5, 5)
            << QPointF(5, 5);
        QTest::newRow("zero height: unchanged")
            << QSize(1000, 1000) << "width=\"10\" height=\"0\"" << QRectF(0, 0, 1000, 1000) << 1.0 << QPointF(5, 5)
            << QPointF(5, 5);
        QTest::newRow("three numbers: unchanged")
            << QSize(1000, 1000) << "viewbox=\"0 0 10\"" << QRectF(0, 0, 1000, 1000) << 1.0 << QPointF(5, 5)
            << QPointF(5, 5);
    }

    void viewBoxAndMapping()
    {
        QFETCH(QSize, board);
        QFETCH(QString, attributes);
        QFETCH(QRectF, viewBox);
        QFETCH(double, scale);
        QFETCH(QPointF, point);
        QFETCH(QPointF, mapped);
        Document document;
        SvgImporter importer(&document, &m_board, board);
        // The start of an import: content without size maps 1:1.
        QDomDocument dom;
        // This first call puts the importer into a known state, a viewBox of the board's size at
        // scale 1. The rows named "unchanged" expect to find exactly that after the second call.
        importer.readViewBox(parse(dom, QStringLiteral("<svg width=\"%1\" height=\"%2\"/>").arg(board.width()).arg(board.height())));
        importer.readViewBox(parse(dom, QStringLiteral("<svg %1/>").arg(attributes)));
        QCOMPARE(importer.viewBox(), viewBox);
        QVERIFY(qAbs(importer.viewScale() - scale) < 1e-9);
        const QPointF got = importer.mapPoint(point.x(), point.y());
        QVERIFY2(qAbs(got.x() - mapped.x()) < 0.01 && qAbs(got.y() - mapped.y()) < 0.01,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
        // A size is divided by the scale without taking the origin off, unlike a point, so this
        // must hold for the rows with a shifted viewBox too.
        QCOMPARE(importer.mapSize(2 * scale, 4 * scale), QSizeF(2, 4));
    }

    void lengthsAndTags()
    {
        Document document;
        SvgImporter importer(&document, &m_board, QSize(800, 600));
        QDomDocument dom;
        importer.readViewBox(parse(dom, QStringLiteral("<svg viewbox=\"100 0 800 600\"/>")));
        const QDomElement e = parse(dom, QStringLiteral("<r x=\"25%\" width=\"25%\" y=\"10mm\" height=\"x\"/>"));
        // The flags tell horizontal from vertical and a length from a position. A position in
        // percent counts from the viewBox's origin, 100 + 25% of 800 = 300, while the width on the
        // next line is the bare 25%, 200.
        QCOMPARE(importer.readLength(e, QStringLiteral("x"), true, false), 300.0);
        QCOMPARE(importer.readLength(e, QStringLiteral("width"), true, true), 200.0);
        // The unit is dropped without converting, so 10mm is 10. Text that is no number and an
        // attribute that is absent both read as 0 below, so a caller cannot tell them from a real
        // zero.
        QCOMPARE(importer.readLength(e, QStringLiteral("y"), false, false), 10.0);
        QCOMPARE(importer.readLength(e, QStringLiteral("height"), false, true), 0.0);
        QCOMPARE(importer.readLength(e, QStringLiteral("absent"), false, true), 0.0);
        // What counts is the part after the colon. A name that merely ends in the wanted letters
        // must not match: "mypageset" is no "pageset", and "svg" is no "g", which would otherwise
        // turn a whole drawing into a group.
        QVERIFY(SvgImporter::nameMatches(QStringLiteral("svg:pageset"), QStringLiteral("pageset")));
        QVERIFY(SvgImporter::tagMatches(parse(dom, QStringLiteral("<SVG:PageSet/>")), QStringLiteral("pageset")));
        QVERIFY(SvgImporter::tagMatches(parse(dom, QStringLiteral("<IWB/>")), QStringLiteral("iwb")));
        QVERIFY(!SvgImporter::nameMatches(QStringLiteral("mypageset"), QStringLiteral("pageset")));
        QVERIFY(!SvgImporter::nameMatches(QStringLiteral("svg"), QStringLiteral("g")));
    }

    // --- elements -----------------------------------------------------------

    void elements_data()
    {
        // Some expected values mean "not checked" to elements(): an invalid size or line colour,
        // and a line width of -1. Fill and alpha are compared in each row; a shape without fill
        // keeps the colour white and has alpha 0.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QColor>("line");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<int>("alpha");
        // viewBox 0 0 2048 1536 on a board of 1024 x 768: everything halves.
        QTest::newRow("rect, no fill, red stroke")
            << "<rect x=\"100\" y=\"200\" width=\"400\" height=\"100\" fill=\"none\" stroke=\"#ff0000\"/>"
            << "autoShape" << QPointF(150, 125) << QSizeF(200, 50) << QColor(Qt::red) << -1.0 << QColor(Qt::white)
            << 0;
        // A missing fill gives opaque white, not the black that SVG itself prescribes; alpha 0 is
        // kept for an explicit "none".
        QTest::newRow("rect without fill stays opaque white")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" stroke=\"none\" stroke-width=\"0\"/>"
            << "autoShape" << QPointF(5, 2.5) << QSizeF(10, 5) << QColor() << -1.0 << QColor(Qt::white) << 255;
        // The stroke width is not mapped: 4mm stays 4 although the viewBox halves the sizes, and
        // its unit is dropped.
        QTest::newRow("rect, coloured fill, stroke width in mm")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" fill=\"rgb(0,0,255)\" stroke-width=\"4mm\"/>"
            << "autoShape" << QPointF(5, 2.5) << QSizeF(10, 5) << QColor() << 4.0 << QColor(Qt::blue) << 255;
        // Without a width there is no frame to centre, so the mapped position (10, 20) / 2 = (5,
        // 10) is itself the centre.
        QTest::newRow("rect without width keeps its size")
            << "<rect x=\"10\" y=\"20\" width=\"0\"/>" << "autoShape" << QPointF(5, 10) << QSizeF() << QColor() << -1.0
            << QColor(Qt::white) << 255;
        // Radii are doubled to a frame and then mapped: rx 50 is a width of 100, halved to 50, and
        // ry 20 becomes a height of 20. "green" is the SVG colour with 128, not Qt::green with
        // 255.
        QTest::newRow("ellipse ignores x and y")
            << "<ellipse x=\"900\" cx=\"200\" cy=\"100\" rx=\"50\" ry=\"20\" fill=\"green\"/>" << "autoShape"
            << QPointF(100, 50) << QSizeF(50, 20) << QColor() << -1.0 << QColor(0, 128, 0) << 255;
        // Place and size come from the outline alone. It spans 100 to 300 across and 100 to 500
        // down, which halves to a frame of 100 by 200 around (100, 150); the x of 900 has no
        // effect.
        QTest::newRow("path") << "<path x=\"900\" d=\"M 100 100 L 300 100 L 300 500 z\" stroke=\"blue\"/>"
                              << "path" << QPointF(100, 150) << QSizeF(100, 200) << QColor(Qt::blue) << -1.0
                              << QColor(Qt::white) << 255;
        // The offset goes through the same scale as the shape: (10, 20) becomes (5, 10), added to
        // the centre (5, 2.5).
        QTest::newRow("translate moves by mapped units")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" transform=\"translate(10, 20)\"/>" << "autoShape"
            << QPointF(10, 12.5) << QSizeF(10, 5) << QColor() << -1.0 << QColor(Qt::white) << 255;
        // The rotation does not turn the direction of the translation after it. The centre moves
        // straight by (5, 5), from (5, 2.5) to (10, 7.5).
        QTest::newRow("rotate before translate")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" transform=\"rotate(45) translate(10,10)\"/>"
            << "autoShape" << QPointF(10, 7.5) << QSizeF(10, 5) << QColor() << -1.0 << QColor(Qt::white) << 255;
        // The translation behind the bad rotate is lost as well, so the centre stays at (5, 2.5).
        QTest::newRow("rotate with two numbers ends the list")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" transform=\"rotate(45,10) translate(10,10)\"/>"
            << "autoShape" << QPointF(5, 2.5) << QSizeF(10, 5) << QColor() << -1.0 << QColor(Qt::white) << 255;
        // One number moves only sideways, here by 10 / 2 = 5, and the scale of 1.02 leaves the
        // size at 10 by 5.
        QTest::newRow("blank before the parenthesis")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" transform=\"translate (10) scale(1.02)\"/>"
            << "autoShape" << QPointF(10, 2.5) << QSizeF(10, 5) << QColor() << -1.0 << QColor(Qt::white) << 255;
        // Function names are matched by case. The first translate counts, 5 + 5 = 10; skipping
        // just the unknown one would give 15, and accepting all three would give 20.
        QTest::newRow("unknown function ends the list")
            << "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" transform=\"translate(10) Translate(10) translate(10)\"/>"
            << "autoShape" << QPointF(10, 2.5) << QSizeF(10, 5) << QColor() << -1.0 << QColor(Qt::white) << 255;
    }

    void elements()
    {
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QPointF, center);
        QFETCH(QSizeF, size);
        QFETCH(QColor, line);
        QFETCH(double, lineWidth);
        QFETCH(QColor, fill);
        QFETCH(int, alpha);
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(importer, page(body, QStringLiteral("0 0 2048 1536")));
        QCOMPARE(shapes.size(), 1);
        const ShapePtr shape = shapes.first();
        QCOMPARE(shape->typeName(), type);
        // The importer passes the board it was built with to the shapes as their parent.
        QCOMPARE(shape->parent(), &m_board);
        auto framed = std::dynamic_pointer_cast<FramedShape>(shape);
        QVERIFY(framed);
        QCOMPARE(framed->center(), center);
        if (size.isValid())
            QCOMPARE(framed->frameSize(), size);
        if (line.isValid())
            QCOMPARE(shape->lineColorRgb(), line);
        if (lineWidth > 0)
            QCOMPARE(shape->lineWidth(), lineWidth);
        // The colour is compared without its own alpha, since opacity is checked through alpha()
        // on the next line.
        QCOMPARE(QColor(shape->fillColor().rgb()), fill);
        QCOMPARE(shape->alpha(), alpha);
        QVERIFY(!shape->isPinned());
    }

    void linesStrokesAndPaths()
    {
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(
            importer, page(QStringLiteral("<line x1=\"0\" y1=\"10\" x2=\"200\" y2=\"100\" stroke=\"red\"/>"
                                          "<polygon points=\"0,0 100,0 100 100 7\" fill=\"none\"/>"
                                          "<polyline points=\"0 0, 10 10\" stroke-width=\"3\"/>"
                                          "<path d=\"\" x=\"50\" width=\"40\"/>"
                                          "<circle cx=\"5\" cy=\"5\" r=\"5\"/><use/><switch><rect/></switch>"),
                           QStringLiteral("0 0 2048 1536")));
        // The line, polygon, polyline and path come in. The circle, the use and the switch make no
        // shape, and the rect inside the switch is not picked up either.
        QCOMPARE(shapes.size(), 4);
        auto line = std::dynamic_pointer_cast<Line>(shapes.at(0));
        QVERIFY(line);
        QCOMPARE(line->start(), QPointF(0, 5));
        QCOMPARE(line->end(), QPointF(100, 50));
        QVERIFY(!line->hasArrow());
        QCOMPARE(line->lineColorRgb(), QColor(Qt::red));

        auto polygon = std::dynamic_pointer_cast<Scribble>(shapes.at(1));
        QVERIFY(polygon);
        // The trailing 7 has no partner and is dropped; the three full pairs remain, divided by 2.
        QCOMPARE(polygon->points(), (QVector<QPointF>{{0, 0}, {50, 0}, {50, 50}}));
        // With no stroke-width given the stroke is 8 wide, while the polyline keeps its own 3
        // unscaled.
        QCOMPARE(polygon->lineWidth(), 8.0);
        QCOMPARE(polygon->alpha(), 0);
        auto polyline = std::dynamic_pointer_cast<Scribble>(shapes.at(2));
        QVERIFY(polyline);
        QCOMPARE(polyline->points().size(), 2);
        QCOMPARE(polyline->lineWidth(), 3.0);

        auto path = std::dynamic_pointer_cast<Path>(shapes.at(3));
        QVERIFY(path);
        // A path with empty data is still a shape, only with an empty outline. It also records the
        // scale it was imported at, 2048 / 1024 = 2.
        QVERIFY(path->outline().isEmpty());
        QCOMPARE(path->viewboxScale(), 2.0);
    }

    void groupsPatternsAndBackgrounds()
    {
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        // Inserted twice below, so a plain group and a foreground group hold the same two shapes
        // and differ only in how they are treated.
        const QString group = QStringLiteral("<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\"/>"
                                             "<path d=\"M 200 200 L 300 300\"/>");
        QVector<ShapePtr> shapes = convert(
            importer, page(QStringLiteral("<g shortcut=\"http://a\">%1</g>"
                                          "<g class=\"foreground\" shortcut=\"http://b\">%1<rect shortcut=\"own\"/></g>"
                                          "<defs><pattern id=\"dots\"><rect/></pattern></defs>"
                                          "<rect id=\"bg\" fill=\"url(#dots)\"/><rect fill=\"url(#none)\" width=\"100%\"/>"
                                          "<rect width=\"100\"/>")
                               .arg(group)));
        // One container for the plain group, three shapes from the foreground group, and the three
        // rects after it. The pattern's own rect inside defs must not show up as a shape.
        QCOMPARE(shapes.size(), 1 + 3 + 3);
        auto container = std::dynamic_pointer_cast<Container>(shapes.at(0));
        QVERIFY(container);
        QCOMPARE(container->typeName(), QStringLiteral("container"));
        QCOMPARE(container->children().size(), 2);
        QCOMPARE(container->link(), QStringLiteral("http://a"));
        // A container keeps the link for itself. The children of a foreground group have no
        // container to carry it, so below they get the group's link, unless they have one of their
        // own.
        QCOMPARE(container->children().at(0)->link(), QString());
        // The container's frame, rebuilt here from its centre and size, must be exactly the bounds
        // of its children.
        QCOMPARE(QRectF(container->center() - QPointF(container->frameSize().width(), container->frameSize().height()) / 2,
                        container->frameSize()),
                 container->childrenBounds());
        QVERIFY(container->childrenBounds().contains(QRectF(0, 0, 300, 300)));

        // The foreground group's children stand in its place.
        QCOMPARE(shapes.at(1)->typeName(), QStringLiteral("autoShape"));
        QCOMPARE(shapes.at(2)->typeName(), QStringLiteral("path"));
        QCOMPARE(shapes.at(1)->link(), QStringLiteral("http://b"));
        QCOMPARE(shapes.at(2)->link(), QStringLiteral("http://b"));
        QCOMPARE(shapes.at(3)->link(), QStringLiteral("own"));

        auto patterned = std::dynamic_pointer_cast<AutoShape>(shapes.at(4));
        QVERIFY(patterned && patterned->fillPattern());
        // The fill "url(#dots)" is looked up by the pattern's id. The fill colour stays white
        // beside it, and a name that matches no pattern, as in the next rect, leaves the shape
        // without one.
        QCOMPARE(patterned->fillPattern()->id(), QStringLiteral("dots"));
        QCOMPARE(QColor(patterned->fillColor().rgb()), QColor(Qt::white));
        QVERIFY(!patterned->isPinned());
        auto full = std::dynamic_pointer_cast<AutoShape>(shapes.at(5));
        QVERIFY(full && !full->fillPattern());
        // A rect as wide as 100% is taken for a background and pinned. The last rect, with a plain
        // width of 100, and the one whose id merely says "bg" stay movable.
        QVERIFY(full->isPinned());
        QVERIFY(!shapes.at(6)->isPinned());
    }

    void videoWidgets()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.iwb"));
        // The first property is skipped because of its name, so the first "widget:player" decides.
        // The id ends at the backslash, which gives "abc123"; the later player property must not
        // win.
        const QByteArray player = "<m><property name=\"other\">www.youtube.com/embed/no\\</property>"
                                  "<property name=\"widget:player\">&lt;iframe src=\\\"http://www.youtube.com/embed/"
                                  "abc123\\\" /&gt;</property>"
                                  "<property name=\"widget:player\">www.youtube.com/embed/late\\</property></m>";
        // The first player property names no video, and the search stops there: the one after it
        // would have given "late", but this widget yields nothing.
        const QByteArray plain = "<m><property name=\"widget:player\">http://example.org/</property>"
                                 "<property name=\"widget:player\">www.youtube.com/embed/late\\</property></m>";
        // Five widget groups inside one page. The two for w1 give a video each, w2 has metadata
        // without a video, "missing" has no metadata entry, and the link beginning with "Html/" is
        // no widget because case counts there.
        const QByteArray content
            = "<iwb xmlns:xlink=\"x\"><svg viewbox=\"0 0 2048 1536\"><g>"
              "<g xlink:href=\"html/a\" xml:id=\"w1\" x=\"100\" y=\"100\" width=\"640\" height=\"480\"/>"
              "<g xlink:href=\"html/a\" xml:id=\"w1\" class=\"foreground\"/>"
              "<g xlink:href=\"html/b\" xml:id=\"w2\"/>"
              "<g xlink:href=\"html/c\" xml:id=\"missing\"/>"
              "<g xlink:href=\"Html/d\" xml:id=\"w1\"/>"
              "</g></svg></iwb>";
        QVERIFY(writeZip(path, {{QStringLiteral("content.xml"), content},
                                {QStringLiteral("AnnotationMetadata/w1.xml"), player},
                                {QStringLiteral("annotationmetadata/w2.xml"), plain}}));
        // No downloader here: nothing may reach one anyway.
        YouTubeDownloader::instance()->setToolPath(dir.filePath(QStringLiteral("no-such-tool")));
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        QVERIFY(importer.importIwb(path));
        QCOMPARE(document.pageCount(), 1);
        const QList<ShapePtr> shapes = document.pages().at(0)->shapes();
        // The video, the video of the foreground widget, and an empty group
        // for the widget link that is not "html/".
        QCOMPARE(shapes.size(), 3);
        auto video = std::dynamic_pointer_cast<Video>(shapes.at(0));
        QVERIFY(video);
        QCOMPARE(video->importedVideoId(), QStringLiteral("abc123"));
        // "abc123" is no video id: it never reaches the link tool.
        QVERIFY2(video->errorMessage().startsWith(QStringLiteral("This video cannot be played")),
                 qPrintable(video->errorMessage()));
        // The frame is 640 by 480 at (100, 100), halved to 320 by 240 at (50, 50), so the centre
        // is (50 + 160, 50 + 120).
        QCOMPARE(video->center(), QPointF(210, 170));
        QCOMPARE(video->frameSize(), QSizeF(320, 240));
        QVERIFY(std::dynamic_pointer_cast<Video>(shapes.at(1)));
        QCOMPARE(shapes.at(2)->typeName(), QStringLiteral("container"));
        // The downloader is one object for the whole process, so its path is put back for the
        // tests that follow.
        YouTubeDownloader::instance()->setToolPath(QString());
    }

    void deepNestingIsCut()
    {
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        QString body = QStringLiteral("<rect/>");
        for (int i = 0; i < 500; ++i)
            body = QStringLiteral("<g>%1</g>").arg(body);
        const QVector<ShapePtr> shapes = convert(importer, page(body));
        QCOMPARE(shapes.size(), 1);
        int depth = 0;
        ShapePtr shape = shapes.first();
        // Walks down the first child of each group. value(0) gives a null pointer for an empty
        // group, and casting that gives null again, which ends the walk.
        while (auto group = std::dynamic_pointer_cast<Container>(shape)) {
            ++depth;
            shape = group->children().value(0);
        }
        // Null here means that the walk ended in an empty group: the rect at the bottom was cut
        // off together with the groups too deep to convert. Had nothing been cut, the shape would
        // be the rect.
        QVERIFY(!shape);
        QVERIFY(depth < 500);
    }

    // --- text ---------------------------------------------------------------

    void textRuns_data()
    {
        // A row expects one string per text box, and a line break within a string is a new line in
        // the same box.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("characters without tspans") << "<text>plain</text>" << QStringList{"plain"};
        QTest::newRow("characters before and between runs")
            << "<text>Hello <tspan>dear</tspan> world</text>" << QStringList{"Hello dear world"};
        // The line break comes from the baselines, 10 and then 30. White space that stands between
        // placed runs must not add spaces or lines of its own.
        QTest::newRow("blank lines between runs add nothing")
            << "<text>\n  <tspan x=\"0\" y=\"10\">a</tspan>\n  <tspan x=\"0\" y=\"30\">b</tspan>\n</text>"
            << QStringList{"a\nb"};
        QTest::newRow("white space shows as one space") << "<text>  two\n   words </text>" << QStringList{"two words"};
        QTest::newRow("tbreak then tspan") << "<text><tbreak/><tspan>Hi</tspan></text>" << QStringList{"Hi"};
        // The first run ends at 0 + 30 and the second begins at 50 on the same baseline; the gap
        // of 20 is filled with spaces to keep the words apart.
        QTest::newRow("gap on one line")
            << "<text><tspan x=\"0\" y=\"10\" textLength=\"30\">a</tspan><tspan x=\"50\" y=\"10\">b</tspan></text>"
            << QStringList{"a    b"};
        QTest::newRow("next line") << "<text><tspan x=\"0\" y=\"10\">a</tspan><tspan x=\"0\" y=\"30\">b</tspan></text>"
                                   << QStringList{"a\nb"};
        // The second baseline lies above the first, by 0.3, so this is neither the same line nor
        // the next one, and each run gets a box of its own.
        QTest::newRow("baselines exactly 0.3 apart")
            << "<text><tspan x=\"0\" y=\"0.5\">a</tspan><tspan x=\"0\" y=\"0.2\">b</tspan></text>"
            << QStringList{"a", "b"};
        // Without a position a run is joined to the one before it, with no space added.
        QTest::newRow("unplaced run continues the line")
            << "<text><tspan x=\"0\" y=\"10\">a</tspan><tspan>b</tspan></text>" << QStringList{"ab"};
        QTest::newRow("nested run keeps the outer text")
            << "<text><tspan font-size=\"24\">outer <tspan>inner</tspan></tspan></text>"
            << QStringList{"outer inner"};
        // Although it has no characters, a run with a length still leaves a space behind.
        QTest::newRow("empty run with a length") << "<text><tspan>a</tspan><tspan textLength=\"5\"/></text>"
                                                 << QStringList{"a "};
    }

    void textRuns()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, boxes);
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(importer, page(body));
        QCOMPARE(shapes.size(), 1);
        QStringList texts;
        // A text element with one box arrives as that box, one with several as a container around
        // them. Both forms are flattened to a list in order, so the rows need not say which it is.
        if (auto box = std::dynamic_pointer_cast<Text>(shapes.first())) {
            texts.append(box->document()->toPlainText());
        } else {
            auto container = std::dynamic_pointer_cast<Container>(shapes.first());
            QVERIFY(container);
            for (const ShapePtr &child : container->children()) {
                auto box = std::dynamic_pointer_cast<Text>(child);
                QVERIFY(box);
                texts.append(box->document()->toPlainText());
            }
        }
        QCOMPARE(texts, boxes);
    }

    void textFormatsAndPlacement()
    {
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(
            importer,
            page(QStringLiteral(
                "<text x=\"100\" y=\"50\" width=\"200\" height=\"40\"><tspan x=\"0\" y=\"0\">fixed</tspan></text>"
                "<text><tspan x=\"100\" y=\"124\" font-size=\"24\" fill=\"#0000ff\" font-family=\"Serif\""
                " justification=\"center\">A</tspan><tspan font-size=\"24px\" fill=\"bogus\">B</tspan></text>"
                "<text><tspan justification=\"right\">R</tspan></text>"
                "<text><tspan>n</tspan></text>")));
        QCOMPARE(shapes.size(), 4);
        // A box at 0, 0 is placed by the element's own frame.
        auto fixed = std::dynamic_pointer_cast<Text>(shapes.at(0));
        QVERIFY(fixed);
        // x 100 plus half of 200, and y 50 plus half of 40.
        QCOMPARE(fixed->center(), QPointF(200, 70));
        QCOMPARE(fixed->frameSize(), QSizeF(200, 40));

        auto placed = std::dynamic_pointer_cast<Text>(shapes.at(1));
        QVERIFY(placed);
        const QRectF frame = placed->boundingRect();
        // A font size without unit is in pixels at this scale, and a point is 1/72 inch. At 96
        // dpi, for example, 24 pixels are 24 * 72 / 96 = 18 points.
        const double points = 24.0 * 72 / importer.dpi();
        // Top-left corner at x, baseline minus the font size.
        QVERIFY2(qAbs(frame.left() - 100) < 0.01 && qAbs(frame.top() - (124 - points)) < 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(frame.left()).arg(frame.top())));
        QTextBlock block = placed->document()->firstBlock();
        QCOMPARE(block.blockFormat().alignment(), Qt::AlignHCenter);
        const QTextFragment a = block.begin().fragment();
        QCOMPARE(a.text(), QStringLiteral("A"));
        QCOMPARE(a.charFormat().fontPointSize(), points);
        QCOMPARE(a.charFormat().fontFamily(), QStringLiteral("Serif"));
        QCOMPARE(a.charFormat().foreground().color(), QColor(Qt::blue));
        // A and B differ in format, so they are separate fragments of one block, and the iterator
        // has to step once to reach B.
        QTextBlock::iterator next = block.begin();
        ++next;
        QCOMPARE(next.fragment().text(), QStringLiteral("B"));
        // With a unit the number is taken as points without converting, so "24px" stays 24 while
        // the bare 24 of the first run is converted. A colour that cannot be read falls back to
        // black.
        QCOMPARE(next.fragment().charFormat().fontPointSize(), 24.0);
        QCOMPARE(next.fragment().charFormat().foreground().color(), QColor(Qt::black));

        auto right = std::dynamic_pointer_cast<Text>(shapes.at(2));
        // AlignAbsolute keeps left and right as written; without it Qt swaps them in text that
        // runs from right to left.
        QCOMPARE(right->document()->firstBlock().blockFormat().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
        auto plain = std::dynamic_pointer_cast<Text>(shapes.at(3));
        QCOMPARE(plain->document()->firstBlock().blockFormat().alignment(), Qt::AlignLeft | Qt::AlignAbsolute);
        // No font size given: the run takes the box's standard size.
        QVERIFY(plain->document()->firstBlock().begin().fragment().charFormat().font().pointSizeF() > 0);
    }

    void plainTextIsOneRunWithTheElementsStyleAndPosition()
    {
        // Given text elements whose characters stand in them without a run,
        Document document;
        // The first element gives no frame and the second no font size, so each shows one part of
        // the placement rule.
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(
            importer, page(QStringLiteral("<text x=\"100\" y=\"124\" font-size=\"24\" fill=\"#0000ff\""
                                          " font-family=\"Serif\" justification=\"center\">Plain words</text>"
                                          "<text x=\"100\" y=\"50\" width=\"200\" height=\"40\">framed</text>")));
        QCOMPARE(shapes.size(), 2);
        // each is one text box, placed and formatted as the same run in a
        // tspan would be:
        auto placed = std::dynamic_pointer_cast<Text>(shapes.at(0));
        QVERIFY(placed);
        QCOMPARE(placed->document()->toPlainText(), QStringLiteral("Plain words"));
        const double points = 24.0 * 72 / importer.dpi();
        const QRectF frame = placed->boundingRect();
        QVERIFY2(qAbs(frame.left() - 100) < 0.01 && qAbs(frame.top() - (124 - points)) < 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(frame.left()).arg(frame.top())));
        const QTextBlock block = placed->document()->firstBlock();
        QCOMPARE(block.blockFormat().alignment(), Qt::AlignHCenter);
        const QTextCharFormat format = block.begin().fragment().charFormat();
        QCOMPARE(format.fontPointSize(), points);
        QCOMPARE(format.fontFamily(), QStringLiteral("Serif"));
        QCOMPARE(format.foreground().color(), QColor(Qt::blue));
        // the element's position places the box, so its frame does not.
        auto framed = std::dynamic_pointer_cast<Text>(shapes.at(1));
        QVERIFY(framed);
        QCOMPARE(framed->document()->toPlainText(), QStringLiteral("framed"));
        // With no font size given, nothing is taken off y, so the top edge is y itself. The width
        // and height do not move the box, unlike for the text with a run at 0, 0.
        QCOMPARE(framed->boundingRect().topLeft(), QPointF(100, 50));
        // Characters used this way have been imported, so they must not be reported as left out.
        QVERIFY(importer.notImported().isEmpty());
    }

    void whatIsLeftOutIsCountedByKind()
    {
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(
            importer, page(QStringLiteral("<title>Lesson</title><desc>notes</desc><metadata/>"
                                          "<circle r=\"5\"/><rect/><use/><circle r=\"9\"/>"
                                          "<text><a>a link</a><tbreak/><tspan>kept</tspan></text>"
                                          "<g xlink:href=\"html/player\" xml:id=\"w1\"/>")));
        // The rect and the text come in; descriptions are no loss;
        QCOMPARE(shapes.size(), 2);
        // the rest is named once per kind, in the order first met.
        QCOMPARE(importer.notImported(),
                 (QStringList{QStringLiteral("“circle” elements: 2"), QStringLiteral("“use” elements: 1"),
                              QStringLiteral("text inside “a” elements: 1"),
                              QStringLiteral("widgets without a video: 1")}));

        // Endless made-up names give a short list, long names are cut.
        QString many;
        // Thirty made-up names and one of 500 letters are 31 kinds. The list stops at 20 lines: 19
        // kinds by name, then one line that sums up the other 31 - 19 = 12.
        for (int i = 0; i < 30; ++i)
            many += QStringLiteral("<made%1/>").arg(i);
        many += QStringLiteral("<%1/>").arg(QString(500, QLatin1Char('x')));
        // A second importer starts with an empty tally; the first one already holds the kinds
        // counted above.
        SvgImporter second(&document, &m_board, m_boardSize);
        QVERIFY(convert(second, page(many)).isEmpty());
        const QStringList lines = second.notImported();
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines.first(), QStringLiteral("“made0” elements: 1"));
        QCOMPARE(lines.last(), QStringLiteral("other content: 12"));
    }

    void fontSizeInUserUnits()
    {
        // font-size 24 without unit on a board as high as the viewBox: 24 px.
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(
            importer, page(QStringLiteral("<text><tspan font-size=\"24\">a</tspan></text>"), QStringLiteral("0 0 2048 1536")));
        auto box = std::dynamic_pointer_cast<Text>(shapes.value(0));
        QVERIFY(box);
        // The viewBox is twice as high as the board, so 24 units are 12 pixels before they become
        // points, which would be 9 at 96 dpi.
        QCOMPARE(box->document()->firstBlock().begin().fragment().charFormat().fontPointSize(),
                 24.0 * 768 / 1536 * 72 / importer.dpi());
    }

    void scaleTransformScalesTheContent()
    {
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        const QVector<ShapePtr> shapes = convert(
            importer, page(QStringLiteral("<text transform=\"scale(2)\"><tspan font-size=\"10pt\">a</tspan></text>"
                                          "<text transform=\"scale(1.02)\"><tspan font-size=\"10pt\">a</tspan></text>")));
        QCOMPARE(shapes.size(), 2);
        auto scaled = std::dynamic_pointer_cast<Text>(shapes.at(0));
        auto unchanged = std::dynamic_pointer_cast<Text>(shapes.at(1));
        QVERIFY(scaled && unchanged);
        const auto pointSize = [](const std::shared_ptr<Text> &box) {
            return box->document()->firstBlock().begin().fragment().charFormat().fontPointSize();
        };
        // A factor as close to 1 as 1.02 is ignored. A real one is applied to the font size, 10 *
        // 2 = 20, and the frame grows with the text.
        QCOMPARE(pointSize(unchanged), 10.0);
        QCOMPARE(pointSize(scaled), 20.0);
        QVERIFY(scaled->frameSize().width() > unchanged->frameSize().width());
    }

    // --- packages -----------------------------------------------------------

    void iwbPageWalk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.iwb"));
        // Three pages under differing prefixes and letter case, the middle one empty. The set is
        // inserted twice below, since arg() replaces each place where %1 stands.
        const QString pageSet = QStringLiteral("<iwb:pageset><iwb:page><rect/></iwb:page><iwb:page/>"
                                               "<svg:PAGE><rect/><rect/></svg:PAGE></iwb:pageset>");
        // Pages come from the children of the svg element in document order: a page set gives its
        // pages, and a group gives one page. The svg inside "other" is no direct child of the root
        // and adds nothing.
        const QByteArray content
            = QStringLiteral("<IWB:IWB xmlns:iwb=\"i\" xmlns:svg=\"s\" xmlns:xlink=\"x\">"
                             "<iwb:element ref=\"bg\" background=\"true\"/><iwb:element ref=\"no\" background=\"yes\"/>"
                             "<svg:svg viewbox=\"0 0 2048 1536\">%1<g><rect id=\"bg\"/><rect id=\"no\"/></g>%1"
                             "<g><image x=\"0\" y=\"0\" xlink:href=\"images/Pic.png\"/></g></svg:svg>"
                             "<other><svg/></other></IWB:IWB>")
                  .arg(pageSet)
                  .toUtf8();
        // Both entry names differ in case from the names they are looked up by, and must be found
        // all the same.
        QVERIFY(writeZip(path, {{QStringLiteral("Content.XML"), content},
                                {QStringLiteral("images/pic.png"), pngBytes(40, 20)}}));
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        QVERIFY(importer.importIwb(path));
        // Three pages, the group, three pages, the group holding the picture.
        QCOMPARE(document.pageCount(), 8);
        // Per page: the set gives 1, 0 and 2, the group its two rects, the set again 1, 0 and 2,
        // and the last group its picture. The empty page is kept.
        const QList<int> counts{1, 0, 2, 2, 1, 0, 2, 1};
        QList<int> found;
        for (const PagePtr &p : document.pages())
            found.append(p->shapes().size());
        QCOMPARE(found, counts);
        // Pages are in the document's index.
        QCOMPARE(document.pageById(document.pages().at(3)->id()), document.pages().at(3));
        // Being named by an element with background "true" pins the shape. "yes" does not count,
        // so the second rect stays movable.
        QVERIFY(document.pages().at(3)->shapes().at(0)->isPinned());
        QVERIFY(!document.pages().at(3)->shapes().at(1)->isPinned());
        auto image = std::dynamic_pointer_cast<Image>(document.pages().at(7)->shapes().at(0));
        QVERIFY(image);
        QCOMPARE(image->picture().size(), QSize(40, 20));
        // No width: the picture keeps its natural size, its corner at the origin.
        QCOMPARE(image->frameSize(), QSizeF(40, 20));
        QCOMPARE(image->center(), QPointF(0, 0));
    }

    void notebookPageWalk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.notebook"));
        // Only the resource called "pages" lists pages, so x.svg is left alone, and a file nested
        // one level deeper still counts.
        const QByteArray manifest = "<manifest><resources><resource identifier=\"other\"><file href=\"x.svg\"/></resource>"
                                    "<resource identifier=\"pages\"><file href=\"page1.svg\"/><file href=\"page2.svg\"/>"
                                    "<sub><file href=\"page3.svg\"/></sub></resource></resources></manifest>";
        QVERIFY(writeZip(path, {{QStringLiteral("imsmanifest.xml"), manifest},
                                {QStringLiteral("x.svg"), "<svg><rect/></svg>"},
                                {QStringLiteral("page1.svg"), "<svg width=\"2048\" height=\"1536\"><rect width=\"200\" height=\"100\"/></svg>"},
                                {QStringLiteral("PAGE3.svg"), "<svg><rect width=\"200\" height=\"100\"/><line/></svg>"}}));
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        QVERIFY(importer.importNotebook(path));
        // page2.svg is listed but not in the package, and is passed over. page3.svg is found in
        // spite of its upper-case entry name.
        QCOMPARE(document.pageCount(), 2);
        QCOMPARE(document.pages().at(0)->shapes().size(), 1);
        QCOMPARE(document.pages().at(1)->shapes().size(), 2);
        // The second page carries the first one's viewBox on.
        auto rect = std::dynamic_pointer_cast<FramedShape>(document.pages().at(1)->shapes().at(0));
        // The second page has no size of its own. With the first page's 2048 by 1536 its rect
        // halves to 100 by 50; a fresh start at scale 1 would leave it at 200 by 100.
        QCOMPARE(rect->frameSize(), QSizeF(100, 50));
    }

    void manifestWithoutPages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.notebook"));
        QVERIFY(writeZip(path, {{QStringLiteral("imsmanifest.xml"), "<manifest/>"}}));
        Document document;
        SvgImporter importer(&document, &m_board, m_boardSize);
        // A manifest that lists no pages is a success, not an error.
        QVERIFY(importer.importNotebook(path));
        // The document is never left without a page.
        QCOMPARE(document.pageCount(), 1);
        QVERIFY(document.pages().at(0)->shapes().isEmpty());
    }

    void brokenPackages_data()
    {
        // Failure has two forms, told apart by the "throws" column. A file that is not this kind
        // of package makes the import return false; a package that is broken inside throws its
        // message.
        QTest::addColumn<QString>("name");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("error");
        // Two pages, so that a row can give a good first page and a bad second one, and the
        // failure comes when a page has already been read.
        const QByteArray manifest = "<m><resource identifier=\"pages\"><file href=\"p1.svg\"/><file href=\"p2.svg\"/>"
                                    "</resource></m>";
        // An empty list of entries tells brokenPackages() to write a file that is no zip.
        QTest::newRow("not a zip") << "a.iwb" << Entries() << false << "not a zip archive";
        QTest::newRow("no content.xml") << "a.iwb" << Entries{{"imsmanifest.xml", "<m/>"}} << false << "content.xml";
        QTest::newRow("no imsmanifest.xml") << "a.notebook" << Entries{{"content.xml", "<iwb/>"}} << false
                                            << "imsmanifest.xml";
        QTest::newRow("broken content.xml") << "a.iwb" << Entries{{"content.xml", "<iwb><svg>"}} << true
                                            << "not an IWB file";
        // Each entity repeats the one before it ten times. a0 has 10 letters, so a9 would expand
        // to 10 to the 10th power, far more than memory can hold; the package must be refused
        // before that.
        QByteArray bomb = "<!DOCTYPE iwb [<!ENTITY a0 \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            bomb += QStringLiteral("<!ENTITY a%1 \"%2\">").arg(i).arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10)).toUtf8();
        bomb += "]><iwb><svg><page><text><tspan>&a9;</tspan></text></page></svg></iwb>";
        QTest::newRow("entity expansion") << "a.iwb" << Entries{{"content.xml", bomb}} << true << "not an IWB file";
        QTest::newRow("root not iwb") << "a.iwb" << Entries{{"content.xml", "<svg/>"}} << true << "not an IWB file";
        QTest::newRow("broken manifest") << "a.notebook" << Entries{{"imsmanifest.xml", "<m"}} << true
                                         << "not a Notebook file";
        // The first page is fine and the second is not, so this also shows that the pages read so
        // far are not left in the open document.
        QTest::newRow("page root not svg")
            << "a.notebook" << Entries{{"imsmanifest.xml", manifest}, {"p1.svg", "<svg><rect/></svg>"}, {"p2.svg", "<html/>"}}
            << true << "not a Notebook file";
        QTest::newRow("broken page")
            << "a.notebook" << Entries{{"imsmanifest.xml", manifest}, {"p1.svg", "<svg><rect/></svg>"}, {"p2.svg", "<svg>"}}
            << true << "not a Notebook file";
        // A missing picture fails the import, while a missing Notebook page is merely passed over.
        // The message quotes the name as the content gives it.
        QTest::newRow("missing picture")
            << "a.iwb" << Entries{{"content.xml", "<iwb><svg><g><image xlink:href=\"../gone.png\"/></g></svg></iwb>"}}
            << true << "“../gone.png” is missing";
        // Entries that unpack to more than 100 times their packed size.
        QTest::newRow("picture that inflates like a zip bomb")
            << "a.iwb"
            << Entries{{"content.xml", "<iwb><svg><g><image xlink:href=\"p.png\"/></g></svg></iwb>"},
                       {"p.png", QByteArray(4 * 1024 * 1024, '\0')}}
            << true << "package is damaged";
        // Page entries must pass the same check as pictures: 4 MB of blanks pack to a few KB.
        QTest::newRow("notebook page that inflates like a zip bomb")
            << "a.notebook"
            << Entries{{"imsmanifest.xml", manifest},
                       {"p1.svg", "<svg>" + QByteArray(4 * 1024 * 1024, ' ') + "</svg>"}}
            << true << "package is damaged";
        QTest::newRow("picture that does not decode")
            << "a.iwb"
            << Entries{{"content.xml", "<iwb><svg><g><image xlink:href=\"p.png\"/></g></svg></iwb>"}, {"p.png", "junk"}}
            << true << "cannot be read";
    }

    void packageXmlThatDeclaresEntities_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("error"); // empty: the package opens
        const QByteArray manifest = "<m><resource identifier=\"pages\"><file href=\"p1.svg\"/></resource></m>";
        // Harmless and never used, yet refused: declaring an entity is enough.
        QTest::newRow("content.xml declares an entity")
            << "a.iwb" << Entries{{"content.xml", "<!DOCTYPE iwb [<!ENTITY e \"x\">]><iwb><svg><g><rect/></g></svg></iwb>"}}
            << "not an IWB file";
        // Expanded, this would be 8000 times 4000, or 32 million characters, which is more than
        // the growth in memory that the test allows. A limit on nesting alone would not catch it,
        // since the entity refers to no other.
        QByteArray repeated = "<!DOCTYPE iwb [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><iwb><svg><g><text><tspan>";
        // Varied text between the references keeps the entry from packing
        // like a zip bomb.
        for (int i = 0; i < 8000; ++i)
            repeated += "&e;" + QByteArray::number(quint64(i) * 2654435761u % 1000003, 36);
        repeated += "</tspan></text></g></svg></iwb>";
        QTest::newRow("content.xml repeats an entity 8,000 times")
            << "a.iwb" << Entries{{"content.xml", repeated}} << "not an IWB file";
        // Parameter entities, written with a percent sign, are declared in their own form and must
        // be recognised too.
        QTest::newRow("a parameter entity in the manifest")
            << "a.notebook"
            << Entries{{"imsmanifest.xml", "<!DOCTYPE m [<!ENTITY % p \"\">]>" + manifest}, {"p1.svg", "<svg/>"}}
            << "not a Notebook file";
        // An external entity would pull the content of a file on this machine into the lesson.
        QTest::newRow("a Notebook page declares a local file")
            << "a.notebook"
            << Entries{{"imsmanifest.xml", manifest},
                       {"p1.svg", "<!DOCTYPE svg [<!ENTITY f SYSTEM \"file:///etc/hostname\">]><svg><text>&f;</text></svg>"}}
            << "not a Notebook file";
        // Widget metadata is parsed while the content is being converted, so its check must hold
        // there as well as for the pages.
        QTest::newRow("widget metadata declares an entity")
            << "a.iwb"
            << Entries{{"content.xml", "<iwb xmlns:xlink=\"x\"><svg><g><g xlink:href=\"html/a\" xml:id=\"w1\"/></g></svg></iwb>"},
                       {"annotationmetadata/w1.xml", "<!DOCTYPE m [<!ENTITY e \"x\">]><m>&e;</m>"}}
            << "declares entities";
        // A document type alone is allowed as long as it declares no entity itself, and the
        // external subset it names need not be in the package.
        QTest::newRow("a document type naming only an external subset opens")
            << "a.iwb"
            << Entries{{"content.xml", "<!DOCTYPE iwb SYSTEM \"iwb.dtd\"><iwb><svg><g><rect/></g></svg></iwb>"}}
            << QString();
    }

    void packageXmlThatDeclaresEntities()
    {
        QFETCH(QString, name);
        QFETCH(Entries, entries);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeZip(path, entries));
        Document document;
        // The extra page makes the lesson differ from a new one, so a document that was emptied
        // and started afresh would not pass for untouched.
        document.appendNewPage();
        const QList<QUuid> before = pageIds(document);
        SvgImporter importer(&document, &m_board, m_boardSize);
        // Reset after the zip is written and the importer is made, so that the memory used for
        // building the package does not count as growth.
        QVERIFY(peakmemory::reset());
        const qint64 start = peakmemory::peak();
        QString thrown;
        bool imported = false;
        try {
            imported = name.endsWith(QLatin1String(".iwb")) ? importer.importIwb(path) : importer.importNotebook(path);
        } catch (const QString &message) {
            thrown = message;
        }
        const qint64 growth = peakmemory::peak() - start;
        if (error.isEmpty()) {
            QVERIFY2(imported, qPrintable(thrown));
            // A successful import replaces the pages that were open, so the page added above is
            // gone.
            QCOMPARE(document.pageCount(), 1);
            QCOMPARE(document.pages().at(0)->shapes().size(), 1);
            return;
        }
        // Refused as a broken package (the caller's "File Corrupt"), the open
        // lesson as it was, nothing expanded.
        QVERIFY2(thrown.contains(error), qPrintable(thrown));
        // The refusal must leave the same pages in the same order, not just as many of them.
        QCOMPARE(pageIds(document), before);
        QVERIFY2(growth < 16 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
    }

    void contentThatInflatesIsRefusedUnread()
    {
        // 64 MB of spaces pack into about 64 KB.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb.iwb"));
        {
            // The block frees the 64 MB of content before memory is measured. The 11 taken off are
            // the letters of the two tags, so the entry is exactly 64 MB unpacked.
            QByteArray content = "<iwb>";
            content += QByteArray(64 * 1024 * 1024 - 11, ' ');
            content += "</iwb>";
            QVERIFY(writeZip(path, {{QStringLiteral("content.xml"), content}}));
        }
        // The file itself is small, so a limit on the size of the package could not be what
        // refuses it.
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
        Document document;
        const QList<QUuid> before = pageIds(document);
        SvgImporter importer(&document, &m_board, m_boardSize);
        QVERIFY(peakmemory::reset());
        const qint64 start = peakmemory::peak();
        QString thrown;
        try {
            importer.importIwb(path);
        } catch (const QString &message) {
            thrown = message;
        }
        // Read after the import has thrown. Unpacking the entry would take at least 64 MB, twice
        // the limit that is checked below.
        const qint64 growth = peakmemory::peak() - start;
        QVERIFY2(thrown.contains(QStringLiteral("package is damaged")), qPrintable(thrown));
        QCOMPARE(pageIds(document), before);
        // Nothing of it was unpacked.
        QVERIFY2(growth < 32 * 1024 * 1024, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
    }

    void brokenPackages()
    {
        QFETCH(QString, name);
        QFETCH(Entries, entries);
        QFETCH(bool, throws);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (entries.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a zip");
        } else {
            QVERIFY(writeZip(path, entries));
        }
        Document document;
        document.appendNewPage();
        const QList<QUuid> before = pageIds(document);
        SvgImporter importer(&document, &m_board, m_boardSize);
        bool thrown = false;
        // Starts as true, so a return value of false can only have come from the import itself.
        bool result = true;
        try {
            result = name.endsWith(QLatin1String(".iwb")) ? importer.importIwb(path) : importer.importNotebook(path);
        } catch (const QString &message) {
            thrown = true;
            // The thrown text and errorString() must agree, since a caller may use either one.
            QCOMPARE(message, importer.errorString());
        }
        QCOMPARE(thrown, throws);
        // A failure that does not throw has to show in the return value.
        if (!throws)
            QVERIFY(!result);
        QVERIFY2(importer.errorString().contains(error), qPrintable(importer.errorString()));
        // Holds for both forms of failure: the open lesson keeps its pages whether the import
        // returned false or threw.
        QCOMPARE(pageIds(document), before);
    }
};

// The class is declared in this source file and not in a header, so the .moc include below has to
// stay for its meta-object code to be built in.
QTEST_MAIN(TestSvgImporter)
#include "TestSvgImporter.moc"
