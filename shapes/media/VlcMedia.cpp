/*
 * Wraps one libvlc medium: the constructor makes the handle, attaches the event callback and adds
 * the instance's options; the destructor detaches and releases. libvlc calls handleEvent on its
 * own threads, where the value is copied out of the event and a queued call emits the signal on
 * the object's thread. Without a handle, setting options does nothing and the getters give Idle
 * and -1.
 */
#include "shapes/media/VlcMedia.h"

#include "shapes/media/VlcInstance.h"

#include <vlc/vlc.h>

#include <QDir>

namespace {
const libvlc_event_type_t mediaEvents[] = {libvlc_MediaStateChanged, libvlc_MediaDurationChanged};
}

VlcMedia::VlcMedia(const QString &location, bool localFile, VlcInstance *instance)
    : m_location(location)
    , m_localFile(localFile)
{
    VlcCommon::registerMetaTypes();
    // Asking for the core sets libvlc up when this is its first use, so making a medium can be
    // slow once.
    libvlc_instance_t *core = instance ? instance->core() : nullptr;
    if (!core)
        return;
    if (localFile)
        m_media = libvlc_media_new_path(core, QDir::toNativeSeparators(location).toUtf8().constData());
    else
        m_media = libvlc_media_new_location(core, location.toUtf8().constData());
    if (!m_media)
        return;
    libvlc_event_manager_t *events = libvlc_media_event_manager(m_media);
    for (libvlc_event_type_t type : mediaEvents)
        libvlc_event_attach(events, type, &VlcMedia::handleEvent, this);
    setOptions(instance->mediaOptions());
}

VlcMedia::~VlcMedia()
{
    if (!m_media)
        return;
    // Detaching waits for a callback that is running, so none reaches this
    // object afterwards; queued calls die with it.
    libvlc_event_manager_t *events = libvlc_media_event_manager(m_media);
    // Type, function and pointer must equal those attached, or libvlc would keep calling into a
    // destroyed object.
    for (libvlc_event_type_t type : mediaEvents)
        libvlc_event_detach(events, type, &VlcMedia::handleEvent, this);
    libvlc_media_release(m_media);
}

void VlcMedia::setOption(const QString &option)
{
    if (m_media)
        libvlc_media_add_option(m_media, option.toUtf8().constData());
}

void VlcMedia::setOptions(const QStringList &options)
{
    for (const QString &option : options)
        setOption(option);
}

Vlc::State VlcMedia::state() const
{
    return m_media ? Vlc::State(libvlc_media_get_state(m_media)) : Vlc::Idle;
}

qint64 VlcMedia::duration() const
{
    return m_media ? qint64(libvlc_media_get_duration(m_media)) : -1;
}

void VlcMedia::handleEvent(const libvlc_event_t *event, void *opaque)
{
    // A libvlc thread: only post to the GUI thread.
    auto *self = static_cast<VlcMedia *>(opaque);
    if (event->type == libvlc_MediaStateChanged) {
        // Read now, since the event is valid only during this callback and the lambda runs later.
        const auto state = Vlc::State(event->u.media_state_changed.new_state);
        QMetaObject::invokeMethod(self, [self, state] { emit self->stateChanged(state); }, Qt::QueuedConnection);
    } else if (event->type == libvlc_MediaDurationChanged) {
        const qint64 duration = event->u.media_duration_changed.new_duration;
        QMetaObject::invokeMethod(self, [self, duration] { emit self->durationChanged(duration); },
                                  Qt::QueuedConnection);
    }
}
