#include "medical/EquipmentPhoto.h"

#include "app/Platform.h"
#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>

#include <atomic>

namespace {

qint64 nextKey()
{
    static std::atomic<qint64> counter{0};
    return ++counter;
}

// One photo at a time: a PNG camera photo is decoded whole (48 MB at 12 MP)
// before it is scaled. Its thread ends when idle; the pool lives as long as
// the process.
QThreadPool &photoWorker()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}

// A decode keeps a CPU busy for a tenth of a second or more. At normal
// priority the worker shares the process's part of a busy machine with the
// GUI thread, which then waits about twice as long for a CPU (measured by
// bench_equipment); lowered, it still decodes as fast whenever a CPU is spare.
void yieldToGuiThread()
{
    thread_local bool lowered = false;
    if (!lowered) {
        Platform::lowerCurrentThreadPriority();
        lowered = true;
    }
}

QSize declaredSize(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (format)
        *format = reader.format();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {};
    return size;
}

QByteArray encodedAsPng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace

EquipmentPhoto::EquipmentPhoto(const QPixmap &picture)
{
    if (!picture.isNull())
        *this = fromEncoded(encodedAsPng(picture.toImage()));
}

EquipmentPhoto EquipmentPhoto::fromEncoded(const QByteArray &bytes)
{
    EquipmentPhoto photo;
    if (bytes.isEmpty())
        return photo;
    QByteArray format;
    const QSize size = declaredSize(bytes, &format);
    if (!size.isValid())
        return photo;
    auto data = std::make_shared<Data>();
    data->bytes = bytes;
    data->size = size;
    data->format = format;
    data->key = nextKey();
    photo.m_data = std::move(data);
    return photo;
}

EquipmentPhoto EquipmentPhoto::fromFile(const QString &path)
{
    QFile file(path);
    if (file.size() > qint64(kMaxPicturePixels) * 4 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QByteArray format;
    if (!declaredSize(bytes, &format).isValid())
        return {};
    // Read whole once, as a picture chosen by hand always was: one that does
    // not decode is refused here, not found broken later.
    const QImage picture = decodePictureBytes(bytes);
    if (picture.isNull())
        return {};
    return fromEncoded(format == "png" ? bytes : encodedAsPng(picture));
}

QByteArray EquipmentPhoto::pngEncoded() const
{
    if (!m_data)
        return {};
    if (m_data->format == "png")
        return m_data->bytes;
    return encodedAsPng(toImage());
}

QSize EquipmentPhoto::fittedSize(const QSize &box) const
{
    const QSize full = size();
    if (!box.isValid() || full.isEmpty())
        return full;
    return full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage EquipmentPhoto::decodedToFit(const QSize &box, Qt::TransformationMode mode) const
{
    if (!m_data)
        return {};
    QByteArray bytes = m_data->bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    const QSize target = fittedSize(box);
    const bool smaller = target.width() < m_data->size.width();
    // The reader decodes straight at a smaller size (the scaled decoding of its
    // format, or its smooth scaling of the whole picture).
    if (mode == Qt::SmoothTransformation && smaller)
        return decodePictureToFit(&buffer, target);
    const QImage full = decodePictureToFit(&buffer, QSize());
    if (full.isNull() || full.size() == target)
        return full;
    return full.scaled(target, Qt::IgnoreAspectRatio, mode);
}

void EquipmentPhoto::decodeLater(const QSize &box, Qt::TransformationMode mode, std::weak_ptr<void> alive,
                                 std::function<void(const QImage &)> done) const
{
    if (!m_data)
        return;
    const EquipmentPhoto photo = *this;
    QCoreApplication *application = QCoreApplication::instance();
    photoWorker().start([photo, box, mode, alive, done, application] {
        if (alive.expired())
            return;
        yieldToGuiThread();
        const QImage image = photo.decodedToFit(box, mode);
        QMetaObject::invokeMethod(
            application, [alive, done, image] {
                if (!alive.expired())
                    done(image);
            },
            Qt::QueuedConnection);
    });
}
