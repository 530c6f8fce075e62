#include "files/FolderView.h"

#include "files/FolderViewDelegate.h"

#include <QItemSelectionModel>

const QObject *lastClickedFolderView = nullptr;
QMap<QString, QIcon> folderViewIconCache;

FolderView::FolderView(QWidget *parent)
    : QTreeView(parent)
{
    setItemDelegate(new FolderViewDelegate(this));
    setStyleSheet(QStringLiteral("background: transparent;"));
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
