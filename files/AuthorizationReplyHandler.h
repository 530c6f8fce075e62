#pragma once

#include <QOAuthOobReplyHandler>
#include <QString>

class CloudDrive;
class QAbstractOAuth2;

/// The reply handler of a token refresh. It tells a rejected refresh token
/// (HTTP 401, or 400 "invalid_grant" as Google answers) from other failures:
/// a rejected token logs the drive out and starts a browser grant; any other
/// failure (network, 5xx, an answer without tokens) ends the login with the
/// refresh token kept, so the next login refreshes again. A refresh that
/// delivered an access token always ends Granted. Its Qt parent is the
/// drive; GUI thread. Never logs a token.
class AuthorizationReplyHandler : public QOAuthOobReplyHandler
{
public:
    AuthorizationReplyHandler(QAbstractOAuth2 *flow, CloudDrive *drive);

    void networkReplyFinished(QNetworkReply *reply) override;

    /// The "access_token" of the last token set received; empty before.
    QString accessToken() const { return m_accessToken; }

private:
    QAbstractOAuth2 *m_flow;
    CloudDrive *m_drive;
    QString m_accessToken;
};
