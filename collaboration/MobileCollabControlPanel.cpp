#include "collaboration/MobileCollabControlPanel.h"

#include "collaboration/MobileCollaboration.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

MobileCollabControlPanel::MobileCollabControlPanel(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("MobileCollabControlPanel"));
    setWindowTitle(tr("Connected devices"));
    resize(582, 639);
    auto *layout = new QVBoxLayout(this);
    m_clients = new QTableWidget(0, 2, this);
    m_clients->setObjectName(QStringLiteral("clientsView"));
    m_clients->setHorizontalHeaderLabels({tr("Name"), tr("Disconnect")});
    m_clients->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_clients->verticalHeader()->hide();
    m_clients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_clients->setStyleSheet(QStringLiteral("QTableView { background: #383838; color: white; }"));
    layout->addWidget(m_clients);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    buttons->addWidget(close);
    layout->addLayout(buttons);
    reserveTitleBarSpace();
    setupDialog();
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_clients, &QTableWidget::cellClicked, this, &MobileCollabControlPanel::clientClicked);
    if (MobileCollaboration *service = MobileCollaboration::instance()) {
        for (const MobileCollabClientPtr &client : service->clients())
            clientAdded(client);
        connect(service, &MobileCollaboration::clientAdded, this, &MobileCollabControlPanel::clientAdded);
        connect(service, &MobileCollaboration::clientRemoved, this, &MobileCollabControlPanel::clientRemoved);
    }
}

void MobileCollabControlPanel::clientClicked(int row, int column)
{
    if (column != 1 || row < 0 || row >= m_rows.size())
        return;
    const MobileCollabClientPtr client = m_rows.takeAt(row);
    m_clients->removeRow(row);
    if (MobileCollaboration *service = MobileCollaboration::instance())
        service->removeClient(client);
}

void MobileCollabControlPanel::clientAdded(const MobileCollabClientPtr &client)
{
    if (!client)
        return;
    const int row = m_rows.size();
    m_rows.append(client);
    m_clients->setRowCount(row + 1);
    m_clients->setItem(row, 0, new QTableWidgetItem(client->name));
    auto *disconnect = new QTableWidgetItem(QIcon(QStringLiteral(":/icons/svg/windows-close.svg")), QString());
    disconnect->setToolTip(tr("Disconnect %1").arg(client->address));
    m_clients->setItem(row, 1, disconnect);
    update();
}

void MobileCollabControlPanel::clientRemoved(const MobileCollabClientPtr &client)
{
    const int row = m_rows.indexOf(client);
    if (row >= 0) {
        m_rows.removeAt(row);
        m_clients->removeRow(row);
    }
    update();
}

void MobileCollabControlPanel::paintEvent(QPaintEvent *event)
{
    Dialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Left of the close button, inside the title bar.
    QRect area = rect().adjusted(16, 8, -16, -8);
    area.setRight(qMin(area.right(), closeButtonRect().left() - 16));
    painter.drawText(area, Qt::AlignTop | Qt::AlignRight, QString::number(m_clients->rowCount()));
}
