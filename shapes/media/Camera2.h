#pragma once

#include "document/Container.h"
#include "shapes/media/VlcCommon.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class VlcInstance;
class VlcMedia;
class VlcMediaPlayer;
class VlcQmlSource;
class VlcQmlVideoOutput;

/// One video capture device as the system lists it.
struct CameraDevice
{
    QString deviceName;  ///< e.g. "/dev/video0"; what a camera shape saves
    QString description; ///< the name shown to the user
};

/// The media location and libvlc options that open a capture device.
struct CameraSource
{
    QString mrl;
    QStringList options;
};

/// The live picture of a video capture device (a webcam or a document
/// camera), with annotation strokes as children and still pictures taken into
/// its capture stack; it records nothing and its sound is always muted.
///
/// Each shape plays its device on a libvlc instance and player of its own;
/// the VLC-Qt video output is its quick item. It streams only while its page
/// is shown: the stream starts when its item is attached to the scene (and
/// again after an add or an undone removal) and stops when the item is
/// detached, the shape leaves its page, or another page is shown. Until the
/// picture runs it shows a light grey placeholder (also when the saved device
/// is absent). The device list and the capture source can be replaced, so
/// that a machine without a camera can feed a file through the same player.
/// GUI thread only.
class Camera2 : public Container
{
    Q_OBJECT

public:
    explicit Camera2(QObject *parent = nullptr);
    /// Copies the device and sound choice and the children (on clone with
    /// children); runs a player of its own on the same device.
    Camera2(const Camera2 &other);
    ~Camera2() override;

    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    void addedToPage(ShapePtr self) override;
    void removedFromPage() override;
    void paintDecorations(QPainter *painter) override;
    QQuickItem *quickItem() override;
    void attachQuickItem() override;
    void detachQuickItem() override;
    void paintAdorner(QPainter *painter) override;
    bool tap(QPointF point, ShapePtr self) override;
    QPixmap toPixmap() override;
    QList<CommandBarButton *> contextButtons() override;
    QImage grabImage() override;
    int controlButtonCount() const override;
    bool clipsChildren() const override;
    bool needsOwnItem() const override { return true; }
    void pauseMedia() override;

    QString deviceId() const { return m_deviceId; }
    bool isSoundEnabled() const { return m_soundEnabled; }
    /// Whether a media is being played (the stream was started and not stopped).
    bool isStreaming() const { return m_streaming; }
    bool hasMedia() const { return m_media != nullptr; }
    bool isPlaceholderShown() const;
    VlcMediaPlayer *player() const { return m_player; }
    VlcQmlSource *videoSource() const { return m_source; }

    /// Changes the capture device; a name no listed camera has leaves the
    /// shape without media (stopped, placeholder) and `deviceId` unchanged.
    void switchCamera(const QString &deviceName);
    /// The location and options that open `deviceName`.
    CameraSource captureSource(const QString &deviceName) const;
    /// The description of the listed camera named `deviceName`, empty when none.
    static QString cameraDescription(const QString &deviceName);

    /// The capture devices of the machine (Qt Multimedia's list unless replaced).
    static QList<CameraDevice> availableCameras();
    /// Whether a camera is there to show: false without devices or when the
    /// only one is the screen recorder's "screen-capture-recorder".
    static bool isCameraAvailable();
    /// Replaces the device list (null restores Qt Multimedia's).
    using CameraLister = std::function<QList<CameraDevice>()>;
    static void setCameraLister(CameraLister lister);
    /// Lists the devices of a video4linux class folder laid out like
    /// /sys/class/video4linux (<folder>/videoN/name); empty restores the system's list.
    static void setDeviceFolder(const QString &folder);
    /// Replaces how a device is opened (null restores the capture device).
    using SourceMaker = std::function<CameraSource(const QString &deviceName, bool soundEnabled)>;
    static void setSourceMaker(SourceMaker maker);
    /// The capture device's own source: "v4l2://" with ":v4l2-dev=<name>",
    /// with sound ":input-slave=<default input>", and ":live-caching=300".
    static CameraSource deviceSource(const QString &deviceName, bool soundEnabled);
    /// Runs the camera selection; replaced by tests (returns accepted and the name).
    using CameraChooser = std::function<bool(QString &deviceName)>;
    static void setCameraChooser(CameraChooser chooser);

public slots:
    void mediaState(Vlc::State state);
    /// Runs the camera selection dialog; switches when it is accepted.
    void selectCamera();

private:
    void createPlayer();
    void openMedia(const QString &deviceName);
    void releaseMedia();
    void startStream();
    void stopStream();
    bool isPlaying() const;

    QString m_deviceId;
    bool m_soundEnabled = false;
    VlcInstance *m_instance = nullptr;
    VlcMediaPlayer *m_player = nullptr;
    VlcMedia *m_media = nullptr;
    VlcQmlSource *m_source = nullptr;
    VlcQmlVideoOutput *m_videoOutput = nullptr;
    CameraSource m_captureSource;
    bool m_placeholderPainted = false;
    bool m_playingSeen = false;
    bool m_streaming = false;
    bool m_attached = false;
};
