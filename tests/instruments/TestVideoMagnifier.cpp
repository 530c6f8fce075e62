// The video magnifier: equal values leave its item alone, the inside and free
// states, clones, no full screen, the position of its video output (inside
// and free, a 640 x 360 video at 2.5 times), and a lesson with two videos,
// one magnifier inside and one free, that comes back with one magnifier each.
// The video side runs through a stand-in video that holds its magnifier the
// way the video shape does (made by type name, the "magnifier" key).
#include "instruments/VideoMagnifier.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcQmlVideoOutput.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

class TestVideoMagnifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newMagnifierDefaults();
    void equalValuesLeaveTheItemAlone_data();
    void equalValuesLeaveTheItemAlone();
    void insideAndFree();
    void cloneIsADefaultMagnifierDeepCopyKeepsTheLessonsValues();
    void outputPosition_data();
    void outputPosition();
    void withoutCanvasNoItem();
    void videoReachesItBySlotNames();
    void sourceFeedsTheOutput();
    void twoVideosComeBackWithOneMagnifierEach();
    void freeAndInsideMagnifiersComeBackOnceEach_data();
    void freeAndInsideMagnifiersComeBackOnceEach();
};

namespace {

// The least surroundings in which a magnifier gets an item: a canvas tied to a document, a QML
// view and a page. Members are destroyed in reverse order, so the canvas goes before the view and
// the document whose pointers it was given.
struct Scene
{
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();

    Scene()
    {
        // The root item follows the widget's size, so the scene is 1000 x 800 like the canvas.
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(1000, 800);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(1000, 800);
        canvas.setPage(page);
    }
};

/// A video as the lesson sees it: a frame that owns a magnifier, saved under
/// "magnifier" and made again from there by type name, as the video shape does.
class StandInVideo : public FramedShape
{
public:
    explicit StandInVideo(QObject *parent)
        : FramedShape(parent)
    {
    }
    // Passes the depth on to the magnifier, so a deep copy keeps its id and state while a shallow
    // one gets a default magnifier. The copy never shares its magnifier with the original.
    ShapePtr clone(bool deep) override
    {
        auto copy = std::make_shared<StandInVideo>(parent());
        copy->setCenter(center());
        copy->setSize(frameSize());
        if (magnifier)
            copy->magnifier = std::static_pointer_cast<FramedShape>(magnifier->clone(deep));
        return copy;
    }
    QString typeName() const override { return QStringLiteral("standInVideo"); }

    // Nests the magnifier's own JSON in the video's, whether it is inside or free. Without a
    // magnifier the key is left out, which load() takes as having none to make.
    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        FramedShape::save(json, archive);
        if (magnifier) {
            QJsonObject object;
            magnifier->save(object, archive);
            json.insert(QStringLiteral("magnifier"), object);
        }
    }
    // The frame is read first because the magnifier is then given this video's centre and size.
    // Scale, centre and size of the video are set again here after the magnifier's own load, as
    // its JSON holds no scale.
    void load(const QJsonObject &json, ArchiveContext *archive) override
    {
        FramedShape::load(json, archive);
        if (json.contains(QStringLiteral("magnifier"))) {
            auto made = std::dynamic_pointer_cast<VideoMagnifier>(createShapeOfType(QStringLiteral("videoMagnifier")));
            made->setParent(parent());
            made->load(json.value(QStringLiteral("magnifier")).toObject(), archive);
            // Differs from the default of 2.0, so a 2.5 found after reading shows that the video
            // fed this magnifier.
            made->setVideoScale(2.5);
            made->setVideoCenter(center());
            made->setVideoSize(frameSize());
            magnifier = made;
        }
    }

    // Shared, because a free magnifier is also in the page's list: both must hold the same object.
    std::shared_ptr<FramedShape> magnifier;
};

} // namespace

void TestVideoMagnifier::initTestCase()
{
    // The name must equal typeName(), since a saved shape is made again by that name.
    ShapeFactory::registerShapeType(QStringLiteral("standInVideo"),
                                    [](QObject *parent) -> ShapePtr { return std::make_shared<StandInVideo>(parent); });
}

void TestVideoMagnifier::newMagnifierDefaults()
{
    Scene scene;
    // The factory hands its canvas to the shapes it makes, and without a canvas the magnifier has
    // no item. It is reset right after, so the factory keeps no pointer to this test's local
    // canvas.
    ShapeFactory::setCanvas(&scene.canvas);
    ShapePtr made = createShapeOfType(QStringLiteral("videoMagnifier"));
    ShapeFactory::setCanvas(nullptr);
    auto *magnifier = dynamic_cast<VideoMagnifier *>(made.get());
    QVERIFY(magnifier);
    QCOMPARE(magnifier->typeName(), QStringLiteral("videoMagnifier"));
    QCOMPARE(magnifier->frameSize(), QSizeF(160, 160));
    QCOMPARE(magnifier->center(), QPointF(320, 320));
    QCOMPARE(magnifier->videoScale(), 2.0);
    QVERIFY(magnifier->isChildShape());
    // A default QSizeF is -1 x -1 and not valid, which marks that no video has given its size yet.
    QVERIFY(!magnifier->videoSize().isValid());
    QVERIFY(!magnifier->id().isEmpty());
    QVERIFY(!magnifier->canGoFullScreen());
    QVERIFY(magnifier->contextButtons().isEmpty());
    QCOMPARE(magnifier->controlButtonCount(), 1);
    // Its JSON is the frame's.
    QJsonObject json;
    magnifier->save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("type")).toString(), QStringLiteral("videoMagnifier"));
    QCOMPARE(json.value(QStringLiteral("width")).toDouble(), 160.0);
    // The scale is not stored; the owning video has to set it again after a load.
    QVERIFY(!json.contains(QStringLiteral("videoScale")));
    // The item starts from the stored values; an invalid size reads -1.
    QQuickItem *item = magnifier->quickItem();
    QVERIFY(item);
    QCOMPARE(item->property("videoWidth").toDouble(), -1.0);
    QCOMPARE(item->property("videoScale").toDouble(), 2.0);
    QVERIFY(item->property("isChildShape").toBool());
    QCOMPARE(item->size(), QSizeF(160, 160));
}

void TestVideoMagnifier::equalValuesLeaveTheItemAlone_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("centre") << "centre";
    QTest::newRow("centre within fuzz") << "centre fuzz";
    QTest::newRow("size") << "size";
    QTest::newRow("rotation") << "rotation";
}

void TestVideoMagnifier::equalValuesLeaveTheItemAlone()
{
    QFETCH(QString, what);
    Scene scene;
    VideoMagnifier magnifier(&scene.canvas);
    QQuickItem *item = magnifier.quickItem();
    QVERIFY(item);
    // Both centre rows watch videoCenterX, as only x is moved by the offset.
    const char *property = what.startsWith(QLatin1String("centre")) ? "videoCenterX"
                         : what == QLatin1String("size")           ? "videoWidth"
                                                                   : "videoRotation";
    // Each base value (500, 640, 30) is positive, so a reading above 0 means the magnifier wrote
    // and -7 means it did not.
    auto set = [&](double offset) {
        if (what.startsWith(QLatin1String("centre")))
            magnifier.setVideoCenter(QPointF(500 + offset, 400));
        else if (what == QLatin1String("size"))
            magnifier.setVideoSize(QSizeF(640 + offset, 360));
        else
            magnifier.setVideoRotation(30 + offset);
    };
    set(0);
    QVERIFY(item->property(property).toDouble() > 0);
    // A mark on the item shows whether the magnifier writes again.
    item->setProperty(property, -7.0);
    set(what == QLatin1String("centre fuzz") ? 1e-12 : 0);
    // The mark is still there, so the equal value was dropped before it reached the item. The
    // offset of 10 below then proves that a real change still gets through.
    QCOMPARE(item->property(property).toDouble(), -7.0);
    set(10);
    QVERIFY(item->property(property).toDouble() > 0);
}

// Switches one magnifier between lying in its video and lying on the page, and follows the effect
// on an item that already exists. Size and rotation set after the item was made reach it; the
// scale does not.
void TestVideoMagnifier::insideAndFree()
{
    Scene scene;
    VideoMagnifier magnifier(&scene.canvas);
    QQuickItem *item = magnifier.quickItem();
    magnifier.setVideoRotation(30);
    magnifier.setVideoSize(QSizeF(640, 360));
    QObject *output = item->property("output").value<QObject *>();
    QVERIFY(output);
    // Inside, the output turns with the video's item, not by itself.
    QCOMPARE(output->property("rotation").toDouble(), 0.0);
    magnifier.setChildShape(false);
    QVERIFY(!magnifier.isChildShape());
    QVERIFY(!item->property("isChildShape").toBool());
    // On the page no parent item turns it, so the output has to carry the video's 30 degrees
    // itself.
    QCOMPARE(output->property("rotation").toDouble(), 30.0);
    // Unchanged: nothing reaches the item.
    item->setProperty("isChildShape", true);
    // The magnifier already holds false, so it returns without writing; a write would have turned
    // the marked true back to false.
    magnifier.setChildShape(false);
    QVERIFY(item->property("isChildShape").toBool());
    magnifier.setChildShape(true);
    QVERIFY(magnifier.isChildShape());
    QCOMPARE(output->property("rotation").toDouble(), 0.0);
    // The output is the scaled video.
    magnifier.setVideoScale(2.5);
    // The item was made at the default scale and keeps it: 2.0 * 640 = 1280, not the 1600 that 2.5
    // would give.
    QCOMPARE(output->property("width").toDouble(), 2.0 * 640);
}

// Sets every value away from its default first, so that a value carried over by mistake shows in
// the shallow copy and a lost one in the deep copy.
void TestVideoMagnifier::cloneIsADefaultMagnifierDeepCopyKeepsTheLessonsValues()
{
    Scene scene;
    VideoMagnifier magnifier(&scene.canvas);
    VlcQmlSource source;
    magnifier.setSource(&source);
    magnifier.setVideoScale(2.5);
    magnifier.setChildShape(false);
    magnifier.setVideoSize(QSizeF(640, 360));
    magnifier.setCenter(QPointF(700, 300));
    magnifier.setSize(QSizeF(200, 200));
    auto copy = std::dynamic_pointer_cast<VideoMagnifier>(magnifier.clone(false));
    QVERIFY(copy);
    QCOMPARE(copy->canvas(), &scene.canvas);
    QVERIFY(!copy->source());
    QCOMPARE(copy->videoScale(), 2.0);
    QVERIFY(copy->isChildShape());
    QCOMPARE(copy->center(), QPointF(320, 320));
    QCOMPARE(copy->frameSize(), QSizeF(160, 160));
    QVERIFY(!copy->videoSize().isValid());
    // A shallow copy is a new shape with its own id, while the deep copy below keeps the id, which
    // ties it to the same stored shape.
    QVERIFY(copy->id() != magnifier.id());

    // The deep copy of a page copy or a save keeps what the lesson records,
    // never the source.
    auto kept = std::dynamic_pointer_cast<VideoMagnifier>(magnifier.clone(true));
    QVERIFY(!kept->source());
    QCOMPARE(kept->id(), magnifier.id());
    QCOMPARE(kept->center(), QPointF(700, 300));
    QCOMPARE(kept->frameSize(), QSizeF(200, 200));
    QVERIFY(!kept->isChildShape());
    QCOMPARE(kept->videoScale(), 2.5);
}

// Expected is 80 minus 2.5 times the video point under the magnifier's centre. Centred: 80 - 320 *
// 2.5 = -720 and 80 - 180 * 2.5 = -370. Top left: 80 - 250 = -170 and 80 - 125 = -45.
void TestVideoMagnifier::outputPosition_data()
{
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QPointF>("magnifierCentre");
    QTest::addColumn<QPointF>("videoCentre");
    QTest::addColumn<QPointF>("expected");
    // 640 x 360 video, scale 2.5, magnifier 160 x 160; the video point under
    // the magnifier's centre lands at the item's centre (80, 80).
    QTest::newRow("inside, centred") << true << QPointF(320, 180) << QPointF() << QPointF(-720, -370);
    QTest::newRow("inside, top left") << true << QPointF(100, 50) << QPointF() << QPointF(-170, -45);
    // The centre is in page coordinates here. Relative to the video's top left it is (700 - 500 +
    // 320, 300 - 400 + 180) = (520, 80), so x is 80 - 1300 = -1220 and y is 80 - 200 = -120.
    QTest::newRow("free, right of the video") << false << QPointF(700, 300) << QPointF(500, 400)
                                              << QPointF(-1220, -120);
}

void TestVideoMagnifier::outputPosition()
{
    QFETCH(bool, inside);
    QFETCH(QPointF, magnifierCentre);
    QFETCH(QPointF, videoCentre);
    QFETCH(QPointF, expected);
    Scene scene;
    VideoMagnifier magnifier(&scene.canvas);
    // Set before quickItem() is called, because an existing item keeps the scale it was made with.
    magnifier.setVideoScale(2.5);
    magnifier.setVideoSize(QSizeF(640, 360));
    magnifier.setVideoCenter(videoCentre);
    magnifier.setChildShape(inside);
    magnifier.moveCenterTo(magnifierCentre);
    QQuickItem *item = magnifier.quickItem();
    QVERIFY(item);
    // The item's position is its top left corner, half of 160 before the centre.
    QCOMPARE(item->position(), magnifierCentre - QPointF(80, 80));
    QObject *output = item->property("output").value<QObject *>();
    QCOMPARE(QPointF(output->property("x").toDouble(), output->property("y").toDouble()), expected);
    QCOMPARE(output->property("width").toDouble(), 1600.0);
    QCOMPARE(output->property("height").toDouble(), 900.0);
    // The video point under the centre shows at the centre.
    const QPointF underCentre = inside ? magnifierCentre : magnifierCentre - videoCentre + QPointF(320, 180);
    QCOMPARE(expected + underCentre * 2.5, QPointF(80, 80));
}

void TestVideoMagnifier::withoutCanvasNoItem()
{
    VideoMagnifier magnifier(nullptr);
    // Having no item is a normal state: setters still keep their values in the C++ object.
    QVERIFY(!magnifier.quickItem());
    magnifier.setVideoCenter(QPointF(1, 2));
    QCOMPARE(magnifier.videoCenter(), QPointF(1, 2));
}

void TestVideoMagnifier::videoReachesItBySlotNames()
{
    // The video shape lies below instruments/ and calls these by name.
    VideoMagnifier magnifier(nullptr);
    for (const char *signature : {"setSource(VlcQmlSource*)", "setVideoScale(double)", "setChildShape(bool)",
                                  "isChildShape()", "setVideoSize(QSizeF)", "setVideoCenter(QPointF)",
                                  "setVideoRotation(double)"})
        QVERIFY2(magnifier.metaObject()->indexOfMethod(signature) >= 0, signature);
    QVERIFY(QMetaObject::invokeMethod(&magnifier, "setChildShape", Q_ARG(bool, false)));
    // Starts as true so that false can only come from the call's return value.
    bool child = true;
    QVERIFY(QMetaObject::invokeMethod(&magnifier, "isChildShape", Q_RETURN_ARG(bool, child)));
    QVERIFY(!child);
}

void TestVideoMagnifier::sourceFeedsTheOutput()
{
    Scene scene;
    VlcQmlSource source;
    VideoMagnifier magnifier(&scene.canvas);
    // Comes before the first quickItem(), since the output takes its source when the item is made.
    magnifier.setSource(&source);
    QQuickItem *item = magnifier.quickItem();
    QVERIFY(item);
    auto *output = item->property("output").value<VlcQmlVideoOutput *>();
    QVERIFY(output);
    QCOMPARE(output->source(), &source);
    // A source set later reaches only a new item: this one keeps its own.
    VlcQmlSource other;
    magnifier.setSource(&other);
    QCOMPARE(output->source(), &source);
}

void TestVideoMagnifier::twoVideosComeBackWithOneMagnifierEach()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("two-videos.klp"));
    // Declared outside the block, as the first scene is gone before the lesson is read.
    QString freeId;
    {
        Scene scene;
        auto inside = std::make_shared<Video>(QString(), &scene.canvas);
        // The frame spans y 20 to 380 and the other video's 420 to 780, so a press at (340, 600)
        // can only meet the second one.
        inside->setCenter(QPointF(340, 200));
        inside->setSize(QSizeF(640, 360));
        auto outside = std::make_shared<Video>(QString(), &scene.canvas);
        outside->setCenter(QPointF(340, 600));
        outside->setSize(QSizeF(640, 360));
        scene.page->addShape(inside);
        scene.page->addShape(outside);
        inside->toggleMagnifier();
        outside->toggleMagnifier();
        QVERIFY(inside->magnifier() && outside->magnifier());
        // Pressed inside the outside video's magnifier (its middle): it comes
        // out onto the page; then it is put beside the video.
        ShapePtr taken = outside->takeChildAt(QPointF(340, 600), outside);
        QCOMPARE(taken, std::static_pointer_cast<Shape>(outside->magnifier()));
        QVERIFY(scene.page->findShape(taken.get()));
        // The video's right edge is at 340 + 320 = 660, so this centre lies 140 beyond it.
        outside->magnifier()->moveCenterTo(QPointF(800, 600));
        freeId = outside->magnifier()->id();
        scene.document.replacePages({scene.page}, 0);
        QString error;
        QVERIFY2(scene.document.save(path, QPixmap(), &error), qPrintable(error));
    }
    Scene scene;
    // Reading makes shapes by type name through the factory, so the canvas must be set during
    // load().
    ShapeFactory::setCanvas(&scene.canvas);
    QString error;
    QVERIFY2(scene.document.load(path, &error), qPrintable(error));
    ShapeFactory::setCanvas(nullptr);
    const QList<ShapePtr> shapes = scene.document.pageAt(0)->shapes();
    // Two videos and the free magnifier; the inside one belongs to its video and is not in the
    // page's list.
    QCOMPARE(shapes.size(), 3);
    auto inside = std::dynamic_pointer_cast<Video>(shapes.at(0));
    auto outside = std::dynamic_pointer_cast<Video>(shapes.at(1));
    QVERIFY(inside && outside);
    auto *kept = qobject_cast<VideoMagnifier *>(inside->magnifier().get());
    auto *free = qobject_cast<VideoMagnifier *>(outside->magnifier().get());
    QVERIFY(kept && free);
    // Compares addresses: the page's shape and the video's magnifier must be one object, or moving
    // one would leave the video feeding another.
    QCOMPARE(shapes.at(2).get(), static_cast<Shape *>(free));
    QVERIFY(kept->isChildShape());
    QVERIFY(!scene.document.pageAt(0)->findShape(kept));
    QVERIFY(!free->isChildShape());
    QCOMPARE(free->id(), freeId);
    QCOMPARE(free->center(), QPointF(800, 600));
    // Each is fed by its own video.
    QCOMPARE(kept->source(), inside->videoSource());
    QCOMPARE(free->source(), outside->videoSource());
    // This is the video's centre, not the magnifier's own (800, 600).
    QCOMPARE(free->videoCenter(), QPointF(340, 600));
    // Shown: the one inside lies in its video's item, the free one in the scene.
    scene.canvas.setPage(scene.document.pageAt(0));
    QVERIFY(inside->quickItem() && kept->quickItem());
    QCOMPARE(kept->quickItem()->parentItem(), inside->quickItem());
    QVERIFY(free->isInScene());
}

void TestVideoMagnifier::freeAndInsideMagnifiersComeBackOnceEach_data()
{
    QTest::addColumn<bool>("pageCopy");
    QTest::newRow("one page") << false;
    // A copied page keeps the ids: each page still gets its own video's magnifier.
    QTest::newRow("with a copy of the page") << true;
}

void TestVideoMagnifier::freeAndInsideMagnifiersComeBackOnceEach()
{
    QFETCH(bool, pageCopy);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("videos.klp"));
    QString freeId;
    {
        Scene scene;
        auto inside = std::make_shared<StandInVideo>(&scene.canvas);
        inside->setCenter(QPointF(300, 200));
        inside->setSize(QSizeF(640, 360));
        inside->magnifier = std::make_shared<VideoMagnifier>(&scene.canvas);
        // The middle of a 640 x 360 frame, in the video's own coordinates, since this one stays a
        // child.
        inside->magnifier->setCenter(QPointF(320, 180));
        auto outside = std::make_shared<StandInVideo>(&scene.canvas);
        outside->setCenter(QPointF(600, 600));
        outside->setSize(QSizeF(640, 360));
        auto free = std::make_shared<VideoMagnifier>(&scene.canvas);
        free->setChildShape(false);
        outside->magnifier = free;
        outside->magnifier->setCenter(QPointF(900, 150));
        // Not the default 160, so a magnifier made anew without its stored values would be
        // noticed.
        outside->magnifier->setSize(QSizeF(180, 180));
        freeId = outside->magnifier->id();
        scene.page->addShape(inside);
        scene.page->addShape(outside);
        // The same pointer goes to the page and to its video, which is how a magnifier taken out
        // onto the page is held.
        scene.page->addShape(outside->magnifier);
        QVector<PagePtr> pages{scene.page};
        if (pageCopy)
            pages << scene.page->clone();
        scene.document.replacePages(pages, 0);
        QString error;
        QVERIFY2(scene.document.save(path, QPixmap(), &error), qPrintable(error));
    }
    Scene scene;
    ShapeFactory::setCanvas(&scene.canvas);
    // A magnifier with the same id made outside the read (another lesson's,
    // a copy kept by an undo step) is never taken.
    ShapePtr stray = createShapeOfType(QStringLiteral("videoMagnifier"));
    stray->setId(freeId);
    QString error;
    QVERIFY2(scene.document.load(path, &error), qPrintable(error));
    ShapeFactory::setCanvas(nullptr);
    QCOMPARE(scene.document.pageCount(), pageCopy ? 2 : 1);
    // With a copied page both free magnifiers have the same id, so only their addresses can show
    // that each page got its own. The document keeps the pages alive, so no address is used twice.
    QList<Shape *> seen;
    for (int pageIndex = 0; pageIndex < scene.document.pageCount(); ++pageIndex) {
        const QList<ShapePtr> shapes = scene.document.pageAt(pageIndex)->shapes();
        QVERIFY(!shapes.contains(stray));
        QCOMPARE(shapes.size(), 3);
        auto inside = std::dynamic_pointer_cast<StandInVideo>(shapes.at(0));
        auto outside = std::dynamic_pointer_cast<StandInVideo>(shapes.at(1));
        QVERIFY(inside && outside);
        QVERIFY(inside->magnifier && outside->magnifier);
        // The free one on the page is the outside video's own, fed by it, where it was.
        QCOMPARE(shapes.at(2), std::static_pointer_cast<Shape>(outside->magnifier));
        auto *free = dynamic_cast<VideoMagnifier *>(outside->magnifier.get());
        QVERIFY(!free->isChildShape());
        QCOMPARE(free->id(), freeId);
        QCOMPARE(free->center(), QPointF(900, 150));
        QCOMPARE(free->frameSize(), QSizeF(180, 180));
        QCOMPARE(free->videoCenter(), QPointF(600, 600));
        QCOMPARE(free->videoScale(), 2.5);
        // The inside one stays inside its video, off the page.
        auto *kept = dynamic_cast<VideoMagnifier *>(inside->magnifier.get());
        QVERIFY(kept->isChildShape());
        QCOMPARE(kept->center(), QPointF(320, 180));
        QVERIFY(!scene.document.pageAt(pageIndex)->findShape(kept));
        QVERIFY(!seen.contains(free));
        seen << free;
    }
}

QTEST_MAIN(TestVideoMagnifier)
#include "TestVideoMagnifier.moc"
