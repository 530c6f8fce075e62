#pragma once

#include <QStyledItemDelegate>

/// Item delegate of the file and podcast browsers' icon views: a 140 x 100
/// cell with the item's icon and its name in white, elided on the right to
/// the cell's width. Created by Dialog::initFileView with the view as parent.
/// GUI thread only.
class FileViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FileViewDelegate(QObject *parent = nullptr);

    /// Size of every cell, pixels.
    static QSize cellSize() { return QSize(140, 100); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /// A blank line of 30 spaces whatever the value: the base painting then
    /// reserves the caption line, and paint() writes the real caption itself.
    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
