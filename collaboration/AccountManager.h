#pragma once

#include "collaboration/Account.h"
#include "collaboration/AccountRequestType.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QNetworkReply;
class QTcpSocket;

/// The one client of the school's account service and of its call relay.
///
/// REST half: every request goes over HTTPS (plain http only to a loopback
/// host) to the base address of the settings (accountApiBaseUrl); while that
/// is empty or not allowed, a request fails at once with the set-up message
/// and nothing is sent. Every outcome is one signal: a success signal, or
/// requestFailed with the request's type and a worded message (translatable
/// in the context "AccountManager"). Requests that need a log-in do nothing at
/// all while logged out. Replies are read within bounds (4 MiB of JSON, 10 MiB
/// of picture, 30 s without progress; more ends as "Network error"), no
/// redirect is followed and no TLS error is ignored.
///
/// Sessions: a successful log-in and a log-out each start a new session. The
/// reply to a request that needs a log-in and was sent in an earlier session
/// is dropped without a signal, so nothing of one user reaches the next one;
/// a log-in reply is dropped when a log-out came after its request.
///
/// Call relay half: while logged in, a plain TCP connection to signalingHost
/// on signalingPort carries the relay's line protocol (Latin-1 lines; the
/// client ends its lines with CR LF, a received line ends at LF and is
/// trimmed): the relay asks "id" and the client answers with its user id, the
/// relay says "started" and the client sends its contact ids, presence comes
/// as "online"/"offline" lines and calls as "call_*" words. The relay trusts
/// the id a client claims, so it belongs on a trusted network; only words and
/// ids of the lines are logged. A line longer than 64 KiB closes the
/// connection. A lost or refused connection is retried 30000 ms later while
/// the user stays logged in (one retry pending at a time); a log-in as
/// another user replaces the connection.
///
/// Contacts: the logged-in user's record holds them. A contact list reply
/// replaces them (keeping the presence the relay told and the avatars
/// already loaded), an accepted request adds the new contact and a deleted
/// contact goes; each change is sent to the relay. Call words of ids that
/// are none of the contacts are dropped, except a ring: it makes the client
/// ask the service for the contacts again (someone may have accepted a
/// request meanwhile) and rings once the caller is found there; otherwise the
/// call is refused (declined to the caller, callRefused). Presence of an
/// unknown id asks the service again once per session.
///
/// The token lives in memory only and is never logged; the password goes
/// only into the log-in and sign-up bodies. GUI thread only.
class AccountManager : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maxJsonReplyBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxImageReplyBytes = 10 * 1024 * 1024;
    /// An avatar that declares a larger width or height is not decoded.
    static constexpr int maxAvatarSide = 4096;
    /// Side of the circular avatar stored on a record.
    static constexpr int avatarSize = 80;
    static constexpr qint64 maxSignalingLineBytes = 64 * 1024;
    static constexpr int reconnectDelayMs = 30000;
    static constexpr int defaultTransferTimeoutMs = 30000;
    /// Longest service message (a "detail" text) passed on, in characters.
    static constexpr int maxMessageLength = 500;

    /// Starts a single-shot timer of `ms` that calls `fire` unless `context`
    /// is destroyed first. The default is QTimer::singleShot; tests install
    /// their own to fire the reconnect timer when they choose.
    using TimerStarter = std::function<void(int ms, QObject *context, std::function<void()> fire)>;

    explicit AccountManager(QObject *parent = nullptr);
    ~AccountManager() override;

    /// The process-wide manager, made on the first call with the application
    /// object as its parent.
    static AccountManager *instance();

    bool isLoggedIn() const { return m_account != nullptr; }
    /// The logged-in user's record (null while logged out).
    AccountPtr currentAccount() const { return m_account; }

    /// Test seam: holds `account` as the logged-in user without asking the
    /// service (a new session; no call connection). Null logs out.
    void setCurrentAccount(AccountPtr account);
    /// Test seam: gives `account` the picture `image` and reports it with
    /// profileImageSuccess, as a downloaded avatar would be.
    void setProfileImage(AccountPtr account, const QPixmap &image);

    // ---- requests of the account service

    void login(const QString &email, const QString &password);
    /// Signs up with the form's email, password, firstName and lastName.
    void signup(const AccountPtr &form);
    /// Uploads `image` as PNG as the logged-in user's avatar.
    void uploadProfileImage(const QImage &image);
    /// Downloads the avatar of `user` (not null) into its profileImage.
    void requestProfileImage(const AccountPtr &user);
    void listContacts();
    void deleteContact(const AccountPtr &contact);
    void sendContactRequest(const QString &email);
    void pendingContactRequests();
    void acceptContactRequest(int requestId);
    void rejectContactRequest(int requestId);
    /// Forgets the user (the service is not told), closes the call
    /// connection and emits logoutSuccess, also when nobody was logged in.
    void logout();

    /// "Token <token>" of the logged-in user as Latin-1; empty while logged
    /// out or when the token is not a plain printable word.
    QByteArray authorizationHeader() const;
    /// A record with "token", "email", "id" and "request_id" when present and
    /// "first_name" and "last_name" (empty when absent).
    static AccountPtr accountFromJson(const QJsonObject &object);
    /// The text that fills a failure message's %1.
    static QString errorText(int status, const QJsonObject &object);

    // ---- the call relay

    /// Each sends its word with the id of `contact` and returns true once the
    /// line is handed to the socket; false, and nothing sent, unless a user
    /// is logged in, the relay has said "started" and `contact` is not null.
    bool requestCall(const AccountPtr &contact);
    bool cancelCall(const AccountPtr &contact);
    bool acceptCall(const AccountPtr &contact);
    bool declineCall(const AccountPtr &contact);
    bool sendCallReady(const AccountPtr &contact);

    /// The relay has said "started" on the current connection.
    bool isSignalingStarted() const { return m_started; }
    QAbstractSocket::SocketState signalingState() const;
    /// A reconnect is pending.
    bool isReconnectPending() const { return m_reconnectContext != nullptr; }

    void setReconnectTimerStarter(TimerStarter starter);
    /// The network access manager of every request (tests follow its
    /// finished signal and its replies, which are its children).
    QNetworkAccessManager *networkManager() { return &m_networkManager; }
    /// How long a reply may go without progress before it fails, ms.
    void setTransferTimeoutMs(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void loginSuccess(AccountPtr account);
    void logoutSuccess();
    void signupSuccess();
    void uploadProfileImageSuccess();
    void profileImageSuccess(QPixmap image, AccountPtr account);
    void listContactsSuccess(QList<AccountPtr> contacts);
    void deleteContactSuccess(AccountPtr account);
    void contactRequestSuccess();
    void pendingRequestsSuccess(QList<AccountPtr> senders);
    void acceptRequestSuccess(AccountPtr account);
    void rejectRequestSuccess(int requestId);
    void requestFailed(AccountRequestType requestType, QString message);

    void contactOnline(qint64 id);
    void contactOffline(qint64 id);
    void incomingCall(AccountPtr contact);
    void outgoingCall(AccountPtr contact);
    void callCanceled(AccountPtr contact);
    void callAccepted(AccountPtr contact);
    void callDeclined(AccountPtr contact);
    void callReady(AccountPtr contact);
    /// A call from `id`, who is none of the contacts, was declined.
    void callRefused(qint64 id);

private slots:
    void loginRequestFinished(QNetworkReply *reply);
    void signupRequestFinished(QNetworkReply *reply);
    void uploadImageRequestFinished(QNetworkReply *reply);
    void profileImageRequestFinished(QNetworkReply *reply, AccountPtr account);
    void listContactsRequestFinished(QNetworkReply *reply);
    void deleteContactRequestFinished(QNetworkReply *reply);
    void sendContactRequestFinished(QNetworkReply *reply);
    void pendingContactRequestsFinished(QNetworkReply *reply);
    void acceptContactRequestFinished(QNetworkReply *reply);
    void rejectContactRequestFinished(QNetworkReply *reply);
    void signalReceived();
    void signalError(QAbstractSocket::SocketError socketError);
    void signalDisconnected();

private:
    struct Request;
    /// Sends one request; null (after the set-up message) when the service is
    /// not set up. `body` and `contentType` are used when `verb` is POST.
    QNetworkReply *send(const Request &request);
    /// Common reading of a JSON reply: false when it ended as requestFailed
    /// (emitted here). The reply is scheduled for deletion.
    bool readJsonReply(QNetworkReply *reply, AccountRequestType type, std::initializer_list<int> success,
                       const char *failureText, QJsonObject *object);
    /// Connects the reply's end to `handler`, which runs only while the
    /// session the request was sent in lasts.
    void finishInSession(QNetworkReply *reply, void (AccountManager::*handler)(QNetworkReply *));
    QList<AccountPtr> accountsFromArray(const QJsonObject &object, const QString &key) const;
    /// The service's base address, or an empty URL when it is not set up.
    QUrl serviceUrl(const QString &path) const;

    void openSignaling();
    void handleSignalLine(const QByteArray &line);
    bool sendCallWord(const char *word, const AccountPtr &contact);
    void writeLine(const QByteArray &line);
    /// The contact ids to the relay; with `changed` also an empty list, when
    /// the relay heard a non-empty one on this connection.
    void sendContactIds(bool changed = false);
    void setContactsOnline(const QList<QByteArray> &parts, bool online);
    /// A new session: nothing waits for a contact list any more.
    void newSession();
    /// Asks the service for the contacts again to find ids that are none of
    /// them yet (one request in flight; ids asked for meanwhile get the next).
    void lookUpContacts();
    /// A ring from `id` that is none of the contacts waits for the next list.
    void holdCall(qint64 id);
    /// The list of request `answered` came (or failed): rings the waiting
    /// callers it names as contacts, refuses the others.
    void resolveHeldCalls(quint64 answered, bool listed);
    void refuseCall(qint64 id);
    void scheduleReconnect();
    void cancelReconnect();
    void reconnect();

    QNetworkAccessManager m_networkManager;
    QTcpSocket *m_signalSocket = nullptr;
    bool m_started = false;
    QPointer<QObject> m_reconnectContext;
    AccountPtr m_account;
    /// Session number: grows at every successful log-in and every log-out.
    quint64 m_session = 0;
    /// Number of log-outs so far (a log-in reply sent before one is dropped).
    quint64 m_logouts = 0;
    /// The socket is being closed on purpose (no reconnect for that close).
    bool m_closingSignaling = false;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
    TimerStarter m_timerStarter;

    /// Contact list requests sent so far (each reply knows its number).
    quint64 m_listRequests = 0;
    /// The number of the look-up request in flight (0: none), and whether
    /// ids came meanwhile that need another one.
    quint64 m_lookupRequest = 0;
    bool m_lookupAgain = false;
    struct HeldCall
    {
        qint64 id;
        /// The first contact list request that can name the caller.
        quint64 answeredFrom;
    };
    QList<HeldCall> m_heldCalls;
    /// Unknown ids whose presence made the client look them up (this session).
    QSet<qint64> m_lookedUp;
    /// What the relay told of each id this session.
    QHash<qint64, bool> m_presence;
    /// The relay has heard a non-empty contact list on this connection.
    bool m_contactsHeard = false;
};
