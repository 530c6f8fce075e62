/*
 * Moves pictures from a source into the Qt Quick scene graph. Each frameReady() leads to
 * takeFrame(), which keeps the frame and its RGB image, sets m_imageChanged and asks for a
 * repaint. updatePaintNode() makes a new texture only when that flag is set or the node has none;
 * after a resize or a new fill mode it just recomputes the rectangles.
 */
#include "shapes/media/VlcQmlVideoOutput.h"

#include "shapes/media/VlcQmlSource.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

VlcQmlVideoOutput::VlcQmlVideoOutput(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

VlcQmlVideoOutput::~VlcQmlVideoOutput()
{
    disconnect(m_connection);
}

void VlcQmlVideoOutput::registerQmlType()
{
    static const bool registered = [] {
        qmlRegisterType<VlcQmlVideoOutput>("VlcVideoOutput", 1, 1, "VlcVideoOutput");
        qmlRegisterUncreatableType<VlcQmlSource>("VlcVideoOutput", 1, 1, "VlcSource",
                                                 QStringLiteral("made by the video shapes"));
        return true;
    }();
    (void)registered;
}

void VlcQmlVideoOutput::setSource(VlcQmlSource *source)
{
    if (source == m_source)
        return;
    disconnect(m_connection);
    m_source = source;
    m_frame.reset();
    m_image = QImage();
    m_imageChanged = true;
    if (source) {
        m_connection = connect(source, &VlcQmlSource::frameReady, this, &VlcQmlVideoOutput::takeFrame);
        // The source may already hold a frame, for example from a stopped player, and no further
        // signal would announce it.
        takeFrame();
    }
    update();
    emit sourceChanged();
}

void VlcQmlVideoOutput::setFillMode(int mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    update();
    emit fillModeChanged();
}

void VlcQmlVideoOutput::takeFrame()
{
    if (!m_source)
        return;
    VlcYUVVideoFramePtr frame = m_source->frame();
    // Comparing pointers is enough, because m_frame keeps the old frame alive and its address
    // cannot be reused for another.
    if (!frame || frame == m_frame)
        return;
    m_frame = std::move(frame);
    m_image = m_source->image();
    m_imageChanged = true;
    ++m_framesReceived;
    update();
}

QRectF VlcQmlVideoOutput::pictureRect(QSize picture) const
{
    const QRectF box(0, 0, width(), height());
    if (m_fillMode == Stretch || picture.isEmpty())
        return box;
    // A 1920 x 1080 picture in a 400 x 400 item becomes 400 x 225 at y = 87.5 when fitted, and
    // about 711 x 400 at x = -155.6 when cropped.
    QSizeF size(picture);
    size.scale(box.size(), m_fillMode == PreserveAspectCrop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

QSGNode *VlcQmlVideoOutput::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
    if (m_image.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGSimpleTextureNode;
        // The node deletes the old texture when a new one is set, and the last one when it goes
        // itself.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, even if this image was already shown through an earlier node.
        m_imageChanged = true;
    }
    if (m_imageChanged || !node->texture()) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
        ++m_framesShown;
    }
    node->setRect(pictureRect(m_image.size()));
    // The item does not clip, so the overhang is cut off in picture coordinates. With 1920 x 1080
    // in 400 x 400, 155.6 of 711.1 units lie to the left, so the source rectangle starts at x =
    // 420 and is 1080 wide.
    if (m_fillMode == PreserveAspectCrop) {
        const QRectF shown = node->rect().intersected(QRectF(0, 0, width(), height()));
        const QRectF full = node->rect();
        const QSizeF picture(m_image.size());
        node->setSourceRect(QRectF((shown.x() - full.x()) / full.width() * picture.width(),
                                   (shown.y() - full.y()) / full.height() * picture.height(),
                                   shown.width() / full.width() * picture.width(),
                                   shown.height() / full.height() * picture.height()));
        node->setRect(shown);
    } else {
        // Undoes a source rectangle left over from crop mode.
        node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
    }
    return node;
}
