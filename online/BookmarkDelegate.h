#pragma once

#include <QAbstractItemDelegate>

/// Paints one 100 x 100 cell of the bookmark grid: the page icon in a 64-pixel
/// band at the top, the name below it and the address without its scheme
/// under that. Made with the list view as parent. GUI thread.
class BookmarkDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit BookmarkDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The address as a cell shows it: every "https://" and "http://" removed.
    static QString shortAddress(QString address);
};
