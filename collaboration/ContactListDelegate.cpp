/*
 * Draws the buttons of a contact row and turns clicks on them into signals that carry the row
 * number. The mode fixed at construction picks the layout: mode 1 has a reject and an accept
 * button, any other mode a single call button and a presence dot. Painting and hit testing derive
 * from the same side and gap, which scale with the row height, so a change to either moves both
 * together.
 */
#include "collaboration/ContactListDelegate.h"

#include "collaboration/ContactListModel.h"
#include "ui/SvgPainting.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace {

// The three button icons, loaded on first use and shared by every delegate;
// drawSvg keeps their pixmaps per size.
QSvgRenderer *icon(const char *path)
{
    // The application object owns the renderers; QPointer turns null when one is destroyed, and
    // the next call then loads it again.
    static QHash<QByteArray, QPointer<QSvgRenderer>> renderers;
    QPointer<QSvgRenderer> &renderer = renderers[QByteArray(path)];
    if (!renderer)
        renderer = new QSvgRenderer(QString::fromLatin1(path), QCoreApplication::instance());
    return renderer;
}

// Side of the button square and its gap to the right edge.
int buttonSide(const QRect &row)
{
    return row.height() * 4 / 5;
}

int buttonGap(const QRect &row)
{
    return row.height() * 4 / 15;
}

// The hit area of the rightmost button: the full row height, from the
// button's left edge to the row's right edge.
QRect hitRect(const QRect &row)
{
    // For a row 45 px high whose right() is 299, the side is 36 and the gap 12, so the area runs
    // from x = 251 to 299, both included.
    const int s = buttonSide(row);
    const int g = buttonGap(row);
    return QRect(QPoint(row.right() - s - g, row.top()), QPoint(row.right(), row.bottom()));
}

} // namespace

ContactListDelegate::ContactListDelegate(int mode, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_mode(mode)
{
}

QRect ContactListDelegate::buttonRect(const QRect &row)
{
    const int h = row.height();
    const int s = buttonSide(row);
    // In that same 45 px row the square starts at x = 251 and 4 px below the row's top, since (45
    // - 36) / 2 is cut to 4.
    return QRect(row.right() - s - buttonGap(row), row.top() + (h - s) / 2, s, s);
}

QRect ContactListDelegate::secondButtonRect(const QRect &row)
{
    return buttonRect(row).translated(-(buttonSide(row) + buttonGap(row)), 0);
}

QRect ContactListDelegate::presenceDotRect(const QRect &row)
{
    // The vertical offset counts from the top of an avatar box centred in the row, so the dot
    // keeps its place on the avatar when the row grows.
    return QRect(row.left() + 27, row.top() + (row.height() - avatarSide) / 2 + 23, 10, 10);
}

void ContactListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // The pen, brush and render hint set below must not leak into the cells painted next with the
    // same painter.
    painter->save();
    if (m_mode == 1) {
        drawSvg(painter, icon(":/icons/svg/chat_reject_request.svg"), buttonRect(option.rect));
        drawSvg(painter, icon(":/icons/svg/chat_accept_request.svg"), secondButtonRect(option.rect));
    } else {
        drawSvg(painter, icon(":/icons/svg/chat_call.svg"), buttonRect(option.rect));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, 1));
        painter->setBrush(isOnline(index) ? QColor(Qt::green) : QColor(Qt::darkGray));
        painter->drawEllipse(presenceDotRect(option.rect));
    }
    painter->restore();
}

// Looks the contact up through the parent view's model, not through the index. The delegate's
// parent must therefore be the view, with a ContactListModel set on it directly; otherwise, or
// when the row has no contact, the answer is false and the dot is grey.
bool ContactListDelegate::isOnline(const QModelIndex &index) const
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    auto *model = view ? qobject_cast<ContactListModel *>(view->model()) : nullptr;
    const AccountPtr contact = model ? model->contactAt(index.row()) : nullptr;
    return contact && contact->online;
}

// Acts on the release of the left button and returns true to mark the event as handled. Everything
// else, including a release beside the buttons, goes to the base class.
bool ContactListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The view hands over its viewport's event: its position is already
        // in the coordinates of option.rect.
        const QPoint pos = mouse->pos();
        if (mouse->button() == Qt::LeftButton) {
            QRect hit = hitRect(option.rect);
            if (m_mode == 1) {
                if (hit.contains(pos)) {
                    emit rejectClicked(index.row());
                    return true;
                }
                // Moves the area one side plus one gap to the left, onto the second button. With
                // the 45 px row it becomes 203 to 251; the shared column 251 counts as reject,
                // which is tested first.
                hit.translate(-(buttonSide(option.rect) + buttonGap(option.rect)), 0);
                if (hit.contains(pos)) {
                    emit acceptClicked(index.row());
                    return true;
                }
            } else if (hit.contains(pos)) {
                emit addClicked(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QSize ContactListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), minimumRowHeight));
    return size;
}

void ContactListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call fills the option from the model first, so these settings must follow it to
    // take effect.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option->decorationSize = QSize(avatarSide, avatarSide);
}
