#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class QSvgRenderer;

/// Item delegate of the name and member lists: paints a white remove icon at
/// the right end of every row; a left-button release on that square asks
/// "Delete item" and, on "Yes", removes the row from the view's model and
/// emits itemRemoved. GUI thread only.
class RandomizerViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RandomizerViewDelegate(QObject *parent = nullptr);

    /// The decoration size of every row when valid (invalid: the view's).
    void setDecorationSize(const QSize &size) { m_decorationSize = size; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    /// Edge of the remove icon and the distance of its left edge from the
    /// item's right edge, px.
    static constexpr int iconSize = 24;
    static constexpr int iconInset = 32;

    /// Where a release removes the row: the right end of the item, as wide
    /// as the item is high and at least as wide as the icon's strip (view
    /// viewport pixels).
    static QRect removeArea(const QRect &itemRect);

    /// Rows at least as high as the icon with a 2 px margin.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    /// A row was removed; `row` is the row it had in the view's model.
    void itemRemoved(int row);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QSize m_decorationSize;
    QSvgRenderer *m_removeIcon = nullptr;
};
