#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTemporaryFile;
struct libvlc_media_player_t;

/// Something that plays one sound, from its start, without waiting for it.
class SoundPlayer
{
public:
    virtual ~SoundPlayer();
    virtual void play() = 0;
};

/// One of the program's resource sounds (":/wav/...") played through the
/// global libvlc instance. Nothing is loaded before the first play; the
/// sound is then copied to a temporary file (libvlc cannot read resources)
/// and the one player is reused. play() returns at once: libvlc plays on
/// its own threads. Without libvlc, an audio device or the resource nothing
/// is heard and nothing fails. GUI thread only.
class ResourceSound : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    /// `resource` is the sound's resource path, `name` a word for the
    /// temporary file's name.
    ResourceSound(const QString &resource, const QString &name, QObject *parent = nullptr);
    ~ResourceSound() override;

    void play() override;
    QString resource() const { return m_resource; }

private:
    bool prepare();

    QString m_resource;
    QString m_name;
    std::unique_ptr<QTemporaryFile> m_file;
    libvlc_media_player_t *m_player = nullptr;
    bool m_prepared = false;
};
