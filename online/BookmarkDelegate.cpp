#include "online/BookmarkDelegate.h"

#include <QIcon>
#include <QPainter>

BookmarkDelegate::BookmarkDelegate(QObject *parent)
    : QAbstractItemDelegate(parent)
{
}

QSize BookmarkDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {100, 100};
}

QString BookmarkDelegate::shortAddress(QString address)
{
    return address.remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
}

void BookmarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(51, 51, 51, 255));
        painter->drawRoundedRect(r, 5, 5, Qt::AbsoluteSize);
    }
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString address = shortAddress(index.data(Qt::ToolTipRole).toString());
    if (!icon.isNull()) {
        const int d = (r.width() - 64) / 2;
        icon.paint(painter, r.adjusted(d, 0, -d, 64 - r.height()), Qt::AlignCenter | Qt::AlignTop,
                   QIcon::Normal, QIcon::Off);
    }
    painter->setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setFont(QFont(QStringLiteral("Lato Semibold"), 8, QFont::Normal, false));
    const QRect nameRect = r.adjusted(0, 65, 0, 0);
    painter->drawText(nameRect, Qt::AlignCenter | Qt::AlignTop,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));
    const QRect addressRect = r.adjusted(0, 86, 0, 0);
    painter->drawText(addressRect, Qt::AlignCenter | Qt::AlignTop,
                      painter->fontMetrics().elidedText(address, Qt::ElideRight, addressRect.width()));
    painter->restore();
}
