// Recolouring of monochrome SVG icons and the icon engine that shows them.
#include "ui/SvgIconEngine.h"
#include "ui/SvgRecolorer.h"
#include "tests/TestFolders.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

// Initialised before main() runs, so the path lookup cannot depend on an application object. The
// tests count on the drawing's four quadrants: a black path top left, a styled blue rect top
// right, a black circle bottom left and a green shape bottom right.
const QString fixture = TestFolders::source(QStringLiteral("data/recolor.svg"));

// Draws the whole picture into a square. The default of 40 puts the quadrant centres at 10 and 30,
// the positions sampled throughout. An invalid renderer paints nothing and leaves the image
// transparent.
QImage render(QSvgRenderer *renderer, int size = 40)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer->render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Finds by tag name and position in document order, not by an id attribute. The name is
// case-sensitive, so PATH and path are different elements. With no match the result is a null
// element, whose attributes read as empty.
QDomElement elementById(const QDomDocument &doc, const QString &tag, int index = 0)
{
    return doc.elementsByTagName(tag).at(index).toElement();
}

} // namespace

// Each test makes its own SvgRecolorer, because createRenderer writes colours into the recolorer's
// document and they stay there for later calls. Results are checked in two ways: by attributes in
// that document, and by pixels of the renderer made from it.
class TestSvgRecolorer : public QObject
{
    Q_OBJECT

private slots:
    void recolorsDrawingElements_data();
    void recolorsDrawingElements();
    void upperCaseTagsAndGroups();
    void laterColorOverwritesEarlierButNotItsRenderer();
    void otherAttributeAndTagList();
    void unreadableFileGivesInvalidRenderer();

    void engineRendersCrispAtEverySize_data();
    void engineRendersCrispAtEverySize();
    void engineIgnoresModeAndState();
    void engineCopiesShareTheRenderer();
};

void TestSvgRecolorer::recolorsDrawingElements_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QColor>("path");
    QTest::addColumn<QColor>("styled");
    QTest::addColumn<QColor>("groupChild");
    QTest::addColumn<QColor>("nestedChild");

    // The style text itself stays as it is (see upperCaseTagsAndGroups), but
    // Qt's renderer lets the fill attribute win over it, so that element turns
    // the new colour as well.
    const QColor blue(0, 0, 255);
    QTest::newRow("named colour") << "red" << QColor(Qt::red) << QColor(Qt::red)
                                  << QColor(Qt::red) << QColor(Qt::red);
    QTest::newRow("hex colour") << "#F9A602" << QColor("#F9A602") << QColor("#F9A602")
                                << QColor("#F9A602") << QColor("#F9A602");
    // The file's own colours as a baseline. They differ between quadrants, so the rows above show
    // that each element really was recoloured.
    QTest::newRow("empty keeps own colours") << "" << QColor(Qt::black) << blue
                                             << QColor(Qt::black) << QColor(0, 255, 0);
}

void TestSvgRecolorer::recolorsDrawingElements()
{
    QFETCH(QString, color);
    SvgRecolorer recolorer(fixture);
    // No parent is passed, so the caller owns the renderer and has to delete it.
    std::unique_ptr<QSvgRenderer> renderer(recolorer.createRenderer(color));
    QVERIFY(renderer->isValid());
    const QImage image = render(renderer.get());

    QFETCH(QColor, path);
    QFETCH(QColor, styled);
    QFETCH(QColor, groupChild);
    QFETCH(QColor, nestedChild);
    // Quadrant centres lie away from the shapes' edges, where smoothing would blend the colours
    // and break an exact comparison.
    QCOMPARE(image.pixelColor(10, 10), path);
    QCOMPARE(image.pixelColor(30, 10), styled);
    QCOMPARE(image.pixelColor(10, 30), groupChild);
    QCOMPARE(image.pixelColor(30, 30), nestedChild);
}

void TestSvgRecolorer::upperCaseTagsAndGroups()
{
    SvgRecolorer recolorer(fixture);
    std::unique_ptr<QSvgRenderer> renderer(recolorer.createRenderer(QStringLiteral("red")));
    // A reference to the live document, read after createRenderer has changed it.
    const QDomDocument &doc = recolorer.document;

    // The tag list matches in any letter case, while the element keeps its name as written in the
    // file.
    QCOMPARE(elementById(doc, QStringLiteral("PATH")).attribute(QStringLiteral("fill")),
             QStringLiteral("red"));
    // Groups are visited but keep their own fill.
    QCOMPARE(elementById(doc, QStringLiteral("g")).attribute(QStringLiteral("fill")),
             QStringLiteral("black"));
    // The second group had no fill and must not gain one.
    QVERIFY(!elementById(doc, QStringLiteral("g"), 1).hasAttribute(QStringLiteral("fill")));
    QCOMPARE(elementById(doc, QStringLiteral("rect")).attribute(QStringLiteral("style")),
             QStringLiteral("fill:#0000ff"));
    // The root element is not a drawing element.
    QVERIFY(!doc.documentElement().hasAttribute(QStringLiteral("fill")));
}

void TestSvgRecolorer::laterColorOverwritesEarlierButNotItsRenderer()
{
    SvgRecolorer recolorer(fixture);
    std::unique_ptr<QSvgRenderer> red(recolorer.createRenderer(QStringLiteral("red")));
    std::unique_ptr<QSvgRenderer> cyan(recolorer.createRenderer(QStringLiteral("#00ffff")));
    // Asking again for the file's own colours gives the last colour written.
    std::unique_ptr<QSvgRenderer> own(recolorer.createRenderer(QString()));

    // All three renderers are compared only after the last one was made: each has loaded its own
    // state, so later writes to the document do not reach it.
    QCOMPARE(render(red.get()).pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(render(cyan.get()).pixelColor(10, 10), QColor(Qt::cyan));
    // This quadrant is green in the file; cyan shows that the earlier colour was not undone.
    QCOMPARE(render(own.get()).pixelColor(30, 30), QColor(Qt::cyan));
}

void TestSvgRecolorer::otherAttributeAndTagList()
{
    // Deletes the renderer as its QObject parent, so the plain pointer below must not also go into
    // a unique_ptr.
    QObject owner;
    // The second argument replaces the default tag list: the circle turns red while the path and
    // the nested shape keep their colours.
    SvgRecolorer circlesOnly(fixture, {QStringLiteral("circle")});
    QSvgRenderer *renderer = circlesOnly.createRenderer(QStringLiteral("red"), &owner);
    QCOMPARE(renderer->parent(), &owner);
    const QImage image = render(renderer);
    QCOMPARE(image.pixelColor(10, 30), QColor(Qt::red));
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::black));
    QCOMPARE(image.pixelColor(30, 30), QColor(0, 255, 0));

    SvgRecolorer strokes(fixture);
    // Naming another attribute writes the colour there and leaves fill as it was.
    std::unique_ptr<QSvgRenderer> stroked(
        strokes.createRenderer(QStringLiteral("blue"), QStringLiteral("stroke")));
    QCOMPARE(elementById(strokes.document, QStringLiteral("path")).attribute(QStringLiteral("stroke")),
             QStringLiteral("blue"));
    QCOMPARE(elementById(strokes.document, QStringLiteral("path")).attribute(QStringLiteral("fill")),
             QStringLiteral("black"));
}

void TestSvgRecolorer::unreadableFileGivesInvalidRenderer()
{
    SvgRecolorer missing(TestFolders::source(QStringLiteral("data/no-such-icon.svg")));
    QVERIFY(missing.document.isNull());
    // A failed read still yields a renderer object, not null; the failure shows only in isValid().
    std::unique_ptr<QSvgRenderer> renderer(missing.createRenderer(QStringLiteral("red")));
    QVERIFY(!renderer->isValid());
    const QImage image = render(renderer.get());
    QCOMPARE(image.pixelColor(10, 10).alpha(), 0);
}

void TestSvgRecolorer::engineRendersCrispAtEverySize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16 px") << 16;
    QTest::newRow("256 px") << 256;
}

void TestSvgRecolorer::engineRendersCrispAtEverySize()
{
    QFETCH(int, size);
    SvgRecolorer recolorer(fixture);
    std::unique_ptr<QSvgRenderer> renderer(recolorer.createRenderer(QString()));
    // QIcon takes over the engine, but the engine built from a plain pointer does not own the
    // renderer. The renderer is declared first so that it outlives the icon.
    const QIcon icon(new SvgIconEngine(renderer.get()));

    // Images of different formats compare as unequal, so this is brought to the format that
    // render() uses.
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));
    // The whole drawing, scaled: the quadrants meet at half size and the
    // change of colour is one pixel wide (drawn from the vector, not scaled up
    // from a small raster).
    const int half = size / 2;
    // At 16 pixels half is 8: (7, 4) is the last black column and (8, 4) the first blue one, with
    // no blended column between them.
    QCOMPARE(image.pixelColor(half - 1, half / 2), QColor(Qt::black));
    QCOMPARE(image.pixelColor(half, half / 2), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(size - 1, half), QColor(0, 255, 0));
    QCOMPARE(image.pixelColor(size - 1, half - 1), QColor(0, 0, 255));
    QCOMPARE(image, render(renderer.get(), size));
    // Transparent where the drawing leaves gaps (the corner beside the circle).
    QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
}

void TestSvgRecolorer::engineIgnoresModeAndState()
{
    SvgRecolorer recolorer(fixture);
    std::unique_ptr<QSvgRenderer> renderer(recolorer.createRenderer(QStringLiteral("red")));
    const QIcon icon(new SvgIconEngine(renderer.get()));
    const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
    // Qt's ordinary pixmap icons are greyed when disabled; this engine has to return the same
    // picture for every mode and state tried here.
    QCOMPARE(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(), normal);
    QCOMPARE(icon.pixmap(QSize(32, 32), QIcon::Selected, QIcon::On).toImage(), normal);
}

void TestSvgRecolorer::engineCopiesShareTheRenderer()
{
    SvgRecolorer recolorer(fixture);
    std::unique_ptr<QSvgRenderer> renderer(recolorer.createRenderer(QStringLiteral("red")));
    {
        auto *icon = new QIcon(new SvgIconEngine(renderer.get()));
        QIcon copy = *icon;
        // The engine being cloned is a temporary that is gone after this statement, so the clone
        // must hold the renderer pointer itself.
        std::unique_ptr<QIconEngine> clone(SvgIconEngine(renderer.get()).clone());
        QCOMPARE(static_cast<SvgIconEngine *>(clone.get())->renderer(), renderer.get());
        delete icon;
        // The copy has to keep working once the first icon is deleted. (4, 4) of 16 is the same
        // quadrant centre as (10, 10) of 40.
        QCOMPARE(copy.pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));
    }
    // Icons and clone are destroyed by now; had one of them deleted the renderer, this access
    // would be invalid.
    QVERIFY(renderer->isValid());
    QCOMPARE(render(renderer.get()).pixelColor(10, 10), QColor(Qt::red));

    // Over a shared renderer, the icon keeps it alive and lets it go with the
    // last copy.
    std::weak_ptr<QSvgRenderer> watch;
    {
        auto shared = std::shared_ptr<QSvgRenderer>(recolorer.createRenderer(QStringLiteral("red")));
        watch = shared;
        // Moving empties the local pointer, so the icon's engine is the only holder left.
        // Otherwise the local one would keep the renderer alive and the check below would prove
        // nothing.
        QIcon icon(new SvgIconEngine(std::move(shared)));
        QIcon copy = icon;
        QVERIFY(!watch.expired());
        QCOMPARE(copy.pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));
    }
    QVERIFY(watch.expired());
}

QTEST_MAIN(TestSvgRecolorer)
#include "TestSvgRecolorer.moc"
