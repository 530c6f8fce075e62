#pragma once

#include <QAbstractOAuth>
#include <QByteArray>
#include <QOAuth2AuthorizationCodeFlow>

/// The OAuth 2 authorisation code flow of one cloud drive: Qt's flow with
/// the signal login, through which any part of a drive asks the drive to
/// (re)authenticate, and access to the flow's status for setOAuthStatus.
/// Made without a parent by each drive, which owns it; uses the flow's own
/// network access manager. GUI thread.
class AuthorizationCodeFlow : public QOAuth2AuthorizationCodeFlow
{
    Q_OBJECT

public:
    AuthorizationCodeFlow();

    /// Sets the flow's status (Qt keeps the setter protected).
    void changeStatus(QAbstractOAuth::Status status) { setStatus(status); }

    /// A fresh PKCE code verifier (RFC 7636): 43 characters of URL-safe
    /// base64 made of 32 random bytes.
    static QByteArray makeCodeVerifier();
    /// The S256 challenge of verifier: URL-safe base64 of its SHA-256, no padding.
    static QByteArray codeChallenge(const QByteArray &verifier);
    /// A fresh random state value for one authorisation request.
    static QString makeState();

signals:
    /// Asks the owning drive to log in (connected to the drive's login slot).
    void login();
};

/// Sets flow's status; with Granted it also emits the flow's granted()
/// once, even when the flow was granted already. Does nothing for a
/// flow that is not an AuthorizationCodeFlow.
void setOAuthStatus(QAbstractOAuth *flow, QAbstractOAuth::Status status);
