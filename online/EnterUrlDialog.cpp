#include "online/EnterUrlDialog.h"

#include "online/BookmarksModel.h"
#include "online/OnlineConfig.h"
#include "ui/RoundedScrollbar.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

EnterUrlDialog::EnterUrlDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("EnterUrlDialog"));
    resize(408, 184);
    setWindowTitle(tr("Web Page Address"));

    auto *verticalLayout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    m_titleLbl = new QLabel(tr("Title:"), this);
    m_titleLbl->setObjectName(QStringLiteral("titleLbl"));
    m_titleLbl->setStyleSheet(QStringLiteral("color: white;"));
    m_titleBox = new QLineEdit(this);
    m_titleBox->setObjectName(QStringLiteral("titleBox"));
    m_titleBox->setStyleSheet(QStringLiteral("background: #5C5C5C;"));
    m_titleBox->setInputMethodHints(Qt::ImhNoTextHandles);
    titleRow->addWidget(m_titleLbl);
    titleRow->addWidget(m_titleBox);
    verticalLayout->addLayout(titleRow);

    auto *urlRow = new QHBoxLayout;
    m_addressStart = tr("http://");
    m_urlBox = new QLineEdit(m_addressStart, this);
    m_urlBox->setObjectName(QStringLiteral("urlBox"));
    m_urlBox->setStyleSheet(QStringLiteral("background: #5C5C5C;"));
    m_urlBox->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles);
    m_bookmarksBtn = new QToolButton(this);
    m_bookmarksBtn->setObjectName(QStringLiteral("bookmarksBtn"));
    m_bookmarksBtn->setText(QStringLiteral("..."));
    m_bookmarksBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/web_bookmark.svg")));
    m_bookmarksBtn->setIconSize(QSize(20, 20));
    urlRow->addWidget(m_urlBox);
    urlRow->addWidget(m_bookmarksBtn);
    verticalLayout->addLayout(urlRow);

    m_bookmarksView = new QListView(this);
    m_bookmarksView->setObjectName(QStringLiteral("bookmarksView"));
    verticalLayout->addWidget(m_bookmarksView);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_loadBtn = new QPushButton(tr("Load"), this);
    m_loadBtn->setObjectName(QStringLiteral("loadBtn"));
    m_cancelBtn = new QPushButton(tr("Cancel"), this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    buttonRow->addWidget(m_loadBtn);
    buttonRow->addWidget(m_cancelBtn);
    verticalLayout->addLayout(buttonRow);

    reserveTitleBarSpace();
    setupDialog();

    m_bookmarksView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, nullptr));
    m_titleLbl->hide();
    m_titleBox->hide();
    m_bookmarksView->hide();
    m_loadBtn->setDefault(true);

    connect(m_loadBtn, &QPushButton::clicked, this, &EnterUrlDialog::acceptLater);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(qApp, &QApplication::focusChanged, this, &EnterUrlDialog::widgetFocused);
    connect(m_bookmarksBtn, &QToolButton::clicked, this, &EnterUrlDialog::showBookmarks);
    connect(m_urlBox, &QLineEdit::returnPressed, this, &EnterUrlDialog::acceptLater);
    // While the box holds only its start text, what is typed goes after it,
    // wherever the box was tapped (a selection is left alone).
    connect(m_urlBox, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
        if (position < m_addressStart.size() && m_urlBox->text() == m_addressStart && !m_urlBox->hasSelectedText())
            m_urlBox->setCursorPosition(m_addressStart.size());
    });
    m_cancelBtn->setFocus();

    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

EnterUrlDialog::~EnterUrlDialog()
{
    // Closing moves the focus; this is no Dialog any more by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    restoreDefaultSound();
    if (keyboard) {
        keyboard->setParent(nullptr);
        keyboard->deleteLater();
        keyboard = nullptr;
    }
}

QString EnterUrlDialog::url() const { return m_urlBox->text(); }

QString EnterUrlDialog::title() const { return m_titleBox->text(); }

void EnterUrlDialog::setUrl(const QString &url) { m_urlBox->setText(url); }

void EnterUrlDialog::setTitle(const QString &title) { m_titleBox->setText(title); }

void EnterUrlDialog::setBookmarkMode()
{
    m_bookmarksBtn->hide();
    m_titleLbl->show();
    m_titleBox->show();
    m_urlBox->show();
    m_loadBtn->setText(tr("OK"));
    setWindowTitle(tr("Add bookmark"));
}

void EnterUrlDialog::setFolderMode()
{
    m_bookmarksBtn->hide();
    m_titleLbl->show();
    m_titleBox->show();
    // Hidden, not cleared: url() still gives what setUrl() put there.
    m_urlBox->hide();
    m_loadBtn->setText(tr("OK"));
    setWindowTitle(tr("Add folder"));
}

void EnterUrlDialog::setFeedMode()
{
    m_bookmarksBtn->hide();
    m_titleLbl->hide();
    m_titleBox->hide();
    m_urlBox->show();
    m_loadBtn->setText(tr("Load"));
    setWindowTitle(tr("RSS feed URL"));
}

namespace {

/// The web addresses of a bookmark subtree, folders walked, not listed.
void collectAddresses(const QList<BookmarkPtr> &bookmarks, QList<BookmarkPtr> *addresses)
{
    for (const BookmarkPtr &bookmark : bookmarks) {
        if (bookmark->folder)
            collectAddresses(bookmark->children, addresses);
        else if (!bookmark->url.isEmpty())
            addresses->append(bookmark);
    }
}

} // namespace

void EnterUrlDialog::showBookmarks()
{
    if (m_bookmarksView->isVisible())
        return;
    m_bookmarksView->show();
    resize(width(), height() + 160);
    QItemSelectionModel *old = m_bookmarksView->selectionModel();
    QAbstractItemModel *oldModel = m_bookmarksView->model();
    // The view does not own its model: this dialog does.
    auto *model = new QStandardItemModel(this);
    if (!bookmarksModel())
        loadBookmarks();
    QList<BookmarkPtr> addresses;
    if (BookmarksModel *bookmarks = bookmarksModel())
        collectAddresses(bookmarks->topLevelBookmarks(), &addresses);
    QCollator byName;
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    byName.setNumericMode(true);
    std::stable_sort(addresses.begin(), addresses.end(), [&byName](const BookmarkPtr &a, const BookmarkPtr &b) {
        return byName.compare(a->name, b->name) < 0;
    });
    for (const BookmarkPtr &bookmark : qAsConst(addresses)) {
        auto *item = new QStandardItem(bookmark->name.isEmpty() ? bookmark->url : bookmark->name);
        item->setData(bookmark->url, Qt::UserRole);
        item->setToolTip(bookmark->url);
        item->setEditable(false);
        model->appendRow(item);
    }
    m_bookmarksView->setModel(model);
    delete old;
    if (oldModel && oldModel->parent() == this)
        delete oldModel;
    connect(m_bookmarksView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EnterUrlDialog::bookmarkSelected);
}

void EnterUrlDialog::bookmarkSelected(const QModelIndex &current, const QModelIndex &)
{
    if (current.isValid())
        m_urlBox->setText(current.data(Qt::UserRole).toString());
}

void EnterUrlDialog::showEvent(QShowEvent *event)
{
    Dialog::showEvent(event);
    // The first box the mode shows gets the focus, and with it the keyboard.
    QPointer<QLineEdit> box = m_titleBox->isHidden() ? m_urlBox : m_titleBox;
    QTimer::singleShot(acceptDelayMs, this, [box] {
        if (!box || !box->isVisible())
            return;
        VirtualKeyboard::sendClick(box);
        box->setFocus();
        // The click lands at the box's start: what is typed goes after the
        // text the box already holds.
        box->end(false);
    });
}

int EnterUrlDialog::keyboardPlacement(QWidget *widget)
{
    if (widget == m_urlBox || widget == m_titleBox)
        return 0;
    return Dialog::keyboardPlacement(widget);
}

bool EnterUrlDialog::hasTitleBar()
{
    return true;
}

void EnterUrlDialog::acceptLater()
{
    QTimer::singleShot(acceptDelayMs, this, [this] { QDialog::accept(); });
}
