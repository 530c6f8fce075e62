/*
 * Paints a cell in two passes: the base class draws it with the blank caption from displayText,
 * then paint() writes the elided name in white over that line.
 */
#include "ui/FileViewDelegate.h"

#include "ui/SvgPainting.h"

#include <QFontMetricsF>
#include <QPainter>

FileViewDelegate::FileViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void FileViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    // An unnamed item keeps just the base painting.
    if (name.isEmpty())
        return;
    // The painter is shared with the cells painted next, so font and pen must not leak out.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(Qt::white);
    const QString elided =
        QFontMetricsF(option.font).elidedText(name, Qt::ElideRight, option.rect.width());
    drawTextInRect(painter, elided, option.rect, Qt::AlignHCenter | Qt::AlignBottom, 0);
    painter->restore();
}

QSize FileViewDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return cellSize();
}

QString FileViewDelegate::displayText(const QVariant &, const QLocale &) const
{
    return QString(30, QLatin1Char(' '));
}

void FileViewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Puts the blank caption at the bottom centre, where paint() draws the name.
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    option->decorationAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
}
