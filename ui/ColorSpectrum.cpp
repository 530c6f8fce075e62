/*
 * Renders the spectrum at the widget's size and turns a press, a drag or a touch into the colour
 * of the pixel at that point. resizeEvent makes the picture that paintEvent shows and pick reads,
 * so nothing can be picked before the first resize. Touches come in through event and mouse input
 * through its own handlers, and both end in pick.
 */
#include "ui/ColorSpectrum.h"

#include "ui/TouchTimestamp.h"
#include "ui/WidgetRoles.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

namespace {

constexpr int bandRows = 4;
constexpr int swatchSide = 20;

} // namespace

ColorSpectrum::ColorSpectrum(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    WidgetRoles::setFollowsOwnDrags(this);
}

ColorSpectrum::~ColorSpectrum() = default;

void ColorSpectrum::setColor(const QColor &color)
{
    m_color = color;
    emit colorChanged(color);
    update(swatchRect());
}

QRect ColorSpectrum::swatchRect() const
{
    return QRect(width() - swatchSide, height() - swatchSide, swatchSide, swatchSide);
}

QImage ColorSpectrum::renderSpectrum(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    QImage image(size, QImage::Format_RGB32);
    // An empty size gives a null image, which must not be written to.
    if (image.isNull())
        return image;
    // The bottom band is simply what the loops below leave black.
    image.fill(Qt::black);
    for (int y = 0; y < qMin(bandRows, h); ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));

    const float rows = float(h - 2 * bandRows);
    for (int y = 0; y < rows; ++y) {
        const float t = float(y) / rows;
        const float saturation = float(0.5 + (1.0 - t) / 2.0);
        const float lightness = 1.0f - t;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y + bandRows));
        for (int x = 0; x < w; ++x) {
            const float hue = float(x) / float(w);
            line[x] = QColor::fromHslF(hue, saturation, lightness, 1.0).rgb();
        }
    }
    return image;
}

void ColorSpectrum::pick(const QPoint &point)
{
    if (!rect().contains(point) || !m_spectrumImage)
        return;
    const QRgb pixel = m_spectrumImage->pixel(point);
    // An invalid colour reads as black, so without the second test a first pick of black would go
    // unnoticed.
    if (m_color.rgb() != pixel || !m_color.isValid()) {
        m_color = QColor(pixel);
        emit colorChanged(m_color);
    }
    update();
}

bool ColorSpectrum::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchEvent(static_cast<QTouchEvent *>(event));
        // Returning true without passing the event on keeps the later updates of the touch coming
        // to this widget.
        return true;
    default:
        return QWidget::event(event);
    }
}

void ColorSpectrum::touchEvent(QTouchEvent *event)
{
    noteTouchNow();
    // Only the first finger picks.
    if (m_spectrumImage && !event->touchPoints().isEmpty())
        pick(event->touchPoints().first().pos().toPoint());
}

void ColorSpectrum::resizeEvent(QResizeEvent *event)
{
    m_spectrumImage = std::make_unique<QImage>(renderSpectrum(size()));
    QWidget::resizeEvent(event);
}

void ColorSpectrum::paintEvent(QPaintEvent *)
{
    if (!m_spectrumImage)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, *m_spectrumImage);
    painter.fillRect(swatchRect(), m_color.isValid() ? m_color : QColor(Qt::black));
}

void ColorSpectrum::mousePressEvent(QMouseEvent *event)
{
    // Emitted before pick, so listeners hear of the press ahead of any colour change.
    emit pressed();
    pick(event->pos());
}

void ColorSpectrum::mouseMoveEvent(QMouseEvent *event)
{
    if (shouldIgnoreMouseEvent(event)) {
        event->ignore();
        return;
    }
    pick(event->pos());
}

void ColorSpectrum::mouseReleaseEvent(QMouseEvent *)
{
    emit released();
}
