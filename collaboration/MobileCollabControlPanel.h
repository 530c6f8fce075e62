#pragma once

#include "collaboration/MobileCollabClient.h"
#include "ui/Dialog.h"

#include <QList>

class QTableWidget;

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

    QTableWidget *clientTable() const { return m_clients; }

public slots:
    /// A tap on a row's disconnect icon (column 1) removes that client.
    void clientClicked(int row, int column);
    void clientAdded(const MobileCollabClientPtr &client);
    void clientRemoved(const MobileCollabClientPtr &client);

protected:
    // The Dialog base, then the number of rows at the top right.
    void paintEvent(QPaintEvent *event) override;

private:
    QTableWidget *m_clients = nullptr;
    // The client of each row, in row order.
    QList<MobileCollabClientPtr> m_rows;
};
