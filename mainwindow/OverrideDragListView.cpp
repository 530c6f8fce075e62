#include "mainwindow/OverrideDragListView.h"

#include "document/Document.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPixmap>

#include <memory>

OverrideDragListView::OverrideDragListView(QWidget *parent)
    : QListView(parent)
{
}

void OverrideDragListView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return;
    auto *document = qobject_cast<Document *>(model());
    if (!document) {
        QListView::startDrag(supportedActions);
        return;
    }
    std::unique_ptr<QMimeData> mimeData(document->mimeData(selected));
    if (!mimeData)
        return;

    auto *drag = new QDrag(this);
    drag->setPixmap(QPixmap());
    drag->setMimeData(mimeData.release());
    const PagePtr dragged = document->pageAt(selected.first().row());
    const int pagesBefore = document->pageCount();
    document->beginPageReorder();
    const Qt::DropAction result = execDrag(drag);
    // A drop in this list moves the page itself (the list view calls the
    // Document's moveRows): nothing is left to take out. Only a drop that
    // inserted a copy of the page leaves the original row behind.
    if (result == Qt::MoveAction && document->pageCount() > pagesBefore) {
        const QModelIndexList stillSelected = selectedIndexes();
        if (!stillSelected.isEmpty() && document->pageAt(stillSelected.first().row()) == dragged)
            document->removeRows(stillSelected.first().row(), 1, QModelIndex());
    }
    document->endPageReorder();
}

Qt::DropAction OverrideDragListView::execDrag(QDrag *drag)
{
    return drag->exec(Qt::MoveAction, Qt::MoveAction);
}
