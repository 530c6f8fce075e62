#include "collaboration/VideoChat.h"

#include <QPainter>
#include <QPainterPath>

VideoChat::VideoChat(QObject *parent)
    : FramedShape(parent)
{
}

VideoChat::VideoChat(const VideoChat &other)
    : FramedShape(other)
{
}

ShapePtr VideoChat::clone(bool)
{
    return std::make_shared<VideoChat>(*this);
}

QString VideoChat::typeName() const
{
    return QStringLiteral("videoChat");
}

void VideoChat::paint(QPainter *painter)
{
    const QRectF frame = boundingRect();
    if (frame.isEmpty())
        return;
    painter->save();
    if (angle() != 0) {
        painter->translate(frame.center());
        painter->rotate(angle());
        painter->translate(-frame.center());
    }
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(frame, 8, 8);
    painter->fillPath(panel, QColor(0x38, 0x38, 0x38));
    painter->setPen(Qt::white);
    painter->drawText(frame, Qt::AlignCenter, tr("Video chat"));
    painter->restore();
    FramedShape::paint(painter);
}
