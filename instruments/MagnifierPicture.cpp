#include "instruments/MagnifierPicture.h"

#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"

#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

MagnifierPicture::MagnifierPicture(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

MagnifierPicture::~MagnifierPicture()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_outputConnections))
        disconnect(connection);
    disconnect(m_sourceConnection);
}

void MagnifierPicture::registerQmlType()
{
    static const bool registered = [] {
        qmlRegisterType<MagnifierPicture>("KelpaLumo.Instruments", 1, 0, "MagnifierPicture");
        return true;
    }();
    (void)registered;
}

void MagnifierPicture::setOutput(QQuickItem *output)
{
    if (output == m_output)
        return;
    for (const QMetaObject::Connection &connection : qAsConst(m_outputConnections))
        disconnect(connection);
    m_outputConnections.clear();
    m_output = output;
    if (output) {
        // Whatever moves the output within the magnifier moves the picture.
        for (auto changed : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                             &QQuickItem::heightChanged, &QQuickItem::rotationChanged, &QQuickItem::scaleChanged})
            m_outputConnections << connect(output, changed, this, &MagnifierPicture::redraw);
        m_outputConnections << connect(output, &QQuickItem::transformOriginChanged, this, &MagnifierPicture::redraw);
        if (auto *video = qobject_cast<VlcQmlVideoOutput *>(output)) {
            m_outputConnections << connect(video, &VlcQmlVideoOutput::sourceChanged, this,
                                           &MagnifierPicture::followSource);
            m_outputConnections << connect(video, &VlcQmlVideoOutput::fillModeChanged, this,
                                           &MagnifierPicture::redraw);
        }
    }
    followSource();
    emit outputChanged();
}

void MagnifierPicture::followSource()
{
    auto *video = qobject_cast<VlcQmlVideoOutput *>(m_output.data());
    VlcQmlSource *source = video ? video->source() : nullptr;
    if (source != m_source) {
        disconnect(m_sourceConnection);
        m_source = source;
        if (source) {
            m_sourceConnection = connect(source, &VlcQmlSource::frameReady, this, [this] {
                if (!m_source)
                    return;
                const QImage frame = m_source->image();
                if (frame.isNull())
                    return;
                m_frame = frame;
                redraw();
            });
            const QImage frame = source->image();
            if (!frame.isNull())
                m_frame = frame;
        }
    }
    redraw();
}

void MagnifierPicture::setStill(const QImage &still)
{
    m_frame = still;
    redraw();
}

void MagnifierPicture::redraw()
{
    polish();
}

QRectF MagnifierPicture::frameRect(QSize frame) const
{
    const QRectF box(0, 0, m_output->width(), m_output->height());
    auto *video = qobject_cast<VlcQmlVideoOutput *>(m_output.data());
    const int mode = video ? video->fillMode() : VlcQmlVideoOutput::Stretch;
    if (mode == VlcQmlVideoOutput::Stretch || frame.isEmpty())
        return box;
    QSizeF size(frame);
    size.scale(box.size(), mode == VlcQmlVideoOutput::PreserveAspectCrop ? Qt::KeepAspectRatioByExpanding
                                                                          : Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void MagnifierPicture::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize device = (size() * ratio).toSize();
    bool mapped = false;
    const QTransform outputToHere = m_output ? m_output->itemTransform(this, &mapped) : QTransform();
    if (device.isEmpty() || m_frame.isNull() || !mapped) {
        if (!m_picture.isNull()) {
            m_picture = QImage();
            m_pictureChanged = true;
            update();
        }
        return;
    }
    QImage picture(device, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(ratio, ratio);
        painter.setTransform(outputToHere, true);
        painter.drawImage(frameRect(m_frame.size()), m_frame);
        // Only the circle the item fills keeps the picture, with a smooth
        // edge: the mask covers every pixel (a composition mode acts only
        // where something is drawn).
        if (m_mask.size() != device) {
            m_mask = QImage(device, QImage::Format_ARGB32_Premultiplied);
            m_mask.fill(Qt::transparent);
            QPainter circle(&m_mask);
            circle.setRenderHint(QPainter::Antialiasing);
            circle.setPen(Qt::NoPen);
            circle.setBrush(Qt::black);
            circle.drawEllipse(QRectF(QPointF(0, 0), QSizeF(device)));
        }
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, m_mask);
    }
    m_picture = picture;
    m_pictureChanged = true;
    ++m_framesDrawn;
    update();
}

QSGNode *MagnifierPicture::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
    if (m_picture.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_pictureChanged = true;
    }
    if (m_pictureChanged || !node->texture()) {
        node->setTexture(window()->createTextureFromImage(m_picture, QQuickWindow::TextureHasAlphaChannel));
        m_pictureChanged = false;
        ++m_framesShown;
    }
    node->setRect(boundingRect());
    return node;
}

void MagnifierPicture::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
    else
        update();
}

void MagnifierPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        redraw();
}
