#include "collaboration/MobileCollabShareDialog.h"

#include "collaboration/MobileCollaboration.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

MobileCollabShareDialog::MobileCollabShareDialog(QWidget *parent)
    : Dialog(parent)
    , m_list(new QListWidget(this))
    , m_sendToAll(new QCheckBox(tr("Send to All Clients"), this))
{
    setObjectName(QStringLiteral("MobileCollabShareDialog"));
    setWindowTitle(tr("Share"));
    auto *layout = new QVBoxLayout(this);
    m_list->setObjectName(QStringLiteral("clientList"));
    layout->addWidget(m_list);
    m_sendToAll->setObjectName(QStringLiteral("sendToAllCheck"));
    layout->addWidget(m_sendToAll);
    if (MobileCollaboration *service = MobileCollaboration::instance()) {
        for (const MobileCollabClientPtr &client : service->clients())
            clientAdded(client);
        connect(service, &MobileCollaboration::clientAdded, this, &MobileCollabShareDialog::clientAdded);
        connect(service, &MobileCollaboration::clientRemoved, this, &MobileCollabShareDialog::clientRemoved);
    }
    auto *buttons = new QHBoxLayout;
    auto *send = new QPushButton(tr("Send"), this);
    send->setObjectName(QStringLiteral("sendBtn"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    connect(send, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 380);
    reserveTitleBarSpace();
    setupDialog();
}

bool MobileCollabShareDialog::isSendToAll() const
{
    return m_sendToAll->isChecked();
}

QStringList MobileCollabShareDialog::selectedClients() const
{
    QStringList ids;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked)
            ids << m_list->item(row)->data(Qt::UserRole).toString();
    }
    return ids;
}

void MobileCollabShareDialog::clientAdded(const MobileCollabClientPtr &client)
{
    if (!client)
        return;
    m_rows.append(client);
    auto *item = new QListWidgetItem(client->name.isEmpty() ? client->address : client->name, m_list);
    item->setData(Qt::UserRole, client->address);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void MobileCollabShareDialog::clientRemoved(const MobileCollabClientPtr &client)
{
    const int row = m_rows.indexOf(client);
    if (row < 0)
        return;
    m_rows.removeAt(row);
    delete m_list->takeItem(row);
}
