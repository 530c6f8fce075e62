#pragma once

#include "shapes/media/VlcCommon.h"

#include <QObject>
#include <QPointer>

struct libvlc_media_player_t;
struct libvlc_event_t;
class VlcAudio;
class VlcInstance;
#include "shapes/media/VlcMedia.h"

/// A libvlc media player, owning its libvlc_media_player_t. Playback runs on
/// libvlc's threads; its events arrive as queued signals on the GUI thread.
/// The player does not own the media it opens. stop() and the destructor wait
/// for libvlc's threads to end. Without a usable instance every call does
/// nothing and the state stays Idle.
class VlcMediaPlayer : public QObject
{
    Q_OBJECT

public:
    explicit VlcMediaPlayer(VlcInstance *instance, QObject *parent = nullptr);
    ~VlcMediaPlayer() override;

    VlcMediaPlayer(const VlcMediaPlayer &) = delete;
    VlcMediaPlayer &operator=(const VlcMediaPlayer &) = delete;

    libvlc_media_player_t *core() const { return m_player; }
    VlcAudio *audio() const { return m_audio; }

    /// Sets the medium and plays it from the beginning.
    void open(VlcMedia *media);
    /// Sets the medium without playing it.
    void openOnly(VlcMedia *media);
    VlcMedia *currentMedia() const { return m_media; }

    void play();
    void pause();
    void resume();
    /// Playing becomes paused, anything else plays.
    void togglePause();
    void stop();

    Vlc::State state() const;
    /// Position 0..1, -1 while no length is known.
    float position() const;
    void setPosition(float position);
    /// Time in milliseconds, -1 without a medium.
    int time() const;
    void setTime(int milliseconds);
    /// Length in milliseconds, -1 or 0 while unknown.
    int length() const;
    /// Number of video tracks of the playing medium (0 for sound only, -1 unknown).
    int videoTrackCount() const;
    /// The native picture size of the first video output, empty when none.
    QSize videoSize() const;

signals:
    void stateChanged(Vlc::State state);
    void positionChanged(float position);
    void timeChanged(int milliseconds);
    void lengthChanged(int milliseconds);
    /// Number of video outputs changed (a picture started or ended).
    void vout(int count);
    void end();
    void error();

private:
    static void handleEvent(const libvlc_event_t *event, void *opaque);

    libvlc_media_player_t *m_player = nullptr;
    VlcAudio *m_audio = nullptr;
    QPointer<VlcMedia> m_media;
};
