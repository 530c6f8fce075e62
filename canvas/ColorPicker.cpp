#include "canvas/ColorPicker.h"

#include "document/ToolOwner.h"
#include "canvas/Canvas.h"

#include <QImage>

ColorPicker::ColorPicker(QObject *parent)
    : Tool(parent)
{
}

ColorPicker::~ColorPicker() = default;

void ColorPicker::addPoint(QPointF point, double)
{
    auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    const QImage &image = Canvas::colorPickImage();
    if (!canvas || image.isNull())
        return;
    const QPoint pixel = canvas->colorPickPixel(point);
    // Outside the picture Qt answers with an invalid colour, which would
    // reach the shapes and the lesson file.
    if (!image.valid(pixel))
        return;
    m_color = image.pixelColor(pixel);
    // Everything the contact passes over is one style edit: the shapes that
    // take the colours live get their old colour back with one undo.
    if (!m_editOpen) {
        canvas->startChangingStyle();
        m_editOpen = true;
    }
    emit canvas->colorPicking(m_color);
}

void ColorPicker::finish(std::shared_ptr<Tool>)
{
    auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    if (!canvas || Canvas::colorPickImage().isNull() || !m_color.isValid())
        return;
    emit canvas->colorPicked(m_color);
    if (m_editOpen) {
        m_editOpen = false;
        canvas->stopChangingStyle();
    }
}

void ColorPicker::paint(QPainter *)
{
}

QRectF ColorPicker::boundingRect() const
{
    return QRectF();
}
