#pragma once

#include <QWidget>

/// The full-screen page that tells the class how to join: a QR code of the
/// board's web address on the left, the address and the PIN in large letters on
/// the right. It keeps no state: each paint reads the web server's address and
/// port and the service's PIN, so a repaint after the server has started shows
/// the final values; it repaints when the server reports where it listens.
/// When the server cannot listen, the screen says why instead of showing a
/// code of an address that does not answer. Made without parent by the lesson window and shown full
/// screen; the release of any mouse button closes and deletes it. GUI thread.
class MobileCollabConnectScreen : public QWidget
{
    Q_OBJECT

public:
    explicit MobileCollabConnectScreen(QWidget *parent = nullptr);

    /// "http://<address>:<port>" of the running web server.
    static QString webAddress();
    /// The text lines shown beside the code.
    static QString urlText();
    static QString pinText();
    /// Why the web server does not listen; empty while it listens or has not
    /// tried yet. Shown instead of the code and the address.
    static QString errorText();
    /// The code square (left h/14, top h/7, side h*5/7) and where the text
    /// column starts, for a widget of height h.
    static QRect codeSquare(int height);
    static int textColumn(int height);

signals:
    void closing();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
