#pragma once

#include "online/BookmarkImporter.h"
#include "ui/Dialog.h"

#include <QModelIndex>
#include <QPointer>

class BookmarksModel;
class BookmarksModelFolders;
class Notification;
class QListView;
class QPushButton;
class QTreeView;

/// The "Web links" dialog over the global bookmark tree: a folder tree on the
/// left, the entries of the chosen folder as a grid on the right. Opens web
/// addresses in the desktop's web browser (linkOpened()) and adds, edits and
/// removes bookmarks and folders. Addresses open by the rules of links on the
/// page (LinkOpener): web pages at once, documents after a question, other
/// schemes and anything that could run never, with a notice.
///
/// Works on the model it is handed (not owned); isModified() tells the lesson
/// window, once it is closed, whether to write bookmarks.config. Deletes
/// itself on close and stops the favicon downloads when it goes. GUI thread.
class BookmarkBrowser : public Dialog
{
    Q_OBJECT

public:
    /// How long the notice of a refused address stays on the browser (ms).
    static constexpr int kNoticeMs = 4000;

    explicit BookmarkBrowser(QWidget *parent = nullptr);
    ~BookmarkBrowser() override;

    void setModel(BookmarksModel *model);
    BookmarksModel *model() const { return m_model; }

    /// True once a bookmark or folder was added, edited, removed or imported.
    bool isModified() const { return m_modified; }

    QTreeView *treeView() const { return m_treeView; }
    QListView *bookmarkView() const { return m_bookmarkView; }
    BookmarksModelFolders *folders() const { return m_folders; }
    /// Where import() looks (the system's browsers unless set).
    void setImportSources(const BookmarkSources &sources) { m_importSources = sources; }

signals:
    /// An address was handed to the desktop's web browser.
    void linkOpened();

public slots:
    void addBookmark();
    void addFolder();
    void edit();
    void remove();
    /// Reads the installed browser's bookmarks; the ticked ones go under the root folder.
    void import();
    /// A folder of the tree (an index of folders()) becomes the grid's folder.
    void treeClicked(const QModelIndex &index);
    /// A folder of the grid is entered; a web address is opened.
    void doubleClicked(const QModelIndex &index);
    /// The grid shows the parent of its folder.
    void goBack();
    void iconDownloaded();

protected:
    int secondaryPaneOffset() override;
    QColor secondaryPaneColor() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    /// Opens a bookmark's address through the link rules; a refused one
    /// leaves a notice on the browser.
    void openAddress(const QString &address);

    QTreeView *m_treeView = nullptr;
    QListView *m_bookmarkView = nullptr;
    QPushButton *m_addBookmarkBtn = nullptr;
    QPushButton *m_addFolderBtn = nullptr;
    QPushButton *m_editBtn = nullptr;
    QPushButton *m_removeBtn = nullptr;
    QPushButton *m_importBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;

    QPointer<BookmarksModel> m_model;
    BookmarksModelFolders *m_folders = nullptr;
    bool m_modified = false;
    bool m_stylesApplied = false;
    QPointer<Notification> m_notice;
    BookmarkSources m_importSources = BookmarkSources::system();
};
