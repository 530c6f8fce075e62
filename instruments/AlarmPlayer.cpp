#include "instruments/AlarmPlayer.h"

#include "shapes/media/VlcInstance.h"

#include <vlc/vlc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

std::function<void()> &playHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

AlarmPlayer::AlarmPlayer(QObject *parent)
    : QObject(parent)
{
}

AlarmPlayer::~AlarmPlayer()
{
    if (m_player) {
        libvlc_media_player_stop(m_player);
        libvlc_media_player_release(m_player);
    }
}

void AlarmPlayer::setPlayHook(std::function<void()> hook)
{
    playHook() = std::move(hook);
}

bool AlarmPlayer::prepare()
{
    if (m_prepared)
        return m_player != nullptr;
    m_prepared = true;
    if (!vlcInstance || !vlcInstance->isValid())
        return false;
    QFile source(QStringLiteral(":/wav/alarm.wav"));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    auto file = std::make_unique<QTemporaryFile>();
    file->setFileTemplate(QDir::tempPath() + QStringLiteral("/kelpalumo-alarm-XXXXXX.wav"));
    if (!file->open() || file->write(source.readAll()) != source.size() || !file->flush())
        return false;
    libvlc_media_t *media = libvlc_media_new_path(vlcInstance->core(), QFile::encodeName(file->fileName()).constData());
    if (!media)
        return false;
    m_player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    if (m_player)
        m_file = std::move(file);
    return m_player != nullptr;
}

void AlarmPlayer::play()
{
    if (const auto &hook = playHook()) {
        hook();
        return;
    }
    if (!prepare())
        return;
    libvlc_media_player_stop(m_player);
    libvlc_media_player_play(m_player);
}
