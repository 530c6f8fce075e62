#pragma once

#include <QRect>
#include <QStyledItemDelegate>

/// Paints the rows of a contact list view and reports taps on their buttons.
///
/// Each row shows the avatar and the name as the base delegate does; the
/// buttons sit at its right end in a square of 4/5 of the row height, 4/15 of
/// it away from the right edge: in mode 0 (contacts) one call button, with a
/// presence dot on the avatar (green online, dark grey otherwise); in mode 1
/// (requests) a reject button there and an accept button left of it. A left
/// button release on a button emits its signal with the row and is consumed.
/// Parent: the list view it paints, whose ContactListModel gives the presence.
/// GUI thread only.
class ContactListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    /// Rows are never lower than this, px: a finger's height.
    static constexpr int minimumRowHeight = 48;
    /// Side of the avatar drawn at the left of a row, px.
    static constexpr int avatarSide = 32;

    ContactListDelegate(int mode, QObject *parent);

    int mode() const { return m_mode; }

    /// The square of the rightmost button of a row (view coordinates).
    static QRect buttonRect(const QRect &row);
    /// The square of the button left of it (accept in mode 1).
    static QRect secondButtonRect(const QRect &row);
    /// The presence dot of a row (mode 0): 10 x 10 px at the lower right of
    /// the avatar, which sits centred in the row's height.
    static QRect presenceDotRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void addClicked(int row);
    void acceptClicked(int row);
    void rejectClicked(int row);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool isOnline(const QModelIndex &index) const;

    int m_mode;
};
