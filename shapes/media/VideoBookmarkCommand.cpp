/*
 * Holds two snapshots of a video's bookmarks and strokes and hands one or the other to
 * applyBookmarkState. Construction must come before the change and captureAfter() after it.
 */
#include "shapes/media/VideoBookmarkCommand.h"

#include "shapes/media/Video.h"

VideoBookmarkCommand::VideoBookmarkCommand(std::shared_ptr<Video> video)
    : m_video(std::move(video))
{
    if (!m_video)
        return;
    m_bookmarksBefore = m_video->bookmarkState();
    m_childrenBefore = m_video->children();
}

void VideoBookmarkCommand::captureAfter()
{
    if (!m_video)
        return;
    m_bookmarksAfter = m_video->bookmarkState();
    m_childrenAfter = m_video->children();
}

void VideoBookmarkCommand::redo()
{
    if (m_video)
        m_video->applyBookmarkState(m_bookmarksAfter, m_childrenAfter, m_time);
    Command::redo();
}

// Runs in the reverse order of redo, with the base step first. Without a video only the base step
// runs.
void VideoBookmarkCommand::undo()
{
    Command::undo();
    if (m_video)
        m_video->applyBookmarkState(m_bookmarksBefore, m_childrenBefore, m_time);
}
