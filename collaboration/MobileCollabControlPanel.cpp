#include "collaboration/MobileCollabControlPanel.h"

#include "collaboration/MobileCollaboration.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

MobileCollabControlPanel::MobileCollabControlPanel(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("MobileCollabControlPanel"));
    setWindowTitle(tr("Connected devices"));
    resize(520, 360);
    auto *layout = new QVBoxLayout(this);
    m_clients = new QTableWidget(0, 2, this);
    m_clients->setHorizontalHeaderLabels({tr("Device"), tr("Address")});
    m_clients->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_clients);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setupDialog();
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    if (MobileCollaboration *service = MobileCollaboration::instance()) {
        connect(service, &MobileCollaboration::clientAdded, this, &MobileCollabControlPanel::refresh);
        connect(service, &MobileCollaboration::clientRemoved, this, &MobileCollabControlPanel::refresh);
    }
    refresh();
}

void MobileCollabControlPanel::refresh()
{
    const MobileCollaboration *service = MobileCollaboration::instance();
    const QList<MobileCollabClientPtr> clients = service ? service->clients() : QList<MobileCollabClientPtr>();
    m_clients->setRowCount(clients.size());
    for (int row = 0; row < clients.size(); ++row) {
        m_clients->setItem(row, 0, new QTableWidgetItem(clients.at(row)->name));
        m_clients->setItem(row, 1, new QTableWidgetItem(clients.at(row)->address));
    }
}
