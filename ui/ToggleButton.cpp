/*
 * Draws a switch whose knob, label area and label text all follow from isChecked() and the current
 * height. The geometry methods hold no state, so paintEvent() and outside callers get the same
 * values. text() mirrors the label for sizeHint(), while painting picks the label itself.
 */
#include "ui/ToggleButton.h"

#include "app/StyleConstants.h"
#include "ui/SvgPainting.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

ToggleButton::ToggleButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setChecked(false);
    QFont font(uiFontFamily);
    font.setPointSize(12);
    setFont(font);
    setText(m_offLabel);
}

bool ToggleButton::isOff() const
{
    return !isChecked();
}

void ToggleButton::setOffLabel(const QString &label)
{
    m_offLabel = label;
}

void ToggleButton::setOnLabel(const QString &label)
{
    m_onLabel = label;
}

QSize ToggleButton::sizeHint() const
{
    QSize size = fontMetrics().size(Qt::TextSingleLine, text()) + QSize(6, 6);
    // A text of 40 x 14 becomes 46 x 20 with the margin, then 78 x 20 with 32 px for the knob.
    size.setWidth(size.width() + int(size.height() * 1.6));
    return size;
}

void ToggleButton::nextCheckState()
{
    QAbstractButton::nextCheckState();
    setText(isChecked() ? m_onLabel : m_offLabel);
}

QPoint ToggleButton::knobCenter() const
{
    const int r = height() / 2;
    // At 100 x 40 the centre is x = 20 when checked and 99 - 20 = 79 when not; right() is width -
    // 1.
    return QPoint(isChecked() ? r : rect().right() - r, r);
}

int ToggleButton::knobRadius() const
{
    const int r = height() / 2;
    // Leaves a fifth of the half height as a rim: 20 - 4 = 16 at height 40.
    return r - r / 5;
}

QRect ToggleButton::labelRect() const
{
    const int knobSide = int(height() * 0.85);
    if (isChecked())
        return rect().adjusted(knobSide, 0, 0, 0);
    return rect().adjusted(0, 0, -knobSide, 0);
}

void ToggleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    const int r = height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(toggleBackgroundColor);
    // A corner radius of half the height rounds the ends into semicircles.
    painter.drawRoundedRect(rect(), r, r);

    const int knob = knobRadius();
    painter.setBrush(toggleKnobColor);
    painter.drawEllipse(knobCenter(), knob, knob);

    painter.setFont(font());
    painter.setPen(toggleKnobColor);
    drawTextInRect(&painter, isChecked() ? m_onLabel : m_offLabel, labelRect(), Qt::AlignCenter, 0);
}
