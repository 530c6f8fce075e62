/*
 * Tests how a paged container files its children under pages. A child goes under the page that is
 * current when it is added, so the tests alternate addChild with turnTo and then compare the flat
 * list from children(), in the order of adding, with the filing per page from pageChildren. A
 * small container subclass lets them turn pages directly, and its saved JSON serves as a readable
 * picture of the filing. Saving, loading, showing, painting, clearing, erasing, undo and cloning
 * must each keep the filing of the pages they don't touch.
 */
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/ClearAnnotationsCommand.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "document/ShapeFactory.h"
#include "shapes/media/PagedContainer.h"
#include "tests/shapes/media/MediaFixtures.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace media_test;

namespace {

/// A paged container whose pages the test turns itself.
class Pages : public PagedContainer
{
public:
    explicit Pages(QObject *parent = nullptr)
        : PagedContainer(parent)
    {
        // The frame spans 100 to 500 on both axes, so the markers at x 200 and 400 and the strokes
        // that the eraser test rubs over lie inside it.
        setCenter(QPointF(300, 300));
        setFrameSize(QSizeF(400, 400));
    }
    Pages(const Pages &other) = default;
    ShapePtr clone(bool deep) override
    {
        auto copy = std::make_shared<Pages>(*this);
        // A deep clone gets its children from copyChildren, which must bring over the filing as
        // well; cloneCopiesEveryPage checks both.
        if (deep)
            copy->copyChildren(*this);
        return copy;
    }
    QString typeName() const override { return QStringLiteral("testPages"); }
    bool clipsChildren() const override { return true; }
    // The page number is set before the visibility update, which goes by the current page. The
    // page need not hold children yet: the tests turn to empty pages and then add to them.
    void turnTo(int page)
    {
        setCurrentPageValue(page);
        updateChildVisibility();
    }
};

// The filing as save writes it: one object per page, with its "index" and, under "children",
// positions in the container's saved child list.
QJsonArray pagesOf(PagedContainer &container)
{
    QJsonObject json;
    container.save(json, nullptr);
    return json.value(QStringLiteral("pages")).toArray();
}

// A black square of 10 by 10 pixels, so the pixel at its centre tells whether it was painted on a
// white ground.
std::shared_ptr<Image> marker(QObject *parent, QPointF centre)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::black);
    auto image = std::make_shared<Image>(pixmap, parent);
    image->setCenter(centre);
    return image;
}

} // namespace

class TestPagedContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savesThePartsExample();
    void onlyTheCurrentPageIsShown();
    void clearChildrenKeepsOtherPages();
    void erasingAnotherPagesAnnotationKeepsTheFiling();
    void badChildNumbersSkipped_data();
    void badChildNumbersSkipped();
    void undoOfAClearRestoresTheFiling();
    void cloneCopiesEveryPage();
};

void TestPagedContainer::initTestCase()
{
    // The name has to equal what typeName() returns, since the factory finds the creator by it.
    ShapeFactory::registerShapeType(QStringLiteral("testPages"), [](QObject *p) -> ShapePtr {
        return std::make_shared<Pages>(p);
    });
}

void TestPagedContainer::savesThePartsExample()
{
    Pages pages;
    const ShapePtr a = stroke(100, 200, 150), b = stroke(100, 200, 250), c = stroke(100, 200, 350);
    pages.addChild(a, false);
    pages.turnTo(2);
    pages.addChild(b, false);
    pages.turnTo(0);
    pages.addChild(c, false);
    QCOMPARE(pages.children(), (QList<ShapePtr>{a, b, c}));

    // The numbers are positions in children(): a is 0 and c is 2, both under page 0, and b is 1
    // under page 2. Page 1 holds nothing and gets no entry.
    const QJsonArray expected = QJsonDocument::fromJson(
                                    R"([{"children": [0, 2], "index": 0}, {"children": [1], "index": 2}])")
                                    .array();
    QCOMPARE(pagesOf(pages), expected);

    QJsonObject json;
    pages.save(json, nullptr);
    Pages loaded;
    loaded.load(json, nullptr);
    QCOMPARE(loaded.children().size(), 3);
    QCOMPARE(loaded.pageChildren(0), (QList<ShapePtr>{loaded.children().at(0), loaded.children().at(2)}));
    QCOMPARE(loaded.pageChildren(2), QList<ShapePtr>{loaded.children().at(1)});
    QCOMPARE(pagesOf(loaded), expected);
}

void TestPagedContainer::onlyTheCurrentPageIsShown()
{
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    canvas.resize(800, 600);
    canvas.setQuickWidget(&quick);
    canvas.setDocument(&document);
    auto pages = std::make_shared<Pages>(&canvas);
    document.pageAt(0)->addShape(pages);
    auto first = marker(&canvas, QPointF(200, 300));
    auto second = marker(&canvas, QPointF(400, 300));
    pages->addChild(first, false);
    pages->turnTo(1);
    pages->addChild(second, false);
    canvas.setPage(document.pageAt(0)); // shows the page: page 1 is current
    QVERIFY(second->isInScene());
    QVERIFY(!first->isInScene());

    // Paints the page into an image instead of asking the scene, because painting has to leave out
    // the other pages' children too. The painter ends before the pixel is read, so the drawing is
    // complete.
    const auto painted = [&](QPointF at) {
        QImage target(800, 600, QImage::Format_ARGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        document.pageAt(0)->paintInto(&painter, target.rect());
        painter.end();
        return target.pixelColor(at.toPoint()) == QColor(Qt::black);
    };
    QVERIFY(painted(QPointF(400, 300)));
    QVERIFY(!painted(QPointF(200, 300)));

    // The canvas isn't given the page again: turning alone must swap the two markers, both in the
    // scene and in painting.
    pages->turnTo(0);
    QVERIFY(first->isInScene());
    QVERIFY(!second->isInScene());
    QVERIFY(painted(QPointF(200, 300)));
    QVERIFY(!painted(QPointF(400, 300)));
}

void TestPagedContainer::clearChildrenKeepsOtherPages()
{
    Pages pages;
    const ShapePtr zero = stroke(0, 10, 0);
    pages.addChild(zero, false);
    pages.turnTo(2);
    pages.addChild(stroke(0, 10, 10), false);
    pages.addChild(stroke(0, 10, 20), false);
    // Page 2 is current, so its two strokes go and the one on page 0 stays. The emptied page must
    // also vanish from pages(), not remain with an empty list.
    pages.clearChildren();
    QCOMPARE(pages.children(), QList<ShapePtr>{zero});
    QCOMPARE(pages.pageChildren(0), QList<ShapePtr>{zero});
    QVERIFY(!pages.pages().contains(2));
}

void TestPagedContainer::erasingAnotherPagesAnnotationKeepsTheFiling()
{
    Pages pages;
    const ShapePtr hidden = stroke(100, 300, 200);
    pages.addChild(hidden, false);
    pages.turnTo(1);
    const ShapePtr shown = stroke(100, 300, 260);
    pages.addChild(shown, false);

    // The eraser rubs over both strokes: only the shown one is erased.
    const QVector<QPointF> trail{QPointF(200, 150), QPointF(200, 300)};
    // The result holds a changed copy. The container itself keeps both strokes, which the
    // replaceChild step below relies on.
    const auto result = pages.erase(trail, 20);
    QVERIFY(result && result->size() == 1);
    auto copy = std::dynamic_pointer_cast<Pages>(result->first());
    QVERIFY(copy);
    QCOMPARE(copy->pageChildren(0).size(), 1);  // the hidden stroke, copied
    QCOMPARE(copy->pageChildren(1).size(), 2);  // two pieces of the shown one
    QCOMPARE(copy->children().size(), 3);

    // Replacing a child of another page (the eraser in annotation mode)
    // files the pieces under that page.
    const ShapePtr left = stroke(100, 180, 200), right = stroke(220, 300, 200);
    // Page 1 is still current here while the hidden stroke is filed under page 0, so filing the
    // pieces by the current page would fail the checks that follow.
    pages.replaceChild(hidden, {left, right});
    QCOMPARE(pages.pageChildren(0), (QList<ShapePtr>{left, right}));
    QCOMPARE(pages.pageChildren(1), QList<ShapePtr>{shown});
    // Every saved child number names a child.
    QJsonObject json;
    pages.save(json, nullptr);
    const int count = json.value(QStringLiteral("children")).toArray().size();
    int named = 0;
    for (const QJsonValue &page : json.value(QStringLiteral("pages")).toArray()) {
        for (const QJsonValue &n : page.toObject().value(QStringLiteral("children")).toArray()) {
            QVERIFY(n.toInt() >= 0 && n.toInt() < count);
            ++named;
        }
    }
    // Three children remain: left, right and shown. Fewer numbers than children would mean that
    // one is filed under no page.
    QCOMPARE(named, count);
}

// The container has two children, so only 0 and 1 are valid numbers. Each row mixes one usable
// number with a bad one: a string isn't converted, and a repeated number counts once.
void TestPagedContainer::badChildNumbersSkipped_data()
{
    QTest::addColumn<QJsonArray>("numbers");
    QTest::addColumn<int>("filed");
    QTest::newRow("negative") << QJsonArray{-1, 0} << 1;
    QTest::newRow("past the end") << QJsonArray{1, 99} << 1;
    QTest::newRow("not a number") << QJsonArray{QStringLiteral("0"), 1} << 1;
    QTest::newRow("twice") << QJsonArray{0, 0} << 1;
}

void TestPagedContainer::badChildNumbersSkipped()
{
    QFETCH(QJsonArray, numbers);
    QFETCH(int, filed);
    Pages pages;
    pages.addChild(stroke(0, 10, 0), false);
    pages.addChild(stroke(0, 10, 10), false);
    QJsonObject json;
    pages.save(json, nullptr);
    // Replaces the filing that save wrote, where both children were under page 0, with a single
    // entry for page 3.
    json.insert(QStringLiteral("pages"), QJsonArray{QJsonObject{{QStringLiteral("index"), 3},
                                                                {QStringLiteral("children"), numbers}}});
    Pages loaded;
    // Has to come before load: QtTest fails the test if the announced warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped|filed twice")));
    loaded.load(json, nullptr);
    // A child that no page names is still loaded; only its filing is lost.
    QCOMPARE(loaded.children().size(), 2);
    QCOMPARE(loaded.pageChildren(3).size(), filed);
}

void TestPagedContainer::undoOfAClearRestoresTheFiling()
{
    auto pages = std::make_shared<Pages>();
    const ShapePtr a = stroke(0, 10, 0), b = stroke(0, 10, 10);
    pages->addChild(a, false);
    pages->turnTo(4);
    pages->addChild(b, false);
    ClearAnnotationsCommand command(pages);
    // Unlike clearChildren, the command empties every page, not just the current page 4.
    command.redo();
    QVERIFY(pages->children().isEmpty());
    QVERIFY(pages->pages().isEmpty());
    command.undo();
    QCOMPARE(pages->children(), (QList<ShapePtr>{a, b}));
    QCOMPARE(pages->pageChildren(0), QList<ShapePtr>{a});
    QCOMPARE(pages->pageChildren(4), QList<ShapePtr>{b});
    // Undo must also leave page 4 showing its own stroke and not the one restored to page 0.
    QCOMPARE(pages->shownChildren(), QList<ShapePtr>{b});
}

void TestPagedContainer::cloneCopiesEveryPage()
{
    Pages pages;
    pages.addChild(stroke(0, 10, 0), false);
    pages.turnTo(5);
    pages.addChild(stroke(0, 10, 10), false);
    pages.addChild(stroke(0, 10, 20), false);
    auto copy = std::static_pointer_cast<Pages>(pages.clone(true));
    QCOMPARE(copy->currentPage(), 5);
    QCOMPARE(copy->pageChildren(0).size(), 1);
    QCOMPARE(copy->pageChildren(5).size(), 2);
    QCOMPARE(copy->children().size(), 3);
    // Equal counts would also hold for shared children, so this checks that the clone owns new
    // ones.
    QVERIFY(copy->pageChildren(5).first() != pages.pageChildren(5).first());
    QCOMPARE(pagesOf(*copy), pagesOf(pages));
}

QTEST_MAIN(TestPagedContainer)
#include "TestPagedContainer.moc"
