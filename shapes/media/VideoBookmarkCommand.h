#pragma once

#include "document/Command.h"
#include "shapes/media/VideoBookmark.h"

#include <memory>

class Video;

/// The undo step of a change of a video's bookmarks and strokes: the
/// bookmarks and the child list before (taken when made) and after
/// (captureAfter), and the time to seek to with the video paused (-1: no
/// seek). Appended to the canvas's annotation-mode step, or pushed alone for
/// a removed bookmark. GUI thread only.
class VideoBookmarkCommand : public Command
{
public:
    explicit VideoBookmarkCommand(std::shared_ptr<Video> video);

    void captureAfter();
    void setTime(int time) { m_time = time; }
    int time() const { return m_time; }

    void redo() override;
    void undo() override;

private:
    std::shared_ptr<Video> m_video;
    VideoBookmarks m_bookmarksBefore;
    VideoBookmarks m_bookmarksAfter;
    QList<ShapePtr> m_childrenBefore;
    QList<ShapePtr> m_childrenAfter;
    int m_time = -1;
};
