#include "mainwindow/PageItemDelegate.h"

#include "document/Document.h"
#include "ui/SvgRecolorer.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

PageItemDelegate::PageItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    m_removeIcon = SvgRecolorer(QStringLiteral(":/icons/svg/page_sidebar_remove.svg"))
                       .createRenderer(QStringLiteral("white"), this);
    m_duplicateIcon =
        SvgRecolorer(QStringLiteral(":/icons/svg/page_copy.svg")).createRenderer(QStringLiteral("white"), this);
}

QRect PageItemDelegate::removeButtonRect(const QRect &itemRect)
{
    return QRect(itemRect.right() - buttonSize, itemRect.top(), buttonSize, buttonSize);
}

QRect PageItemDelegate::duplicateButtonRect(const QRect &itemRect)
{
    return removeButtonRect(itemRect).translated(0, buttonSize);
}

void PageItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    m_removeIcon->render(painter, removeButtonRect(option.rect));
    m_duplicateIcon->render(painter, duplicateButtonRect(option.rect));
}

bool PageItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    auto *document = qobject_cast<Document *>(model);
    if (document && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            // The item rectangle is in viewport pixels: map the press there,
            // not into the view itself, whose frame would shift it.
            QPoint position = press->pos();
            if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
                position = view->viewport()->mapFromGlobal(press->globalPos());
            else if (option.widget)
                position = option.widget->mapFromGlobal(press->globalPos());
            const PagePtr page = document->pageAt(index.row());
            if (page && removeButtonRect(option.rect).contains(position)) {
                emit removePage(page);
                return true;
            }
            if (page && duplicateButtonRect(option.rect).contains(position)) {
                emit duplicatePage(page);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
