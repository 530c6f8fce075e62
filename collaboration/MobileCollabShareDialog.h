#pragma once

#include "collaboration/MobileCollabClient.h"
#include "ui/Dialog.h"

#include <QHash>
#include <QList>

class QCheckBox;
class QListView;
class QStandardItem;
class QStandardItemModel;

/// Chooses who gets a shared shape: any of the clients of the running
/// collaboration service (each tap on a name selects or deselects it), or
/// "Send to All Clients". Accepted with "Send", left with "Cancel". Only
/// reports the choice; follows the service's clientAdded and clientRemoved
/// while open. GUI thread.
class MobileCollabShareDialog : public Dialog
{
    Q_OBJECT

public:
    /// Lists the clients joined now (none while the service is stopped).
    explicit MobileCollabShareDialog(QWidget *parent = nullptr);
    ~MobileCollabShareDialog() override;

    bool isSendToAll() const;
    /// The selected clients, in the order they were selected.
    QList<MobileCollabClientPtr> selectedClients() const;

    QListView *clientsView() const { return m_view; }
    QStandardItemModel *model() const { return m_model; }
    QCheckBox *sendToAllBox() const { return m_sendToAll; }

public slots:
    void clientAdded(const MobileCollabClientPtr &client);
    void clientRemoved(const MobileCollabClientPtr &client);

private:
    QListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    QCheckBox *m_sendToAll = nullptr;
    // The client of each row's item.
    QHash<QStandardItem *, MobileCollabClientPtr> m_clients;
};
