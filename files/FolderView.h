#pragma once

#include <QIcon>
#include <QMap>
#include <QString>
#include <QTreeView>

class QItemSelectionModel;
class QModelIndex;

/// The tree view of the file browser's navigation column (the quick-access
/// tree and the folder tree; the bookmark browser uses it too): rows painted
/// by FolderViewDelegate, a tap on a row expands or collapses it.
///
/// Only the view whose row was clicked last (lastClickedFolderView) shows its
/// selection; the selection of every other FolderView stays unpainted, so two
/// trees side by side never both look selected. GUI thread only.
class FolderView : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderView(QWidget *parent = nullptr);

    /// Makes this view the last clicked one, toggles the row's expansion and
    /// asks the layout to re-read the size hint (the trees size to their contents).
    void toggleExpanded(const QModelIndex &index);
};

/// The FolderView whose row was clicked most recently; null until the first
/// click, never reset. Only compared with other pointers, never dereferenced.
extern const QObject *lastClickedFolderView;

/// Whether `index` counts as selected in `view`: `view` is the last clicked
/// FolderView and the row is selected in its selection model.
bool isFolderRowSelected(const QAbstractItemView *view, const QModelIndex &index);

/// Recoloured tree icons by "colour:path" (see FolderViewDelegate). GUI thread
/// only, never cleared.
extern QMap<QString, QIcon> folderViewIconCache;
