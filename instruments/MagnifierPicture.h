#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

class VlcQmlSource;

/// The round picture of a video magnifier (QML type "MagnifierPicture" 1.0 of
/// the module "KelpaLumo.Instruments"): what its video output item shows
/// inside the circle the item fills, drawn into one picture with a smooth
/// round edge and shown through a texture node, so that every scene
/// renderer draws it (a mask of the scene graph needs OpenGL).
///
/// The output (`output`, a VlcVideoOutput of the magnifier placed, scaled and
/// turned as the magnified video) only gives its place and its source: it is
/// hidden and paints nothing itself. The picture is drawn again when the
/// source presents a frame, when the output or the item move or change size.
/// GUI thread (the picture is drawn in the polish step, the scene graph only
/// takes it).
class MagnifierPicture : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *output READ output WRITE setOutput NOTIFY outputChanged)

public:
    explicit MagnifierPicture(QQuickItem *parent = nullptr);
    ~MagnifierPicture() override;

    /// Registers the QML type; safe to call often.
    static void registerQmlType();

    QQuickItem *output() const { return m_output; }
    void setOutput(QQuickItem *output);

    /// Shows `still` as the output's picture until its source presents a
    /// frame (a paused video's last picture; tests).
    void setStill(const QImage &still);
    /// The picture drawn last (device pixels), null before the first.
    QImage picture() const { return m_picture; }
    /// Pictures drawn, and taken by the scene graph.
    quint64 framesDrawn() const { return m_framesDrawn; }
    quint64 framesShown() const { return m_framesShown; }

signals:
    void outputChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void redraw();
    void followSource();
    /// Where the output shows its frame in its own coordinates (its fill mode).
    QRectF frameRect(QSize frame) const;

    QPointer<QQuickItem> m_output;
    QList<QMetaObject::Connection> m_outputConnections;
    QPointer<VlcQmlSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    QImage m_frame;
    QImage m_picture;
    // The circle at the size last drawn, opaque inside.
    QImage m_mask;
    bool m_pictureChanged = false;
    quint64 m_framesDrawn = 0;
    quint64 m_framesShown = 0;
};
