#pragma once

#include <QStyledItemDelegate>

/// Paints the rows of the settings dialog's cloud account list: the drive's
/// icon and name, a tick or a cross with a caption for "show in content
/// browser" and for "log out automatically", and a stopwatch at the row's
/// right end when an inactivity log-out is set.
///
/// Rows carry the drive name as display text, the drive icon as decoration,
/// the content-browser flag as check state and the two log-out values in
/// Qt::UserRole + 2 (bool) and Qt::UserRole + 3 (hours, 0 = off). Made with
/// the list view as parent. GUI thread only.
class CloudAccountDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CloudAccountDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    /// 40 px high rows as wide as the parent view minus 30 (300 without a view).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
