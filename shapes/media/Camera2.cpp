/*
 * Streams a capture device into a Qt Quick item and paints grey wherever no picture runs.
 * createPlayer builds the libvlc objects once, openMedia prepares a media for a device without
 * opening it, and startStream hands that media to the player. m_attached says whether the shape's
 * item is in a scene and m_streaming whether the player was started; attaching, detaching, page
 * changes and switchCamera work through these two. The replaceable device list, source maker and
 * chooser are shared by all cameras of the process.
 */
#include "shapes/media/Camera2.h"

#include "app/Platform.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "document/ShapeHost.h"
#include "shapes/media/CameraSelection.h"
#include "shapes/media/VideoFrameBuffer.h"
#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "ui/IconSet.h"

#include <QCameraInfo>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>

namespace {

const QString screenRecorder = QStringLiteral("screen-capture-recorder");

// The three replaceable functions live in function-local statics, so they exist on first use
// whatever the order of static initialization. An empty function means the default behaviour.
Camera2::CameraLister &cameraLister()
{
    static Camera2::CameraLister lister;
    return lister;
}

Camera2::SourceMaker &sourceMaker()
{
    static Camera2::SourceMaker maker;
    return maker;
}

Camera2::CameraChooser &cameraChooser()
{
    static Camera2::CameraChooser chooser;
    return chooser;
}

QList<CameraDevice> systemCameras()
{
    QList<CameraDevice> devices;
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    for (const QCameraInfo &camera : cameras)
        devices.append({camera.deviceName(), camera.description()});
    return devices;
}

QString defaultDeviceName()
{
    const QList<CameraDevice> cameras = Camera2::availableCameras();
    // With a replaced list the first entry is the default, since Qt's own default camera need not
    // be in that list.
    if (cameraLister())
        return cameras.isEmpty() ? QString() : cameras.first().deviceName;
    return QCameraInfo::defaultCamera().deviceName();
}

} // namespace

// --- Devices ---------------------------------------------------------------------------------

QList<CameraDevice> Camera2::availableCameras()
{
    return cameraLister() ? cameraLister()() : systemCameras();
}

bool Camera2::isCameraAvailable()
{
    const QList<CameraDevice> cameras = availableCameras();
    if (cameras.isEmpty())
        return false;
    // A lone screen recorder does not count, but two entries do even if one of them is the
    // recorder.
    return !(cameras.size() == 1 && cameras.first().description == screenRecorder);
}

void Camera2::setCameraLister(CameraLister lister)
{
    cameraLister() = std::move(lister);
}

// Works by installing a lister in the same place as setCameraLister, so the later call of the two
// wins. The folder is read again at each listing, not once here.
void Camera2::setDeviceFolder(const QString &folder)
{
    if (folder.isEmpty()) {
        cameraLister() = nullptr;
        return;
    }
    cameraLister() = [folder] {
        QList<CameraDevice> devices;
        const QDir dir(folder);
        // Sorted by name as text, so video10 comes before video2. A folder video0 whose name file
        // holds "Webcam" and a line break becomes "/dev/video0" with the description "Webcam"; a
        // folder without a readable name file is left out.
        for (const QString &device : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile file(dir.filePath(device + QStringLiteral("/name")));
            if (file.open(QIODevice::ReadOnly))
                devices.append({QStringLiteral("/dev/") + device, QString::fromUtf8(file.read(256)).trimmed()});
        }
        return devices;
    };
}

void Camera2::setSourceMaker(SourceMaker maker)
{
    sourceMaker() = std::move(maker);
}

void Camera2::setCameraChooser(CameraChooser chooser)
{
    cameraChooser() = std::move(chooser);
}

QString Camera2::cameraDescription(const QString &deviceName)
{
    const QList<CameraDevice> cameras = availableCameras();
    for (const CameraDevice &camera : cameras) {
        if (camera.deviceName == deviceName)
            return camera.description;
    }
    return QString();
}

CameraSource Camera2::deviceSource(const QString &deviceName, bool soundEnabled)
{
    CameraSource source;
    source.mrl = QStringLiteral("v4l2://");
    source.options << QStringLiteral(":v4l2-dev=%1").arg(deviceName);
    // This adds the default audio input to the media; the player stays muted all the same.
    if (soundEnabled)
        source.options << QStringLiteral(":input-slave=%1").arg(Platform::defaultAudioInput());
    source.options << QStringLiteral(":live-caching=300");
    return source;
}

CameraSource Camera2::captureSource(const QString &deviceName) const
{
    // The sound choice goes into the options at this point, so a change of m_soundEnabled takes
    // effect when the media is next opened.
    return sourceMaker() ? sourceMaker()(deviceName, m_soundEnabled) : deviceSource(deviceName, m_soundEnabled);
}

// --- Life cycle ------------------------------------------------------------------------------

Camera2::Camera2(QObject *parent)
    : Container(parent)
{
    setCenter(QPointF(400, 300));
    setFrameSize(QSizeF(600, 400));
    // Must be set before createPlayer, which prepares the media for this device.
    m_deviceId = defaultDeviceName();
    createPlayer();
}

Camera2::Camera2(const Camera2 &other)
    : Container(other)
    , m_deviceId(other.m_deviceId)
    , m_soundEnabled(other.m_soundEnabled)
{
    // The attached and streaming flags are not copied: the copy starts still and streams once its
    // own item is attached.
    createPlayer();
}

Camera2::~Camera2()
{
    if (m_player)
        m_player->stop();
    if (m_media)
        disconnect(m_media, &VlcMedia::stateChanged, this, &Camera2::mediaState);
    // The output shows the source, the source is bound to the player, the
    // player plays the media on the instance: each goes before what it uses.
    m_videoOutput = nullptr;
    // The output is the adopted quick item, so it is released through the base class and its
    // pointer is just cleared above.
    releaseQuickItem();
    // These four are also QObject children of the shape. Deleting them here fixes the order, and a
    // deleted child leaves its parent's list, so it is not deleted twice.
    delete m_source;
    delete m_media;
    delete m_player;
    delete m_instance;
}

void Camera2::createPlayer()
{
    m_instance = new VlcInstance(VlcCommon::args(), this);
    m_player = new VlcMediaPlayer(m_instance, this);
    m_player->audio()->setVolume(0);
    m_player->audio()->setMuted(true);
    m_source = new VlcQmlSource(this);
    m_source->setPlayer(m_player);
    // The device opens only when the shape's page is shown (startStream).
    openMedia(m_deviceId);
}

// Overwrites m_media without freeing the old one, so a caller must run releaseMedia first when
// there is one. The false tells VLC-Qt that the location is not a local file path.
void Camera2::openMedia(const QString &deviceName)
{
    m_captureSource = captureSource(deviceName);
    m_media = new VlcMedia(m_captureSource.mrl, false, m_instance);
    m_media->setParent(this);
    m_media->setOptions(m_captureSource.options);
    connect(m_media, &VlcMedia::stateChanged, this, &Camera2::mediaState);
}

void Camera2::releaseMedia()
{
    if (!m_media)
        return;
    disconnect(m_media, &VlcMedia::stateChanged, this, &Camera2::mediaState);
    // Deletion waits for the event loop, but the pointer is cleared at once, so startStream and
    // isPlaying already see a shape without media.
    m_media->deleteLater();
    m_media = nullptr;
}

void Camera2::startStream()
{
    if (!m_player || !m_media)
        return;
    m_player->open(m_media);
    // The silence set in createPlayer is set again at each start, so it need not last from one
    // stream to the next.
    m_player->audio()->setVolume(0);
    m_player->audio()->setMuted(true);
    // Means that the player was told to open the media, not that a picture has arrived; isPlaying
    // asks the media for that.
    m_streaming = true;
}

void Camera2::stopStream()
{
    // Detaching, removal and a page change can follow one another, so a stop without a running
    // stream leaves the player alone.
    if (m_player && m_streaming)
        m_player->stop();
    m_streaming = false;
    if (adornerItem())
        updateAdorner();
}

void Camera2::switchCamera(const QString &deviceName)
{
    // The player stops before its media is released, and this happens even when the new name turns
    // out not to be listed.
    if (m_player)
        m_player->stop();
    m_streaming = false;
    releaseMedia();
    bool listed = false;
    for (const CameraDevice &camera : availableCameras())
        listed = listed || camera.deviceName == deviceName;
    if (!listed) {
        if (adornerItem())
            updateAdorner();
        repaint();
        return;
    }
    m_deviceId = deviceName;
    openMedia(deviceName);
    // A shape that is not in a scene, such as one just being loaded, only gets its media prepared;
    // attachQuickItem starts it later.
    if (m_attached)
        startStream();
}

// --- Page and scene --------------------------------------------------------------------------

void Camera2::addedToPage(ShapePtr)
{
    // Does nothing on a first add before the item is attached. It matters when the shape returns
    // while still attached, because removedFromPage stopped the stream.
    if (m_attached)
        startStream();
}

void Camera2::removedFromPage()
{
    stopStream();
}

void Camera2::pauseMedia()
{
    // Another page is shown: the camera stops rather than stream unseen.
    stopStream();
}

void Camera2::attachQuickItem()
{
    Container::attachQuickItem();
    ShapeHost *h = host();
    // Without a QML context there is no video item, so the shape does not count as attached and
    // the device stays closed.
    if (!h || !h->rootContext())
        return;
    m_attached = true;
    if (!m_streaming)
        startStream();
}

void Camera2::detachQuickItem()
{
    Container::detachQuickItem();
    // Cleared so that a later switchCamera or addedToPage does not start a stream out of sight.
    m_attached = false;
    stopStream();
}

QQuickItem *Camera2::quickItem()
{
    if (QQuickItem *item = existingQuickItem())
        return item;
    ShapeHost *h = host();
    if (!h || !h->rootContext())
        return nullptr;
    m_videoOutput = new VlcQmlVideoOutput();
    // The source belongs to the shape and is tied to the player, so a new output shows whatever
    // that player is playing.
    m_videoOutput->setSource(m_source);
    adoptQuickItem(m_videoOutput);
    initQuickItem();
    updateQuickItem(true);
    ensureAdorner(true);
    return m_videoOutput;
}

// --- Painting --------------------------------------------------------------------------------

bool Camera2::isPlaying() const
{
    return m_media && m_media->state() == Vlc::Playing;
}

bool Camera2::isPlaceholderShown() const
{
    return !isPlaying();
}

void Camera2::paint(QPainter *painter)
{
    const QRectF b = boundingRect();
    // A box under 5 units in either direction, say 4 by 300, paints nothing, and its children are
    // skipped too.
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    if (!isPlaying())
        painter->fillRect(b.toRect(), Qt::lightGray);
    // Undoes the rotation before the base class paints, which would otherwise start from a turned
    // painter.
    painter->restore();
    Container::paint(painter);
}

void Camera2::paintAdorner(QPainter *painter)
{
    // Remembers whether grey was drawn, so that mediaState knows if the adorner still has a
    // placeholder to replace.
    m_placeholderPainted = !isPlaying();
    if (m_placeholderPainted)
        painter->fillRect(boundingRect(), Qt::lightGray);
    FramedShape::paintAdorner(painter);
}

void Camera2::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    // Draws the shape's two buttons first and the inherited ones from the third place on; tap()
    // relies on this order. With a size of 40 and a margin of 10 the three places start at 0, 50
    // and 100 from the first button's left edge.
    QRectF button = controlButtonRect();
    drawIcon(painter, cameraSelectIcon, button, Qt::gray);
    button.translate(controlButtonSize() + controlButtonMargin(), 0);
    drawIcon(painter, cameraStillIcon, button, Qt::gray);
    button.translate(controlButtonSize() + controlButtonMargin(), 0);
    paintControlButtons(painter, int(button.x()), int(button.y()));
    painter->restore();
}

void Camera2::mediaState(Vlc::State state)
{
    // While the grey is up, each state change redraws the adorner. The first redraw during
    // playback clears m_placeholderPainted, and later changes then cost nothing here.
    if (adornerItem() && m_placeholderPainted)
        updateAdorner();
    // The flag is not reset, so this full repaint happens once in the life of the shape, at its
    // first running picture.
    if (state == Vlc::Playing && !m_playingSeen) {
        m_playingSeen = true;
        repaint();
    }
}

// --- Controls --------------------------------------------------------------------------------

int Camera2::controlButtonCount() const
{
    // The 2 stands for the select and still buttons; it must match paintDecorations and tap(), or
    // taps would hit the wrong button.
    return Container::controlButtonCount() + 2;
}

bool Camera2::tap(QPointF point, ShapePtr)
{
    const int index = controlButtonAt(point, controlButtonCount());
    // A tap beside the buttons is reported as not handled.
    if (index < 0)
        return false;
    if (index == 0)
        selectCamera();
    else if (index == 1)
        captureImage();
    else
        activateControlButton(index);
    return true;
}

QList<CommandBarButton *> Camera2::contextButtons()
{
    QWidget *parentWidget = host() ? host()->widget() : nullptr;
    // A button may outlive the shape; the guarded pointer turns null then and the click does
    // nothing.
    QPointer<Camera2> self(this);
    QList<CommandBarButton *> buttons;
    if (CommandBarButton *select = ShapeHooks::makeContextButton(QStringLiteral("camera_select"), parentWidget, [self] {
            if (self)
                self->selectCamera();
        }))
        buttons.append(select);
    if (CommandBarButton *still = ShapeHooks::makeContextButton(QStringLiteral("ctCaptureImage"), parentWidget, [self] {
            if (self)
                self->captureImage();
        }))
        buttons.append(still);
    buttons += Container::contextButtons();
    return buttons;
}

void Camera2::selectCamera()
{
    QString name;
    bool accepted = false;
    if (cameraChooser()) {
        accepted = cameraChooser()(name);
    } else {
        CameraSelection dialog(nullptr);
        accepted = dialog.exec() == QDialog::Accepted;
        name = dialog.selectedDeviceName();
    }
    // An accepted name that no listed camera has, an empty one for instance, ends in
    // switchCamera's branch without media.
    if (accepted)
        switchCamera(name);
}

// --- Pictures --------------------------------------------------------------------------------

QImage Camera2::grabImage()
{
    // The frame on display is preferred; the source's frame serves when there is no output or it
    // has none yet. Before any frame has arrived the result is a null image, and toPixmap then
    // gives a null pixmap.
    VlcYUVVideoFramePtr frame = m_videoOutput ? m_videoOutput->frame() : VlcYUVVideoFramePtr();
    if (!frame && m_source)
        frame = m_source->frame();
    if (!frame)
        return QImage();
    return VideoFrameBuffer::convert(frame);
}

QPixmap Camera2::toPixmap()
{
    return QPixmap::fromImage(grabImage());
}

// --- Copies and JSON -------------------------------------------------------------------------

ShapePtr Camera2::clone(bool deep)
{
    auto copy = std::make_shared<Camera2>(*this);
    if (deep)
        copy->copyChildren(*this);
    return copy;
}

QString Camera2::typeName() const
{
    return QStringLiteral("camera");
}

bool Camera2::clipsChildren() const
{
    return true;
}

void Camera2::save(QJsonObject &json, ArchiveContext *archive)
{
    Container::save(json, archive);
    json.insert(QStringLiteral("deviceId"), m_deviceId);
    json.insert(QStringLiteral("soundEnabled"), m_soundEnabled);
}

void Camera2::load(const QJsonObject &json, ArchiveContext *archive)
{
    Container::load(json, archive);
    m_deviceId = json.value(QStringLiteral("deviceId")).toString();
    m_soundEnabled = json.value(QStringLiteral("soundEnabled")).toBool(false);
    // m_deviceId already holds the saved name here, so a camera that is absent on this machine
    // keeps its name and is saved again unchanged. The sound choice is read earlier because
    // opening the media uses it.
    switchCamera(m_deviceId);
}

namespace {
// The constructor prepares the default device first; load() then replaces that media with the
// saved device's.
[[maybe_unused]] const ShapeFactory::Registration cameraRegistration(QStringLiteral("camera"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Camera2>(p);
});
} // namespace
