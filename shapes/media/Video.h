#pragma once

#include "canvas/Scrollable.h"
#include "document/Container.h"

/// A video player shape playing a local file or a web address.
/// Made empty by the shape factory and filled by load().
class Video : public Container, public Scrollable
{
    Q_OBJECT

public:
    Video(QString path, QObject *parent = nullptr);
    Video(const Video &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool clipsChildren() const override;
    /// Content wider than the shape: a press on the strip below the picture
    /// (the lowest 30 px inside the frame) scrolls it sideways.
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;

    // Scrollable: the content scrolls sideways inside the frame; until the
    // content is laid out it is as wide as the frame.
    double scrollOffset() const override { return m_scrollOffset; }
    void setScrollOffset(double offset) override;
    double contentHeight() const override;
    double viewportHeight() const override;
    double visibleHeight() const override;
    double headerHeight() const override { return m_headerHeight; }
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }
    void setContentExtent(double extent) { m_contentExtent = extent; }
    void setHeaderHeight(double height) { m_headerHeight = height; }

    /// Set when the player could not play the video's address.
    bool playbackFailed() const { return m_playbackFailed; }
    void setPlaybackFailed(bool failed) { m_playbackFailed = failed; }
    /// Writes the video's page link to the log when its playback failed.
    void logIfUnloaded() const;


private:
    QString m_path;
    double m_scrollOffset = 0;
    double m_contentExtent = 0;
    double m_headerHeight = 0;
    bool m_playbackFailed = false;
};
