/*
 * Speaks for one user at a time on two channels: HTTP requests to an account service and a
 * line-based TCP connection to a call relay. A request goes through send(), and its reply ends
 * either in a success signal or in requestFailed, except that an undecodable avatar is just
 * dropped. A successful log-in stores the account and opens the relay connection; the relay asks
 * for the id and then says "started", and until then no contact ids or call words are written.
 * Counters tie replies to the session, the logout count or the contact list request they belong
 * to, so late answers can be told apart. The channels meet where the relay names an unknown id:
 * the contact list is fetched again, and a call from that id waits for the answer.
 */
#include "collaboration/AccountManager.h"

#include "app/MetaTypeRegistry.h"
#include "app/Settings.h"
#include "ui/SvgPainting.h"
#include "ui/Utilities.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// The accounts travel in queued signals of the account client.
void registerAccountTypes()
{
    // Qt can look up the argument types of a queued signal by name, so the aliases are registered
    // under the spelling a signal would use. An unregistered type makes a queued delivery fail at
    // run time, not at compile time.
    qRegisterMetaType<AccountPtr>("AccountPtr");
    qRegisterMetaType<QList<AccountPtr>>("QList<AccountPtr>");
    qRegisterMetaType<AccountRequestType>("AccountRequestType");
}

const MetaTypeRegistration registration(registerAccountTypes);

// Set on a reply that was aborted because its body grew past its bound.
const char *const kOversized = "klAccountReplyOversized";
// The number of a contact list request, on its reply.
const char *const kListRequest = "klContactListRequest";
// The id a delete request named, on its reply.
const char *const kContactId = "klContactId";

// Bounds of what the relay's words about unknown ids make the client keep.
constexpr int kMaxHeldCalls = 32;
// Caps m_lookedUp, the ids whose "online" line has already caused a list request. Once 256 ids are
// in it, further unknown ids cause no request until newSession() empties the set.
constexpr int kMaxLookedUp = 256;
// At this size m_presence takes no new ids, but the ids it already holds are still updated.
constexpr int kMaxPresence = 4096;

// The service's detail texts that are shown translated.
const char *const kKnownDetails[] = {
    QT_TRANSLATE_NOOP("AccountManager", "Authentication credentials were not provided."),
    QT_TRANSLATE_NOOP("AccountManager", "Unable to login with provided credentials."),
    QT_TRANSLATE_NOOP("AccountManager", "User account not active."),
    QT_TRANSLATE_NOOP("AccountManager", "User with this Email address already exists."),
    QT_TRANSLATE_NOOP("AccountManager", "User not registered."),
};

QString translated(const char *text)
{
    // The context must be the same string as in the QT_TRANSLATE_NOOP marks; with another one the
    // look-up finds nothing and the English text comes back.
    return QCoreApplication::translate("AccountManager", text);
}

QString networkError()
{
    return translated(QT_TRANSLATE_NOOP("AccountManager", "Network error"));
}

// A form body: every name and value percent-encoded as UTF-8 (a "+" stays a
// "+", which an unencoded form would turn into a blank).
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

// A JSON number that is a whole id, else 0.
qint64 idValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit into
    // qint64 is undefined. 9.0e15 lies below 2^53 (about 9.007e15), so every whole number that
    // passes is held exactly. 12.5 is cast to 12, differs from it, and yields 0.
    if (number < 0 || number > 9.0e15 || number != double(qint64(number)))
        return 0;
    return qint64(number);
}

// A part of a relay line that is a decimal id: digits only, at most 18 of them.
bool parseId(const QByteArray &part, qint64 *id)
{
    // 18 digits reach at most 999999999999999999, which is below the qint64 maximum of about
    // 9.2e18, so toLongLong() cannot overflow. Empty parts come from two blanks in a row in a
    // split line. On failure *id stays as it was.
    if (part.isEmpty() || part.size() > 18)
        return false;
    for (char c : part) {
        // Also rejects "-5" and "+5", which toLongLong() would accept.
        if (c < '0' || c > '9')
            return false;
    }
    *id = part.toLongLong();
    return true;
}

QString socketErrorName(QAbstractSocket::SocketError error)
{
    const QMetaEnum names = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    // valueToKey() returns null for a value without a name in the enum; the number is shown then.
    const char *name = names.valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

// Stops the reply once its body (or its declared length) passes `limit`.
void boundReply(QNetworkReply *reply, qint64 limit)
{
    // The mark is set before abort(), since abort() emits finished() at once and the handlers read
    // the mark there. It also keeps the second of the two checks below from aborting again.
    auto stop = [reply] {
        if (reply->property(kOversized).toBool())
            return;
        reply->setProperty(kOversized, true);
        reply->abort();
    };
    // Fires when the headers are in, so a reply that declares too large a length is stopped before
    // its body is loaded. Without a Content-Length header the value is 0 and the check passes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, stop] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            stop();
    });
    // Catches bodies of undeclared or wrongly declared length while they arrive; total is -1 when
    // the length is unknown, and then the received bytes decide.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [limit, stop](qint64 received, qint64 total) {
        if (received > limit || total > limit)
            stop();
    });
}

} // namespace

// All that send() needs to know about one request. A multiPart takes precedence over verb, body
// and contentType; a contentType together with "POST" selects the form branch.
struct AccountManager::Request
{
    Request(AccountRequestType requestType, QByteArray requestVerb, QString requestPath)
        : type(requestType)
        , verb(std::move(requestVerb))
        , path(std::move(requestPath))
    {
    }

    AccountRequestType type;
    QByteArray verb;
    QString path;
    QByteArray body;
    QByteArray contentType;
    // Cleared for log-in and sign-up, which must not carry the token of a user who happens to be
    // logged in.
    bool authorized = true;
    // Handed over to send(), which deletes it when nothing is sent and otherwise makes the reply
    // its parent.
    QHttpMultiPart *multiPart = nullptr;
    // The largest body accepted, in bytes; the avatar request replaces it with the bound for
    // images.
    qint64 limit = maxJsonReplyBytes;
};

AccountManager::AccountManager(QObject *parent)
    : QObject(parent)
    , m_signalSocket(new QTcpSocket(this))
{
    // A redirect is not followed but arrives as a 3xx status, which is in no success list. So the
    // token and the form bodies go to no address but the one checked in serviceUrl().
    m_networkManager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_signalSocket, &QTcpSocket::readyRead, this, &AccountManager::signalReceived);
    connect(m_signalSocket, &QAbstractSocket::errorOccurred, this, &AccountManager::signalError);
    connect(m_signalSocket, &QAbstractSocket::disconnected, this, &AccountManager::signalDisconnected);
    // Bounds what a relay can make the client hold while a line is not complete.
    m_signalSocket->setReadBufferSize(16 * maxSignalingLineBytes);
    // The delay is started through a function so that it can be replaced. The context object is
    // what cancels it: QTimer::singleShot() does not fire once its context is deleted.
    m_timerStarter = [](int ms, QObject *context, std::function<void()> fire) {
        QTimer::singleShot(ms, context, std::move(fire));
    };
}

AccountManager::~AccountManager()
{
    // Disconnected first, because abort() emits disconnected() at once and signalDisconnected()
    // would run, and perhaps start a reconnect, on an object that is being destroyed.
    disconnect(m_signalSocket, nullptr, this, nullptr);
    m_signalSocket->abort();
}

AccountManager *AccountManager::instance()
{
    // The application owns the manager. The QPointer turns null when the manager is deleted, so a
    // later call makes a new one and does not return a dangling pointer.
    static QPointer<AccountManager> manager;
    if (!manager)
        manager = new AccountManager(QCoreApplication::instance());
    return manager;
}

void AccountManager::setCurrentAccount(AccountPtr account)
{
    // Null stands for logging out, with all that logout() does, including its signal.
    if (!account) {
        logout();
        return;
    }
    m_account = std::move(account);
    // Replies still under way for the former account are dropped from here on. Unlike a log-in,
    // this leaves the relay connection as it is.
    newSession();
}

// Starts a new session: the raised counter makes the handlers of earlier requests drop their
// replies, and all that was learned from the relay for the former user is forgotten. Held calls
// vanish without a refusal. m_listRequests is deliberately not among the values reset: its numbers
// go on rising, so an old number cannot match a new look-up.
void AccountManager::newSession()
{
    ++m_session;
    m_lookupRequest = 0;
    m_lookupAgain = false;
    m_heldCalls.clear();
    m_lookedUp.clear();
    m_presence.clear();
}

void AccountManager::setProfileImage(AccountPtr account, const QPixmap &image)
{
    if (!account)
        return;
    // Changes the shared record itself, so every holder of the pointer sees the picture; nothing
    // is uploaded.
    account->profileImage = image;
    emit profileImageSuccess(image, account);
}

// ---- requests

QUrl AccountManager::serviceUrl(const QString &path) const
{
    // An empty URL stands for both "not set" and "not allowed"; send() tells the two apart for its
    // log line. The request paths start without a slash and none is inserted here.
    const QString base = accountApiBaseUrl();
    if (base.isEmpty())
        return QUrl();
    const QUrl url(base + path);
    if (!cloudEndpointAllowed(url))
        return QUrl();
    return url;
}

// Starts a request and returns its reply, or null when there is no usable address. In the null
// case requestFailed was already emitted, so callers just return.
QNetworkReply *AccountManager::send(const Request &request)
{
    const QUrl url = serviceUrl(request.path);
    if (url.isEmpty()) {
        if (!accountApiBaseUrl().isEmpty())
            qInfo("account service: the address in the settings is not https (http only for the loopback host); "
                  "nothing sent");
        // No reply exists to own the multipart body, so it is freed here.
        delete request.multiPart;
        emit requestFailed(request.type, tr("The account service is not set up on this computer."));
        return nullptr;
    }
    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(m_transferTimeoutMs);
    if (request.authorized) {
        const QByteArray authorization = authorizationHeader();
        // A missing or unusable token does not stop the request; it goes out without the header,
        // and the service's answer decides.
        if (!authorization.isEmpty())
            networkRequest.setRawHeader("Authorization", authorization);
    }
    QNetworkReply *reply = nullptr;
    if (request.multiPart) {
        reply = m_networkManager.post(networkRequest, request.multiPart);
        // Qt reads the parts while uploading, so they must live as long as the reply; as its child
        // they are deleted with it.
        request.multiPart->setParent(reply);
    } else if (request.verb == "POST" && !request.contentType.isEmpty()) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
        reply = m_networkManager.post(networkRequest, request.body);
    } else if (request.verb == "GET") {
        reply = m_networkManager.get(networkRequest);
    } else {
        // A custom verb keeps Qt from adding a Content-Type to an empty POST.
        reply = m_networkManager.sendCustomRequest(networkRequest, request.verb, request.body);
    }
    boundReply(reply, request.limit);
    return reply;
}

// Reads a finished reply and schedules its deletion, so a handler calls it once and must not
// delete the reply itself. True means a listed status and a JSON object, which is stored in
// *object. False means that requestFailed was already emitted. An empty success list makes every
// reply a failure, which the avatar handler uses to get the error reported.
bool AccountManager::readJsonReply(QNetworkReply *reply, AccountRequestType type, std::initializer_list<int> success,
                                   const char *failureText, QJsonObject *object)
{
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool oversized = reply->property(kOversized).toBool();
    reply->deleteLater();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // reply->error() does not decide here, because Qt also sets it for 4xx and 5xx statuses, whose
    // JSON body holds the text to show. A body that is no object, an empty one included, counts as
    // a network error even with a success status.
    if (oversized || error.error != QJsonParseError::NoError || !document.isObject()) {
        // Why, for whoever reads the log (the address and body stay out of it).
        const char *why = oversized ? "the answer is larger than allowed"
                          : reply->error() != QNetworkReply::NoError
                              ? QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())
                              : "the answer is no JSON object";
        qInfo("account service: request %d failed with status %d: %s", int(type), status, why ? why : "?");
        emit requestFailed(type, networkError());
        return false;
    }
    *object = document.object();
    if (std::find(success.begin(), success.end(), status) != success.end())
        return true;
    // failureText needs a %1. For example, a 403 with the detail "User account not active." at
    // log-in gives "Error logging in: User account not active."
    emit requestFailed(type, translated(failureText).arg(errorText(status, *object)));
    return false;
}

// A missing key or a value that is no array gives an empty list, and elements that are no objects
// are skipped. Records without a usable id stay in with id 0.
QList<AccountPtr> AccountManager::accountsFromArray(const QJsonObject &object, const QString &key) const
{
    QList<AccountPtr> accounts;
    for (const QJsonValue &value : object.value(key).toArray()) {
        if (value.isObject())
            accounts.append(accountFromJson(value.toObject()));
    }
    return accounts;
}

void AccountManager::login(const QString &email, const QString &password)
{
    Request request{AccountRequestType::LoginRequest, "POST", QStringLiteral("accounts/login/")};
    request.body = formBody({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    request.contentType = "application/x-www-form-urlencoded";
    request.authorized = false;
    QNetworkReply *reply = send(request);
    if (!reply)
        return;
    // Compared with the logout count and not with the session: a log-in belongs to no session yet,
    // and an account change that is not a logout leaves it wanted.
    const quint64 logouts = m_logouts;
    connect(reply, &QNetworkReply::finished, this, [this, reply, logouts] {
        if (logouts != m_logouts) {
            // The user logged out after asking: this log-in is no longer wanted.
            reply->deleteLater();
            return;
        }
        loginRequestFinished(reply);
    });
}

void AccountManager::signup(const AccountPtr &form)
{
    if (!form)
        return;
    Request request{AccountRequestType::SignupRequest, "POST", QStringLiteral("accounts/signup/")};
    request.body = formBody({{QStringLiteral("email"), form->email},
                             {QStringLiteral("password"), form->password},
                             {QStringLiteral("first_name"), form->firstName},
                             {QStringLiteral("last_name"), form->lastName}});
    request.contentType = "application/x-www-form-urlencoded";
    request.authorized = false;
    QNetworkReply *reply = send(request);
    if (!reply)
        return;
    // Not tied to a session, since a sign-up needs no logged-in user and its success changes no
    // account here.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { signupRequestFinished(reply); });
}

// Runs the handler only if the session is still the one in which this was called, so it must
// follow send() directly. A late reply is dropped silently, with neither a success signal nor
// requestFailed. The handler takes over the deletion of the reply.
void AccountManager::finishInSession(QNetworkReply *reply, void (AccountManager::*handler)(QNetworkReply *))
{
    const quint64 session = m_session;
    connect(reply, &QNetworkReply::finished, this, [this, reply, session, handler] {
        if (session != m_session) {
            // Sent for the user of an earlier session.
            reply->deleteLater();
            return;
        }
        (this->*handler)(reply);
    });
}

void AccountManager::uploadProfileImage(const QImage &image)
{
    if (!isLoggedIn())
        return;
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                       .arg(QStringLiteral("profile_image"), QStringLiteral("image.png")));
    part.setBody(imageToBytes(image, "PNG"));
    multiPart->append(part);
    Request request{AccountRequestType::UploadImageRequest, "POST", QStringLiteral("accounts/profile/")};
    // contentType stays empty: Qt writes the multipart header itself, as only it knows the
    // boundary between the parts.
    request.multiPart = multiPart;
    QNetworkReply *reply = send(request);
    if (!reply)
        return;
    finishInSession(reply, &AccountManager::uploadImageRequestFinished);
}

void AccountManager::requestProfileImage(const AccountPtr &user)
{
    if (!isLoggedIn() || !user)
        return;
    Request request{AccountRequestType::ProfileImageRequest, "GET",
                    QStringLiteral("accounts/profile/image/%1").arg(user->id)};
    // The answer is a picture and not JSON, so it has a bound of its own.
    request.limit = maxImageReplyBytes;
    QNetworkReply *reply = send(request);
    if (!reply)
        return;
    // The copy in the lambda keeps the record alive until the reply is in, even if the contact
    // list is replaced meanwhile. The extra argument is why finishInSession() does not fit here.
    const AccountPtr account = user;
    const quint64 session = m_session;
    connect(reply, &QNetworkReply::finished, this, [this, reply, session, account] {
        if (session != m_session) {
            reply->deleteLater();
            return;
        }
        profileImageRequestFinished(reply, account);
    });
}

void AccountManager::listContacts()
{
    if (!isLoggedIn())
        return;
    QNetworkReply *reply = send(Request(AccountRequestType::ListContactsRequest, "GET", QStringLiteral("contacts/")));
    if (!reply)
        return;
    // The number rises only when a request was really sent; lookUpContacts() relies on that to
    // notice one that was not. It is kept on the reply because several lists can be under way at
    // once.
    reply->setProperty(kListRequest, ++m_listRequests);
    finishInSession(reply, &AccountManager::listContactsRequestFinished);
}

void AccountManager::deleteContact(const AccountPtr &contact)
{
    if (!isLoggedIn() || !contact)
        return;
    QNetworkReply *reply =
        send(Request(AccountRequestType::DeleteContactRequest, "DELETE", QStringLiteral("contacts/%1/").arg(contact->id)));
    if (!reply)
        return;
    // Remembered because the answer may name no id, and because the removal from the list goes by
    // the id asked for.
    reply->setProperty(kContactId, contact->id);
    finishInSession(reply, &AccountManager::deleteContactRequestFinished);
}

void AccountManager::sendContactRequest(const QString &email)
{
    if (!isLoggedIn())
        return;
    Request request{AccountRequestType::SendContactRequest, "POST", QStringLiteral("contacts/requests/")};
    request.body = formBody({{QStringLiteral("email"), email}});
    request.contentType = "application/x-www-form-urlencoded";
    QNetworkReply *reply = send(request);
    if (!reply)
        return;
    finishInSession(reply, &AccountManager::sendContactRequestFinished);
}

void AccountManager::pendingContactRequests()
{
    if (!isLoggedIn())
        return;
    QNetworkReply *reply =
        send(Request(AccountRequestType::PendingContactRequests, "GET", QStringLiteral("contacts/requests/")));
    if (!reply)
        return;
    finishInSession(reply, &AccountManager::pendingContactRequestsFinished);
}

void AccountManager::acceptContactRequest(int requestId)
{
    if (!isLoggedIn())
        return;
    // No contentType is given, so send() takes its custom verb branch and posts an empty body.
    QNetworkReply *reply = send(Request(AccountRequestType::AcceptContactRequest, "POST",
                                 QStringLiteral("contacts/requests/accept/%1/").arg(requestId)));
    if (!reply)
        return;
    finishInSession(reply, &AccountManager::acceptContactRequestFinished);
}

void AccountManager::rejectContactRequest(int requestId)
{
    if (!isLoggedIn())
        return;
    QNetworkReply *reply = send(Request(AccountRequestType::RejectContactRequest, "POST",
                                 QStringLiteral("contacts/requests/reject/%1/").arg(requestId)));
    if (!reply)
        return;
    finishInSession(reply, &AccountManager::rejectContactRequestFinished);
}

// Works locally: the relay connection is cut and the state reset, but no request goes to the
// service. The signal comes last, so listeners see the manager already logged out. It is also
// emitted when nobody was logged in.
void AccountManager::logout()
{
    cancelReconnect();
    m_account.reset();
    newSession();
    // Makes a log-in that is still under way drop its reply; otherwise it would log the user in
    // again after this call.
    ++m_logouts;
    // abort() can emit disconnected() before it returns; the flag tells signalDisconnected() that
    // the close was intended and needs no reconnect.
    m_closingSignaling = true;
    m_signalSocket->abort();
    m_closingSignaling = false;
    m_started = false;
    m_contactsHeard = false;
    emit logoutSuccess();
}

QByteArray AccountManager::authorizationHeader() const
{
    if (!m_account || m_account->token.isEmpty())
        return QByteArray();
    for (const QChar c : m_account->token) {
        // Lets through 0x21 to 0x7e. A line break would end the header early, a blank would split
        // the value, and toLatin1() would lose characters beyond Latin-1. One such character
        // yields an empty result and so a request without the header.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return QByteArray();
    }
    return "Token " + m_account->token.toLatin1();
}

// Builds a fresh record from a service object. Missing fields or fields of the wrong type end as
// empty strings or 0, so callers that need an id must test for 0.
AccountPtr AccountManager::accountFromJson(const QJsonObject &object)
{
    auto account = std::make_shared<Account>();
    if (object.contains(QLatin1String("token")))
        account->token = object.value(QLatin1String("token")).toString();
    if (object.contains(QLatin1String("email")))
        account->email = object.value(QLatin1String("email")).toString();
    if (object.contains(QLatin1String("id")))
        account->id = idValue(object.value(QLatin1String("id")));
    if (object.contains(QLatin1String("request_id")))
        account->requestId = object.value(QLatin1String("request_id")).toInt();
    account->firstName = object.value(QLatin1String("first_name")).toString();
    account->lastName = object.value(QLatin1String("last_name")).toString();
    return account;
}

// Picks the text for a failed request. The field errors of a 400 come first, by the mere presence
// of the key: with both "email" and "password" in the object, the e-mail text is shown. Without a
// "detail" the status stands in, as in "Error code 500".
QString AccountManager::errorText(int status, const QJsonObject &object)
{
    if (status == 400 && object.contains(QLatin1String("email")))
        return tr("E-mail field is required.");
    if (status == 400 && object.contains(QLatin1String("password")))
        return tr("Password field is required.");
    if (!object.contains(QLatin1String("detail")))
        return tr("Error code %1").arg(status);
    const QString detail = object.value(QLatin1String("detail")).toString();
    for (const char *known : kKnownDetails) {
        // The comparison is exact; a text that differs by one character is shown as the service
        // sent it.
        if (detail == QLatin1String(known))
            return translated(known);
    }
    // Long details are cut, and with the ellipsis the result is one character longer than
    // maxMessageLength.
    if (detail.size() > maxMessageLength)
        return detail.left(maxMessageLength) + QChar(0x2026);
    return detail;
}

// ---- replies

void AccountManager::loginRequestFinished(QNetworkReply *reply)
{
    QJsonObject object;
    if (!readJsonReply(reply, AccountRequestType::LoginRequest, {200},
                       QT_TRANSLATE_NOOP("AccountManager", "Error logging in: %1"), &object))
        return;
    // -1 for "nobody" cannot equal a service id, because idValue() yields 0 or more.
    const qint64 previousId = m_account ? m_account->id : -1;
    const AccountPtr account = accountFromJson(object);
    // A reconnect still waiting for the former user would otherwise compete with the connection
    // opened below.
    cancelReconnect();
    m_account = account;
    newSession();
    qInfo("account service: logged in as user %lld", static_cast<long long>(account->id));
    emit loginSuccess(account);
    // Directly connected listeners run inside the emit. The pointers are compared and not the ids,
    // so a new log-in of the same user also counts as a change.
    if (m_account != account)
        return; // a listener logged out or in again meanwhile
    if (m_signalSocket->state() != QAbstractSocket::UnconnectedState) {
        if (previousId == account->id)
            return; // the connection already speaks for this user
        // The open connection is identified as the previous user.
        m_closingSignaling = true;
        // With the new account already in place, signalDisconnected() would schedule a reconnect
        // on top of the openSignaling() below; the flag prevents that.
        m_signalSocket->abort();
        m_closingSignaling = false;
        m_started = false;
    }
    openSignaling();
}

void AccountManager::signupRequestFinished(QNetworkReply *reply)
{
    QJsonObject object;
    if (readJsonReply(reply, AccountRequestType::SignupRequest, {201},
                      QT_TRANSLATE_NOOP("AccountManager", "Error signing up: %1"), &object))
        emit signupSuccess();
}

void AccountManager::uploadImageRequestFinished(QNetworkReply *reply)
{
    QJsonObject object;
    if (readJsonReply(reply, AccountRequestType::UploadImageRequest, {201},
                      QT_TRANSLATE_NOOP("AccountManager", "Error uploading profile image: %1"), &object))
        emit uploadProfileImageSuccess();
}

void AccountManager::profileImageRequestFinished(QNetworkReply *reply, AccountPtr account)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the status, because an aborted reply may already carry a 200 and would then
    // pass as a picture.
    if (reply->property(kOversized).toBool()) {
        reply->deleteLater();
        emit requestFailed(AccountRequestType::ProfileImageRequest, networkError());
        return;
    }
    if (status != 200) {
        QJsonObject object;
        // The list of good statuses is empty, so this call just reports the failure and schedules
        // the reply's deletion. Without a connection the status is 0, which ends here too, as
        // "Network error".
        readJsonReply(reply, AccountRequestType::ProfileImageRequest, {},
                      QT_TRANSLATE_NOOP("AccountManager", "Error getting profile image: %1"), &object);
        return;
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Goes by the bytes of the picture, not by a format name or a file suffix.
    reader.setDecideFormatFromContent(true);
    // The declared size is judged before a single pixel is decoded.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > maxAvatarSide || declared.height() > maxAvatarSide) {
        qInfo("account service: avatar of user %lld dropped (no picture, or larger than %d px)",
              static_cast<long long>(account->id), maxAvatarSide);
        // No signal is sent, and the record keeps the picture it had.
        return;
    }
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const QPixmap avatar = circularPixmap(QPixmap::fromImage(image), avatarSize);
    // Stored before the signal, so a listener that reads the record finds the new avatar.
    account->profileImage = avatar;
    emit profileImageSuccess(avatar, account);
}

void AccountManager::listContactsRequestFinished(QNetworkReply *reply)
{
    // Read first, since both outcomes need it: a failed list must also settle the calls that wait
    // for it.
    const quint64 number = reply->property(kListRequest).toULongLong();
    QJsonObject object;
    if (!readJsonReply(reply, AccountRequestType::ListContactsRequest, {200},
                       QT_TRANSLATE_NOOP("AccountManager", "Error getting contact list: %1"), &object)) {
        resolveHeldCalls(number, false);
        return;
    }
    const QList<AccountPtr> contacts = accountsFromArray(object, QStringLiteral("contacts"));
    if (!isLoggedIn())
        return;
    // New records of the same people: what the relay told of them and the
    // avatars already loaded stay.
    for (const AccountPtr &contact : contacts) {
        const AccountPtr before = m_account->contactById(contact->id);
        // The relay's latest word wins, then the state of the former record, then offline. The
        // former record matters for ids that m_presence had no room for.
        contact->online = m_presence.value(contact->id, before && before->online);
        if (before && contact->profileImage.isNull())
            contact->profileImage = before->profileImage;
    }
    // Must come before the next steps: sendContactIds() and resolveHeldCalls() both read the list
    // from the account.
    m_account->contacts = contacts;
    sendContactIds(true);
    emit listContactsSuccess(contacts);
    // Comes after the signal, so listeners know the new contacts before one of them rings.
    resolveHeldCalls(number, true);
}

void AccountManager::deleteContactRequestFinished(QNetworkReply *reply)
{
    const qint64 asked = reply->property(kContactId).toLongLong();
    QJsonObject object;
    if (!readJsonReply(reply, AccountRequestType::DeleteContactRequest, {200},
                       QT_TRANSLATE_NOOP("AccountManager", "Error deleting contact: %1"), &object))
        return;
    const AccountPtr removed = accountFromJson(object);
    // Listeners get an id in any case, which they need to find the entry to remove.
    if (removed->id == 0)
        removed->id = asked;
    if (isLoggedIn()) {
        // No longer a contact: the relay hears it, and the id rings no more.
        const int before = m_account->contacts.size();
        m_account->contacts.erase(std::remove_if(m_account->contacts.begin(), m_account->contacts.end(),
                                                 [asked](const AccountPtr &c) { return !c || c->id == asked; }),
                                  m_account->contacts.end());
        // The relay is told only if the list really shrank; null entries removed along the way
        // count too.
        if (m_account->contacts.size() != before)
            sendContactIds(true);
    }
    emit deleteContactSuccess(removed);
}

void AccountManager::sendContactRequestFinished(QNetworkReply *reply)
{
    QJsonObject object;
    if (readJsonReply(reply, AccountRequestType::SendContactRequest, {201, 202},
                      QT_TRANSLATE_NOOP("AccountManager", "Error sending contact request: %1"), &object))
        emit contactRequestSuccess();
}

void AccountManager::pendingContactRequestsFinished(QNetworkReply *reply)
{
    QJsonObject object;
    if (readJsonReply(reply, AccountRequestType::PendingContactRequests, {200},
                      QT_TRANSLATE_NOOP("AccountManager", "Error getting pending contact requests: %1"), &object))
        emit pendingRequestsSuccess(accountsFromArray(object, QStringLiteral("senders")));
}

void AccountManager::acceptContactRequestFinished(QNetworkReply *reply)
{
    QJsonObject object;
    if (!readJsonReply(reply, AccountRequestType::AcceptContactRequest, {201, 202},
                       QT_TRANSLATE_NOOP("AccountManager", "Error accepting contact request: %1"), &object))
        return;
    const AccountPtr contact = accountFromJson(object);
    // Id 0 is no usable contact, and an id already listed would appear twice. The signal below is
    // sent either way.
    if (isLoggedIn() && contact->id != 0 && !m_account->contactById(contact->id)) {
        // A contact from now on: it can be called, rings, and its presence shows.
        contact->online = m_presence.value(contact->id, false);
        m_account->contacts.append(contact);
        sendContactIds(true);
    }
    emit acceptRequestSuccess(contact);
}

void AccountManager::rejectContactRequestFinished(QNetworkReply *reply)
{
    QJsonObject object;
    // The id comes from the reply, not from the request; it is 0 when the reply names none.
    if (readJsonReply(reply, AccountRequestType::RejectContactRequest, {200},
                      QT_TRANSLATE_NOOP("AccountManager", "Error rejecting contact request: %1"), &object))
        emit rejectRequestSuccess(object.value(QLatin1String("request_id")).toInt());
}

// ---- the call relay

QAbstractSocket::SocketState AccountManager::signalingState() const
{
    return m_signalSocket->state();
}

// An empty starter brings the default back. A replacement must drop the call once the context is
// deleted, because cancelReconnect() has no other way to stop it.
void AccountManager::setReconnectTimerStarter(TimerStarter starter)
{
    if (starter) {
        m_timerStarter = std::move(starter);
        return;
    }
    m_timerStarter = [](int ms, QObject *context, std::function<void()> fire) {
        QTimer::singleShot(ms, context, std::move(fire));
    };
}

void AccountManager::openSignaling()
{
    const QString host = signalingHost();
    if (host.isEmpty()) {
        qInfo("signaling: no relay host in the settings; calls are off");
        return;
    }
    m_started = false;
    m_contactsHeard = false;
    // Returns at once. Success shows when the relay sends its first line, failure in
    // signalError(), which leads to the next attempt.
    m_signalSocket->connectToHost(host, quint16(signalingPort()), QIODevice::ReadWrite);
}

void AccountManager::signalReceived()
{
    // One readyRead() can bring several lines, so all complete ones are handled. The log-in is
    // tested on each turn because a line's signals can lead a listener to log out, and
    // handleSignalLine() needs an account.
    while (isLoggedIn()) {
        if (!m_signalSocket->canReadLine()) {
            // An unfinished line waits in the buffer for more data, unless it is already longer
            // than any allowed line.
            if (m_signalSocket->bytesAvailable() > maxSignalingLineBytes) {
                qInfo("signaling: a line longer than %lld bytes; connection closed",
                      static_cast<long long>(maxSignalingLineBytes));
                // The abort reaches signalDisconnected(), so a new connection is tried after the
                // usual delay.
                m_signalSocket->abort();
            }
            return;
        }
        // The extra bytes leave room for the line ending, so a line of the full allowed length
        // still fits.
        const QByteArray line = m_signalSocket->readLine(maxSignalingLineBytes + 3);
        // canReadLine() has promised a line end, so a result without one was cut at the bound.
        if (!line.endsWith('\n')) {
            qInfo("signaling: a line longer than %lld bytes; connection closed",
                  static_cast<long long>(maxSignalingLineBytes));
            m_signalSocket->abort();
            return;
        }
        handleSignalLine(line.trimmed());
    }
}

// Acts on one relay line without its line end. It uses m_account unchecked, so it may be called
// only while a user is logged in.
void AccountManager::handleSignalLine(const QByteArray &line)
{
    if (line == "id") {
        qInfo("signaling: received id");
        writeLine("id " + QByteArray::number(m_account->id));
        return;
    }
    if (line == "started") {
        qInfo("signaling: received started");
        // From now on sendContactIds() and sendCallWord() may write. The list is sent here because
        // one that came in before this word was held back.
        m_started = true;
        sendContactIds();
        return;
    }
    const QList<QByteArray> parts = line.split(' ');
    if (line.startsWith("online") || line.startsWith("offline")) {
        const bool online = line.startsWith("online");
        // The log text is rebuilt from the parsed numbers, so the relay's raw text stays out of
        // it: "online 7 x 12" is logged as "online 7 12".
        QByteArray ids;
        for (int i = 1; i < parts.size(); ++i) {
            qint64 id = 0;
            if (parseId(parts.at(i), &id))
                ids += ' ' + QByteArray::number(id);
        }
        qInfo("signaling: received %s%s", online ? "online" : "offline", ids.constData());
        setContactsOnline(parts.mid(1), online);
        return;
    }
    if (line.startsWith("call_")) {
        static const QList<QByteArray> words = {"call_from",     "call_requested", "call_canceled",
                                                "call_accepted", "call_declined",  "call_ready"};
        const QByteArray &word = parts.first();
        qint64 id = 0;
        // An unknown word is not copied into the log, here or below; a general wording replaces
        // it.
        const bool known = words.contains(word);
        if (parts.size() < 2 || !parseId(parts.at(1), &id)) {
            qInfo("signaling: dropped a %s line without an id", known ? word.constData() : "call");
            return;
        }
        const AccountPtr contact = m_account->contactById(id);
        if (!contact) {
            if (word == "call_from") {
                // Perhaps a contact since the list was fetched: asked again.
                qInfo("signaling: call_from %lld, not a contact yet; looking the contacts up", static_cast<long long>(id));
                holdCall(id);
                return;
            }
            // The caller gave up while the list was being fetched. Without this the call would
            // still ring, or be refused, when the list arrives.
            if (word == "call_canceled") {
                m_heldCalls.erase(std::remove_if(m_heldCalls.begin(), m_heldCalls.end(),
                                                 [id](const HeldCall &held) { return held.id == id; }),
                                  m_heldCalls.end());
            }
            qInfo("signaling: dropped %s for %lld, not a contact", known ? word.constData() : "a call word",
                  static_cast<long long>(id));
            return;
        }
        if (!known) {
            qInfo("signaling: ignored an unknown call word for %lld", static_cast<long long>(id));
            return;
        }
        qInfo("signaling: received %s %lld", word.constData(), static_cast<long long>(id));
        // Unknown words have returned above, so the last branch can only be "call_ready".
        if (word == "call_from")
            emit incomingCall(contact);
        else if (word == "call_requested")
            emit outgoingCall(contact);
        else if (word == "call_canceled")
            emit callCanceled(contact);
        else if (word == "call_accepted")
            emit callAccepted(contact);
        else if (word == "call_declined")
            emit callDeclined(contact);
        else
            emit callReady(contact);
        return;
    }
    qInfo("signaling: ignored a line of %d characters", int(line.size()));
}

void AccountManager::writeLine(const QByteArray &line)
{
    m_signalSocket->write(line + "\r\n");
}

// Tells the relay the whole list each time, as in "contacts 7 12". An empty list is sent only
// after a change and only if this connection heard a non-empty one before: then the bare word
// "contacts" withdraws it. At the start of a connection an empty list is not worth a line.
void AccountManager::sendContactIds(bool changed)
{
    if (!isLoggedIn() || !m_started)
        return;
    if (m_account->contacts.isEmpty() && !(changed && m_contactsHeard))
        return;
    QByteArray line = "contacts";
    for (const AccountPtr &contact : qAsConst(m_account->contacts))
        line += ' ' + QByteArray::number(contact->id);
    // After an empty list this is false, so a second empty one is not sent.
    m_contactsHeard = !m_account->contacts.isEmpty();
    qInfo("signaling: sent %s", line.constData());
    writeLine(line);
}

// Fetches the contact list because the relay named an unknown id. One look-up runs at a time; a
// wish that comes meanwhile is noted, and resolveHeldCalls() starts it after the answer.
void AccountManager::lookUpContacts()
{
    if (m_lookupRequest != 0) {
        m_lookupAgain = true;
        return;
    }
    // Tested here because send() would emit requestFailed, and nobody asked for this request by
    // hand. The waiting calls are refused at once: with m_listRequests at 4 they wait for 5, the
    // number passed on.
    if (serviceUrl(QStringLiteral("contacts/")).isEmpty()) {
        resolveHeldCalls(m_listRequests + 1, false);
        return;
    }
    // The number listContacts() will give its request. If m_listRequests has not reached it
    // afterwards, nothing was sent.
    m_lookupRequest = m_listRequests + 1;
    listContacts();
    if (m_listRequests != m_lookupRequest) {
        // Not sent.
        m_lookupRequest = 0;
        resolveHeldCalls(m_listRequests + 1, false);
    }
}

void AccountManager::holdCall(qint64 id)
{
    for (const HeldCall &held : qAsConst(m_heldCalls)) {
        if (held.id == id)
            return; // already waiting for the list
    }
    // Keeps a relay from filling the list without end; calls beyond the bound are refused without
    // a look-up.
    if (m_heldCalls.size() >= kMaxHeldCalls) {
        refuseCall(id);
        return;
    }
    // Only a list asked for from now on counts, as one already under way may predate the new
    // contact. With list 4 under way the call waits for 5: answer 4 leaves it waiting, 5 or later
    // settles it.
    m_heldCalls.append({id, m_listRequests + 1});
    lookUpContacts();
}

// Settles the calls whose list has been answered. Each rings if its id is a contact now and is
// refused otherwise; with listed false all due ones are refused.
void AccountManager::resolveHeldCalls(quint64 answered, bool listed)
{
    if (answered != 0 && answered == m_lookupRequest)
        m_lookupRequest = 0;
    // The due calls are moved out first, because the signals below can run listeners that change
    // m_heldCalls, for instance by logging out.
    QList<HeldCall> due;
    for (auto held = m_heldCalls.begin(); held != m_heldCalls.end();) {
        if (held->answeredFrom <= answered) {
            due.append(*held);
            held = m_heldCalls.erase(held);
        } else {
            ++held;
        }
    }
    for (const HeldCall &held : qAsConst(due)) {
        if (!isLoggedIn())
            return;
        const AccountPtr contact = listed ? m_account->contactById(held.id) : nullptr;
        if (contact) {
            qInfo("signaling: call_from %lld, a contact now", static_cast<long long>(held.id));
            emit incomingCall(contact);
        } else {
            refuseCall(held.id);
        }
    }
    if (m_lookupRequest == 0 && m_lookupAgain && isLoggedIn()) {
        // Cleared before the call, since lookUpContacts() can come straight back here when nothing
        // can be sent, and would otherwise go round again.
        m_lookupAgain = false;
        lookUpContacts();
    }
}

// Turns a call away. The relay hears it only on a started connection, but the signal is emitted in
// any case.
void AccountManager::refuseCall(qint64 id)
{
    qInfo("signaling: refused a call from %lld, not a contact", static_cast<long long>(id));
    if (isLoggedIn() && m_started) {
        // The caller's window hears the answer instead of ringing on.
        const QByteArray line = "call_decline " + QByteArray::number(id);
        qInfo("signaling: sent %s", line.constData());
        writeLine(line);
    }
    emit callRefused(id);
}

void AccountManager::setContactsOnline(const QList<QByteArray> &parts, bool online)
{
    for (const QByteArray &part : parts) {
        qint64 id = 0;
        if (!parseId(part, &id))
            continue;
        // Ids that are no contacts are recorded as well, so that someone who becomes a contact
        // later shows the right state at once.
        if (m_presence.size() < kMaxPresence || m_presence.contains(id))
            m_presence.insert(id, online);
        // Tested for each id, as a listener to the signals below may log out between two of them.
        if (isLoggedIn()) {
            if (const AccountPtr contact = m_account->contactById(id)) {
                // Only "online" prompts a look-up, and only once per id and session; otherwise
                // each repeated line would cost a list request.
                contact->online = online;
            } else if (online && !m_lookedUp.contains(id) && m_lookedUp.size() < kMaxLookedUp) {
                // Someone who lists this user: perhaps a contact since the
                // list was fetched.
                m_lookedUp.insert(id);
                lookUpContacts();
            }
        }
        // Emitted for every valid id, contact or not.
        if (online)
            emit contactOnline(id);
        else
            emit contactOffline(id);
    }
}

// Writes one call word with the contact's id, as in "call_request 7". True means that the line was
// handed to the socket, not that the relay or the contact received it. False means that there was
// no contact, no log-in, or no "started" on this connection yet.
bool AccountManager::sendCallWord(const char *word, const AccountPtr &contact)
{
    if (!contact || !isLoggedIn() || !m_started)
        return false;
    const QByteArray line = QByteArray(word) + ' ' + QByteArray::number(contact->id);
    qInfo("signaling: sent %s", line.constData());
    writeLine(line);
    return true;
}

bool AccountManager::requestCall(const AccountPtr &contact)
{
    return sendCallWord("call_request", contact);
}

bool AccountManager::cancelCall(const AccountPtr &contact)
{
    return sendCallWord("call_cancel", contact);
}

bool AccountManager::acceptCall(const AccountPtr &contact)
{
    return sendCallWord("call_accept", contact);
}

bool AccountManager::declineCall(const AccountPtr &contact)
{
    return sendCallWord("call_decline", contact);
}

bool AccountManager::sendCallReady(const AccountPtr &contact)
{
    return sendCallWord("call_ready", contact);
}

void AccountManager::signalError(QAbstractSocket::SocketError socketError)
{
    if (m_closingSignaling)
        return;
    qInfo("signaling connection error: %s", qPrintable(socketErrorName(socketError)));
    // A failed connection attempt raises an error without disconnected(), so the retry must start
    // from here too. When a live connection breaks, both signals come, and the checks in
    // scheduleReconnect() leave one timer.
    scheduleReconnect();
}

void AccountManager::signalDisconnected()
{
    // Reset before the flag is tested, so that an intended close also stops further call words.
    m_started = false;
    if (m_closingSignaling)
        return;
    scheduleReconnect();
}

void AccountManager::scheduleReconnect()
{
    // A waiting timer is not doubled, and a socket that is not yet unconnected is left alone; its
    // disconnected() signal comes back here later.
    if (!isLoggedIn() || m_reconnectContext || m_signalSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    qInfo("retrying connection to signaling server");
    m_started = false;
    // Serves twice: its existence marks a waiting reconnect, and its deletion cancels the timer.
    m_reconnectContext = new QObject(this);
    m_timerStarter(reconnectDelayMs, m_reconnectContext, [this] { reconnect(); });
}

void AccountManager::cancelReconnect()
{
    if (!m_reconnectContext)
        return;
    delete m_reconnectContext.data();
    m_reconnectContext = nullptr;
}

void AccountManager::reconnect()
{
    // Removes the mark of the timer that just fired; otherwise scheduleReconnect() would take it
    // for a waiting one and a further failure would not be retried.
    cancelReconnect();
    // Failed attempts repeat at the same delay for as long as the user stays logged in. If the
    // host is gone from the settings, openSignaling() returns without connecting and the retries
    // end.
    if (isLoggedIn() && m_signalSocket->state() == QAbstractSocket::UnconnectedState)
        openSignaling();
}
