/*
 * Takes decoded pictures from libvlc as I420 and keeps the latest as a frame and as a converted
 * image. setPlayer() installs the callbacks; libvlc then settles the size in formatCallback, gets
 * a buffer from lockCallback, fills it and calls displayCallback, which converts and publishes it
 * and queues frameReady(). Pool, frame being written and presented pictures are shared under
 * m_mutex, but the conversion runs outside it. The callbacks hold a raw pointer to this object, so
 * playback must stop before they are removed.
 */
#include "shapes/media/VlcQmlSource.h"

#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/YuvConverter.h"

#include <vlc/vlc.h>

#include <QMutexLocker>
#include <QSize>

#include <cstring>

namespace {
// Pictures larger than this (in either direction) are refused.
constexpr unsigned maxSide = 8192;
// Frames the pool keeps at most; past that a busy reader costs a new frame.
constexpr size_t maxPool = 4;

// The picture size of the first video track of the player's medium, empty
// when not known yet.
QSize visibleSize(libvlc_media_player_t *player)
{
    if (!player)
        return QSize();
    // This call adds a reference to the medium, which the release below gives back.
    libvlc_media_t *media = libvlc_media_player_get_media(player);
    if (!media)
        return QSize();
    QSize size;
    libvlc_media_track_t **tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        if (tracks[i]->i_type == libvlc_track_video && tracks[i]->video) {
            size = QSize(int(tracks[i]->video->i_width), int(tracks[i]->video->i_height));
            break;
        }
    }
    if (tracks)
        libvlc_media_tracks_release(tracks, count);
    libvlc_media_release(media);
    return size;
}
} // namespace

VlcQmlSource::VlcQmlSource(QObject *parent)
    : QObject(parent)
{
}

VlcQmlSource::~VlcQmlSource()
{
    detachPlayer();
}

void VlcQmlSource::detachPlayer()
{
    if (!m_player || !m_player->core())
        return;
    // Stopping ends the video output thread, after which no callback runs.
    libvlc_media_player_t *core = m_player->core();
    libvlc_media_player_stop(core);
    libvlc_video_set_callbacks(core, nullptr, nullptr, nullptr, nullptr);
    libvlc_video_set_format_callbacks(core, nullptr, nullptr);
}

void VlcQmlSource::setPlayer(VlcMediaPlayer *player)
{
    if (player == m_player)
        return;
    detachPlayer();
    m_player = player;
    // formatCallback reads this copy on a libvlc thread, without going through the player object.
    m_core = player ? player->core() : nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // Dropping the old pictures makes frame() and image() null until the new player shows one.
        m_pool.clear();
        m_writing.reset();
        m_presented.reset();
        m_presentedImage = QImage();
        m_spareImage = QImage();
    }
    m_presentedCount = 0;
    if (!player || !player->core())
        return;
    libvlc_video_set_callbacks(player->core(), &VlcQmlSource::lockCallback, &VlcQmlSource::unlockCallback,
                               &VlcQmlSource::displayCallback, this);
    libvlc_video_set_format_callbacks(player->core(), &VlcQmlSource::formatCallback,
                                      &VlcQmlSource::cleanupCallback);
}

VlcYUVVideoFramePtr VlcQmlSource::frame() const
{
    QMutexLocker lock(&m_mutex);
    // The copy raises the use count, which keeps lockCallback from reusing the frame while the
    // caller holds it.
    return m_presented;
}

QImage VlcQmlSource::image() const
{
    QMutexLocker lock(&m_mutex);
    return m_presentedImage;
}

unsigned VlcQmlSource::formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height,
                                      unsigned *pitches, unsigned *lines)
{
    auto *self = static_cast<VlcQmlSource *>(*opaque);
    // Returning 0 refuses the format; a side of 8192 still passes, 8193 does not.
    if (*width == 0 || *height == 0 || *width > maxSide || *height > maxSide)
        return 0;
    // Decoders hand over pictures with padding rows (a 240-row H.264 picture
    // arrives 258 rows high); libvlc crops them to the picture size asked for.
    const QSize visible = visibleSize(self->m_core.load());
    // The size is only ever reduced: 1920x1088 with a 1920x1080 track becomes 1920x1080, while a
    // track size larger than the buffer is ignored.
    if (!visible.isEmpty() && unsigned(visible.width()) <= *width && unsigned(visible.height()) <= *height) {
        *width = unsigned(visible.width());
        *height = unsigned(visible.height());
    }
    std::memcpy(chroma, "I420", 4);
    // This frame supplies the pitches and line counts told to libvlc and then starts the pool;
    // later frames are created with the same size.
    auto layout = VlcYUVVideoFrame::create(int(*width), int(*height));
    for (int i = 0; i < 3; ++i) {
        pitches[i] = unsigned(layout->pitches[i]);
        lines[i] = unsigned(layout->lines[i]);
    }
    QMutexLocker lock(&self->m_mutex);
    self->m_width = int(*width);
    self->m_height = int(*height);
    self->m_pool.clear();
    self->m_pool.push_back(layout);
    return 1;
}

void VlcQmlSource::cleanupCallback(void *opaque)
{
    auto *self = static_cast<VlcQmlSource *>(opaque);
    QMutexLocker lock(&self->m_mutex);
    // The presented frame and image stay, so the last picture can still be shown after playback
    // ends.
    self->m_pool.clear();
    self->m_writing.reset();
}

void *VlcQmlSource::lockCallback(void *opaque, void **planes)
{
    auto *self = static_cast<VlcQmlSource *>(opaque);
    QMutexLocker lock(&self->m_mutex);
    std::shared_ptr<VlcYUVVideoFrame> free;
    for (const auto &candidate : self->m_pool) {
        // A count of 1 means only the pool holds the frame: it is neither being written, nor
        // presented, nor held by a reader.
        if (candidate.use_count() == 1) {
            free = candidate;
            break;
        }
    }
    if (!free) {
        free = VlcYUVVideoFrame::create(self->m_width, self->m_height);
        // With four frames pooled and all busy, the fifth stays outside the pool and is freed when
        // its last holder lets go.
        if (self->m_pool.size() < maxPool)
            self->m_pool.push_back(free);
    }
    // This reference keeps the frame alive and marked busy while libvlc writes through the raw
    // plane pointers.
    self->m_writing = free;
    for (int i = 0; i < 3; ++i)
        planes[i] = free->plane(i);
    return free.get();
}

void VlcQmlSource::unlockCallback(void *, void *, void *const *)
{
}

void VlcQmlSource::displayCallback(void *opaque, void *)
{
    auto *self = static_cast<VlcQmlSource *>(opaque);
    std::shared_ptr<VlcYUVVideoFrame> frame;
    QImage image;
    {
        QMutexLocker lock(&self->m_mutex);
        // Moving leaves m_writing empty, so a display call without a new lock finds no frame and
        // returns below.
        frame = std::move(self->m_writing);
        image = std::move(self->m_spareImage);
        self->m_spareImage = QImage();
    }
    if (!frame)
        return;
    // Converted here, on libvlc's thread, so that the GUI thread only shows it.
    // The spare picture is reused when no item holds it any more.
    if (!image.isDetached())
        image = QImage();
    YuvConverter::convert(*frame, image);
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_presented = frame;
        // Two images take turns: picture 1 goes into A, picture 2 into B with A becoming the
        // spare, and picture 3 into A again if nobody holds it.
        self->m_spareImage = std::move(self->m_presentedImage);
        self->m_presentedImage = std::move(image);
    }
    ++self->m_presentedCount;
    // exchange() gives the old value, so three pictures arriving before the GUI thread runs queue
    // one frameReady(), and its listeners read the newest.
    if (!self->m_notifyPending.exchange(true)) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                // Cleared before the signal, so a picture arriving while listeners run queues
                // another one.
                self->m_notifyPending = false;
                emit self->frameReady();
            },
            Qt::QueuedConnection);
    }
}
