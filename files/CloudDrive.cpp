/*
 * Signs a cloud account in and sends requests with its token. login() refreshes when the account
 * holds a refresh token and otherwise starts a browser grant. A request answered with 401 is held
 * while a login runs; it is sent again when that login succeeds and told of the failure when it
 * does not. Answers can arrive after the login they belong to has ended, so the current reply
 * handler, the grant number and the count of token requests under way decide what still counts and
 * when old handlers may be deleted.
 */
#include "files/CloudDrive.h"

#include "app/CloudAccount.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/AuthorizationGrantHandler.h"
#include "files/AuthorizationReplyHandler.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

namespace {

// A token or REST request that exchanges no bytes for this long fails, so a
// silent service never leaves a login or a caller waiting for ever.
constexpr int kTransferTimeoutMs = 30000;
// A retired listener lives on this long, so the page it is still sending to
// the browser gets there.
constexpr int kRetiredHandlerLifeMs = 1000;
// How long a browser grant waits for the redirect.
QAtomicInt s_grantTimeoutMs(10 * 60 * 1000);
// How long one content download may take.
QAtomicInt s_contentDeadlineMs(10 * 60 * 1000);

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port counts as 443 for https and 80 otherwise, so an https address without a port
    // equals the same one with :443, while http on that host differs.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QUrl withoutQuery(QUrl url)
{
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

CloudDrive::CloudDrive(CloudAccount *account, CloudProvider provider, QObject *parent)
    : QObject(parent), m_account(account), m_settings(cloudProviderSettings(provider))
{
    m_flow = new AuthorizationCodeFlow;
    // The query is cut off here; startGrant() adds its items again through the parameter hook.
    m_flow->setAuthorizationUrl(withoutQuery(m_settings.authorizationUrl));
    m_flow->setAccessTokenUrl(m_settings.tokenUrl);
    m_flow->setClientIdentifier(m_settings.clientId);
    m_flow->setClientIdentifierSharedKey(m_settings.clientSecret);
    // Qt's flow has no network access manager of its own until one is given.
    if (!m_flow->networkAccessManager())
        m_flow->setNetworkAccessManager(new QNetworkAccessManager(m_flow));
    m_flow->networkAccessManager()->setTransferTimeout(kTransferTimeoutMs);
    // Without a browser no redirect can come, so the login ends at once instead of running into
    // the grant timeout.
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl &url) {
        if (!QDesktopServices::openUrl(url))
            endLogin(tr("Signing in to %1 could not start: no web browser could be opened.").arg(name()));
    });
    connect(m_flow, &QAbstractOAuth::granted, this, &CloudDrive::authorized);
    connect(m_flow, &QAbstractOAuth2::error, this, &CloudDrive::flowError);
    connect(m_flow, &AuthorizationCodeFlow::login, this, &CloudDrive::login);
    // Reports every reply of this manager, not just token answers; tokenReplyFinished() filters
    // them by address.
    connect(m_flow->networkAccessManager(), &QNetworkAccessManager::finished, this,
            &CloudDrive::tokenReplyFinished);
}

CloudDrive::~CloudDrive()
{
    // Set before anything is torn down: a reply handler called while the flow is being deleted
    // checks it and returns.
    m_destroying = true;
    // Deleting the flow can still emit signals, which must not reach slots of a half-destroyed
    // drive.
    m_flow->disconnect(this);
    m_flow->networkAccessManager()->disconnect(this);
    m_flow->setReplyHandler(nullptr);
    // The flow takes its network access manager and every reply with it; the
    // reply handlers go with this object's children afterwards.
    delete m_flow;
    m_flow = nullptr;
}

QOAuth2AuthorizationCodeFlow *CloudDrive::oauth() const
{
    return m_flow;
}

QNetworkAccessManager *CloudDrive::network() const
{
    return m_flow->networkAccessManager();
}

bool CloudDrive::isGranted() const
{
    return oauth()->status() == QAbstractOAuth::Status::Granted;
}

// Wider than isGranted(): a refresh under way, for example, counts as logged in though no usable
// token may be there yet.
bool CloudDrive::isLoggedIn() const
{
    return oauth()->status() != QAbstractOAuth::Status::NotAuthenticated;
}

void CloudDrive::downloadWithProgress(const CloudFile &file, DownloadCallback callback)
{
    downloadWithProgress(file.id, file.size, std::move(callback));
}

void CloudDrive::fetchAuthorized(const QUrl &url, DownloadCallback callback)
{
    // The network access manager lives on the drive's thread, so a call from another thread is
    // queued there. The callback then runs on the drive's thread, not on the caller's.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, url, callback] { fetchAuthorized(url, callback); }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply *reply = authorizedGet(url);
    // No request was made, so no finished signal will come; the callback is told right here,
    // before fetchAuthorized() returns.
    if (!reply) {
        if (callback)
            callback(QByteArray(), false);
        return;
    }
    connect(reply, &QNetworkReply::finished, this, [reply, callback] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray data = ok ? reply->readAll() : QByteArray();
        if (callback)
            callback(data, ok);
    });
}

void CloudDrive::setWallClock(std::function<qint64()> secondsSinceEpoch)
{
    m_wallClock = std::move(secondsSinceEpoch);
}

qint64 CloudDrive::now() const
{
    return m_wallClock ? m_wallClock() : QDateTime::currentSecsSinceEpoch();
}

bool CloudDrive::inactivityExpired() const
{
    const qint64 hours = m_account ? m_account->inactiveHoursLogOut() : 0;
    // The comparison is strict: with 2 hours set, 7200 idle seconds are not yet enough and 7201
    // are. 0 hours, or no account, never expires.
    return hours > 0 && hours * 3600 < now() - m_lastUse;
}

// Both places are emptied because they are read separately: login() takes the refresh token from
// the account, makeRequest() takes the access token from the flow.
void CloudDrive::clearTokens()
{
    m_account->setToken(QString());
    m_account->setRefreshToken(QString());
    setOAuthStatus(m_flow, QAbstractOAuth::Status::NotAuthenticated);
    m_flow->setToken(QString());
    m_flow->setRefreshToken(QString());
}

void CloudDrive::logout()
{
    clearTokens();
    m_loginInProgress = false;
    m_grantRunning = false;
    m_flow->setModifyParametersFunction({});
    // A browser grant that still waits, or a refresh under way, must not
    // complete after the log-out.
    retireReplyHandler();
    // Comes last because the callbacks run the callers' code, which should find the log-out
    // complete.
    failHeld();
}

void CloudDrive::login()
{
    // A running refresh reports its own end through its reply handler, so a second call has
    // nothing to add.
    const auto status = m_flow->status();
    if (status == QAbstractOAuth::Status::RefreshingToken)
        return;
    if (status == QAbstractOAuth::Status::Granted) {
        emitAccessGranted();
        m_loginInProgress = false;
        return;
    }
    // A browser grant may still be waiting from an earlier call; its listener is closed here,
    // which also frees the fixed port for the new one.
    retireReplyHandler();
    m_loginInProgress = true;
    const QString refreshToken = m_account->refreshToken();
    if (refreshToken.isEmpty())
        startGrant();
    else
        startRefresh(refreshToken);
}

void CloudDrive::startGrant()
{
    if (m_settings.clientId.isEmpty()) {
        endLogin(tr("Signing in to %1 is not set up on this computer: no client id is configured.").arg(name()));
        return;
    }
    QAbstractOAuthReplyHandler *handler = makeGrantHandler(m_settings.redirectPort);
    auto *server = qobject_cast<AuthorizationGrantHandler *>(handler);
    if (!server || !server->isListening()) {
        // The flow has not been given this handler yet, so it can be deleted directly instead of
        // being retired.
        delete handler;
        // A configured port of 0 means that any free port would do, so the message names a port
        // only when a fixed one was asked for.
        endLogin(m_settings.redirectPort
                     ? tr("Signing in to %1 could not start: the local port %2 that receives the answer is in "
                          "use by another program.")
                           .arg(name())
                           .arg(m_settings.redirectPort)
                     : tr("Signing in to %1 could not start: no local port is free to receive the answer.")
                           .arg(name()));
        return;
    }
    m_replyHandler = handler;
    m_flow->setReplyHandler(handler);
    prepareGrant();

    m_grantRunning = true;
    // Delayed checks keep the number they were started with and do nothing once a later grant has
    // raised it.
    ++m_grantNumber;
    // The same value goes to the flow, which sends it out, to the listener, which filters requests
    // by it, and to redirectReceived(), which compares it once more.
    m_state = AuthorizationCodeFlow::makeState();
    m_codeVerifier = AuthorizationCodeFlow::makeCodeVerifier();
    m_flow->setState(m_state);
    // The listener answers 404 to anything but this grant's own redirect.
    server->setExpectedState(m_state);
    // Copied into the hook, so the token request carries the verifier whose challenge this grant
    // sent. The browser address holds just the challenge; the verifier goes out with the code
    // exchange.
    const QByteArray verifier = m_codeVerifier;
    const QByteArray challenge = AuthorizationCodeFlow::codeChallenge(verifier);
    // Qt replaces the query of the authorisation address, so the items
    // configured there (access_type=offline) are added here again.
    const QUrlQuery configured(m_settings.authorizationUrl);
    m_flow->setModifyParametersFunction(
        [this, verifier, challenge, configured](QAbstractOAuth::Stage stage, QVariantMap *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                for (const auto &item : configured.queryItems(QUrl::FullyDecoded)) {
                    // Items that are already set win: access_type is added when absent, but a
                    // client_id in the configured query would not replace the flow's own.
                    if (!parameters->contains(item.first))
                        parameters->insert(item.first, item.second);
                }
                parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
                accessTokenParameters(parameters);
                // Counted while the request is being built, so handlers retired from now on stay
                // alive until its reply has finished.
                tokenRequestSent();
            }
        });

    connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this, handler](const QVariantMap &data) { redirectReceived(handler, data); });
    // When no browser opens, endLogin() can run inside this call and retire the handler. The
    // pointer stays valid for the lines below because retired handlers are deleted later, from a
    // timer.
    m_flow->grant();
    // The redirect goes through our own check of state and code before Qt's
    // flow sees it.
    disconnect(handler, &QAbstractOAuthReplyHandler::callbackReceived, m_flow,
               &QOAuth2AuthorizationCodeFlow::authorizationCallbackReceived);

    // A browser left on the consent page does not keep the port open for ever.
    const quint64 grant = m_grantNumber;
    QPointer<AuthorizationGrantHandler> listener(server);
    QTimer::singleShot(grantTimeoutMs(), Qt::PreciseTimer, this, [this, grant, listener] {
        // The timer is not cancelled when a grant ends, so it must recognise a stale one: if grant
        // 1 failed after a minute and grant 2 is waiting, the numbers differ. A listener that has
        // closed already got its redirect, and the code exchange then ends the login.
        if (!m_grantRunning || m_grantNumber != grant || !listener || listener != m_replyHandler
            || !listener->isListening())
            return;
        endLogin(tr("Signing in to %1 did not complete: no answer came from the browser in time. Please try "
                    "again.")
                     .arg(name()));
    });
}

// The limit is atomic, so it can be read and set from any thread; a new value applies from the
// next grant on.
int CloudDrive::grantTimeoutMs()
{
    return s_grantTimeoutMs.loadRelaxed();
}

void CloudDrive::setGrantTimeoutMs(int milliseconds)
{
    s_grantTimeoutMs.storeRelaxed(milliseconds);
}

int CloudDrive::contentDeadlineMs()
{
    return s_contentDeadlineMs.loadRelaxed();
}

void CloudDrive::setContentDeadlineMs(int milliseconds)
{
    s_contentDeadlineMs.storeRelaxed(milliseconds);
}

// The transfer timeout catches a silent connection but not one that keeps trickling. This deadline
// bounds the whole transfer; abort() then finishes the reply with an error, so the caller's
// finished handler still runs.
void CloudDrive::limitContentTransfer(QNetworkReply *reply)
{
    // The reply is the timer's context: a finished, deleted reply takes it along.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        if (!reply->isFinished()) {
            qInfo("cloud download given up: no whole answer in time");
            reply->abort();
        }
    });
    deadline->start(contentDeadlineMs());
}

void CloudDrive::redirectReceived(QAbstractOAuthReplyHandler *handler, const QVariantMap &data)
{
    // A handler that was retired meanwhile no longer equals m_replyHandler, so its late redirect
    // is ignored.
    if (handler != m_replyHandler || !m_grantRunning)
        return;
    // One redirect ends the listener; it closes once the token request is built
    // (the request names the listener's address).
    QPointer<QAbstractOAuthReplyHandler> guard(handler);
    // Queued before the checks, so the listener closes on each path below, though not until this
    // function has returned.
    QTimer::singleShot(0, this, [guard] {
        if (auto *server = qobject_cast<AuthorizationGrantHandler *>(guard.data()))
            server->close();
    });
    // The query items may still be percent-encoded, so the value is decoded before the comparison:
    // "%2B" becomes "+".
    const QString state = QUrl::fromPercentEncoding(data.value(QStringLiteral("state")).toByteArray());
    if (state.isEmpty() || state != m_state) {
        endLogin(tr("Signing in to %1 did not complete: the answer did not belong to this sign-in. Please try "
                    "again.")
                     .arg(name()));
        return;
    }
    const bool hasError = !data.value(QStringLiteral("error")).toString().isEmpty();
    // An answer that names an error needs no code: it is passed on, and the flow reports it to
    // flowError().
    if (!hasError && data.value(QStringLiteral("code")).toString().isEmpty()) {
        endLogin(tr("Signing in to %1 did not complete: the answer held no authorisation code.").arg(name()));
        return;
    }
    // Takes the place of the direct connection that startGrant() removed; from here the flow
    // exchanges the code for tokens.
    emit m_flow->authorizationCallbackReceived(data);
}

void CloudDrive::tokenRequestSent()
{
    ++m_tokenRequestsInFlight;
}

void CloudDrive::tokenReplyFinished(QNetworkReply *reply)
{
    // REST replies come through the same manager; without this test they would lower the count of
    // token requests.
    if (withoutQuery(reply->url()) != withoutQuery(m_settings.tokenUrl))
        return;
    if (m_tokenRequestsInFlight > 0)
        --m_tokenRequestsInFlight;
    // Retired handlers may still be named by Qt's handling of this reply,
    // which runs after this signal: delete them later.
    if (m_tokenRequestsInFlight == 0 && !m_retiredHandlers.isEmpty())
        QTimer::singleShot(kRetiredHandlerLifeMs, this, &CloudDrive::deleteRetiredHandlers);
    // A refresh needs no check here, since its AuthorizationReplyHandler reports the failure
    // itself.
    if (!m_grantRunning)
        return;
    // The code exchange of a browser grant: when it did not end in Granted,
    // the login ends here (Qt would leave it waiting).
    const quint64 grant = m_grantNumber;
    // The flow handles the reply after this signal, so the result is looked at one event loop turn
    // later. After a success authorized() has already cleared m_grantRunning.
    QTimer::singleShot(0, this, [this, grant] {
        if (m_grantRunning && m_grantNumber == grant && !isGranted())
            endLogin(tr("Signing in to %1 did not complete: the service did not accept the authorisation.")
                         .arg(name()));
    });
}

void CloudDrive::startRefresh(const QString &refreshToken)
{
    auto *handler = new AuthorizationReplyHandler(m_flow, this);
    m_replyHandler = handler;
    m_flow->setReplyHandler(handler);
    m_flow->setModifyParametersFunction([this](QAbstractOAuth::Stage stage, QVariantMap *parameters) {
        if (stage == QAbstractOAuth::Stage::RefreshingAccessToken) {
            refreshParameters(parameters);
            tokenRequestSent();
        }
    });
    m_flow->setRefreshToken(refreshToken);
    m_flow->refreshAccessToken();
    // The hook applies to the refresh request only.
    m_flow->setModifyParametersFunction({});
    // The flow did not start a request, so no reply would ever end this login.
    if (m_flow->status() != QAbstractOAuth::Status::RefreshingToken)
        refreshFailed();
}

void CloudDrive::refreshParameters(QVariantMap *parameters) const
{
    // The client is named in the request body. An empty secret is left out altogether rather than
    // sent as a blank value, and redirect_uri belongs to the code exchange, not to a refresh.
    parameters->insert(QStringLiteral("client_id"), m_settings.clientId);
    if (m_settings.clientSecret.isEmpty())
        parameters->remove(QStringLiteral("client_secret"));
    else
        parameters->insert(QStringLiteral("client_secret"), m_settings.clientSecret);
    parameters->remove(QStringLiteral("redirect_uri"));
}

void CloudDrive::refreshRejected()
{
    // Held requests wait for the browser grant that follows.
    clearTokens();
    m_loginInProgress = false;
    // clearTokens() has emptied the account's refresh token and reset the status, so login(),
    // reached through this signal, goes past its early returns and into startGrant().
    emit m_flow->login();
}

void CloudDrive::refreshFailed()
{
    endLogin(tr("Signing in to %1 did not complete: the access could not be renewed. Please try again later.")
                 .arg(name()));
}

// The common end of a failed login. State and handler are reset before the held callbacks and
// loginFailed() run, so code called from there can start a new login.
void CloudDrive::endLogin(const QString &message)
{
    m_grantRunning = false;
    m_flow->setModifyParametersFunction({});
    if (m_flow->status() != QAbstractOAuth::Status::NotAuthenticated)
        setOAuthStatus(m_flow, QAbstractOAuth::Status::NotAuthenticated);
    retireReplyHandler();
    m_loginInProgress = false;
    failHeld();
    emit loginFailed(message);
}

void CloudDrive::authorized()
{
    m_account->setRefreshToken(m_flow->refreshToken());
    m_account->setToken(m_flow->token());
    m_grantRunning = false;
    m_flow->setModifyParametersFunction({});
    // A login that was started for refused requests goes on with them and returns without
    // announcing the access. The list is moved out and the flag cleared first, so whatever the
    // resends set off starts from a clean state.
    if (!m_held.isEmpty()) {
        const QList<HeldRequest> held = std::move(m_held);
        m_held.clear();
        m_loginInProgress = false;
        for (const HeldRequest &request : held)
            resend(request);
        return;
    }
    emitAccessGranted();
    m_loginInProgress = false;
}

void CloudDrive::flowError(const QString &error, const QString &errorDescription, const QUrl &uri)
{
    Q_UNUSED(errorDescription)
    Q_UNUSED(uri)
    if (error == QLatin1String("access_denied")) {
        m_grantRunning = false;
        m_flow->setModifyParametersFunction({});
        retireReplyHandler();
        failHeld();
        emitAccessDenied();
        m_loginInProgress = false;
        return;
    }
    endLogin(tr("Signing in to %1 did not complete: the service answered with an error.").arg(name()));
}

void CloudDrive::failHeld()
{
    // Worked on as a local list: a callback that leads to another held request appends to the
    // emptied member and does not disturb this loop.
    const QList<HeldRequest> held = std::move(m_held);
    m_held.clear();
    for (const HeldRequest &request : held) {
        if (request.fail)
            request.fail();
    }
}

// Takes a function that sends, not a finished request, because a repeat after the login must be
// built anew with the new token. Failures other than a refusal are not handled here; `fail` is
// called for refusals that a login could not cure.
void CloudDrive::runAuthorized(std::function<QNetworkReply *()> send, FailureCallback fail)
{
    // The network access manager belongs to the drive's thread: a request
    // started on a worker thread is sent from there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, send, fail] { runAuthorized(send, fail); }, Qt::QueuedConnection);
        return;
    }
    touch();
    QNetworkReply *reply = send();
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply, send, fail] {
        if (!refused(reply))
            return;
        // Must precede the login signal: a login that fails at once calls failHeld() before the
        // emit returns and has to find this request. Three requests refused together are all held
        // but start one login.
        m_held.append(HeldRequest{send, fail});
        if (!m_loginInProgress) {
            // With the status still Granted, login() would just announce the access again and the
            // refused token would stay in use.
            setOAuthStatus(m_flow, QAbstractOAuth::Status::NotAuthenticated);
            emit m_flow->login();
        }
    });
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void CloudDrive::resend(const HeldRequest &request)
{
    touch();
    QNetworkReply *reply = request.send();
    if (!reply)
        return;
    const FailureCallback fail = request.fail;
    // Refused once more: no further re-login, the caller learns of the failure.
    connect(reply, &QNetworkReply::finished, this, [reply, fail] {
        if (refused(reply) && fail)
            fail();
    });
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

bool CloudDrive::refused(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::AuthenticationRequiredError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401;
}

// Keeps the token to the origins of the API and upload addresses; a download address on another
// host is requested without it.
bool CloudDrive::bearerAllowed(const QUrl &url) const
{
    return sameOrigin(url, m_settings.apiUrl) || sameOrigin(url, m_settings.uploadUrl);
}

QNetworkRequest CloudDrive::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    if (bearerAllowed(url) && !m_flow->token().isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_flow->token().toUtf8());
    return request;
}

QUrl CloudDrive::endpoint(const QUrl &base, const QString &encodedPath, const QList<QPair<QString, QString>> &query)
{
    QUrl url = base;
    QString path = base.path(QUrl::FullyEncoded);
    // Avoids a double slash at the join: "/v1/" and "/me" give "/v1/me". The second part must
    // bring its own leading slash and be percent-encoded already.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + encodedPath, QUrl::StrictMode);
    QUrlQuery items;
    for (const auto &item : query) {
        // QUrlQuery leaves a "+" as it is, and servers commonly read that as a space; encoded
        // first, "a+b" is sent as "a%2Bb".
        items.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(item.first)),
                           QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    }
    url.setQuery(items);
    return url;
}

void CloudDrive::retireReplyHandler()
{
    QAbstractOAuthReplyHandler *handler = m_replyHandler;
    if (!handler)
        return;
    // From here on the handler is no longer the current one, which is how late redirects and
    // refresh answers are recognised and dropped.
    m_replyHandler = nullptr;
    if (m_flow->replyHandler() == handler)
        m_flow->setReplyHandler(nullptr);
    if (auto *server = qobject_cast<AuthorizationGrantHandler *>(handler))
        server->close();
    // Tokens that still reach it go nowhere.
    handler->disconnect(m_flow);
    m_retiredHandlers.append(handler);
    // With a token request under way no timer starts here; tokenReplyFinished() starts it once the
    // last one has finished.
    if (m_tokenRequestsInFlight == 0)
        QTimer::singleShot(kRetiredHandlerLifeMs, this, &CloudDrive::deleteRetiredHandlers);
}

void CloudDrive::deleteRetiredHandlers()
{
    // A token request may have begun since the timer was set. The handlers then stay, and the end
    // of that request schedules this call again.
    if (m_tokenRequestsInFlight > 0)
        return;
    const QList<QAbstractOAuthReplyHandler *> retired = std::move(m_retiredHandlers);
    m_retiredHandlers.clear();
    qDeleteAll(retired);
}
