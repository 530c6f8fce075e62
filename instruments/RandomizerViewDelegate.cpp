#include "instruments/RandomizerViewDelegate.h"

#include "ui/MessageBox.h"
#include "ui/SvgRecolorer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

RandomizerViewDelegate::RandomizerViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    SvgRecolorer recolorer(QStringLiteral(":/icons/svg/randomize_remove.svg"));
    m_removeIcon = recolorer.createRenderer(QStringLiteral("white"), this);
}

QRect RandomizerViewDelegate::removeArea(const QRect &itemRect)
{
    // At least as wide as the strip the icon is painted in (32 px from the
    // right edge): on a row lower than that a square as wide as the row is
    // high would miss most of the icon.
    const int width = qMax(itemRect.height(), iconInset);
    return QRect(itemRect.right() - width + 1, itemRect.top(), width, itemRect.height());
}

QSize RandomizerViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows are at least as high as the icon, so icons of neighbouring rows
    // never overlap.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), iconSize + 4));
    return size;
}

void RandomizerViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_removeIcon)
        return;
    const QRect &item = option.rect;
    const QRect icon(item.left() + item.width() - iconInset, item.top() + (item.height() - iconSize) / 2, iconSize,
                     iconSize);
    m_removeIcon->render(painter, icon);
}

bool RandomizerViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!removeArea(option.rect).contains(mouse->pos()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    // The question runs a nested event loop: the model or the row may be gone
    // by the time it is answered, so the row is looked up again afterwards.
    const QPersistentModelIndex row(index);
    QPointer<QAbstractItemModel> guard(model);
    MessageBox box;
    box.setWindowTitle(tr("Delete item"));
    box.setText(tr("Are you sure you want to delete %1?").arg(index.data(Qt::DisplayRole).toString()));
    box.setButtonTexts(tr("Yes"), tr("No"));
    centerOnParent(&box, const_cast<QWidget *>(option.widget));
    if (box.exec() == QDialog::Accepted && guard && row.isValid()) {
        const int removed = row.row();
        if (model->removeRow(removed, row.parent()))
            emit itemRemoved(removed);
    }
    return true;
}

void RandomizerViewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationAlignment = Qt::AlignCenter;
    if (m_decorationSize.isValid())
        option->decorationSize = m_decorationSize;
}
