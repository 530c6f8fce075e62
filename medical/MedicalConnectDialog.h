#pragma once

#include "ui/Dialog.h"

class QLabel;
class QLineEdit;

/// Asks for the TCP port of the schedule's HL7 listener and whether to start
/// or stop it. Starts nothing itself: the caller reads which button closed
/// it (Start and Stop both accept) and the typed port. A line under the port
/// box says which senders the listener accepts (hl7AllowedSenders()); another
/// one, shown only then, that the running listener cannot bind its port. GUI
/// thread.
class MedicalConnectDialog : public Dialog
{
    Q_OBJECT

public:
    explicit MedicalConnectDialog(QWidget *parent = nullptr);
    ~MedicalConnectDialog() override;

    /// The typed port as a base-10 number; 0 when it is none.
    int port() const;
    /// Shows `port` in the port box (the port of a running listener).
    void setPort(int port);
    /// True when Stop closed the dialog.
    bool stopRequested() const { return m_stop; }

    /// Shows that the running listener cannot bind `port`, for `reason` (the
    /// system's words); an empty reason hides the line.
    void setPortProblem(int port, const QString &reason);

    QLineEdit *portBox() const { return m_portBox; }
    QLabel *sendersLabel() const { return m_sendersLabel; }
    QLabel *problemLabel() const { return m_problemLabel; }
    /// The line that names the accepted senders.
    static QString sendersText(const QStringList &senders);
    /// The line that says the port cannot be bound.
    static QString portProblemText(int port, const QString &reason);

public slots:
    void start();
    void stop();

private:
    QLineEdit *m_portBox = nullptr;
    QLabel *m_sendersLabel = nullptr;
    QLabel *m_problemLabel = nullptr;
    bool m_stop = false;
};
