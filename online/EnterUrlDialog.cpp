#include "online/EnterUrlDialog.h"

#include "ui/RoundedScrollbar.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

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
    m_urlBox = new QLineEdit(tr("http://"), this);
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

void EnterUrlDialog::showBookmarks()
{
    if (m_bookmarksView->isVisible())
        return;
    m_bookmarksView->show();
    resize(width(), height() + 160);
    QItemSelectionModel *old = m_bookmarksView->selectionModel();
    QAbstractItemModel *oldModel = m_bookmarksView->model();
    // The view does not own its model: this dialog does.
    auto *model = new QStringListModel(this);
    m_bookmarksView->setModel(model);
    delete old;
    if (oldModel && oldModel->parent() == this)
        delete oldModel;
    connect(m_bookmarksView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EnterUrlDialog::bookmarkSelected);
}

void EnterUrlDialog::bookmarkSelected(const QModelIndex &, const QModelIndex &)
{
}

void EnterUrlDialog::showEvent(QShowEvent *event)
{
    Dialog::showEvent(event);
    QPointer<QLineEdit> titleBox = m_titleBox;
    QTimer::singleShot(acceptDelayMs, this, [titleBox] {
        if (!titleBox)
            return;
        VirtualKeyboard::sendClick(titleBox);
        titleBox->setFocus();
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
