/*
 * Shows one table row per connected client and lets the user disconnect it. The map m_clients ties
 * each row's name item to its client; the service's signals add and remove rows through
 * clientAdded and clientRemoved, and a click in the second column removes the row here first and
 * then tells the service. The map and the model must change together, or a row loses its client.
 */
#include "collaboration/MobileCollabControlPanel.h"

#include "collaboration/CenteredIconDelegate.h"
#include "collaboration/MobileCollaboration.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

MobileCollabControlPanel::MobileCollabControlPanel(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("MobileCollabControlPanel"));
    setWindowTitle(tr("Connected devices"));
    resize(582, 639);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("clientsView"));
    layout->addWidget(m_view);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    buttons->addWidget(close);
    layout->addLayout(buttons);
    reserveTitleBarSpace();
    setupDialog();

    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({tr("Name"), tr("Disconnect")});
    m_view->setModel(m_model);
    m_view->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, m_view));
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setStyleSheet(scrollbarsStyleSheet() + QStringLiteral("\nQTableView { background: #383838; color: white; }"));
    m_view->setItemDelegate(new CenteredIconDelegate(m_view));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_view, &QAbstractItemView::clicked, this, &MobileCollabControlPanel::clientClicked);
    if (MobileCollaboration *service = MobileCollaboration::instance()) {
        // Clients that joined before the panel opened send no signal any more, so they are added
        // through the same slot by hand.
        for (const MobileCollabClientPtr &client : service->clients())
            clientAdded(client);
        connect(service, &MobileCollaboration::clientAdded, this, &MobileCollabControlPanel::clientAdded);
        connect(service, &MobileCollaboration::clientRemoved, this, &MobileCollabControlPanel::clientRemoved);
    }
    muteDefaultSound();
}

MobileCollabControlPanel::~MobileCollabControlPanel()
{
    // Pairs with muteDefaultSound at the end of the constructor.
    restoreDefaultSound();
}

void MobileCollabControlPanel::clientClicked(const QModelIndex &index)
{
    // Only the disconnect column acts; a click on a name does nothing.
    if (!index.isValid() || index.column() != 1)
        return;
    QStandardItem *name = m_model->item(index.row(), 0);
    // The entry is taken before the row goes, because removeRow deletes the item that serves as
    // its key. With the entry gone, a clientRemoved signal for this client finds no match and
    // removes no second row.
    const MobileCollabClientPtr client = m_clients.take(name);
    m_model->removeRow(index.row());
    if (MobileCollaboration *service = MobileCollaboration::instance())
        service->removeClient(client);
    update();
}

void MobileCollabControlPanel::clientAdded(const MobileCollabClientPtr &client)
{
    if (!client)
        return;
    auto *name = new QStandardItem(client->name);
    auto *disconnect = new QStandardItem(QIcon(QStringLiteral(":/icons/svg/windows-close.svg")), QString());
    disconnect->setToolTip(tr("Disconnect %1").arg(client->address));
    // The model takes ownership of both items.
    m_model->appendRow({name, disconnect});
    // The item serves as key because its pointer stays the same while row numbers shift: when row
    // 0 goes, row 2 becomes row 1.
    m_clients.insert(name, client);
    update();
}

void MobileCollabControlPanel::clientRemoved(const MobileCollabClientPtr &client)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it.value() != client)
            continue;
        QStandardItem *name = it.key();
        // Erasing drops only the map's pointer; the item lives on in the model and can still be
        // asked for its current row.
        m_clients.erase(it);
        const QModelIndex index = m_model->indexFromItem(name);
        if (index.isValid())
            m_model->removeRow(index.row());
        // The iterator is no longer valid after the erase, so the loop must end here.
        break;
    }
    update();
}

void MobileCollabControlPanel::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the number lies on top of what it draws.
    Dialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Left of the close button, inside the title bar.
    QRect area = rect().adjusted(16, 8, -16, -8);
    // Ends 16 px before the close button, or at the normal margin if that lies further left.
    area.setRight(qMin(area.right(), closeButtonRect().left() - 16));
    // The number is painted, not held in a label, which is why the slots that change the rows call
    // update().
    painter.drawText(area, Qt::AlignTop | Qt::AlignRight, QString::number(m_model->rowCount()));
}
