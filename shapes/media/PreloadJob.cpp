/*
 * Passes the queue's calls on to the video while it lives; once it is gone, start does nothing and
 * a time-out emits finished itself.
 */
#include "shapes/media/PreloadJob.h"

#include "shapes/media/Video.h"

PreloadJob::PreloadJob(Video *video)
    : m_video(video)
{
    connect(video, &QObject::destroyed, this, &PreloadJob::videoDestroyed);
}

void PreloadJob::start()
{
    if (m_video)
        m_video->beginPreload();
}

void PreloadJob::timeOut()
{
    if (m_video)
        m_video->endPreload();
    else
        emit finished(this);
}

void PreloadJob::videoDestroyed()
{
    m_video = nullptr;
}
