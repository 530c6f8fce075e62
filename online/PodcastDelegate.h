#pragma once

#include <QStyledItemDelegate>

/// Paints one podcast row of the podcast browser (title on the left, an icon
/// on the right) and turns a tap on the icon into a row signal: a white star
/// in add mode (addClicked), a red remove icon in remove mode (removeClicked).
/// Its parent must be the list view that uses it. GUI thread.
class PodcastDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    PodcastDelegate(bool addMode, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    bool isAddMode() const { return m_addMode; }

signals:
    void addClicked(int row);
    void removeClicked(int row);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool m_addMode;
};
