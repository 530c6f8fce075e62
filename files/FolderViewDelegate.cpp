/*
 * Adjusts the stock item painting for folder rows. paint() fills the bar first, lets
 * QStyledItemDelegate::paint() draw icon and text over it, then puts the chevron on top. The base
 * paint calls back into initStyleOption(), which drops the selected state where it must not show
 * and supplies the recoloured icon. Both ask isFolderRowSelected(), so bar and text agree.
 */
#include "files/FolderViewDelegate.h"

#include "app/Settings.h"
#include "files/FolderView.h"
#include "ui/IconSet.h"
#include "ui/SvgIconEngine.h"
#include "ui/SvgRecolorer.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTreeView>

#include <memory>

namespace {

const QColor barColor(0x00, 0xA7, 0xC9);
const QString iconColor = QStringLiteral("white");

} // namespace

FolderViewDelegate::FolderViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString FolderViewDelegate::recolorAttribute(const QString &path)
{
    if (path.contains(QLatin1String("_drive")) || path.contains(QLatin1String("_favorite")))
        return QStringLiteral("fill");
    return QStringLiteral("stroke");
}

QString FolderViewDelegate::iconCacheKey(const QString &color, const QString &path)
{
    return QStringLiteral("%1:%2").arg(color, path);
}

void FolderViewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    // A row can stay selected in its own model after another tree was clicked; without this the
    // style would still draw it as selected.
    if (!isFolderRowSelected(view, index)) {
        option->state &= ~QStyle::State_Selected;
        option->showDecorationSelected = false;
    }
    const QString path = index.data(Qt::WhatsThisRole).toString();
    if (path.isNull())
        return;
    // The model itself gives no decoration for these rows.
    option->features |= QStyleOptionViewItem::HasDecoration;
    if (option->decorationSize.isEmpty())
        option->decorationSize = QSize(20, 20);
    // The path alone decides the recoloured attribute, so colour and path are enough to tell two
    // icons apart.
    const QString key = iconCacheKey(iconColor, path);
    const auto cached = folderViewIconCache.constFind(key);
    if (cached != folderViewIconCache.constEnd()) {
        option->icon = cached.value();
        return;
    }
    SvgRecolorer recolorer(path);
    // The engine and its clones keep the renderer alive with the icon.
    std::shared_ptr<QSvgRenderer> renderer(
        recolorer.createRenderer(iconColor, recolorAttribute(path), nullptr));
    const QIcon icon(new SvgIconEngine(renderer));
    option->icon = icon;
    folderViewIconCache.insert(key, icon);
}

void FolderViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QTreeView *>(parent());
    QRect rect = option.rect;
    const int margin = osxAdjustScrollbar() ? 30 : 0;
    const bool selected = isFolderRowSelected(view, index);
    if (selected && view) {
        QRect bar = rect;
        // The item's rect starts after the tree's indentation, so the bar is pulled back to 0.
        // setLeft() keeps the right edge and changes the width, which is why setWidth() follows
        // it.
        bar.setLeft(0);
        bar.setWidth(view->width() + 20 - margin);
        painter->fillRect(bar, barColor);
    }

    QStyleOptionViewItem row = option;
    row.rect.setWidth(rect.width() - 20 - margin);
    QStyledItemDelegate::paint(painter, row, index);

    rect.setWidth(rect.width() - margin);
    const int dy = (rect.height() - 16) / 2;
    // With left 40, width 200, height 30 and margin 0, the 16 px arrow lands at x 214, 7 px below
    // the row's top and 10 px short of its right end.
    rect.setLeft(rect.left() + rect.width() - 26);
    rect.setTop(rect.top() + dy);
    const bool expanded = view && view->isExpanded(index);
    const IconRendererSlot &arrow = expanded ? (selected ? chevronUpWhite2Icon : chevronUpWhiteIcon)
                                             : (selected ? chevronDownWhite2Icon : chevronDownWhiteIcon);
    drawIcon(painter, arrow, QRectF(rect.topLeft(), QSizeF(16, 16)));
}
