#pragma once

#include "shapes/media/AsyncJob.h"

#include <QPointer>

class Video;

/// The preload of one Video's first frame: start() asks the video to play
/// muted until its first frame is taken (Video::beginPreload); the video
/// emits finished when done and canceled when it is destroyed. At the queue's
/// job limit the video's preload is stopped (Video::endPreload).
class PreloadJob : public AsyncJob
{
    Q_OBJECT

public:
    explicit PreloadJob(Video *video);

    void start() override;
    void timeOut() override;
    Video *video() const { return m_video; }

private slots:
    void videoDestroyed();

private:
    QPointer<Video> m_video;
};
