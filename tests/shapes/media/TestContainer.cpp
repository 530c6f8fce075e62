/*
 * Checks how a Container treats the shapes inside it when it is loaded, erased, styled, scaled,
 * cloned and moved. Where a slot has a _data partner, that partner fills a table and the slot runs
 * once for each row, fetching values by column name, so names and types must agree in both. Tests
 * keep shared pointers to the children they add and look at those children after acting on the
 * group. The class has no data members, so the tests pass nothing on to one another.
 */
#include "document/Container.h"
#include "document/StyleState.h"
#include "shapes/media/Image.h"
#include "tests/shapes/media/MediaFixtures.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

using namespace media_test;

class TestContainer : public QObject
{
    Q_OBJECT

private slots:
    void loadChildren_data();
    void loadChildren();
    void eraseChildren_data();
    void eraseChildren();
    void alphaReachesChildrenOnlyWhenSet();
    void applyStyleRestoresEachChild();
    void replaceChild();
    void fitToChildrenLowersMinimum();
    void boundScaleIsTheSmallest();
    void annotationsWidenOnlyAnnotatedFrames();
    void deepCloneIsIndependent();
    void movingMovesChildren();
};

void TestContainer::loadChildren_data()
{
    // The column holds a QJsonValue rather than an array so that a row can also carry Undefined,
    // which stands for a record without the key.
    QTest::addColumn<QJsonValue>("children");
    QTest::addColumn<int>("expected");

    QJsonObject good;
    {
        auto s = stroke(0, 50, 10);
        s->save(good, nullptr);
    }
    QJsonObject unknown{{QStringLiteral("type"), QStringLiteral("noSuchShape")}};
    QTest::newRow("empty") << QJsonValue(QJsonArray()) << 0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
    // The unknown record comes first on purpose: a load that gave up at the first bad child would
    // return 0 children here, not 1.
    QTest::newRow("unknown type skipped") << QJsonValue(QJsonArray{unknown, good}) << 1;
}

void TestContainer::loadChildren()
{
    QFETCH(QJsonValue, children);
    QFETCH(int, expected);

    QJsonObject json;
    // Starting from the record of a saved empty container keeps its other keys valid, so the rows
    // differ in their children alone.
    Container().save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("children")).toArray().size(), 0);
    if (children.isUndefined())
        json.remove(QStringLiteral("children"));
    else
        json.insert(QStringLiteral("children"), children);

    Container loaded;
    loaded.addChild(stroke(0, 10, 0), false); // replaced, not kept
    loaded.load(json, nullptr);
    // In the "empty" and "missing" rows this also shows that the stroke added beforehand is gone,
    // even when the record says nothing about children.
    QCOMPARE(loaded.children().size(), expected);
    if (expected == 1)
        QVERIFY(dynamic_cast<Scribble *>(loaded.children().first().get()));
}

void TestContainer::eraseChildren_data()
{
    QTest::addColumn<double>("eraserX");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<int>("copyChildren");

    // Two strokes at y 100 (x 0..100) and y 200 (x 0..100); the trail runs
    // down through x at y 80..120 only.
    QTest::newRow("one of two hit") << 50.0 << true << 3;   // two pieces + copy of the other
    QTest::newRow("none hit") << 300.0 << false << 0;
    // The -1 is a marker, not a position: a negative value makes the test build its own wide
    // trail.
    QTest::newRow("child vanishes") << -1.0 << true << 1; // the whole first stroke is rubbed out
}

void TestContainer::eraseChildren()
{
    QFETCH(double, eraserX);
    QFETCH(bool, hit);
    QFETCH(int, copyChildren);

    Container group;
    const ShapePtr first = stroke(0, 100, 100);
    const ShapePtr second = stroke(0, 100, 200);
    group.addChild(first, false);
    group.addChild(second, false);
    group.fitToChildren();

    QVector<QPointF> trail{QPointF(eraserX, 80), QPointF(eraserX, 120)};
    double width = 10;
    if (eraserX < 0) { // a wide rub over the whole first stroke
        trail.clear();
        // The trail has 25 points from x -10 to 110, past both ends of the stroke. At y 100 a
        // width of 40 stays well clear of the second stroke at y 200.
        for (double x = -10; x <= 110; x += 5)
            trail << QPointF(x, 100);
        width = 40;
    }
    const auto result = group.erase(trail, width);
    QCOMPARE(result.has_value(), hit);
    // The erased container itself is unchanged.
    QCOMPARE(group.children().size(), 2);
    QCOMPARE(group.children().first(), first);
    if (!hit)
        return;
    // A hit yields one replacement for the whole group, itself a container, and not the loose
    // pieces of its children.
    QCOMPARE(result->size(), 1);
    auto copy = std::dynamic_pointer_cast<Container>(result->first());
    QVERIFY(copy);
    QVERIFY(copy.get() != &group);
    QCOMPARE(copy->children().size(), copyChildren);
    // The stroke that was not hit must be a copy too. If it were shared, a later change to the new
    // group would also alter the old one.
    for (const ShapePtr &child : copy->children()) {
        QVERIFY(child != first);
        QVERIFY(child != second);
    }
}

void TestContainer::alphaReachesChildrenOnlyWhenSet()
{
    Container group;
    auto a = box(QPointF(50, 50), QSizeF(40, 40));
    auto b = box(QPointF(150, 50), QSizeF(40, 40));
    a->setAlpha(200);
    b->setAlpha(100);
    group.addChild(a, false);
    group.addChild(b, false);

    // An alpha of -1 means the children have no common value, so setting it must leave their 200
    // and 100 alone. Other values, like 128 below, overwrite both.
    group.setAlpha(-1);
    QCOMPARE(group.alpha(), -1);
    QCOMPARE(a->alpha(), 200);
    QCOMPARE(b->alpha(), 100);

    group.setAlpha(128);
    QCOMPARE(group.alpha(), 128);
    QCOMPARE(a->alpha(), 128);
    QCOMPARE(b->alpha(), 128);

    // Mixed, common and empty: the group's own alpha follows its children.
    b->setAlpha(255);
    // Here a has 128 and b has 255, which gives -1. Once b is back at 128 the group reports 128.
    group.updateFillAlphaFromChildren();
    QCOMPARE(group.alpha(), -1);
    b->setAlpha(128);
    group.updateFillAlphaFromChildren();
    QCOMPARE(group.alpha(), 128);
    Container empty;
    empty.updateFillAlphaFromChildren();
    QCOMPARE(empty.alpha(), -1);
}

void TestContainer::applyStyleRestoresEachChild()
{
    Container group;
    auto red = stroke(0, 50, 10, Qt::red);
    auto green = stroke(0, 50, 40, Qt::green);
    group.addChild(red, false);
    group.addChild(green, false);
    // The two strokes differ in colour, so a captured style that kept only one colour for the
    // whole group would fail the last two comparisons.
    const auto before = group.captureStyle();

    group.setLineColor(Qt::blue); // the style popup's change reaches both
    QCOMPARE(red->lineColorRgb(), QColor(Qt::blue));
    QCOMPARE(green->lineColorRgb(), QColor(Qt::blue));

    group.applyStyle(before);
    QCOMPARE(red->lineColorRgb(), QColor(Qt::red));
    QCOMPARE(green->lineColorRgb(), QColor(Qt::green));
}

void TestContainer::replaceChild()
{
    Container group;
    const ShapePtr a = stroke(0, 10, 0), b = stroke(0, 10, 20), c = stroke(0, 10, 40);
    group.addChild(a, false);
    group.addChild(b, false);
    group.addChild(c, false);

    // The stroke to be replaced was never added, so nothing may change, and its replacement must
    // not slip in either.
    group.replaceChild(stroke(0, 10, 99), {stroke(0, 5, 0)});
    QCOMPARE(group.children(), (QList<ShapePtr>{a, b, c}));

    const ShapePtr p1 = stroke(0, 4, 20), p2 = stroke(6, 10, 20);
    group.replaceChild(b, {p1, p2});
    // The pieces go to the end of the list and not into the gap left by b, which changes the order
    // of the children.
    QCOMPARE(group.children(), (QList<ShapePtr>{a, c, p1, p2}));
}

namespace {
/// A shape whose outer rectangle is its bounding rectangle (no strip).
class Tight : public FramedShape
{
public:
    Tight(QPointF centre, QSizeF size)
    {
        setCenter(centre);
        setFrameSize(size);
    }
    ShapePtr clone(bool) override { return std::make_shared<Tight>(center(), frameSize()); }
    QString typeName() const override { return QStringLiteral("tight"); }
    QRectF outerRect() const override { return boundingRect(); }
};
} // namespace

void TestContainer::fitToChildrenLowersMinimum()
{
    Container group;
    QCOMPARE(group.minimumWidth(), 45.0);
    QCOMPARE(group.minimumHeight(), 45.0);
    group.addChild(std::make_shared<Tight>(QPointF(105, 215), QSizeF(10, 30)), false);
    group.addChild(std::make_shared<Tight>(QPointF(115, 210), QSizeF(10, 20)), false);
    group.fitToChildren();
    // The first child covers x 100..110 and y 200..230, the second x 110..120 and y 200..220.
    // Together they make 20 x 30, which is below the initial minimum of 45 x 45, so the minimum
    // has to drop with it.
    QCOMPARE(group.boundingRect(), QRectF(100, 200, 20, 30));
    QCOMPARE(group.minimumWidth(), 20.0);
    QCOMPARE(group.minimumHeight(), 30.0);
    // Scaling down then stops at the group's own size, not at 45 x 45.
    QCOMPARE(group.boundScale(0.5), 1.0);
}

void TestContainer::boundScaleIsTheSmallest()
{
    Container group;
    group.setCenter(QPointF(500, 500));
    group.setFrameSize(QSizeF(1000, 1000));
    // A child 4000 wide may only grow 1.5 times (maximum size 6000).
    group.addChild(box(QPointF(500, 500), QSizeF(4000, 100)), false);
    // The child sets the limit with 6000 / 4000 = 1.5, since the group's own width of 1000 would
    // allow more than 2.
    QCOMPARE(group.boundScale(2.0), 1.5);
    QCOMPARE(Container().boundScale(2.0), 2.0);
}

void TestContainer::annotationsWidenOnlyAnnotatedFrames()
{
    // Only the size of this pixmap matters, its pixels are never set. Centred at (200, 200) it
    // covers x 100..300.
    Image picture(QPixmap(200, 100), static_cast<QObject *>(nullptr));
    picture.setCenter(QPointF(200, 200));
    Container group;
    group.setCenter(QPointF(200, 200));
    group.setFrameSize(QSizeF(200, 100));
    const QRectF pictureFrame = picture.frameRect();
    const QRectF groupFrame = group.frameRect();

    // A stroke reaching 150 pixels beyond the right edge (x 300).
    picture.addChild(stroke(250, 450, 200), false);
    group.addChild(stroke(250, 450, 200), false);
    QVERIFY(picture.frameRect().right() > pictureFrame.right() + 100);
    QVERIFY(picture.outerRect().right() > 440);
    QCOMPARE(group.frameRect(), groupFrame);
}

void TestContainer::deepCloneIsIndependent()
{
    Container group;
    group.addChild(stroke(0, 50, 10), false);
    group.addChild(box(QPointF(100, 100), QSizeF(30, 30)), false);
    group.addChild(stroke(0, 50, 60), false);

    QCOMPARE(std::static_pointer_cast<Container>(group.clone(false))->children().size(), 0);
    auto copy = std::static_pointer_cast<Container>(group.clone(true));
    QCOMPARE(copy->children().size(), 3);
    const QRectF before = group.children().at(1)->boundingRect();
    // Only the copy moves. If the two groups shared a child, the original's rectangle would shift
    // by 40 as well.
    copy->moveBy(40, 0);
    QCOMPARE(copy->children().at(1)->boundingRect(), before.translated(40, 0));
    QCOMPARE(group.children().at(1)->boundingRect(), before);

    // copyChildren keeps what is there and appends.
    copy->copyChildren(group);
    QCOMPARE(copy->children().size(), 6);
}

void TestContainer::movingMovesChildren()
{
    Container group;
    auto child = box(QPointF(100, 100), QSizeF(40, 40));
    group.addChild(child, false);
    group.fitToChildren();
    // The state is taken after fitToChildren and before the move. Restoring it has to undo both
    // the move and the scaling in the child, not just in the group's own frame.
    const auto state = group.captureState();
    group.moveBy(10, 20);
    QCOMPARE(child->center(), QPointF(110, 120));
    group.scaleBy(2, group.center().x(), group.center().y());
    QCOMPARE(child->frameSize(), QSizeF(80, 80));
    group.restoreState(state);
    QCOMPARE(child->center(), QPointF(100, 100));
    QCOMPARE(child->frameSize(), QSizeF(40, 40));
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc output has
// to be included below, after the class definition.
QTEST_MAIN(TestContainer)
#include "TestContainer.moc"
