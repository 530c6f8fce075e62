#pragma once

#include <QObject>

#include <functional>

class ResourceSound;

/// The stopwatches' alarm: plays ":/wav/alarm.wav" once per play() through
/// the global libvlc instance (a ResourceSound: nothing is loaded before the
/// first play, and without libvlc or an audio device nothing is heard and
/// nothing fails).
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
    ResourceSound *m_sound;
};
