#pragma once

#include <QObject>

class VlcMediaPlayer;

/// The sound of one VlcMediaPlayer (made and owned by it).
class VlcAudio : public QObject
{
    Q_OBJECT

public:
    explicit VlcAudio(VlcMediaPlayer *player);

    /// The volume last set, 0..200 (100 is unchanged), also while no sound
    /// output exists yet (libvlc applies it when one opens).
    int volume() const { return m_volume; }
    void setVolume(int volume);
    /// Mutes or unmutes the sound output (kept by libvlc for the next one).
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }

signals:
    void volumeChanged(int volume);

private:
    VlcMediaPlayer *m_player;
    int m_volume = 100;
    bool m_muted = false;
};
