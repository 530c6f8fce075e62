/*
 * Decodes, stretches and converts a picture on the thread pool, then hands it to a callback on the
 * owner's thread. Each request gets its own watcher; the finished signal and the blocking wait
 * both end in the same delivery step, which acts at most once per request.
 */
#include "startscreen/SlidePictureLoader.h"

#include "startscreen/SlidePicture.h"

#include <QtConcurrent>

namespace {

QImage decodeForTarget(const QString &path, QSize target, QImage::Format format)
{
    QImage picture = readSlidePicture(path, target);
    // A 3000x2000 JPEG within the limits already arrives at a 1920x1080 target's size and skips
    // this; an 800x600 one is stretched here.
    if (!picture.isNull() && target.isValid() && !target.isEmpty() && picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!picture.isNull() && format != QImage::Format_Invalid)
        picture = picture.convertToFormat(format);
    return picture;
}

} // namespace

SlidePictureLoader::SlidePictureLoader(Delivery delivery, QObject *parent)
    : QObject(parent)
    , m_delivery(std::move(delivery))
{
}

SlidePictureLoader::~SlidePictureLoader()
{
    // A decode still running finishes on the pool with its own copies of the
    // path and size; its result is simply dropped.
    if (m_watcher)
        m_watcher->disconnect(this);
}

void SlidePictureLoader::load(const QString &path, QSize target, QImage::Format format)
{
    if (m_watcher) {
        // Only the delivery is cut off: the old decode still runs to its end on the pool.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
    }
    m_watcher = new QFutureWatcher<QImage>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &SlidePictureLoader::deliver);
    m_loading = true;
    m_watcher->setFuture(QtConcurrent::run(decodeForTarget, path, target, format));
}

void SlidePictureLoader::waitForPicture()
{
    if (!m_loading || !m_watcher)
        return;
    m_watcher->waitForFinished();
    deliver();
}

void SlidePictureLoader::deliver()
{
    if (!m_loading || !m_watcher)
        return;
    // The state is cleared before the callback runs, so the callback may start a new load.
    // Disconnecting keeps a finished signal still queued after a wait from delivering again.
    m_loading = false;
    const QImage picture = m_watcher->result();
    m_watcher->disconnect(this);
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_delivery(picture);
}
