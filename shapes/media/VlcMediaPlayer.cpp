/*
 * Drives one libvlc player and turns its events into Qt signals. Control calls go straight to
 * libvlc from the caller's thread, and the getters ask libvlc each time, so state() may already be
 * ahead of the last stateChanged(). Events take the other way: handleEvent runs on a libvlc
 * thread, copies the value it needs and queues a call that emits the signal on this object's
 * thread. Without a handle the controls do nothing and the getters give Idle, -1 or an empty size.
 */
#include "shapes/media/VlcMediaPlayer.h"

#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMedia.h"

#include <vlc/vlc.h>

#include <QSize>

namespace {
// The constructor attaches and the destructor detaches by this one list, so a type added here is
// covered in both; it also needs a case in handleEvent to have an effect.
const libvlc_event_type_t playerEvents[] = {
    libvlc_MediaPlayerOpening,        libvlc_MediaPlayerBuffering,     libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,         libvlc_MediaPlayerStopped,       libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerPositionChanged, libvlc_MediaPlayerTimeChanged,
    libvlc_MediaPlayerLengthChanged,  libvlc_MediaPlayerVout,
};
}

VlcMediaPlayer::VlcMediaPlayer(VlcInstance *instance, QObject *parent)
    : QObject(parent)
{
    VlcCommon::registerMetaTypes();
    libvlc_instance_t *core = instance ? instance->core() : nullptr;
    if (core)
        m_player = libvlc_media_player_new(core);
    if (m_player) {
        libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_player);
        for (libvlc_event_type_t type : playerEvents)
            libvlc_event_attach(events, type, &VlcMediaPlayer::handleEvent, this);
    }
    // Made even without a handle, so audio() is not null; VlcAudio tests core() itself.
    m_audio = new VlcAudio(this);
}

VlcMediaPlayer::~VlcMediaPlayer()
{
    if (!m_player)
        return;
    // Events are detached before the stop, so stopping here posts no Stopped to an object that is
    // going away.
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_player);
    for (libvlc_event_type_t type : playerEvents)
        libvlc_event_detach(events, type, &VlcMediaPlayer::handleEvent, this);
    libvlc_media_player_stop(m_player);
    libvlc_media_player_release(m_player);
}

void VlcMediaPlayer::open(VlcMedia *media)
{
    openOnly(media);
    play();
}

void VlcMediaPlayer::openOnly(VlcMedia *media)
{
    // The QPointer turns null when the medium is destroyed elsewhere, while libvlc holds its own
    // reference to the handle it is given.
    m_media = media;
    if (m_player)
        libvlc_media_player_set_media(m_player, media ? media->core() : nullptr);
}

void VlcMediaPlayer::play()
{
    if (m_player)
        libvlc_media_player_play(m_player);
}

void VlcMediaPlayer::pause()
{
    // Media that cannot pause, such as some live streams, keep playing. set_pause with 1 is not a
    // toggle, so a second call leaves the player paused.
    if (m_player && libvlc_media_player_can_pause(m_player))
        libvlc_media_player_set_pause(m_player, 1);
}

void VlcMediaPlayer::resume()
{
    if (m_player)
        libvlc_media_player_set_pause(m_player, 0);
}

void VlcMediaPlayer::togglePause()
{
    if (!m_player)
        return;
    if (state() == Vlc::Playing)
        pause();
    else if (state() == Vlc::Paused)
        resume();
    else
        play();
}

void VlcMediaPlayer::stop()
{
    if (m_player)
        libvlc_media_player_stop(m_player);
}

Vlc::State VlcMediaPlayer::state() const
{
    return m_player ? Vlc::State(libvlc_media_player_get_state(m_player)) : Vlc::Idle;
}

float VlcMediaPlayer::position() const
{
    return m_player ? libvlc_media_player_get_position(m_player) : -1.0f;
}

void VlcMediaPlayer::setPosition(float position)
{
    if (m_player)
        libvlc_media_player_set_position(m_player, position);
}

int VlcMediaPlayer::time() const
{
    // libvlc counts in 64 bits; an int of milliseconds reaches 2147483647, about 24.8 days.
    return m_player ? int(libvlc_media_player_get_time(m_player)) : -1;
}

void VlcMediaPlayer::setTime(int milliseconds)
{
    if (m_player)
        libvlc_media_player_set_time(m_player, milliseconds);
}

int VlcMediaPlayer::length() const
{
    return m_player ? int(libvlc_media_player_get_length(m_player)) : -1;
}

int VlcMediaPlayer::videoTrackCount() const
{
    return m_player ? libvlc_video_get_track_count(m_player) : -1;
}

QSize VlcMediaPlayer::videoSize() const
{
    unsigned width = 0;
    unsigned height = 0;
    // libvlc answers 0 on success; anything else, as before the first picture, gives an empty
    // size.
    if (!m_player || libvlc_video_get_size(m_player, 0, &width, &height) != 0)
        return QSize();
    return QSize(int(width), int(height));
}

void VlcMediaPlayer::handleEvent(const libvlc_event_t *event, void *opaque)
{
    // A libvlc thread: only post to the GUI thread.
    auto *self = static_cast<VlcMediaPlayer *>(opaque);
    // Queued calls run in the order posted and are dropped if the object is destroyed first.
    // Leaving the callback first also matters because listeners may call back into libvlc, which
    // must not be done from its event callbacks.
    auto post = [self](auto call) { QMetaObject::invokeMethod(self, call, Qt::QueuedConnection); };
    switch (event->type) {
    case libvlc_MediaPlayerOpening:
        post([self] { emit self->stateChanged(Vlc::Opening); });
        break;
    // Nothing is sent for buffering, so stateChanged() does not carry Vlc::Buffering.
    case libvlc_MediaPlayerBuffering:
        break;
    case libvlc_MediaPlayerPlaying:
        post([self] { emit self->stateChanged(Vlc::Playing); });
        break;
    case libvlc_MediaPlayerPaused:
        post([self] { emit self->stateChanged(Vlc::Paused); });
        break;
    case libvlc_MediaPlayerStopped:
        post([self] { emit self->stateChanged(Vlc::Stopped); });
        break;
    case libvlc_MediaPlayerEndReached:
        // One queued call sends both, so listeners of end() find the state change already
        // delivered.
        post([self] {
            emit self->stateChanged(Vlc::Ended);
            emit self->end();
        });
        break;
    case libvlc_MediaPlayerEncounteredError:
        post([self] {
            emit self->stateChanged(Vlc::Error);
            emit self->error();
        });
        break;
    case libvlc_MediaPlayerPositionChanged: {
        const float position = event->u.media_player_position_changed.new_position;
        post([self, position] { emit self->positionChanged(position); });
        break;
    }
    case libvlc_MediaPlayerTimeChanged: {
        const int time = int(event->u.media_player_time_changed.new_time);
        post([self, time] { emit self->timeChanged(time); });
        break;
    }
    case libvlc_MediaPlayerLengthChanged: {
        const int length = int(event->u.media_player_length_changed.new_length);
        post([self, length] { emit self->lengthChanged(length); });
        break;
    }
    case libvlc_MediaPlayerVout: {
        const int count = event->u.media_player_vout.new_count;
        post([self, count] { emit self->vout(count); });
        break;
    }
    default:
        break;
    }
}
