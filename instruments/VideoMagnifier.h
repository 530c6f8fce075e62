#pragma once

#include "document/FramedShape.h"
#include "shapes/media/VlcQmlSource.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>

class QQuickItem;

/// A round magnifying glass over a playing video: a circle (160 px across
/// when made) with a blue rim that shows the part of its video under it,
/// enlarged. Its picture is entirely a QML item (qrc:/VideoMagnifier.qml, in
/// the canvas's engine) holding a video output fed by the video's source,
/// placed as the magnified video, whose picture a MagnifierPicture draws
/// round.
///
/// The video (shapes/media/Video, below this folder) makes it by its type
/// name and drives it through the slots below, by their names: inside the video (child shape: not on the page, its item a
/// child of the video's item, moving, turning and scaling with the video) or
/// free on the page (a shape of its own, magnifying the video from outside).
/// The video passes its centre, rotation and size after every change; equal
/// values change nothing on the item.
///
/// Saving: a free magnifier is written both as a page shape and under its
/// video's "magnifier" key (older readers open the file as before); on
/// reading, resolveReferences binds the page entry to the magnifier the
/// page's video made from its "magnifier" entry in the same read (same id),
/// so the lesson comes back with one magnifier, fed by its video.
///
/// Geometry in page pixels. GUI thread only.
class VideoMagnifier : public FramedShape
{
    Q_OBJECT

public:
    explicit VideoMagnifier(QObject *parent = nullptr);
    /// A copy of the frame, the id and the video values, without the source
    /// (the deep clone).
    VideoMagnifier(const VideoMagnifier &other);

    /// clone(false): a default magnifier with the same parent, nothing of
    /// this one copied. clone(true) (page copies, the snapshot a save writes
    /// from): the copy constructor.

    // Shape
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool needsOwnItem() const override;
    QQuickItem *quickItem() override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive) override;

public slots:
    /// The video's picture source (not owned); it reaches the item's video
    /// output when the item is made.
    void setSource(VlcQmlSource *source);
    void setVideoScale(double scale);
    /// Inside its video's item (true) or free on the page (false).
    void setChildShape(bool childShape);
    bool isChildShape() const { return m_childShape; }
    void setVideoSize(QSizeF size);
    void setVideoCenter(QPointF centre);
    void setVideoRotation(double rotation);

public:
    VlcQmlSource *source() const { return m_source; }
    double videoScale() const { return m_videoScale; }
    QSizeF videoSize() const { return m_videoSize; }
    QPointF videoCenter() const { return m_videoCenter; }
    double videoRotation() const { return m_videoRotation; }

    /// Makes the QML item (null while the parent is not a canvas with a QML
    /// scene); the caller owns it.
    QQuickItem *createQuickItem();

private:
    QPointer<VlcQmlSource> m_source;
    double m_videoScale = 2.0;
    bool m_childShape = true;
    QSizeF m_videoSize{-1, -1};
    double m_videoRotation = 0;
    QPointF m_videoCenter;
};
