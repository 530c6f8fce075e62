#include "instruments/StopwatchDisplay.h"

#include <QFontMetrics>
#include <QPainter>

StopwatchDisplay::StopwatchDisplay(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(QStringLiteral("Lato Light"), 50)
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
    measure();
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
    const QSize size = QFontMetrics(m_font, this).size(Qt::TextSingleLine, shape);
    if (size == m_textSize)
        return;
    m_textSize = size;
    updateGeometry();
}

void StopwatchDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
