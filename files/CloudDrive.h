#pragma once

#include "app/Settings.h"
#include "files/CloudFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>

class AuthorizationCodeFlow;
class CloudAccount;
class QAbstractOAuthReplyHandler;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QOAuth2AuthorizationCodeFlow;

/// A cloud storage account reached with OAuth 2 tokens: the base of the two
/// drive kinds (GoogleDrive, OneDrive).
///
/// Design. A drive is made on first use by its CloudAccount (which owns it
/// and keeps the tokens) and serves that account only. Its login state is
/// the status of its OAuth 2 flow: NotAuthenticated, a grant or refresh
/// under way, Granted. login() runs a silent token refresh when the account
/// holds a refresh token, else a browser grant (PKCE, state check, a
/// listener on the loopback interface that answers 404 to anything but the
/// grant's own redirect and closes once that came; a grant without it ends
/// after grantTimeoutMs()).
///
/// Operations never block: each packs its arguments into a request function
/// and reports through std::function callbacks, each of which runs at most
/// once per call. A request that the service refuses with HTTP 401 is held;
/// the drive logs in again (refresh, or browser grant when the refresh token
/// is rejected) and then sends every held request once more, so the caller
/// only ever sees the resent request's result. When that re-login fails,
/// each held request fails once. The bearer token is attached only to the
/// provider's configured API and upload hosts (and its content hosts), never
/// to a host that an answer names.
///
/// Tokens and the client secret live in memory and in the account (which
/// the settings hand to the credential store); they are never logged, put
/// into a URL or shown.
///
/// Threads: made, logged in and destroyed on the GUI thread. The operations
/// may also be called from a worker thread: the request is then sent from
/// the drive's thread, where its callbacks run too (a worker that waits for
/// them needs a queued hand-over). authorizedGet is for the drive's thread
/// only. The remembered entries are not locked.
class CloudDrive : public QObject
{
    Q_OBJECT

public:
    using ListCallback = std::function<void(QList<CloudFile>)>;
    using FileCallback = std::function<void(CloudFile)>;
    /// ok is false when the download failed; data is then empty.
    using DownloadCallback = std::function<void(QByteArray data, bool ok)>;
    /// The root of the folder tree; it lives until the callback returns.
    using TreeCallback = std::function<void(CloudFile *root)>;
    using FailureCallback = std::function<void()>;
    using UploadCallback = std::function<void(QByteArray)>;

    /// account: the account served (not owned). provider: whose endpoints and
    /// client values (app/Settings.h) the drive uses, read once here.
    CloudDrive(CloudAccount *account, CloudProvider provider, QObject *parent);
    ~CloudDrive() override;

    /// The kind's display name.
    virtual QString name() const = 0;
    /// The drive's authorisation flow; its status is the drive's login state.
    virtual QOAuth2AuthorizationCodeFlow *oauth() const;
    /// Empties the tokens in the account and the flow, sets NotAuthenticated,
    /// clears loginInProgress, ends a browser grant that still waits and fails
    /// every held request. Revokes nothing at the service; keeps lastUse and
    /// the remembered entries.
    virtual void logout();
    /// Lists the entries directly inside folderId ("root": the top folder) in
    /// the service's order, every page of them; query is an extra filter in
    /// the drive's query language (empty: none). onFailure (when set) runs
    /// instead of callback when the listing fails.
    virtual void listFolder(const QString &query, const QString &folderId, ListCallback callback,
                            FailureCallback onFailure = {}) = 0;
    /// The metadata of one item; a failure delivers an empty CloudFile.
    virtual void fileInfo(const QString &fileId, FileCallback callback) = 0;
    /// Downloads one file's content, emitting progress; size (bytes) is the
    /// total when the service announces none (0: unknown).
    virtual void downloadWithProgress(const QString &fileId, qint64 size, DownloadCallback callback) = 0;
    /// Stores data as name in folderId, replacing the remembered file of that
    /// name there or creating one; emits progress while sending. onSuccess /
    /// onFailure run only when set.
    virtual void upload(QByteArray data, const QString &name, const QString &folderId, const QString &mimeType,
                        UploadCallback onSuccess, FailureCallback onFailure) = 0;
    /// The entry remembered under folderId + "::" + name, else an empty CloudFile.
    virtual CloudFile cachedFile(const QString &name, const QString &folderId) const = 0;
    /// Remembers a thumbnail (fitted into 320 x 320 px) for the next upload of name.
    virtual void setThumbnail(const QString &name, const QPixmap &pixmap) = 0;
    /// A GET for url, with the bearer token only when url is on one of the
    /// provider's own hosts. The caller owns the reply and deletes it.
    virtual QNetworkReply *authorizedGet(const QUrl &url) = 0;

    /// A GET for url like authorizedGet, sent from the drive's thread whatever
    /// thread calls; callback runs on the drive's thread with the whole body
    /// and ok false (and no bytes) when the request failed. No reply leaves
    /// the drive's thread, so worker threads use this one.
    void fetchAuthorized(const QUrl &url, DownloadCallback callback);

    /// The flow's status is Granted.
    bool isGranted() const;
    /// The flow's status is not NotAuthenticated.
    bool isLoggedIn() const;
    /// downloadWithProgress with the file's id and size.
    void downloadWithProgress(const CloudFile &file, DownloadCallback callback);

    CloudAccount *account() const { return m_account; }
    /// True from the start of a login until access is granted or denied, the
    /// login fails, held requests are resent, or the drive is logged out.
    bool loginInProgress() const { return m_loginInProgress; }
    /// Seconds since the epoch at which the last request was started; 0 before the first.
    qint64 lastUse() const { return m_lastUse; }

    /// The wall clock (seconds since the epoch) that lastUse and the
    /// inactivity rule read; an empty function restores the real clock.
    void setWallClock(std::function<qint64()> secondsSinceEpoch);
    /// The inactivity rule: with h = the account's inactiveHoursLogOut, true
    /// when h > 0 and h x 3600 < now - lastUse (so a drive never used in this
    /// run counts as inactive).
    bool inactivityExpired() const;

    /// The provider values in use.
    const CloudProviderSettings &providerSettings() const { return m_settings; }

    /// How long a browser grant waits for its redirect before the listener
    /// closes and the login fails (loginFailed), ms; 10 min unless set. Read
    /// when a grant starts.
    static int grantTimeoutMs();
    static void setGrantTimeoutMs(int milliseconds);
    /// How long one content download may take in all before it is given up
    /// (a failed download), ms; 10 min unless set. A service that sends a
    /// byte now and then keeps the transfer from stalling, not from ending.
    static int contentDeadlineMs();
    static void setContentDeadlineMs(int milliseconds);

signals:
    /// Progress of the running content download or upload, 0 to 100.
    void progress(int percentage);
    /// A login ended without access for a reason other than the user's
    /// refusal (no client id, no local port, a failed code exchange or
    /// refresh, an answer that did not match the request). message is meant
    /// for the user and never holds a secret.
    void loginFailed(const QString &message);

public slots:
    /// Logs in: nothing while a refresh runs; accessGranted at once when
    /// granted; else a refresh with the stored refresh token, or a browser grant.
    void login();

protected:
    AuthorizationCodeFlow *flow() const { return m_flow; }
    QNetworkAccessManager *network() const;

    /// Drive-specific parts of the login.
    virtual void emitAccessGranted() = 0;
    virtual void emitAccessDenied() = 0;
    /// The listener of a browser grant on the loopback interface, on port
    /// (0: any free one), with this drive as parent: an
    /// AuthorizationGrantHandler (anything else ends the login); it may not
    /// be listening.
    virtual QAbstractOAuthReplyHandler *makeGrantHandler(quint16 port) = 0;
    /// Last settings before grant() (the scope, a content type).
    virtual void prepareGrant() {}
    /// Parameters of the refresh request (stage RefreshingAccessToken).
    virtual void refreshParameters(QVariantMap *parameters) const;
    /// Extra parameters of the code exchange (stage RequestingAccessToken).
    virtual void accessTokenParameters(QVariantMap *parameters) const { Q_UNUSED(parameters) }
    /// True when url may carry the bearer token: the API and upload hosts,
    /// and whatever content hosts the drive adds.
    virtual bool bearerAllowed(const QUrl &url) const;

    /// The common request step: sets lastUse, calls send (which sends the
    /// request and connects the reply's own handling, which must ignore a
    /// refused reply) and watches the reply for a refusal (HTTP 401), which
    /// holds the request and starts a re-login. fail reports the request's
    /// failure to its caller when the re-login fails or the resent request is
    /// refused again.
    void runAuthorized(std::function<QNetworkReply *()> send, FailureCallback fail);
    /// True when the service refused the access token (HTTP 401).
    static bool refused(QNetworkReply *reply);
    /// A request for url with the bearer token when bearerAllowed(url).
    QNetworkRequest makeRequest(const QUrl &url) const;
    /// Aborts reply, a content download, once contentDeadlineMs() has passed.
    static void limitContentTransfer(QNetworkReply *reply);
    /// base + path (path already percent-encoded, starting with "/") + query.
    static QUrl endpoint(const QUrl &base, const QString &encodedPath, const QList<QPair<QString, QString>> &query = {});

    qint64 now() const;
    void touch() { m_lastUse = now(); }

private slots:
    void authorized();
    void flowError(const QString &error, const QString &errorDescription, const QUrl &uri);

private:
    friend class AuthorizationReplyHandler;

    struct HeldRequest
    {
        std::function<QNetworkReply *()> send;
        FailureCallback fail;
    };

    void startGrant();
    void startRefresh(const QString &refreshToken);
    void redirectReceived(QAbstractOAuthReplyHandler *handler, const QVariantMap &data);
    void tokenReplyFinished(QNetworkReply *reply);
    /// Ends a login without access: NotAuthenticated (the refresh token
    /// stays), loginInProgress false, held requests failed, loginFailed.
    void endLogin(const QString &message);
    /// For the refresh handler: the service rejected the refresh token.
    void refreshRejected();
    /// For the refresh handler: the refresh failed otherwise.
    void refreshFailed();
    /// Empties the tokens (account and flow) and sets NotAuthenticated.
    void clearTokens();
    void failHeld();
    void resend(const HeldRequest &request);
    /// Detaches the current reply handler, closes its listener and deletes
    /// it once no token request of the flow can still reach it.
    void retireReplyHandler();
    void deleteRetiredHandlers();
    void tokenRequestSent();

    CloudAccount *m_account;
    CloudProviderSettings m_settings;
    AuthorizationCodeFlow *m_flow = nullptr;
    QAbstractOAuthReplyHandler *m_replyHandler = nullptr;
    QList<QAbstractOAuthReplyHandler *> m_retiredHandlers;
    QList<HeldRequest> m_held;
    std::function<qint64()> m_wallClock;
    qint64 m_lastUse = 0;
    bool m_loginInProgress = false;
    /// A browser grant waits for its redirect or code exchange.
    bool m_grantRunning = false;
    /// Counts browser grants, so a late check of an older one does nothing.
    quint64 m_grantNumber = 0;
    /// The state and PKCE verifier of the running browser grant.
    QString m_state;
    QByteArray m_codeVerifier;
    /// Token requests (code exchange, refresh) sent and not yet finished.
    int m_tokenRequestsInFlight = 0;
    bool m_destroying = false;
};
