/*
 * Shows the bookmark tree in two panes, folders on the left and the content of one folder on the
 * right, and lets the user open, add, edit, remove and import entries. Both panes rest on the same
 * BookmarksModel, the left one through a folder model that this window makes itself. The root
 * index of the right view serves as the current folder: clicks move it, and new entries go into
 * it. setModel() has to come before any of this has an effect. Accepted changes set m_modified.
 */
#include "online/BookmarkBrowser.h"

#include "app/LastDoubleClick.h"
#include "document/LinkOpener.h"
#include "online/BookmarkDelegate.h"
#include "online/BookmarkImporter.h"
#include "online/BookmarksModel.h"
#include "online/BookmarksModelFolders.h"
#include "online/EnterUrlDialog.h"
#include "online/FavIconCache.h"
#include "online/ImportBookmarksDialog.h"
#include "ui/MessageBox.h"
#include "ui/Notification.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

BookmarkBrowser::BookmarkBrowser(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("BookmarkBrowser"));
    setWindowTitle(tr("Web links"));
    resize(929, 616);
    // Has to run before everything below, which uses the views and buttons it creates.
    buildForm();
    setupDialog();
    m_bookmarkView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, nullptr));
    m_treeView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, nullptr));
    // Closing deletes the window, so it must be created with new, and a pointer to it is stale
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    m_bookmarkView->setViewMode(QListView::IconMode);
    m_bookmarkView->setGridSize(QSize(100, 100));
    m_bookmarkView->setIconSize(QSize(64, 64));
    m_bookmarkView->setItemDelegate(new BookmarkDelegate(m_bookmarkView));

    connect(m_bookmarkView, &QListView::doubleClicked, this, &BookmarkBrowser::doubleClicked);
    connect(m_treeView, &QTreeView::clicked, this, &BookmarkBrowser::treeClicked);
    // The tree opens or closes a folder with a single click as well.
    connect(m_treeView, &QTreeView::clicked, m_treeView, [this](const QModelIndex &index) {
        // Runs after treeClicked(), as Qt calls slots in the order of their connection; one click
        // thus shows the folder on the right and toggles it in the tree.
        m_treeView->setExpanded(index, !m_treeView->isExpanded(index));
    });
    connect(m_addBookmarkBtn, &QPushButton::clicked, this, &BookmarkBrowser::addBookmark);
    connect(m_addFolderBtn, &QPushButton::clicked, this, &BookmarkBrowser::addFolder);
    connect(m_editBtn, &QPushButton::clicked, this, &BookmarkBrowser::edit);
    connect(m_removeBtn, &QPushButton::clicked, this, &BookmarkBrowser::remove);
    connect(m_importBtn, &QPushButton::clicked, this, &BookmarkBrowser::import);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(favIconCache(), &FavIconCache::iconDownloaded, this, &BookmarkBrowser::iconDownloaded);
    m_treeView->header()->hide();
    m_treeView->setIconSize(QSize(24, 24));
}

// The views are child widgets and outlive this body, so they let go of their models first. The
// folder model has no parent and is deleted here; the bookmark model is left to its owner.
BookmarkBrowser::~BookmarkBrowser()
{
    m_bookmarkView->setModel(nullptr);
    m_treeView->setModel(nullptr);
    delete m_folders;
    stopFavIconDownloads();
}

void BookmarkBrowser::buildForm()
{
    auto *columns = new QHBoxLayout(this);
    columns->setObjectName(QStringLiteral("horizontalLayout_2"));
    // The style's own margins are kept on the right and at the bottom, while the left one becomes
    // 0 so that the tree touches the window's edge.
    const QMargins margins = columns->contentsMargins();
    columns->setContentsMargins(0, 16, margins.right(), margins.bottom());

    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setMaximumWidth(260);
    m_treeView->setFrameShape(QFrame::NoFrame);
    m_treeView->setStyleSheet(QStringLiteral(
        "QTreeView { font-size: 14pt; outline: 0; }\n"
        "QTreeView::item { color: white; font-family: \"Lato Light\"; font-size: 14pt; font-weight: 225; height: 45px; }\n"
        "QTreeView::item:selected { color: white; }\n"
        "QTreeView::item:hover, QTreeView::item:selected { background: transparent; }\n"
        "QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings,\n"
        "QTreeView::branch:open:has-children:!has-siblings, QTreeView::branch:open:has-children:has-siblings"
        " { border-image: none; image: none; }"));
    columns->addWidget(m_treeView);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    columns->addLayout(right, 1);
    m_bookmarkView = new QListView(this);
    m_bookmarkView->setObjectName(QStringLiteral("bookmarkView"));
    // Keeps keyboard focus away from the list. Mouse clicks still select, which edit() and
    // remove() depend on.
    m_bookmarkView->setFocusPolicy(Qt::NoFocus);
    m_bookmarkView->setFrameShape(QFrame::NoFrame);
    m_bookmarkView->setStyleSheet(QStringLiteral(
        "QListView { outline: 0; }\n"
        "QListView::item { color: white; font-size: 12pt; }\n"
        "QListView::item:selected, QListView::item:hover { background: transparent; }"));
    right->addWidget(m_bookmarkView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The window becomes the button's parent and so its owner; the stretch added before pushes the
    // row to the right.
    auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    m_addBookmarkBtn = button("addBookmarkBtn", tr("Add bookmark"));
    m_addFolderBtn = button("addFolderBtn", tr("Add folder"));
    m_editBtn = button("editBtn", tr("Edit"));
    m_removeBtn = button("removeBtn", tr("Remove"));
    m_importBtn = button("importBtn", tr("Import"));
    m_closeBtn = button("closeBtn", tr("Close"));
    right->addLayout(buttons);
}

// The model must not be null, since its first index is asked for at once. That index, row 0 at the
// top level, is the root folder, so the right pane opens with the root's children.
void BookmarkBrowser::setModel(BookmarksModel *model)
{
    m_model = model;
    m_bookmarkView->setModel(model);
    m_bookmarkView->setRootIndex(model->index(0, 0));
    // On a second call the tree still shows the old folder model here; a Qt view drops a model
    // that is destroyed, and it gets the new one below.
    delete m_folders;
    m_folders = new BookmarksModelFolders;
    m_folders->setSourceModel(model);
    m_treeView->setModel(m_folders);
    m_treeView->expandAll();
}

void BookmarkBrowser::treeClicked(const QModelIndex &index)
{
    if (!m_model || !m_folders)
        return;
    // The click brings an index of the folder model, which means nothing to the right view. It is
    // mapped to the bookmark model, and the node found there gives the index to show.
    const BookmarkPtr bookmark = m_model->bookmarkForIndex(m_folders->mapToSource(index));
    if (bookmark && bookmark->folder)
        m_bookmarkView->setRootIndex(m_model->indexOf(bookmark));
}

void BookmarkBrowser::doubleClicked(const QModelIndex &index)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Ignores a double click that follows too soon on the last one handled, so that a burst of
    // clicks does not open an address twice or step into a folder that has just appeared under the
    // pointer. An ignored click does not extend the wait.
    if (now - lastDoubleClickTime < doubleClickGuardMs || !m_model)
        return;
    if (const BookmarkPtr bookmark = m_model->bookmarkForIndex(index)) {
        if (bookmark->folder) {
            m_bookmarkView->setRootIndex(index);
        } else {
            openAddress(bookmark->url);
        }
    }
    // Taken afresh instead of reusing "now": the wait counts from the end of the handling, however
    // long opening the address took.
    lastDoubleClickTime = QDateTime::currentMSecsSinceEpoch();
}

void BookmarkBrowser::openAddress(const QString &address)
{
    // Imported bookmarks come from outside: the rules of links on the page.
    QString refusal;
    // Opening and declining return from within the switch; the two refusals leave it with their
    // text set and share the notice below.
    switch (LinkOpener::openOutside(address, this)) {
    case LinkOpener::Outcome::Opened:
        // The receiver may close this window in answer, so nothing of the object is used after the
        // signal.
        emit linkOpened();
        return;
    case LinkOpener::Outcome::Declined:
        return;
    case LinkOpener::Outcome::RefusedLink:
        refusal = tr("Only web addresses open from a bookmark.");
        break;
    case LinkOpener::Outcome::RefusedFile:
        refusal = tr("Programs and scripts never start from a bookmark.");
        break;
    }
    // One short line (the notice has no room for the address; the log names
    // it), and one notice at a time.
    if (m_notice)
        m_notice->close();
    m_notice = new Notification(refusal, this, true);
    m_notice->showFor(kNoticeMs);
}

void BookmarkBrowser::goBack()
{
    // Moves the right pane up to the parent folder; the selection in the tree stays as it was.
    if (m_model)
        m_bookmarkView->setRootIndex(m_model->parent(m_bookmarkView->rootIndex()));
}

void BookmarkBrowser::addBookmark()
{
    EnterUrlDialog dialog;
    dialog.setBookmarkMode();
    if (dialog.exec() != QDialog::Accepted || !m_model)
        return;
    // The entry goes into the folder shown on the right, not into a folder merely selected there.
    m_model->appendBookmark(m_bookmarkView->rootIndex(), std::make_shared<Bookmark>(dialog.title(), dialog.url()));
    m_modified = true;
}

void BookmarkBrowser::addFolder()
{
    EnterUrlDialog dialog;
    dialog.setFolderMode();
    if (dialog.exec() != QDialog::Accepted || !m_model)
        return;
    auto folder = std::make_shared<Bookmark>(dialog.title(), QString());
    // Set before the node joins the model, so that the views never meet it as a web address with
    // an empty url.
    folder->folder = true;
    m_model->appendBookmark(m_bookmarkView->rootIndex(), folder);
    m_modified = true;
}

void BookmarkBrowser::edit()
{
    // The selection is asked for because a view can keep a current index with nothing selected,
    // and the user would then edit an entry that is not marked.
    if (!m_model || !m_bookmarkView->selectionModel() || !m_bookmarkView->selectionModel()->hasSelection())
        return;
    const QModelIndex index = m_bookmarkView->currentIndex();
    const BookmarkPtr bookmark = m_model->bookmarkForIndex(index);
    if (!bookmark)
        return;
    EnterUrlDialog dialog;
    if (bookmark->folder)
        dialog.setFolderMode();
    else
        dialog.setBookmarkMode();
    dialog.setTitle(bookmark->name);
    dialog.setUrl(bookmark->url);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The fields are written past the model, which therefore learns nothing of the change; the
    // dataChanged signal below makes the views read the entry again. Its empty role list stands
    // for all roles.
    bookmark->name = dialog.title();
    bookmark->url = dialog.url();
    // A new address may bring another site icon.
    bookmark->cachedIcon = QIcon();
    emit m_model->dataChanged(index, index, {});
    m_modified = true;
}

void BookmarkBrowser::remove()
{
    if (!m_model || !m_bookmarkView->selectionModel() || !m_bookmarkView->selectionModel()->hasSelection())
        return;
    MessageBox box(this);
    box.setWindowTitle(tr("Delete bookmark?"));
    box.setText(tr("Are you sure?"));
    box.setButtonTexts(tr("Ok"), tr("Cancel"));
    centerOnParent(&box, this);
    if (box.exec() != QDialog::Accepted)
        return;
    // The model wants the folder and the position inside it. As the right pane shows one folder's
    // children, its root index is that folder and the current row is the position: the third entry
    // has row 2.
    m_model->removeBookmark(m_bookmarkView->rootIndex(), m_bookmarkView->currentIndex().row());
    m_modified = true;
}

void BookmarkBrowser::import()
{
    QList<BookmarkPtr> imported = BookmarkImporter(m_importSources).importBookmarks();
    {
        // The inner block ends the dialog's life before the imported tree is released further
        // down, so the dialog never holds nodes already taken apart.
        ImportBookmarksDialog dialog;
        dialog.setModal(true);
        dialog.setBookmarks(imported);
        if (dialog.exec() == QDialog::Accepted && m_model) {
            // Imported entries always go under the root folder, whichever folder the right pane
            // shows, unlike those of addBookmark() and addFolder().
            const QModelIndex root = m_model->index(0, 0);
            for (const BookmarkPtr &node : dialog.selectedBookmarks())
                m_model->appendBookmark(root, node);
            // Set by accepting the dialog, even if the selection was empty.
            m_modified = true;
        }
    }
    // The imported nodes were not handed out: let their tree go.
    for (const BookmarkPtr &node : imported)
        node->releaseTree();
}

void BookmarkBrowser::iconDownloaded()
{
    // A repaint is enough, with no model signal: Bookmark::icon() asks the cache again as long as
    // the node has no icon.
    m_bookmarkView->viewport()->update();
}

int BookmarkBrowser::secondaryPaneOffset()
{
    // QRect::right() is the last column inside the tree, not the first one after it: a tree at x 0
    // that is 260 wide gives 259.
    return m_treeView->geometry().right();
}

QColor BookmarkBrowser::secondaryPaneColor()
{
    return QColor(QStringLiteral("#383838"));
}

void BookmarkBrowser::resizeEvent(QResizeEvent *)
{
    // Replaces the dialog base's handling: no size grip.
    if (m_stylesApplied)
        return;
    // The scrollbar rules are appended, because setting them alone would wipe out the item rules
    // of buildForm(). The flag lets this happen at the first resize only; otherwise the sheets
    // would grow with each one.
    m_treeView->setStyleSheet(m_treeView->styleSheet() + scrollbarsStyleSheet());
    m_bookmarkView->setStyleSheet(m_bookmarkView->styleSheet() + scrollbarsStyleSheet());
    m_stylesApplied = true;
}
