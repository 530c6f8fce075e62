#include "files/AuthorizationGrantHandler.h"

#include <QHostAddress>
#include <QUrl>

AuthorizationGrantHandler::AuthorizationGrantHandler(quint16 port, QObject *parent)
    : QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, port, parent),
      m_host(QStringLiteral("http://localhost"))
{
}

QString AuthorizationGrantHandler::callback() const
{
    const QUrl url(QStringLiteral("%1:%2/%3").arg(m_host).arg(port()).arg(callbackPath()));
    return url.toString(QUrl::EncodeDelimiters);
}
