#pragma once

#include "collaboration/MobileCollabClient.h"
#include "ui/Dialog.h"

#include <QHash>

class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTableView;

/// The modal table of the phones and tablets logged in to the collaboration
/// service: the name of each, with a disconnect icon that removes the phone
/// from the service (its next request meets the login page again). Follows the
/// service's clientAdded and clientRemoved while open. Made without parent by
/// the lesson window, run with exec and destroyed when it returns. GUI thread.
class MobileCollabControlPanel : public Dialog
{
    Q_OBJECT

public:
    explicit MobileCollabControlPanel(QWidget *parent = nullptr);
    ~MobileCollabControlPanel() override;

    QTableView *clientsView() const { return m_view; }
    QStandardItemModel *model() const { return m_model; }

public slots:
    /// A tap on a row's disconnect icon (column 1) removes that client.
    void clientClicked(const QModelIndex &index);
    void clientAdded(const MobileCollabClientPtr &client);
    void clientRemoved(const MobileCollabClientPtr &client);

protected:
    // The Dialog base, then the number of rows at the top right.
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    // The client of each row's name item.
    QHash<QStandardItem *, MobileCollabClientPtr> m_clients;
};
