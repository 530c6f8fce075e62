#pragma once

#include <QStyledItemDelegate>

/// Paints the disconnect column (column 1) of the control panel's table as its
/// icon alone, 0.8 times the row's height and centred in the cell, with no
/// background or selection; every other column is painted as usual.
class CenteredIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// Where the icon of a cell of this rectangle goes: a square of side
    /// 0.8 x the height (cut to whole pixels), centred.
    static QRect iconRect(const QRect &cell, const QSize &pixmapSize);
    static int iconSide(const QRect &cell) { return int(cell.height() * 0.8); }
};
