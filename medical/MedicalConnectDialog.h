#pragma once

#include "ui/Dialog.h"

class QLineEdit;

/// Asks for the TCP port of the schedule's HL7 listener and whether to start
/// or stop it. Starts nothing itself: the caller reads which button closed
/// it (Start and Stop both accept) and the typed port. GUI thread.
class MedicalConnectDialog : public Dialog
{
    Q_OBJECT

public:
    explicit MedicalConnectDialog(QWidget *parent = nullptr);
    ~MedicalConnectDialog() override;

    /// The typed port as a base-10 number; 0 when it is none.
    int port() const;
    /// True when Stop closed the dialog.
    bool stopRequested() const { return m_stop; }

    QLineEdit *portBox() const { return m_portBox; }

public slots:
    void start();
    void stop();

private:
    QLineEdit *m_portBox = nullptr;
    bool m_stop = false;
};
