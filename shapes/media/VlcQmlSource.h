#pragma once

#include "shapes/media/VlcYUVVideoFrame.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <vector>

#include "shapes/media/VlcMediaPlayer.h"

/// The picture source of a VlcMediaPlayer for QML: it takes the player's
/// decoded pictures (libvlc video callbacks, I420 with this source's pitches)
/// and keeps the last presented one, as a YUV frame and as an RGB picture, for
/// any number of VlcQmlVideoOutput items and for still captures.
///
/// Threads: libvlc's video output thread writes into free frames of a small
/// pool and hands each finished frame over under a mutex; frameReady() is
/// posted to the source's thread (the GUI thread) at most once per pending
/// frame. Readers hold the frame they got through its shared pointer, so a
/// frame is never rewritten while shown or converted. The last frame is kept
/// after the player stops (until another player is set).
struct libvlc_media_player_t;

class VlcQmlSource : public QObject
{
    Q_OBJECT

public:
    explicit VlcQmlSource(QObject *parent = nullptr);
    /// Stops the player it feeds and takes its callbacks back.
    ~VlcQmlSource() override;

    /// Feeds from `player` (null: from none). The callbacks are installed on
    /// the player before it plays; a player that plays already picks them up
    /// at its next start.
    void setPlayer(VlcMediaPlayer *player);
    VlcMediaPlayer *player() const { return m_player; }

    /// The last presented frame, null before the first.
    VlcYUVVideoFramePtr frame() const;
    /// The last presented frame as an RGB picture (null before the first).
    QImage image() const;
    /// Number of frames presented since the current player was set.
    quint64 framesPresented() const { return m_presentedCount.load(); }

signals:
    /// A new frame was presented (queued to the GUI thread; frames that
    /// arrive faster than the GUI thread takes them are coalesced).
    void frameReady();

private:
    static unsigned formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height,
                                   unsigned *pitches, unsigned *lines);
    static void cleanupCallback(void *opaque);
    static void *lockCallback(void *opaque, void **planes);
    static void unlockCallback(void *opaque, void *picture, void *const *planes);
    static void displayCallback(void *opaque, void *picture);

    void detachPlayer();

    QPointer<VlcMediaPlayer> m_player;
    // The player's handle, read by libvlc's threads.
    std::atomic<libvlc_media_player_t *> m_core{nullptr};
    mutable QMutex m_mutex;
    // The frames libvlc may write into; one is free when only the pool holds it.
    std::vector<std::shared_ptr<VlcYUVVideoFrame>> m_pool;
    std::shared_ptr<VlcYUVVideoFrame> m_writing;
    VlcYUVVideoFramePtr m_presented;
    QImage m_presentedImage;
    QImage m_spareImage;
    int m_width = 0;
    int m_height = 0;
    std::atomic<bool> m_notifyPending{false};
    std::atomic<quint64> m_presentedCount{0};
};
