#pragma once

#include "shapes/media/VlcYUVVideoFrame.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>

#include "shapes/media/VlcQmlSource.h"

/// The QML item that shows the pictures of a VlcQmlSource (QML type
/// "VlcVideoOutput" 1.1 of the module "VlcVideoOutput"). Several items may
/// show one source. The picture goes into a texture node, so the item works
/// with the software and the OpenGL scene graph. It keeps the frame it shows
/// (frame()) for still captures. GUI thread (the scene graph reads the picture
/// while the GUI thread is blocked).
class VlcQmlVideoOutput : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(VlcQmlSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)

public:
    /// How the picture fills the item.
    enum FillMode { Stretch = 0, PreserveAspectFit = 1, PreserveAspectCrop = 2 };
    Q_ENUM(FillMode)

    explicit VlcQmlVideoOutput(QQuickItem *parent = nullptr);
    ~VlcQmlVideoOutput() override;

    /// Registers the QML type "VlcVideoOutput" 1.1; safe to call often.
    static void registerQmlType();

    VlcQmlSource *source() const { return m_source; }
    /// Shows `source` (null: nothing; the last picture is dropped).
    void setSource(VlcQmlSource *source);
    int fillMode() const { return m_fillMode; }
    void setFillMode(int mode);

    /// The YUV frame shown now, null before the first.
    VlcYUVVideoFramePtr frame() const { return m_frame; }
    /// Pictures taken from the source and scene-graph updates that showed a new one.
    quint64 framesReceived() const { return m_framesReceived; }
    quint64 framesShown() const { return m_framesShown; }

signals:
    void sourceChanged();
    void fillModeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void takeFrame();
    QRectF pictureRect(QSize picture) const;

    QPointer<VlcQmlSource> m_source;
    QMetaObject::Connection m_connection;
    int m_fillMode = PreserveAspectFit;
    VlcYUVVideoFramePtr m_frame;
    QImage m_image;
    bool m_imageChanged = false;
    quint64 m_framesReceived = 0;
    quint64 m_framesShown = 0;
};
