/*
 * Draws the icon column by hand and leaves the other columns to the base delegate.
 */
#include "collaboration/CenteredIconDelegate.h"

#include <QIcon>
#include <QPainter>

QRect CenteredIconDelegate::iconRect(const QRect &cell, const QSize &pixmapSize)
{
    // Half of the spare space goes on each side: a 24 x 24 pixmap in a 100 x 30 cell starts 38 px
    // right of and 3 px below the cell's corner.
    return QRect(cell.topLeft()
                     + QPoint((cell.width() - pixmapSize.width()) / 2, (cell.height() - pixmapSize.height()) / 2),
                 pixmapSize);
}

void CenteredIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const int side = iconSide(option.rect);
    // QIcon may return a pixmap smaller than asked for, so the centring below uses the size
    // received.
    const QPixmap pixmap = icon.pixmap(QSize(side, side), QIcon::Normal, QIcon::Off);
    // The pixmap's size in widget pixels (a high-density pixmap is larger in pixels).
    const QSize size = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
    painter->drawPixmap(iconRect(option.rect, size), pixmap);
}
