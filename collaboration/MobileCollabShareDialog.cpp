/*
 * Shows the clients of the running service as selectable rows and reports what was picked; nothing
 * is sent from here. The constructor fills the list and then follows the service's signals, so
 * rows come and go while the dialog is open. A hash from row item to client ties view and service
 * together: clientAdded fills it, clientRemoved takes entries out and selectedClients reads it.
 */
#include "collaboration/MobileCollabShareDialog.h"

#include "collaboration/MobileCollaboration.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

MobileCollabShareDialog::MobileCollabShareDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("MobileCollabShareDialog"));
    setWindowTitle(tr("Share"));
    resize(393, 591);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("clientsView"));
    layout->addWidget(m_view);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    auto *send = new QPushButton(tr("Send"), this);
    send->setObjectName(QStringLiteral("sendBtn"));
    m_sendToAll = new QCheckBox(tr("Send to All Clients"), this);
    m_sendToAll->setObjectName(QStringLiteral("sendAllBox"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(send);
    buttons->addWidget(m_sendToAll);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    reserveTitleBarSpace();
    setupDialog();

    m_model = new QStandardItemModel(this);
    m_view->setModel(m_model);
    // Each tap selects or deselects one row.
    m_view->setSelectionMode(QAbstractItemView::MultiSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, m_view));
    m_view->setStyleSheet(scrollbarsStyleSheet() + QStringLiteral("\nQListView { background: #383838; color: white; }"));
    connect(send, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // instance() is null while the service is stopped. The dialog then opens with an empty list
    // and connects nothing, so a service started later is not followed.
    if (MobileCollaboration *service = MobileCollaboration::instance()) {
        for (const MobileCollabClientPtr &client : service->clients())
            clientAdded(client);
        connect(service, &MobileCollaboration::clientAdded, this, &MobileCollabShareDialog::clientAdded);
        connect(service, &MobileCollaboration::clientRemoved, this, &MobileCollabShareDialog::clientRemoved);
    }
    muteDefaultSound();
}

MobileCollabShareDialog::~MobileCollabShareDialog()
{
    // Counterpart of the muteDefaultSound call that ends the constructor; in the destructor it
    // runs however the dialog was closed.
    restoreDefaultSound();
}

bool MobileCollabShareDialog::isSendToAll() const
{
    // Independent of the rows: ticking the box neither selects nor clears them, so a caller has to
    // ask this as well as selectedClients.
    return m_sendToAll->isChecked();
}

QList<MobileCollabClientPtr> MobileCollabShareDialog::selectedClients() const
{
    QList<MobileCollabClientPtr> chosen;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        // Goes from index to item to client. value() gives null for an item without an entry, and
        // such a row is left out of the result.
        const MobileCollabClientPtr client = m_clients.value(m_model->itemFromIndex(index));
        if (client)
            chosen.append(client);
    }
    return chosen;
}

void MobileCollabShareDialog::clientAdded(const MobileCollabClientPtr &client)
{
    if (!client)
        return;
    auto *item = new QStandardItem(client->name.isEmpty() ? client->address : client->name);
    // The model takes ownership of the item; the hash keeps only a plain pointer to it as key.
    m_model->appendRow(item);
    m_clients.insert(item, client);
}

void MobileCollabShareDialog::clientRemoved(const MobileCollabClientPtr &client)
{
    // The hash is keyed by item, so finding a client takes a scan. Shared pointers are compared,
    // which means the same record object, not an equal name or address.
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it.value() != client)
            continue;
        QStandardItem *item = it.key();
        // The key was copied out first because erase invalidates the iterator, which is also why
        // the loop must end after this match. The entry goes before removeRow deletes the item, so
        // no dangling key stays behind.
        m_clients.erase(it);
        const QModelIndex index = m_model->indexFromItem(item);
        if (index.isValid())
            m_model->removeRow(index.row());
        break;
    }
}
