// The magnifier's round picture on a real X server: drawn by the scene of
// this run (the software scene, or the OpenGL one as
// test_video_magnifier_picture_gl) it equals, within antialiasing, what the
// magnifier showed before it drew its own picture: an opacity mask over a
// layer, which only OpenGL draws (fixtures/LandedVideoMagnifier.qml, drawn
// by a second run of this program with the OpenGL scene). A still picture
// stands for the video's frame.
#include "instruments/MagnifierPicture.h"
#include "instruments/VideoMagnifier.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "tests/HangLimit.h"
#include "tests/TestFolders.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Side of the magnifier's square in scene pixels. It sizes the reference item, the grabbed area
// and the compared circle. The magnifier under test is not given it, so its own side has to be 160
// too.
constexpr int kSide = 160;
const QSizeF kVideo(640, 360);

// A frame with detail everywhere: colour ramps, a checkerboard and rings.
QImage stillFrame()
{
    // The frame has the video's exact size, so neither run has to fit a picture of other
    // proportions into it.
    QImage frame(kVideo.toSize(), QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x * 255 / frame.width(), y * 255 / frame.height(), 128));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rows of 20 px squares start every 40 px, and every second row is shifted by 20: y = 0 starts
    // at x = 0, y = 40 at x = 20. The dark colour is translucent, so the ramps still show through.
    for (int y = 0; y < frame.height(); y += 40)
        for (int x = (y / 40) % 2 * 20; x < frame.width(); x += 40)
            painter.fillRect(QRect(x, y, 20, 20), QColor(20, 20, 20, 120));
    painter.setPen(QPen(Qt::yellow, 6));
    painter.setBrush(Qt::NoBrush);
    // Radii run 20, 50, up to 170. With half the pen width the largest reaches 173, so every ring
    // fits in the half height of 180.
    for (int r = 20; r < 200; r += 30)
        painter.drawEllipse(QPointF(320, 180), r, r);
    return frame;
}

struct Placement
{
    bool inside = true;
    QPointF centre;      // of the magnifier, scene pixels
    QPointF videoCentre; // free magnifiers only
    double rotation = 0;
    double scale = 2;

    // The order here is the contract with from(), which reads by index. QString::number keeps six
    // significant digits, so a placement needing more would reach the second run rounded.
    QStringList arguments() const
    {
        return {QString::number(inside), QString::number(centre.x()), QString::number(centre.y()),
                QString::number(videoCentre.x()), QString::number(videoCentre.y()), QString::number(rotation),
                QString::number(scale)};
    }
    // A missing value reads as an empty string and becomes 0 or false instead of failing, so a
    // field added to one side only goes unnoticed.
    static Placement from(const QStringList &values)
    {
        Placement p;
        p.inside = values.value(0).toInt();
        p.centre = QPointF(values.value(1).toDouble(), values.value(2).toDouble());
        p.videoCentre = QPointF(values.value(3).toDouble(), values.value(4).toDouble());
        p.rotation = values.value(5).toDouble();
        p.scale = values.value(6).toDouble();
        return p;
    }
    QRect area() const
    {
        // A margin of 4 px is left on each side, so the page around the circle is compared too.
        // Centre (330, 200) gives a 168 px square from (246, 116), with the magnifier's middle at
        // (84, 84) in it.
        return QRect((centre - QPointF(kSide / 2 + 4, kSide / 2 + 4)).toPoint(), QSize(kSide + 8, kSide + 8));
    }
};

// The scene host both runs draw in: 800 x 600 over white.
void prepare(QuickWidget &quick)
{
    // The root item takes the widget's size, so positions in the root item are also widget pixels.
    quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick.setClearColor(Qt::white);
    quick.resize(800, 600);
    quick.show();
}

// The second run: the magnifier as it was, through OpenGL; saves the area.
int drawLanded(int argc, char **argv)
{
    // Each failing step has its own exit code, which the test's comparison with 0 then prints: 2
    // no window, 3 the component, 4 the still picture, 5 no frame, 6 saving.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString out = args.value(2);
    const QString still = args.value(3);
    const Placement place = Placement::from(args.mid(4));
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    prepare(quick);
    if (!QTest::qWaitForWindowExposed(&quick, HangLimit::kMs))
        return 2;
    QQmlComponent component(quick.engine(),
                            QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/LandedVideoMagnifier.qml"))));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        qWarning("%s", qPrintable(component.errorString()));
        return 3;
    }
    // setProperty does not fail on a name the fixture lacks, it merely adds a dynamic property. A
    // renamed property there would show up only as a different picture.
    item->setProperty("still", QUrl::fromLocalFile(still));
    item->setProperty("isChildShape", place.inside);
    item->setProperty("videoScale", place.scale);
    item->setProperty("videoCenterX", place.videoCentre.x());
    item->setProperty("videoCenterY", place.videoCentre.y());
    item->setProperty("videoRotation", place.rotation);
    item->setProperty("videoWidth", kVideo.width());
    item->setProperty("videoHeight", kVideo.height());
    item->setSize(QSizeF(kSide, kSide));
    item->setPosition(place.centre - QPointF(kSide / 2, kSide / 2));
    // Without a visual parent the item belongs to no window and would not be drawn.
    item->setParentItem(quick.rootObject());
    auto *image = item->findChild<QQuickItem *>(QStringLiteral("output"));
    // Image.Ready is 1.
    if (!image || !QTest::qWaitFor([image] { return image->property("status").toInt() == 1; }, HangLimit::kMs))
        return 4;
    // Two frames after the picture is there: the layer is drawn in the first
    // that has it.
    QSignalSpy frames(quick.quickWindow(), &QQuickWindow::afterRendering);
    item->update();
    // A scene at rest renders nothing, so another frame is requested before each further wait.
    while (frames.count() < 2) {
        if (!frames.wait(HangLimit::kMs))
            return 5;
        item->update();
    }
    return quick.grabFramebuffer().copy(place.area()).save(out) ? 0 : 6;
}

} // namespace

class TestVideoMagnifierPicture : public QObject
{
    Q_OBJECT

private slots:
    void roundPictureEqualsTheMaskedLayer_data();
    void roundPictureEqualsTheMaskedLayer();
};

void TestVideoMagnifierPicture::roundPictureEqualsTheMaskedLayer_data()
{
    // Names and types have to match the QFETCH lines of the test.
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QPointF>("videoCentre");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("scale");
    // A magnifier inside its video has no use for a video centre, so that column stays (0, 0).
    QTest::newRow("inside its video") << true << QPointF(330, 200) << QPointF() << 0.0 << 2.0;
    QTest::newRow("free, the video turned") << false << QPointF(420, 300) << QPointF(380, 280) << 30.0 << 2.5;
    // A 640 px wide video centred at x = 380 ends at 700, while the magnifier spans 560 to 720 and
    // so crosses that edge.
    QTest::newRow("free, over the video's edge") << false << QPointF(640, 300) << QPointF(380, 280) << 0.0 << 1.5;
}

void TestVideoMagnifierPicture::roundPictureEqualsTheMaskedLayer()
{
    Placement place;
    QFETCH(bool, inside);
    QFETCH(QPointF, centre);
    QFETCH(QPointF, videoCentre);
    QFETCH(double, rotation);
    QFETCH(double, scale);
    place.inside = inside;
    place.centre = centre;
    place.videoCentre = videoCentre;
    place.rotation = rotation;
    place.scale = scale;
    QTemporaryDir folder;
    const QString stillPath = folder.filePath(QStringLiteral("still.png"));
    const QImage still = stillFrame();
    // The second run is another process and can get the frame only as a file. PNG is lossless, so
    // both runs start from the same pixels.
    QVERIFY(still.save(stillPath));

    // the picture as it was, from a run with the OpenGL scene
    QProcess landed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited backend choice could give the second run the software scene, which does not
    // draw the opacity mask.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    landed.setProcessEnvironment(env);
    landed.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString landedPath = folder.filePath(QStringLiteral("landed.png"));
    // Starts this same program. main() recognises the first argument, and drawLanded() takes the
    // output path, the still and then the placement by position.
    landed.start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--landed"), landedPath, stillPath} + place.arguments());
    QVERIFY(landed.waitForFinished(60000));
    QCOMPARE(landed.exitCode(), 0);
    const QImage reference = QImage(landedPath).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!reference.isNull());

    // the magnifier of a lesson window's canvas, drawn by this run's scene
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    prepare(quick);
    QVERIFY(QTest::qWaitForWindowExposed(&quick, HangLimit::kMs));
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    canvas.setDocument(&document);
    canvas.setQuickWidget(&quick);
    canvas.resize(800, 600);
    canvas.setPage(page);
    // The background must be white as in the second run, since pixels outside the circle may
    // differ by only 8.
    quick.setClearColor(Qt::white);
    auto magnifier = std::make_shared<VideoMagnifier>(&canvas);
    magnifier->setChildShape(place.inside);
    magnifier->setVideoScale(place.scale);
    magnifier->setVideoSize(kVideo);
    magnifier->setVideoCenter(place.videoCentre);
    magnifier->setVideoRotation(place.rotation);
    magnifier->moveCenterTo(place.centre);
    page->addShape(magnifier);
    QQuickItem *item = magnifier->quickItem();
    QVERIFY(item);
    auto *picture = item->findChild<MagnifierPicture *>(QStringLiteral("picture"));
    QVERIFY(picture);
    picture->setStill(still);
    // Grabbing earlier could catch the scene before the still has been drawn.
    QTRY_VERIFY_WITH_TIMEOUT(picture->framesShown() > 0, HangLimit::kMs);
    const QImage shown = quick.grabFramebuffer().copy(place.area()).convertToFormat(QImage::Format_RGB32);
    // Equal sizes also keep the loop's reads of the reference within its bounds.
    QCOMPARE(shown.size(), reference.size());

    // then inside the rim they agree pixel for pixel within filtering, and
    // at the edge within antialiasing; outside the circle both show the page
    const QPointF middle(shown.width() / 2.0, shown.height() / 2.0);
    const double radius = kSide / 2.0;
    int inner = 0;
    int innerDifferent = 0;
    int edgeDifferent = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            // The largest difference of the three channels counts: (200, 100, 50) against (190,
            // 130, 50) gives 30, too much for an inner pixel but allowed at the edge.
            const int difference = qMax(qMax(qAbs(a.red() - b.red()), qAbs(a.green() - b.green())),
                                        qAbs(a.blue() - b.blue()));
            // Measured from the pixel's centre. With a radius of 80, distances below 73 are inner
            // and those below 81.5 are edge. Along row 84, x = 156 is still inner, 157 to 164 are
            // edge and 165 is outside.
            const double d = std::hypot(x + 0.5 - middle.x(), y + 0.5 - middle.y());
            if (d < radius - 7) {
                ++inner;
                colours.insert(a.rgb());
                innerDifferent += difference > 24;
            } else if (d < radius + 1.5) {
                edgeDifferent += difference > 96;
            } else {
                QVERIFY2(difference <= 8, qPrintable(QStringLiteral("outside at %1, %2").arg(x).arg(y)));
            }
        }
    }
    // Two blank pictures would agree perfectly, so the inner part must also hold many colours.
    QVERIFY2(colours.size() > 50, "the picture shows the frame");
    // At most one inner pixel in 200 may differ, about 83 of the roughly 16,700 within 73 px.
    QVERIFY2(innerDifferent * 200 <= inner,
             qPrintable(QStringLiteral("%1 of %2 inner pixels differ").arg(innerDifferent).arg(inner)));
    QVERIFY2(edgeDifferent <= 8, qPrintable(QStringLiteral("%1 edge pixels differ").arg(edgeDifferent)));
}

int main(int argc, char **argv)
{
    // Decided before any application object exists, because drawLanded() creates its own and a
    // process may have only one. It also keeps the argument from QTest, which would reject it as
    // unknown.
    if (argc > 1 && qstrcmp(argv[1], "--landed") == 0)
        return drawLanded(argc, argv);
    QApplication app(argc, argv);
    TestVideoMagnifierPicture test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestVideoMagnifierPicture.moc"
