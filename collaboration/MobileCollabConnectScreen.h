#pragma once

#include <QWidget>

class QLabel;

/// The full-screen page that tells phones how to join: the service's address
/// (with its QR code once the web server serves it) and the PIN. Made without
/// parent by the lesson window and shown full screen; a tap closes and
/// deletes it. GUI thread.
class MobileCollabConnectScreen : public QWidget
{
    Q_OBJECT

public:
    explicit MobileCollabConnectScreen(QWidget *parent = nullptr);

    QLabel *addressLabel() const { return m_address; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_address = nullptr;
};
