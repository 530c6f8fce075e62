#include "shapes/media/VlcAudio.h"

#include "shapes/media/VlcMediaPlayer.h"

#include <vlc/vlc.h>

#include <algorithm>

VlcAudio::VlcAudio(VlcMediaPlayer *player)
    : QObject(player)
    , m_player(player)
{
}

void VlcAudio::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 200);
    // libvlc keeps the value on the player while no sound output exists and
    // hands it to the next one; its getter answers -1 then, so the value is
    // kept here too.
    if (m_player->core())
        libvlc_audio_set_volume(m_player->core(), volume);
    if (volume == m_volume)
        return;
    m_volume = volume;
    emit volumeChanged(volume);
}

void VlcAudio::setMuted(bool muted)
{
    m_muted = muted;
    if (m_player->core())
        libvlc_audio_set_mute(m_player->core(), muted ? 1 : 0);
}
