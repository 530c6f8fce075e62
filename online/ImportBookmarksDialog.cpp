/*
 * Shows a bookmark tree with check boxes and returns the checked part as a separate tree. A click
 * runs in two steps: the delegate flips the row's state through the model, then the view's clicked
 * signal calls bookmarkClicked(), which carries the state down to the descendants and checks the
 * folders above. That second step writes the nodes' checked fields directly, so it has to send
 * dataChanged itself. selectedBookmarks() reads the same fields.
 */
#include "online/ImportBookmarksDialog.h"

#include "online/BookmarksModel.h"
#include "ui/StyleSheets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

bool ToggleCheckWholeRow::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // The event's position is not compared with the check box, which is what makes the whole row
    // react; other events keep the base class's handling.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    int state = index.data(Qt::CheckStateRole).toInt();
    // Unchecked, partially checked and checked are 0, 1 and 2, so a user-tristate row cycles 0, 1,
    // 2, 0. On other rows a partial state becomes checked.
    if (model->flags(index) & Qt::ItemIsUserTristate)
        state = (state + 1) % 3;
    else
        state = state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    return model->setData(index, state, Qt::CheckStateRole);
}

ImportBookmarksDialog::ImportBookmarksDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("ImportBookmarksDialog"));
    resize(591, 504);
    auto *layout = new QVBoxLayout(this);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setFrameShape(QFrame::NoFrame);
    m_treeView->setStyleSheet(QStringLiteral(
        "QTreeView { font-size: 14pt; outline: none; background-color: #383838; }\n"
        "QTreeView::item { color: white; selection-color: white; font-family: \"Lato Light\"; font-size: 14pt;"
        " font-weight: 225; height: 45px; }\n"
        "QTreeView::item:hover, QTreeView::item:selected { background-color: transparent; }\n"
        "QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings,\n"
        "QTreeView::branch:open:has-children:!has-siblings, QTreeView::branch:open:has-children:has-siblings"
        " { border-image: none; image: none; }\n"
        "QTreeView::indicator { width: 24px; height: 24px; }\n"
        "QTreeView::indicator:unchecked { border-image: url(:/icons/icons/checkbox_unchecked.png) stretch; }\n"
        "QTreeView::indicator:checked { border-image: url(:/icons/icons/checkbox_checked.png) stretch; }"));
    layout->addWidget(m_treeView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_importBtn = new QPushButton(tr("Import"), this);
    m_importBtn->setObjectName(QStringLiteral("importBtn"));
    m_cancelBtn = new QPushButton(tr("Cancel"), this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_importBtn);
    buttons->addWidget(m_cancelBtn);
    layout->addLayout(buttons);
    reserveTitleBarSpace();
    setupDialog();

    m_model = new BookmarksModel(this);
    m_model->setCheckable(true);
    m_treeView->setModel(m_model);
    m_treeView->setRootIsDecorated(false);
    m_treeView->header()->hide();
    m_treeView->setIconSize(QSize(24, 24));
    m_treeView->setStyleSheet(m_treeView->styleSheet() + scrollbarsStyleSheet());
    // A view does not own its delegate; the parent given here frees it.
    m_treeView->setItemDelegate(new ToggleCheckWholeRow(m_treeView));

    connect(m_importBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_treeView, &QTreeView::clicked, this, &ImportBookmarksDialog::bookmarkClicked);
}

ImportBookmarksDialog::~ImportBookmarksDialog()
{
    // The view is a child widget and lives on until the base destructor runs, so it must let go of
    // the model before the model is deleted.
    m_treeView->setModel(nullptr);
    delete m_model;
}

void ImportBookmarksDialog::setBookmarks(const QList<BookmarkPtr> &bookmarks)
{
    const QModelIndex root = m_model->index(0, 0);
    for (const BookmarkPtr &node : bookmarks)
        m_model->appendBookmark(root, node);
    // The style sheet hides the branch arrows, so everything is opened here, once the rows exist.
    m_treeView->expandAll();
}

void ImportBookmarksDialog::bookmarkClicked(const QModelIndex &index)
{
    const BookmarkPtr node = m_model->bookmarkForIndex(index);
    if (!node)
        return;
    setChildrenChecked(node, node->checked);
    checkAncestors(node);
}

void ImportBookmarksDialog::setChildrenChecked(const BookmarkPtr &node, bool checked)
{
    if (node->children.isEmpty())
        return;
    for (const BookmarkPtr &child : node->children) {
        child->checked = checked;
        setChildrenChecked(child, checked);
    }
    // One signal covers the siblings from first to last, which is why an empty list returns early;
    // deeper levels have sent theirs in the recursion.
    emit m_model->dataChanged(m_model->indexOf(node->children.first()), m_model->indexOf(node->children.last()), {});
}

void ImportBookmarksDialog::checkAncestors(const BookmarkPtr &node)
{
    // Runs after an uncheck too: with folder A holding B and B holding C, unchecking B clears C
    // and leaves A checked. The walk goes on past folders already checked, since one above them
    // may not be.
    for (BookmarkPtr up = node->parent; up; up = up->parent) {
        if (!up->checked) {
            up->checked = true;
            const QModelIndex index = m_model->indexOf(up);
            emit m_model->dataChanged(index, index, {});
        }
    }
}

QList<BookmarkPtr> ImportBookmarksDialog::selectedBookmarks()
{
    return collectChecked(m_model->topLevelBookmarks(), nullptr);
}

QList<BookmarkPtr> ImportBookmarksDialog::collectChecked(const QList<BookmarkPtr> &nodes, const BookmarkPtr &parent)
{
    QList<BookmarkPtr> result;
    for (const BookmarkPtr &node : nodes) {
        if (!node->checked)
            continue;
        // The copied parent and children still refer to the shown tree, so both are replaced. An
        // unchecked node never gets here, and its whole subtree is left out with it.
        auto copy = std::make_shared<Bookmark>(*node);
        copy->parent = parent;
        copy->children = collectChecked(node->children, copy);
        result << copy;
    }
    return result;
}

void ImportBookmarksDialog::resizeEvent(QResizeEvent *event)
{
    // No size grip for this dialog: QWidget's own handling only.
    QWidget::resizeEvent(event);
    // Limits the step below to the first resize; otherwise each resize would make the sheet
    // longer.
    if (m_stylesApplied)
        return;
    m_treeView->setStyleSheet(m_treeView->styleSheet() + scrollbarsStyleSheet());
    m_stylesApplied = true;
}
