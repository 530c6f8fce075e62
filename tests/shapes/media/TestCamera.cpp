// The camera shape and its selection dialog. The machine has no video device:
// the device list is injected and the "camera" is a looping test file played
// through the shape's own player, output and frame path.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/CameraSelection.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "tests/HangLimit.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QPainter>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

// The machine's pretended device list. The lister installed in initTestCase() reads it at each
// call, so a test changes what the shape and the dialog find just by assigning to it; init() puts
// one camera back before the next test.
QList<CameraDevice> devices;

// A canvas showing the first of two pages, with the Qt Quick widget attached. The second page is
// there for switching away from the camera.
struct Board
{
    Board()
    {
        canvas.resize(1000, 800);
        document.insertPage(0, page);
        document.insertPage(1, other);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.setPage(page);
    }
    // Adds the camera through the canvas, onto the shown page, so it is already streaming when
    // returned as long as its device is listed.
    std::shared_ptr<Camera2> camera()
    {
        auto c = std::make_shared<Camera2>(&canvas);
        canvas.addShape(c);
        return c;
    }

    // Members are destroyed in reverse order: the canvas, declared last, goes before the page,
    // document and Quick widget it was given.
    QQuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Document document;
    PagePtr page = std::make_shared<Page>();
    PagePtr other = std::make_shared<Page>();
    Canvas canvas;
};

// The player's state changes on libvlc's own time, some while after isStreaming() has changed, so
// tests poll this with a timeout rather than check it once.
bool playing(const Camera2 &camera)
{
    return camera.player() && camera.player()->state() == Vlc::Playing;
}

} // namespace

// Qt Test runs the private slots in the order declared, each _data slot supplying the rows of its
// namesake. What the tests share is the static hooks of Camera2, the device list and the
// process-wide libvlc instance; each test builds its own board or dialog.
class TestCamera : public QObject
{
    Q_OBJECT

private:
    // The folder and the clip in it are removed when the test object is destroyed.
    QTemporaryDir m_folder;
    QString m_clip;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void deviceOptions_data();
    void deviceOptions();
    void cameraAvailable_data();
    void cameraAvailable();
    void absentDeviceShowsPlaceholder_data();
    void absentDeviceShowsPlaceholder();
    void streamsOnlyOnShownPage();
    void undoneRemovalRestarts();
    void cloneRunsItsOwnPlayer();
    void stillIsARealPicture();
    void tinyCameraPaintsNothing();

    void dialogListsCameras();
    void emptyListAcceptedStopsPicture();
    void cancelChangesNothing();
};

// Makes the clip, then the libvlc instance, then installs the hooks. If one of these steps fails,
// Qt Test runs none of the test functions. deviceOptions() also calls this to put the hooks back.
void TestCamera::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_clip = m_folder.filePath(QStringLiteral("camera.mp4"));
    QVERIFY(MediaFixtures::makeMovingMp4(m_clip, 320, 240, 2.0));
    QVERIFY(makeTestVlcInstance());
    Camera2::setCameraLister([] { return devices; });
    // A copy for the lambda to capture by value, so the static hook does not depend on this
    // object.
    const QString clip = m_clip;
    // Device name and sound flag are ignored: whichever listed camera is opened, the same clip
    // plays.
    Camera2::setSourceMaker([clip](const QString &, bool) {
        // The clip lasts 2 seconds, and 65535 repeats stretch that to about 36 hours, so the
        // stream does not end during a test as a file otherwise would.
        return CameraSource{QUrl::fromLocalFile(clip).toString(), {QStringLiteral(":input-repeat=65535")}};
    });
}

void TestCamera::cleanupTestCase()
{
    // The hooks are static and would outlive the test object. The libvlc instance goes last, after
    // the boards of the tests and their players.
    Camera2::setCameraLister(nullptr);
    Camera2::setSourceMaker(nullptr);
    Camera2::setCameraChooser(nullptr);
    deleteTestVlcInstance();
}

// Runs before every data row too, so neither a changed device list nor a chooser set by
// cancelChangesNothing() reaches the next test.
void TestCamera::init()
{
    devices = {{QStringLiteral("/dev/video0"), QStringLiteral("Test Camera")}};
    Camera2::setCameraChooser(nullptr);
}

void TestCamera::deviceOptions_data()
{
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("sound off: two options") << false
                                            << QStringList{":v4l2-dev=/dev/video0", ":live-caching=300"};
    // The order matters, since the whole list is compared: the sound input stands between the
    // device and the caching option.
    QTest::newRow("sound on: the input between")
        << true << QStringList{":v4l2-dev=/dev/video0", ":input-slave=alsa://default", ":live-caching=300"};
}

void TestCamera::deviceOptions()
{
    QFETCH(bool, sound);
    QFETCH(QStringList, options);
    const CameraSource source = Camera2::deviceSource(QStringLiteral("/dev/video0"), sound);
    // The device is named in the options, so the address stays the bare scheme.
    QCOMPARE(source.mrl, QString("v4l2://"));
    QCOMPARE(source.options, options);

    // A shape loaded with "soundEnabled" opens its device with sound.
    Camera2::setSourceMaker(nullptr);
    Camera2 camera;
    QJsonObject json;
    // Saving a fresh camera gives a complete object to load; the two keys under test are then
    // overwritten in it.
    camera.save(json, nullptr);
    json.insert("soundEnabled", sound);
    json.insert("deviceId", "/dev/video0");
    camera.load(json, nullptr);
    QCOMPARE(camera.captureSource("/dev/video0").options, options);
    // Calling it again is harmless to the rest: ffmpeg overwrites the clip, and the libvlc
    // instance is kept if there is one.
    initTestCase(); // the test source again
}

void TestCamera::cameraAvailable_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<bool>("available");
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("only the screen recorder") << QStringList{"screen-capture-recorder"} << false;
    QTest::newRow("the screen recorder and a camera") << QStringList{"screen-capture-recorder", "USB Camera"} << true;
    QTest::newRow("one camera") << QStringList{"USB Camera"} << true;
}

void TestCamera::cameraAvailable()
{
    QFETCH(QStringList, descriptions);
    QFETCH(bool, available);
    devices.clear();
    // Rows give descriptions alone; the device names follow from the position, so the second entry
    // becomes /dev/video1.
    for (int i = 0; i < descriptions.size(); ++i)
        devices.append({QStringLiteral("/dev/video%1").arg(i), descriptions.at(i)});
    // A list holding nothing but the screen recorder counts as no camera.
    QCOMPARE(Camera2::isCameraAvailable(), available);
}

void TestCamera::absentDeviceShowsPlaceholder_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QString>("saved");
    QTest::newRow("absent device") << true << "/dev/video7";
    QTest::newRow(R"(no "deviceId")") << false << "";
}

void TestCamera::absentDeviceShowsPlaceholder()
{
    QFETCH(bool, withKey);
    QFETCH(QString, saved);
    Board b;
    auto camera = std::make_shared<Camera2>(&b.canvas);
    QJsonObject json;
    camera->save(json, nullptr);
    // Removed first so that the row without the key really loads an object lacking it.
    json.remove("deviceId");
    if (withKey)
        json.insert("deviceId", saved);
    camera->load(json, nullptr);
    b.canvas.addShape(camera);
    // The source maker would play the clip for any name, so having no media here shows that the
    // device was looked up in the list first: it holds /dev/video0, not /dev/video7 or an empty
    // name.
    QVERIFY(!camera->hasMedia());
    QVERIFY(!camera->isStreaming());
    QVERIFY(camera->isPlaceholderShown());
    QImage image(1000, 800, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    camera->paint(&painter);
    painter.end();
    // The centre of the shape shows the placeholder's light grey rather than the white background.
    QCOMPARE(image.pixelColor(camera->boundingRect().center().toPoint()), QColor(Qt::lightGray));
    QJsonObject again;
    camera->save(again, nullptr);
    // The id of an absent device survives loading and saving, so a lesson does not lose its camera
    // on a machine without it.
    QCOMPARE(again.value("deviceId").toString(), saved);
    // The default is true, so a missing key would fail here as well as a wrong value.
    QCOMPARE(again.value("soundEnabled").toBool(true), false);
}

void TestCamera::streamsOnlyOnShownPage()
{
    Board b;
    // Made and loaded off the canvas, it does not stream.
    auto loose = std::make_shared<Camera2>(&b.canvas);
    QVERIFY(!loose->isStreaming());

    auto camera = b.camera();
    QVERIFY(camera->isStreaming());
    QTRY_VERIFY_WITH_TIMEOUT(playing(*camera), HangLimit::kMs);
    // Waited for separately, because a player may report that it plays before a picture has
    // arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!camera->isPlaceholderShown(), HangLimit::kMs);

    b.canvas.setPage(b.other);
    // The shape stops at once when its page is left; the player is given time to follow.
    QVERIFY(!camera->isStreaming());
    QTRY_VERIFY_WITH_TIMEOUT(!playing(*camera), HangLimit::kMs);

    b.canvas.setPage(b.page);
    QVERIFY(camera->isStreaming());
    QTRY_VERIFY_WITH_TIMEOUT(playing(*camera), HangLimit::kMs);
}

void TestCamera::undoneRemovalRestarts()
{
    Board b;
    auto camera = b.camera();
    QVERIFY(camera->isStreaming());
    b.canvas.removeShape(camera);
    QVERIFY(!camera->isStreaming());
    b.document.undo();
    // Undo brings back the same shape object, not a copy, and it resumes without being asked.
    QVERIFY(b.page->shapes().contains(camera));
    QVERIFY(camera->isStreaming());
    QTRY_VERIFY_WITH_TIMEOUT(playing(*camera), HangLimit::kMs);
}

void TestCamera::cloneRunsItsOwnPlayer()
{
    Board b;
    auto camera = b.camera();
    auto stroke = std::make_shared<Scribble>(&b.canvas);
    stroke->addPoint(QPointF(300, 300), 4);
    stroke->addPoint(QPointF(350, 320), 4);
    camera->addChild(stroke, false);

    auto copy = std::dynamic_pointer_cast<Camera2>(camera->clone(true));
    QVERIFY(copy);
    QCOMPARE(copy->typeName(), QString("camera"));
    QCOMPARE(copy->children().size(), 1);
    // The clone must hold its own copy of the child, not share the stroke with the original.
    QVERIFY(copy->children().first() != stroke);
    QVERIFY(copy->player() && copy->player() != camera->player());
    QCOMPARE(copy->deviceId(), camera->deviceId());
    // Without the flag the clone comes without children.
    QVERIFY(std::dynamic_pointer_cast<Camera2>(camera->clone(false))->children().isEmpty());
    // Added straight to the page, not through the canvas, and it still starts. Both must play at
    // the same time, which a shared player could not show.
    b.page->addShape(copy);
    QTRY_VERIFY_WITH_TIMEOUT(playing(*copy) && playing(*camera), HangLimit::kMs);
}

void TestCamera::stillIsARealPicture()
{
    Board b;
    auto camera = b.camera();
    // The first frame may or may not be there yet, so either outcome is accepted: no picture, or a
    // player already running.
    QVERIFY(camera->grabImage().isNull() || playing(*camera));
    QTRY_VERIFY_WITH_TIMEOUT(camera->videoSource()->frame(), HangLimit::kMs);
    const QImage still = camera->grabImage();
    // The still has the clip's own size, not the size of the shape on the board.
    QCOMPARE(still.size(), QSize(320, 240));
    // The test picture has colour bars: not a blank frame.
    QSet<QRgb> colours;
    // Takes 20 samples across row 40, at x = 0, 16, up to 304; a blank frame would give a single
    // colour.
    for (int x = 0; x < still.width(); x += 16)
        colours.insert(still.pixel(x, 40));
    QVERIFY(colours.size() > 3);

    // The still control puts it onto the capture stack, undoably.
    QVERIFY(camera->tap(camera->controlButtonRect().translated(35, 0).center(), camera));
    QCOMPARE(camera->captureEntries().size(), 1);
    b.document.undo();
    QCOMPARE(camera->captureEntries().size(), 0);
}

void TestCamera::tinyCameraPaintsNothing()
{
    Board b;
    auto camera = std::make_shared<Camera2>(&b.canvas);
    // Just the width is tiny; the height of 300 shows that one narrow side is enough to suppress
    // painting.
    camera->setSize(QSizeF(4, 300));
    QImage image(1000, 800, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    camera->paint(&painter);
    camera->paintDecorations(&painter);
    painter.end();
    QImage white(1000, 800, QImage::Format_ARGB32);
    white.fill(Qt::white);
    // Compares whole pictures, so a single stray pixel from the shape or its decorations fails the
    // test.
    QCOMPARE(image, white);
}

void TestCamera::dialogListsCameras()
{
    // The screen recorder must be left out, and the two cameras share a description, so they can
    // be told apart only by the device name kept as item data.
    devices = {{"/dev/video0", "screen-capture-recorder"}, {"/dev/video1", "USB Camera"}, {"/dev/video2", "USB Camera"}};
    CameraSelection dialog;
    QCOMPARE(dialog.windowTitle(), QString("Capture Sources"));
    QComboBox *list = dialog.cameraList();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QString("USB Camera"));
    QCOMPARE(list->itemText(1), QString("USB Camera"));
    QCOMPARE(list->itemData(0).toString(), QString("/dev/video1"));
    QCOMPARE(list->itemData(1).toString(), QString("/dev/video2"));
    QCOMPARE(dialog.selectedDeviceName(), QString("/dev/video1"));
    list->setCurrentIndex(1);
    QCOMPARE(dialog.selectedDeviceName(), QString("/dev/video2"));
}

void TestCamera::emptyListAcceptedStopsPicture()
{
    Board b;
    auto camera = b.camera();
    QVERIFY(camera->isStreaming());
    // Emptied after the camera has started, so the dialog opens with nothing to offer while the
    // picture runs.
    devices.clear();
    // The real dialog, accepted with OK while it runs.
    QTimer::singleShot(200, [] {
        if (auto *dialog = qobject_cast<CameraSelection *>(QApplication::activeModalWidget())) {
            QCOMPARE(dialog->cameraList()->count(), 0);
            QCOMPARE(dialog->selectedDeviceName(), QString());
            dialog->accept();
        }
    });
    camera->selectCamera();
    QVERIFY(!camera->hasMedia());
    QVERIFY(!camera->isStreaming());
    QVERIFY(camera->isPlaceholderShown());
    // The picture stops, but the shape keeps the id it had rather than taking the empty selection.
    QCOMPARE(camera->deviceId(), QString("/dev/video0"));
}

void TestCamera::cancelChangesNothing()
{
    Board b;
    devices.append(CameraDevice{"/dev/video1", "Other Camera"});
    auto camera = b.camera();
    // Closing the dialog rejects it, which must leave device and stream as they were.
    QTimer::singleShot(200, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    camera->selectCamera();
    QCOMPARE(camera->deviceId(), QString("/dev/video0"));
    QVERIFY(camera->hasMedia());
    QVERIFY(camera->isStreaming());
    // Accepted with another camera, it switches and goes on streaming.
    Camera2::setCameraChooser([](QString &name) {
        // This chooser replaces the dialog: it writes the selection through the reference, and
        // returning true means accepted.
        name = "/dev/video1";
        return true;
    });
    camera->selectCamera();
    QCOMPARE(camera->deviceId(), QString("/dev/video1"));
    QVERIFY(camera->isStreaming());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCamera)
#include "TestCamera.moc"
