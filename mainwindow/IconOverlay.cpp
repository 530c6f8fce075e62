/*
 * Lays the icons out in a grid centred on the area, paints them over a dimmed background and
 * reports the one a release lands on. The constructor computes the cells once. Painting, hit
 * testing and cellRect() all read that list, in which cell i belongs to icon i.
 */
#include "mainwindow/IconOverlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

IconOverlay::IconOverlay(const QList<QIcon> &icons, QRect area, QWidget *parent)
    : QWidget(parent)
    , m_icons(icons)
    , m_area(area)
{
    setAttribute(Qt::WA_DeleteOnClose);
    const int n = m_icons.size();
    // Without icons the column count would be 0 and the division below would fail.
    if (n == 0)
        return;
    // Columns are the square root of n, rounded up: 5 icons give root 2, so 3 columns and 2 rows,
    // a grid of 808 x 532 pixels.
    const int root = int(std::sqrt(double(n)));
    m_columns = root * root == n ? root : root + 1;
    m_rows = n / m_columns;
    if (m_rows == 0 || n % m_columns != 0)
        ++m_rows;
    const int gridW = iconWidth * m_columns + gap * (m_columns - 1);
    const int gridH = iconHeight * m_rows + gap * (m_rows - 1);
    const QPoint topLeft(m_area.center().x() - gridW / 2, m_area.center().y() - gridH / 2);
    QPoint cell = topLeft;
    for (int i = 0; i < n; ++i) {
        m_cells.append(QRect(cell, QSize(iconWidth, iconHeight)));
        if ((i + 1) % m_columns == 0)
            cell = QPoint(topLeft.x(), cell.y() + iconHeight + gap);
        else
            cell.rx() += iconWidth + gap;
    }
}

QRect IconOverlay::cellRect(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells.at(index) : QRect();
}

void IconOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(m_area, QColor(0, 0, 0, 80));
    for (int i = 0; i < m_cells.size(); ++i)
        m_icons.at(i).paint(&painter, m_cells.at(i), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

void IconOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i).contains(event->pos())) {
            emit iconClicked(i);
            break;
        }
    }
    // A release in a gap or outside the grid gets here without a signal.
    close();
}

void IconOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Nothing to choose: an empty grid would only block the window.
    if (m_icons.isEmpty())
        QTimer::singleShot(0, this, &QWidget::close);
}
