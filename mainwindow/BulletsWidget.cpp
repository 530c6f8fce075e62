/*
 * Draws one dot per page, sized and spaced from the page count, and passes mouse releases on as
 * signals.
 */
#include "mainwindow/BulletsWidget.h"

#include <QMouseEvent>
#include <QPainter>

BulletsWidget::BulletsWidget(QWidget *parent)
    : QWidget(parent)
{
}

void BulletsWidget::setBullets(int current, int count)
{
    m_current = current;
    m_count = count;
    // With a count of 0 the formula gives -32, which the lower bound turns into 0.
    resize(std::max(0, count * bulletSize + (count - 1) * spacing), bulletSize + 20);
    emit layoutInvalid();
    repaint();
}

void BulletsWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int y = (height() - bulletSize) / 2;
    // Three bullets make the widget 88 wide, so the step is (88 - 8) / 2 = 40; one bullet would
    // divide by zero.
    const double step = m_count < 2 ? 0 : double(width() - bulletSize) / (m_count - 1);
    double x = 0;
    for (int i = 0; i < m_count; ++i, x += step) {
        painter.setBrush(i == m_current ? QColor(100, 100, 255) : QColor(200, 200, 200));
        painter.drawEllipse(QRect(int(x), y, bulletSize, bulletSize));
    }
}

void BulletsWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        emit rightClick();
    else
        emit click();
}
