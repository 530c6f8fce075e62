#pragma once

#include <QOAuthHttpServerReplyHandler>
#include <QString>

/// The local listener of a browser grant whose redirect address names the
/// loopback host by its host name ("http://localhost:<port>/<path>"), as
/// services that register that exact address require. It listens on the
/// loopback interface only; isListening() is false when the port is taken.
/// GUI thread.
class AuthorizationGrantHandler : public QOAuthHttpServerReplyHandler
{
public:
    AuthorizationGrantHandler(quint16 port, QObject *parent);

    /// "http://localhost:<listening port>/<callback path>".
    QString callback() const override;

private:
    QString m_host;
};
