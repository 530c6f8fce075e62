/*
 * Plays a sound by giving libvlc a path on disk: play() goes through prepare(), whose first call
 * writes the resource out and builds the player that later calls reuse.
 */
#include "instruments/ResourceSound.h"

#include "shapes/media/VlcInstance.h"

#include <vlc/vlc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

SoundPlayer::~SoundPlayer() = default;

ResourceSound::ResourceSound(const QString &resource, const QString &name, QObject *parent)
    : QObject(parent)
    , m_resource(resource)
    , m_name(name)
{
}

ResourceSound::~ResourceSound()
{
    // The file in m_file outlives the player, since members are destroyed after this body.
    if (m_player) {
        libvlc_media_player_stop(m_player);
        libvlc_media_player_release(m_player);
    }
}

bool ResourceSound::prepare()
{
    // A failed first attempt is final: later calls return false without trying again.
    if (m_prepared)
        return m_player != nullptr;
    m_prepared = true;
    if (!vlcInstance || !vlcInstance->isValid())
        return false;
    QFile source(m_resource);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    auto file = std::make_unique<QTemporaryFile>();
    file->setFileTemplate(QDir::tempPath() + QStringLiteral("/kelpalumo-%1-XXXXXX.wav").arg(m_name));
    if (!file->open() || file->write(source.readAll()) != source.size() || !file->flush())
        return false;
    libvlc_media_t *media = libvlc_media_new_path(vlcInstance->core(), QFile::encodeName(file->fileName()).constData());
    if (!media)
        return false;
    m_player = libvlc_media_player_new_from_media(media);
    // The player holds its own reference to the media.
    libvlc_media_release(media);
    if (m_player)
        m_file = std::move(file);
    return m_player != nullptr;
}

void ResourceSound::play()
{
    if (!prepare())
        return;
    // Stopping first makes a repeated play start from the beginning.
    libvlc_media_player_stop(m_player);
    libvlc_media_player_play(m_player);
}
