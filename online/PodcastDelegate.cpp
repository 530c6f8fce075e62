#include "online/PodcastDelegate.h"

#include "ui/SvgPainting.h"
#include "ui/SvgRecolorer.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr int iconMargin = 16;

QSvgRenderer *starRenderer()
{
    static QSvgRenderer *renderer = SvgRecolorer(QStringLiteral(":/icons/svg/filebrowser_favorite.svg"))
                                        .createRenderer(QStringLiteral("white"), QCoreApplication::instance());
    return renderer;
}

QSvgRenderer *removeRenderer()
{
    static QSvgRenderer *renderer = SvgRecolorer(QStringLiteral(":/icons/svg/randomize_remove.svg"))
                                        .createRenderer(QStringLiteral("red"), QCoreApplication::instance());
    return renderer;
}

} // namespace

PodcastDelegate::PodcastDelegate(bool addMode, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_addMode(addMode)
{
}

QSize PodcastDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (size.height() < 45)
        size.setHeight(45);
    return size;
}

void PodcastDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option->decorationSize = QSize(28, 28);
}

void PodcastDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!view)
        return;
    const QRect row = option.rect;
    const int height = row.height();
    const int width = view->width();
    if (view->selectionModel() && view->selectionModel()->isSelected(index))
        painter->fillRect(row, QColor(QStringLiteral("#00A7C9")));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int side = m_addMode ? height * 4 / 5 : height * 3 / 5;
    const int inset = (height - side) / 2;
    const int iconLeft = width - inset - side - iconMargin;
    (m_addMode ? starRenderer() : removeRenderer())->render(painter, QRectF(iconLeft, row.top() + inset, side, side));

    painter->setFont(QFont(QStringLiteral("Lato Light"), 12, 225));
    painter->setPen(Qt::white);
    QRect textRect = row;
    textRect.setWidth(iconLeft - inset);
    const QString text = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                           textRect.width());
    drawTextInRect(painter, text, textRect, Qt::AlignLeft | Qt::AlignVCenter, 0);
    painter->restore();
}

bool PodcastDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (event->type() == QEvent::MouseButtonRelease && view) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QWidget *widget = option.widget ? option.widget : view->viewport();
            const QPoint position = widget->mapFromGlobal(mouse->globalPos());
            QRect hit = option.rect;
            hit.setWidth(view->width());
            hit.setLeft(view->width() - option.rect.height() - iconMargin);
            if (hit.contains(position)) {
                if (m_addMode)
                    emit addClicked(index.row());
                else
                    emit removeClicked(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
