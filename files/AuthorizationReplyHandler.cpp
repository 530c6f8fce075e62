/*
 * Sorts the answer to the token refresh that CloudDrive::startRefresh() sends. An answer with a
 * network error goes back to the drive as refreshRejected() or refreshFailed(). An answer without
 * one takes Qt's own parsing, and the access token caught on the way by the constructor's
 * connection settles the outcome when the flow did not reach Granted by itself.
 */
#include "files/AuthorizationReplyHandler.h"

#include "files/AuthorizationCodeFlow.h"
#include "files/CloudDrive.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QtDebug>

AuthorizationReplyHandler::AuthorizationReplyHandler(QAbstractOAuth2 *flow, CloudDrive *drive)
    : QOAuthOobReplyHandler(drive), m_flow(flow), m_drive(drive)
{
    // Fires inside the base class's networkReplyFinished(), so m_accessToken is filled by the time
    // the code after that call reads it.
    connect(this, &QAbstractOAuthReplyHandler::tokensReceived, this, [this](const QVariantMap &tokens) {
        m_accessToken = tokens.value(QStringLiteral("access_token")).toString();
    });
}

void AuthorizationReplyHandler::networkReplyFinished(QNetworkReply *reply)
{
    CloudDrive *drive = m_drive;
    // A handler that the drive has let go (logged out while the refresh ran)
    // hands nothing on.
    if (drive->m_destroying || drive->m_replyHandler != this)
        return;

    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A body that is not JSON gives an empty error string, so a bare 400 counts as a failure
        // and keeps the refresh token.
        const QString error =
            QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("error")).toString();
        const bool rejected = reply->error() == QNetworkReply::AuthenticationRequiredError || status == 401
            || (status == 400 && error == QLatin1String("invalid_grant"));
        if (rejected && !m_flow->refreshToken().isEmpty()) {
            qInfo("refresh token revoked / no longer valid, requesting new authentication");
            drive->refreshRejected();
            return;
        }
        qInfo("token refresh failed (HTTP status %d)", status);
        drive->refreshFailed();
        return;
    }

    qInfo("QOAuthOobReplyHandler::networkReplyFinished");
    QOAuthOobReplyHandler::networkReplyFinished(reply);
    if (m_flow->status() == QAbstractOAuth::Status::Granted)
        return;
    if (!m_accessToken.isEmpty()) {
        qInfo("work around");
        m_flow->setToken(m_accessToken);
        setOAuthStatus(m_flow, QAbstractOAuth::Status::Granted);
        return;
    }
    qInfo("token refresh answer held no access token");
    drive->refreshFailed();
}
