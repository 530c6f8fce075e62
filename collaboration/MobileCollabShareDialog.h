#pragma once

#include "collaboration/MobileCollabClient.h"
#include "ui/Dialog.h"

#include <QStringList>

class QCheckBox;
class QListWidget;

/// Chooses who gets a shared shape: the clients of the running collaboration
/// service, each with a check box, or "Send to All Clients". Accepted with
/// "Send". Only reports the choice; follows the service's clientAdded and
/// clientRemoved while open. GUI thread.
class MobileCollabShareDialog : public Dialog
{
    Q_OBJECT

public:
    /// Lists the clients joined now (none while the service is stopped).
    explicit MobileCollabShareDialog(QWidget *parent = nullptr);

    bool isSendToAll() const;
    /// Addresses of the ticked clients, in list order.
    QStringList selectedClients() const;

    QListWidget *clientList() const { return m_list; }
    QCheckBox *sendToAllBox() const { return m_sendToAll; }

public slots:
    void clientAdded(const MobileCollabClientPtr &client);
    void clientRemoved(const MobileCollabClientPtr &client);

private:
    // The client of each row, in row order.
    QList<MobileCollabClientPtr> m_rows;
    QListWidget *m_list = nullptr;
    QCheckBox *m_sendToAll = nullptr;
};
