#include "shapes/media/Camera2.h"

#include "document/ShapeFactory.h"

#include <QDir>
#include <QFile>

namespace {

QString &deviceFolder()
{
    static QString folder;
    return folder;
}

} // namespace

Camera2::Camera2(QObject *parent)
    : Container(parent)
{
}

Camera2::Camera2(const Camera2 &other)
    : Container(other)
{
}

ShapePtr Camera2::clone(bool)
{
    return std::make_shared<Camera2>(*this);
}

QString Camera2::typeName() const
{
    return QStringLiteral("camera");
}

bool Camera2::clipsChildren() const
{
    return true;
}

QStringList Camera2::cameraDeviceNames()
{
    const QString folder = deviceFolder().isEmpty() ? QStringLiteral("/sys/class/video4linux") : deviceFolder();
    QStringList names;
    const QDir dir(folder);
    for (const QString &device : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(dir.filePath(device + QStringLiteral("/name")));
        if (file.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(file.read(256)).trimmed();
    }
    return names;
}

bool Camera2::isCameraAvailable()
{
    const QStringList names = cameraDeviceNames();
    for (const QString &name : names) {
        if (name != QLatin1String("screen-capture-recorder"))
            return true;
    }
    return false;
}

void Camera2::setDeviceFolder(const QString &folder)
{
    deviceFolder() = folder;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("camera"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Camera2>(p);
});
} // namespace
