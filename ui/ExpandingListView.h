#pragma once

#include <QListView>

/// A list view that never scrolls: it asks its layout for the height of all
/// its rows (contents height plus frame) and grows as rows are added or
/// change. Used by the podcast browser. GUI thread only.
class ExpandingListView : public QListView
{
    Q_OBJECT

public:
    explicit ExpandingListView(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setModel(QAbstractItemModel *model) override;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    /// Runs after every item layout: the rows' size is only known then (the
    /// layout runs later than rowsInserted), so the size hint is renewed here.
    void updateGeometries() override;

private:
    QSize m_laidOutSize;
};
