#pragma once

#include "shapes/media/VlcCommon.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct libvlc_media_t;
struct libvlc_event_t;
class VlcInstance;

/// One medium of libvlc (a local file or a network address), owning its
/// libvlc_media_t. libvlc reports state changes on its own threads; they arrive
/// here as queued signals on the object's thread (the GUI thread). Without a
/// usable instance the medium has no handle and reports nothing.
class VlcMedia : public QObject
{
    Q_OBJECT

public:
    /// A medium for `location`: a file path when `localFile` is set, else a URL.
    /// The instance's media options (the proxy) are added to it.
    VlcMedia(const QString &location, bool localFile, VlcInstance *instance);
    ~VlcMedia() override;

    VlcMedia(const VlcMedia &) = delete;
    VlcMedia &operator=(const VlcMedia &) = delete;

    libvlc_media_t *core() const { return m_media; }
    QString currentLocation() const { return m_location; }
    bool isLocalFile() const { return m_localFile; }

    /// Adds an option (":name=value") read when the medium is opened.
    void setOption(const QString &option);
    void setOptions(const QStringList &options);

    Vlc::State state() const;
    /// Length in milliseconds, -1 while unknown.
    qint64 duration() const;

signals:
    void stateChanged(Vlc::State state);
    void durationChanged(qint64 milliseconds);

private:
    static void handleEvent(const libvlc_event_t *event, void *opaque);

    libvlc_media_t *m_media = nullptr;
    QString m_location;
    bool m_localFile = false;
};
