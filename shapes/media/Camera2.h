#pragma once

#include "document/Container.h"

#include <QStringList>

/// A shape showing the live picture of a camera device.
/// Made empty by the shape factory and filled by load().
class Camera2 : public Container
{
    Q_OBJECT

public:
    explicit Camera2(QObject *parent = nullptr);
    Camera2(const Camera2 &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool clipsChildren() const override;

    /// Names of the video capture devices of the machine (on Linux the
    /// "name" files under /sys/class/video4linux, or under the folder set
    /// with setDeviceFolder).
    static QStringList cameraDeviceNames();
    /// Whether a camera is there to show: any device but the screen
    /// recorder's virtual "screen-capture-recorder".
    static bool isCameraAvailable();
    /// The folder cameraDeviceNames reads; empty restores the system's.
    static void setDeviceFolder(const QString &folder);

};
