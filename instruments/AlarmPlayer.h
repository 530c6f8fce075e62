#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QTemporaryFile;
struct libvlc_media_player_t;

/// The stopwatches' alarm: plays ":/wav/alarm.wav" once per play() through
/// the global libvlc instance. Nothing is loaded before the first play; the
/// sound is then copied to a temporary file (libvlc cannot read resources)
/// and the one player is reused. Without libvlc or an audio device nothing is
/// heard and nothing fails.
///
/// Tests replace the playing with setPlayHook to count plays. GUI thread only.
class AlarmPlayer : public QObject
{
    Q_OBJECT

public:
    explicit AlarmPlayer(QObject *parent = nullptr);
    ~AlarmPlayer() override;

    /// Plays the alarm from its start.
    void play();

    /// Replaces the playing of every alarm player; an empty function restores
    /// libvlc.
    static void setPlayHook(std::function<void()> hook);

private:
    bool prepare();

    std::unique_ptr<QTemporaryFile> m_file;
    libvlc_media_player_t *m_player = nullptr;
    bool m_prepared = false;
};
