#pragma once

#include "ui/Dialog.h"

class QTableWidget;

/// The modal table of the phones and tablets connected to the collaboration
/// service. Made without parent by the lesson window, run with exec and
/// destroyed when it returns. GUI thread.
class MobileCollabControlPanel : public Dialog
{
    Q_OBJECT

public:
    explicit MobileCollabControlPanel(QWidget *parent = nullptr);

    QTableWidget *clientTable() const { return m_clients; }

    /// Lists the service's clients again (name, address), in login order.
    void refresh();

private:
    QTableWidget *m_clients = nullptr;
};
