#pragma once

#include "online/Bookmark.h"
#include "ui/Dialog.h"

#include <QList>
#include <QModelIndex>
#include <QStyledItemDelegate>

class BookmarksModel;
class QPushButton;
class QTreeView;

/// A tree delegate whose check box toggles on a release anywhere on its row.
class ToggleCheckWholeRow : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

/// Shows imported browser bookmarks with a check box on every row (all
/// checked at first) and hands back copies of the checked ones. Checking or
/// unchecking a folder does the same to everything below it; touching a row
/// leaves all its folders checked. Modal, one exchange. GUI thread.
class ImportBookmarksDialog : public Dialog
{
    Q_OBJECT

public:
    explicit ImportBookmarksDialog(QWidget *parent = nullptr);
    ~ImportBookmarksDialog() override;

    /// Call once before showing.
    void setBookmarks(const QList<BookmarkPtr> &bookmarks);
    /// Copies (new ids) of the checked nodes with their checked descendants.
    QList<BookmarkPtr> selectedBookmarks();

    QTreeView *treeView() const { return m_treeView; }
    BookmarksModel *model() const { return m_model; }

public slots:
    /// After the delegate toggled a row: its descendants follow, its folders get checked.
    void bookmarkClicked(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setChildrenChecked(const BookmarkPtr &node, bool checked);
    void checkAncestors(const BookmarkPtr &node);
    static QList<BookmarkPtr> collectChecked(const QList<BookmarkPtr> &nodes, const BookmarkPtr &parent);

    QTreeView *m_treeView = nullptr;
    QPushButton *m_importBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    BookmarksModel *m_model = nullptr;
    bool m_stylesApplied = false;
};
