// The painted image item, the animation helpers and the QML image provider.
#include "ui/Animations.h"
#include "ui/ImageItem.h"
#include "ui/ImageProvider.h"
#include "ui/TexturePainter.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives ImageItem, the two animation helpers and ImageProvider without the rest of the program.
// Pictures are flat colours, so one sampled pixel tells which picture was served or how it was
// scaled. FakePainter stands in for a real painter: it hands out its current pixmap and counts how
// often it was asked. Painters are registered through static calls into a registry that the
// provider instances share, and it outlives a single test. For that reason the tests use different
// ids and unregister them at the end, while the local painter still exists.
class FakePainter : public TexturePainter
{
public:
    explicit FakePainter(const QPixmap &pixmap) : picture(pixmap) {}
    const QPixmap &texture() override { ++calls; return picture; }
    QPixmap picture;
    int calls = 0;
};

QPixmap solid(const QColor &color, int w, int h)
{
    QPixmap p(w, h);
    p.fill(color);
    return p;
}

// Grows a rectangle by one 1x1 square per pixel that is not fully transparent. Uniting with a null
// QRect yields the other rectangle, so the first hit sets the bounds, and a wholly transparent
// image gives a null QRect.
QRect opaqueBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// QPropertyAnimation writes by property name and needs a QObject with a meta-object. MEMBER ties
// the property straight to the field, so a test can read the animated value without a getter.
class Box : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRect frame MEMBER frame)
public:
    QRect frame;
};

} // namespace

class TestQuickImage : public QObject
{
    Q_OBJECT

private slots:
    void itemPaints_data();
    void itemPaints();
    void propertyAnimationIsReadyButNotStarted();
    void rectAnimationRunsAndCleansUp();

    void providerServesRegisteredPainter();
    void providerReplaceAndUnregister();
    void providerHonoursRequestedSize_data();
    void providerHonoursRequestedSize();
    void providerServesQml();
};

void TestQuickImage::itemPaints_data()
{
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QRect>("drawn");
    // The 200x100 picture fits 400x400 at scale 2, giving 400x200. The 200 rows left over are
    // split evenly, so drawing starts at row 100.
    QTest::newRow("keep aspect: fitted and centred") << true << QRect(0, 100, 400, 200);
    QTest::newRow("stretch: fills the item") << false << QRect(0, 0, 400, 400);
}

void TestQuickImage::itemPaints()
{
    QFETCH(bool, keepAspect);
    QFETCH(QRect, drawn);
    // Left half red, right half blue, so a distorted picture shows.
    QPixmap pixmap(200, 100);
    pixmap.fill(Qt::red);
    {
        QPainter p(&pixmap);
        p.fillRect(100, 0, 100, 100, Qt::blue);
    }
    // The constructor decides the mode: given a size, the item keeps the aspect and reports that
    // size as its texture size; given only a pixmap, it stretches and reports the pixmap's own
    // size.
    std::unique_ptr<ImageItem> item(keepAspect ? new ImageItem(pixmap, QSize(400, 400))
                                               : new ImageItem(pixmap));
    QCOMPARE(item->keepsAspect(), keepAspect);
    QCOMPARE(item->textureSize(), keepAspect ? QSize(400, 400) : QSize(200, 100));
    // Equal cache keys mean the item holds the same pixmap data, not a converted or rescaled one.
    QCOMPARE(item->pixmap().cacheKey(), pixmap.cacheKey());
    // paint() is called directly, with no window or scene to lay the item out, so its size has to
    // be set by hand first.
    item->setSize(QSizeF(400, 400));

    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill, opaqueBounds() could count
    // leftover pixels as painted.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        item->paint(&painter);
    }
    QCOMPARE(opaqueBounds(image), drawn);
    // Sampling 5 px inside the edges avoids blended border pixels. With the aspect kept,
    // drawn.right() is 399, so blue is read at x = 394.
    QCOMPARE(image.pixelColor(drawn.left() + 5, drawn.center().y()), QColor(Qt::red));
    QCOMPARE(image.pixelColor(drawn.right() - 5, drawn.center().y()), QColor(Qt::blue));
}

void TestQuickImage::propertyAnimationIsReadyButNotStarted()
{
    Box box;
    const QEasingCurve curve(QEasingCurve::OutCubic);
    std::unique_ptr<QPropertyAnimation> animation(
        createPropertyAnimation(&box, "frame", QRect(0, 0, 10, 10), QRect(0, 0, 50, 50), 250, curve));
    // Having no parent, the animation belongs to the caller, which is why a unique_ptr may hold
    // it.
    QCOMPARE(animation->parent(), nullptr);
    QCOMPARE(animation->targetObject(), &box);
    QCOMPARE(animation->propertyName(), QByteArray("frame"));
    QCOMPARE(animation->duration(), 250);
    QCOMPARE(animation->easingCurve(), curve);
    QCOMPARE(animation->startValue().toRect(), QRect(0, 0, 10, 10));
    QCOMPARE(animation->endValue().toRect(), QRect(0, 0, 50, 50));
    QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
}

void TestQuickImage::rectAnimationRunsAndCleansUp()
{
    Box box;
    // animateRect() returns an animation that is already running and deletes itself after
    // finishing, so it is watched through a QPointer rather than owned.
    QPointer<QPropertyAnimation> animation = animateRect(
        &box, "frame", QRect(0, 0, 100, 100), QRect(100, 100, 200, 200), 300, QEasingCurve::Linear);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QSignalSpy finished(animation.data(), &QAbstractAnimation::finished);

    // Drive the animation's clock by hand instead of waiting for it.
    animation->setCurrentTime(150);
    // Linear easing at 150 of 300 ms is exactly halfway: the corner goes from 0 to 50 of 100, and
    // the width from 100 to 150 of 200.
    QCOMPARE(box.frame, QRect(50, 50, 150, 150));
    // Reaching the full duration stops the animation and emits finished() within this call, so the
    // spy can be read at once.
    animation->setCurrentTime(300);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(box.frame, QRect(100, 100, 200, 200));
    QVERIFY(animation); // deleted on the next turn of the event loop
    // Deferred deletion waits for an event loop, which is not running here. Sending the posted
    // DeferredDelete events performs it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(animation.isNull());
}

void TestQuickImage::providerServesRegisteredPainter()
{
    ImageProvider provider;
    QCOMPARE(provider.imageType(), QQmlImageProviderBase::Pixmap);
    FakePainter shape(solid(Qt::green, 40, 30));
    ImageProvider::registerPainter(7, &shape);

    // No real picture has a negative size, so this start value shows whether the provider wrote to
    // the pointer.
    QSize full(-5, -5);
    QPixmap served = provider.requestPixmap(QStringLiteral("7"), &full, QSize());
    QCOMPARE(served.size(), QSize(40, 30));
    QCOMPARE(full, QSize(40, 30));
    QCOMPARE(served.toImage().pixelColor(3, 3), QColor(Qt::green));

    // The current texture is served each time, not a copy made at registration.
    shape.picture = solid(Qt::red, 20, 20);
    QCOMPARE(provider.requestPixmap(QStringLiteral("7"), nullptr, QSize()).toImage().pixelColor(3, 3),
             QColor(Qt::red));

    // Ids are plain decimal numbers.
    QSize untouched(-5, -5);
    // "07" is not taken as 7: it gets the 16x16 placeholder, and the size pointer is left as it
    // was.
    QCOMPARE(provider.requestPixmap(QStringLiteral("07"), &untouched, QSize()).size(), QSize(16, 16));
    QCOMPARE(untouched, QSize(-5, -5));
    ImageProvider::unregisterPainter(7);
}

void TestQuickImage::providerReplaceAndUnregister()
{
    ImageProvider provider;
    const QPixmap placeholder = provider.requestPixmap(QStringLiteral("12"), nullptr, QSize());
    QCOMPARE(placeholder.size(), QSize(16, 16));
    QCOMPARE(placeholder.toImage().pixelColor(8, 8).alpha(), 0);

    FakePainter first(solid(Qt::red, 10, 10));
    FakePainter second(solid(Qt::blue, 10, 10));
    ImageProvider::registerPainter(12, &first);
    ImageProvider::registerPainter(12, &second);
    QCOMPARE(provider.requestPixmap(QStringLiteral("12"), nullptr, QSize()).toImage().pixelColor(1, 1),
             QColor(Qt::blue));
    // The second registration under 12 replaced the first, so the first painter was not asked for
    // a texture at all.
    QCOMPARE(first.calls, 0);

    // A second provider shares the registry.
    ImageProvider other;
    QCOMPARE(other.requestPixmap(QStringLiteral("12"), nullptr, QSize()).size(), QSize(10, 10));

    ImageProvider::unregisterPainter(12);
    const QPixmap back = provider.requestPixmap(QStringLiteral("12"), nullptr, QSize());
    // The same cache key shows that one placeholder pixmap is reused, not built anew per request.
    QCOMPARE(back.cacheKey(), placeholder.cacheKey());

    // A null painter is served the placeholder as well.
    ImageProvider::registerPainter(13, nullptr);
    QCOMPARE(provider.requestPixmap(QStringLiteral("13"), nullptr, QSize()).cacheKey(),
             placeholder.cacheKey());
    ImageProvider::unregisterPainter(13);
}

void TestQuickImage::providerHonoursRequestedSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("served");
    // The texture is 400x200. The smaller of 100/400 and 100/200 is 0.25, which gives 100x50.
    QTest::newRow("fit into a square") << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("fit by height") << QSize(400, 50) << QSize(100, 50);
    QTest::newRow("larger than the texture") << QSize(800, 800) << QSize(800, 400);
    QTest::newRow("no requested size") << QSize() << QSize(400, 200);
    // A zero side sets no limit: the width alone gives 100/400 = 0.25, hence a height of 50.
    QTest::newRow("only a width") << QSize(100, 0) << QSize(100, 50);
    QTest::newRow("only a height") << QSize(0, 100) << QSize(200, 100);
    QTest::newRow("zero by zero") << QSize(0, 0) << QSize(400, 200);
}

void TestQuickImage::providerHonoursRequestedSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, served);
    ImageProvider provider;
    FakePainter shape(solid(Qt::green, 400, 200));
    ImageProvider::registerPainter(21, &shape);
    QSize full;
    QCOMPARE(provider.requestPixmap(QStringLiteral("21"), &full, requested).size(), served);
    // The reported size is that of the whole texture, even when the served pixmap is scaled.
    QCOMPARE(full, QSize(400, 200));
    ImageProvider::unregisterPainter(21);
}

void TestQuickImage::providerServesQml()
{
    // Declared before the engine, the painter is destroyed after it, so it outlives the provider
    // that the engine owns.
    FakePainter shape(solid(Qt::green, 64, 32));
    ImageProvider::registerPainter(31, &shape);
    QQmlApplicationEngine engine;
    engine.addImageProvider(QStringLiteral("PixmapProvider"), new ImageProvider);
    engine.loadData(QByteArrayLiteral(
        "import QtQuick 2.0\nimport QtQuick.Window 2.0\n"
        "Window { width: 100; height: 100; visible: true\n"
        "  Image { objectName: 'shape'; source: 'image://PixmapProvider/31' }\n"
        "  Image { objectName: 'gone'; source: 'image://PixmapProvider/32' } }"));
    // A QML error would leave the list empty, so this check has to come before first() is used.
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *image = engine.rootObjects().first()->findChild<QQuickItem *>(QStringLiteral("shape"));
    auto *gone = engine.rootObjects().first()->findChild<QQuickItem *>(QStringLiteral("gone"));
    QVERIFY(image && gone);
    QTRY_COMPARE(image->property("sourceSize").toSize(), QSize(64, 32));
    // Nothing is registered under 32, so QML receives the placeholder instead of a load error.
    QTRY_COMPARE(gone->property("sourceSize").toSize(), QSize(16, 16));
    ImageProvider::unregisterPainter(31);
}

QTEST_MAIN(TestQuickImage)
#include "TestQuickImage.moc"
