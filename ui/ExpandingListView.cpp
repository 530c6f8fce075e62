/*
 * Reports the size of the laid-out rows as both preferred and minimum size, and calls
 * updateGeometry whenever that size may have changed, so the parent layout asks again.
 */
#include "ui/ExpandingListView.h"

ExpandingListView::ExpandingListView(QWidget *parent)
    : QListView(parent)
{
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
}

QSize ExpandingListView::sizeHint() const
{
    const QSize contents = contentsSize();
    // The frame takes space above and below the rows: contents 200 high with a frame of 1 give
    // 202.
    return QSize(contents.width(), contents.height() + 2 * frameWidth());
}

QSize ExpandingListView::minimumSizeHint() const
{
    return sizeHint();
}

void ExpandingListView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
}

void ExpandingListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                    const QVector<int> &roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    updateGeometry();
}

void ExpandingListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    updateGeometry();
}

void ExpandingListView::updateGeometries()
{
    QListView::updateGeometries();
    // Without this comparison, a resize caused by updateGeometry could run this method again and
    // request yet another layout.
    if (contentsSize() != m_laidOutSize) {
        m_laidOutSize = contentsSize();
        updateGeometry();
    }
}
