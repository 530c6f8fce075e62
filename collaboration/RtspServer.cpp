/*
 * Keeps one stream running on a thread of the global pool. start() binds the server and hands its
 * loop to the pool, and stop() quits the loop, waits on the semaphore the pooled thread releases,
 * and only then frees the handle. A non-null loop in m_handle is what counts as running.
 */
#include "collaboration/RtspServer.h"

#include <QThreadPool>

RtspServer::RtspServer(const QString &address, int port, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_port(port)
{
}

RtspServer::~RtspServer()
{
    // Never leaves a loop running on freed handles.
    stop();
}

QString RtspServer::launchDescription()
{
    return QStringLiteral("( %1 )").arg(QStringLiteral(
        "ximagesrc use-damage=false show-pointer=true do-timestamp=true ! queue ! videoscale ! "
        "capsfilter caps=video/x-raw,width=1920,height=1080,framerate=25/1 ! videoconvert ! "
        "x264enc bitrate=4096 tune=zerolatency key-int-max=25 ! rtph264pay config-interval=0 name=pay0 pt=96"));
}

bool RtspServer::start()
{
    if (isRunning())
        return true;
    // The server keeps this pointer into the object, so m_filter has to stay in place until stop()
    // is done.
    m_handle = Rtsp::setUpServer(m_address, m_port, launchDescription(), m_filter ? &m_filter : nullptr);
    if (!m_handle.loop)
        return false;
    // The thread works on its own copy, as shutDown() resets m_handle.
    const RtspHandle handle = m_handle;
    QSemaphore *ended = &m_loopEnded;
    QThreadPool::globalInstance()->start([handle, ended] {
        Rtsp::runLoop(handle);
        ended->release();
    });
    return true;
}

void RtspServer::closeRefusedClients()
{
    if (isRunning() && m_filter)
        Rtsp::closeRefusedClients(m_handle, &m_filter);
}

void RtspServer::stop()
{
    if (!isRunning())
        return;
    Rtsp::quitLoop(m_handle);
    // The server is torn down only after its loop has left the context.
    m_loopEnded.acquire();
    // Leaves the handle all null, so start() may bind anew.
    Rtsp::shutDown(m_handle);
}
