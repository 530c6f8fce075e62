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

signals:
    void volumeChanged(int volume);

private:
    VlcMediaPlayer *m_player;
    int m_volume = 100;
};
