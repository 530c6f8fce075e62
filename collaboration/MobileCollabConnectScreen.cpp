#include "collaboration/MobileCollabConnectScreen.h"

#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QVBoxLayout>

namespace {

/// The first IPv4 address of this machine that phones on the network can
/// reach; the loopback address when there is none.
QString boardAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

} // namespace

MobileCollabConnectScreen::MobileCollabConnectScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MobileCollabConnectScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("background: #383838; color: white;"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(tr("Connect your phone or tablet"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    m_address = new QLabel(tr("Open %1 in the browser of your device").arg(boardAddress()), this);
    m_address->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_address);
    layout->addStretch();
}

void MobileCollabConnectScreen::mouseReleaseEvent(QMouseEvent *)
{
    close();
}
