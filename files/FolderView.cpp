#include "files/FolderView.h"

#include "files/FolderViewDelegate.h"

#include <QItemSelectionModel>
#include <QPalette>

const QObject *lastClickedFolderView = nullptr;
QMap<QString, QIcon> folderViewIconCache;

FolderView::FolderView(QWidget *parent)
    : QTreeView(parent)
{
    setItemDelegate(new FolderViewDelegate(this));
    setStyleSheet(QStringLiteral("background: transparent;"));
    // The delegate paints the selection bar itself; styles that also mark the
    // branch area of a selected row would leave a stub of it in a tree that is
    // no longer the last clicked one.
    QPalette colors = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colors.setBrush(group, QPalette::Highlight, Qt::transparent);
    setPalette(colors);
    connect(this, &QTreeView::clicked, this, &FolderView::toggleExpanded);
}

void FolderView::toggleExpanded(const QModelIndex &index)
{
    lastClickedFolderView = this;
    if (isExpanded(index))
        collapse(index);
    else
        expand(index);
    updateGeometry();
}

bool isFolderRowSelected(const QAbstractItemView *view, const QModelIndex &index)
{
    if (!view || view != lastClickedFolderView)
        return false;
    const QItemSelectionModel *selection = view->selectionModel();
    return selection && selection->isSelected(index);
}
