/*
 * Plays the alarm sound through an owned sound object, unless a hook shared by every player is
 * set.
 */
#include "instruments/AlarmPlayer.h"

#include "instruments/ResourceSound.h"

namespace {

std::function<void()> &playHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

AlarmPlayer::AlarmPlayer(QObject *parent)
    : QObject(parent)
    , m_sound(new ResourceSound(QStringLiteral(":/wav/alarm.wav"), QStringLiteral("alarm"), this))
{
}

AlarmPlayer::~AlarmPlayer() = default;

void AlarmPlayer::setPlayHook(std::function<void()> hook)
{
    playHook() = std::move(hook);
}

void AlarmPlayer::play()
{
    // An empty function tests false, so the sound plays instead.
    if (const auto &hook = playHook()) {
        hook();
        return;
    }
    m_sound->play();
}
