/*
 * Draws a short text from cached images of its characters and reports the text's size to the
 * layout. A new text or point size is measured first and then repainted; paintEvent() adds up the
 * advances, places the line and copies the images side by side. The images depend on the point
 * size and the device pixel ratio, so a change of either empties the cache and glyph() draws them
 * anew.
 */
#include "instruments/StopwatchDisplay.h"

#include <QFontMetrics>
#include <QPainter>

StopwatchDisplay::StopwatchDisplay(const QString &text, QWidget *parent, const QString &family)
    : QWidget(parent)
    , m_text(text)
    , m_font(family, 50)
{
    setFont(m_font);
    measure();
}

void StopwatchDisplay::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    measure();
    update();
}

void StopwatchDisplay::setPointSize(int points)
{
    points = qMax(1, points);
    if (points == m_font.pointSize())
        return;
    m_font.setPointSize(points);
    setFont(m_font);
    m_glyphs.clear();
    // The text is unchanged here, so measure() would return early and keep the old size if this
    // were not emptied.
    m_measuredShape.clear();
    measure();
    update();
}

void StopwatchDisplay::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void StopwatchDisplay::measure()
{
    // Measured with every digit as '0', so a running count keeps its size and
    // does not ask the layout again 100 times a second.
    QString shape = m_text;
    for (QChar &c : shape) {
        if (c.isDigit())
            c = QLatin1Char('0');
    }
    if (shape == m_measuredShape)
        return;
    m_measuredShape = shape;
    const QSize size = QFontMetrics(m_font, this).size(Qt::TextSingleLine, shape);
    if (size == m_textSize)
        return;
    m_textSize = size;
    updateGeometry();
}

// The reference points into m_glyphs, so a later insertion or clear can invalidate it. The first
// pass of paintEvent() fills the cache, so its second pass inserts nothing while it holds one.
const StopwatchDisplay::Glyph &StopwatchDisplay::glyph(QChar c)
{
    auto found = m_glyphs.constFind(c);
    if (found != m_glyphs.constEnd())
        return *found;
    const QFontMetricsF metrics(m_font, this);
    Glyph g;
    g.advance = metrics.horizontalAdvance(c);
    // A margin for the antialiased edge around the ink's bounds.
    const QRect box = metrics.boundingRect(c).toAlignedRect().adjusted(-2, -2, 2, 2);
    g.offset = box.topLeft();
    const qreal ratio = devicePixelRatioF();
    g.image = QImage(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    g.image.setDevicePixelRatio(ratio);
    // The widget's resolution, so the point size gives the same pixels.
    g.image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    g.image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    g.image.fill(Qt::transparent);
    if (!box.isEmpty()) {
        QPainter painter(&g.image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        // Moves the pen so that the box's top left falls on the image's origin: with box.left() at
        // -2 the pen starts at x = 2.
        painter.drawText(QPointF(-box.left(), -box.top()), QString(c));
    }
    return *m_glyphs.insert(c, g);
}

void StopwatchDisplay::paintEvent(QPaintEvent *)
{
    if (devicePixelRatioF() != m_glyphRatio) {
        m_glyphs.clear();
        m_glyphRatio = devicePixelRatioF();
    }
    const QFontMetricsF metrics(m_font, this);
    qreal width = 0;
    for (QChar c : m_text)
        width += glyph(c).advance;
    // Centred, 240 px of text in 300 px starts at 30; a text wider than the widget gets a negative
    // x and loses both ends equally.
    qreal x = (m_alignment & Qt::AlignLeft) ? 0 : (this->width() - width) / 2;
    const int baseline = (m_alignment & Qt::AlignBottom)
                             ? qRound(height() - metrics.descent())
                             : qRound((height() - metrics.height()) / 2 + metrics.ascent());
    QPainter painter(this);
    for (QChar c : m_text) {
        const Glyph &g = glyph(c);
        // Only the drawn position is rounded; x keeps its fraction, so rounding errors do not add
        // up along the text.
        painter.drawImage(QPoint(qRound(x) + g.offset.x(), baseline + g.offset.y()), g.image);
        x += g.advance;
    }
}
