#pragma once

#include "collaboration/Account.h"
#include "collaboration/AccountRequestType.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class ContactListDialog;
class IncomingCallDialog;
class Menu;
class OutgoingCallDialog;
class QMainWindow;
class QWidget;
class VideoChatDialog;

/// How far a call this user made has come: this side's chat page is
/// connected to the peer service, and the callee has said its page is ready.
struct CallReadiness
{
    bool chatReady = false;
    bool calleeReady = false;
};

/// The account as the user at the board works with it: the account menu, the
/// log-in and registration steps (with the action that asked for the log-in
/// run once it succeeds), the avatar upload and contact requests, and the
/// windows of a call: the contact list, the ringing and calling windows and
/// the chat window. It drives the call between two boards from the relay's
/// words and the chat page's messages: the caller's page adds the callee once
/// its own page is connected and the callee has said "call_ready".
///
/// Each call window is a top-level dialog without parent, placed beside the
/// other open ones (placement()). Modal steps run through ModalDialogs.
/// Notifications go to the host window. A log-out, from the menu or
/// anywhere, logs the chat page out, closes the chat window (taking camera
/// and microphone) and the ringing and calling windows, and forgets every
/// call in progress; the contact list stays (it shows its log-in form).
/// Calls are keyed by the contact's id: every fetch of the contact list
/// makes new records of the same people, and a call set up before a fetch
/// goes on after it. A deleted contact's ringing window is declined and its
/// calling window cancelled; a ring the account client refused (not a
/// contact) is told to the user, and so is a call to someone who is not in
/// the contacts. Process-wide; GUI thread only.
class AccountUserInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr int noticeMs = 2000;
    static constexpr int errorNoticeMs = 4000;
    /// The distance step of the placement search, px.
    static constexpr int placementStep = 20;

    /// The one object, made on the first call with the application object as
    /// its parent.
    static AccountUserInterface *instance();

    /// The window the account's dialogs open over; forgotten when it is destroyed.
    void setHostWindow(QMainWindow *window);
    QMainWindow *hostWindow() const;

    /// A new menu of the account's five actions over `parent`: "Log out"
    /// while logged in, else "Log in"; "Upload avatar"; "Send contact
    /// request"; "Contact list"; "Register account". The caller shows and
    /// owns it.
    Menu *createMenu(QWidget *parent);

    /// The program ends: rejects the contact list and the chat window, deletes
    /// the call windows and logs the account out.
    void logout();

    /// The log-in step (modal); a cancel forgets the action waiting for it.
    void showLoginDialog();
    /// The registration step (modal); accepted, the account is signed up.
    void showRegisterDialog();
    /// Picks a picture (modal file browser) and uploads it as the avatar;
    /// logged out, the log-in step first.
    void uploadAvatar();
    /// Asks for a contact's e-mail address (modal) and sends the request;
    /// logged out, the log-in step first.
    void sendContactRequest();
    /// Opens the chat window (once) while logged in and logs its page in.
    void openChatWindow();

    /// Where a new dialog of `size` goes (its top-left): beside `anchor`, in
    /// `placementStep` px steps at growing distance, left, right, below or
    /// above it, wholly inside `host` widened by a quarter of the dialog's
    /// width at each side and a quarter of its height at the bottom, and
    /// clear of every rectangle of `open`; centred on `host` when no place
    /// is free.
    static QPoint placement(QSize size, const QRect &host, const QRect &anchor, const QList<QRect> &open);
    /// Moves `dialog` by placement(), anchored on the contact list when it is
    /// open, else on the first other open dialog; with no other dialog open
    /// or no host window, centred on the main window.
    void placeDialog(QWidget *dialog);
    /// The open call windows: the contact list, the chat window, the ringing
    /// windows and the calling windows, in that order.
    QList<QWidget *> openDialogs() const;

    // What the flow holds now (for the board's tests and the check program).
    int pendingAction() const { return m_pendingAction; }
    ContactListDialog *contactListDialog() const;
    VideoChatDialog *videoChatDialog() const;
    IncomingCallDialog *incomingCallDialog(qint64 contactId) const;
    OutgoingCallDialog *outgoingCallDialog(qint64 contactId) const;
    /// The same for the contact's id.
    IncomingCallDialog *incomingCallDialog(const AccountPtr &contact) const
    {
        return contact ? incomingCallDialog(contact->id) : nullptr;
    }
    OutgoingCallDialog *outgoingCallDialog(const AccountPtr &contact) const
    {
        return contact ? outgoingCallDialog(contact->id) : nullptr;
    }
    /// By contact id.
    QMap<qint64, CallReadiness> callReadiness() const { return m_callReadiness; }
    /// Contact ids.
    QList<qint64> pendingCallReady() const { return m_pendingCallReady; }

public slots:
    /// The contact list: raised when open, else made, placed and shown;
    /// logged out, the log-in step first.
    void showContactList();

private slots:
    void loginSuccess(AccountPtr account);
    void logoutSuccess();
    void signupSuccess();
    void uploadProfileImageSuccess();
    void contactRequestSuccess();
    void accountRequestFailed(AccountRequestType requestType, QString message);
    void initiateCall(AccountPtr contact);
    void loginFromContactList(QString emailAddress, QString password);
    void incomingCall(AccountPtr contact);
    void outgoingCall(AccountPtr contact);
    void callAccepted(AccountPtr contact);
    void callDeclined(AccountPtr contact);
    void callCanceled(AccountPtr contact);
    void callReady(AccountPtr contact);
    void callCanceledByCaller(AccountPtr contact);
    void setupChatForCaller(AccountPtr contact);
    void callDeclinedByCallee(AccountPtr contact);
    void setupChatForCallee(AccountPtr contact);
    void peerjsConnected();
    void callRefused(qint64 id);
    void contactDeleted(AccountPtr contact);

private:
    enum PendingAction { NoAction = 0, UploadAvatarAction = 1, ContactRequestAction = 2, ContactListAction = 3 };

    explicit AccountUserInterface(QObject *parent);
    /// False, after the log-in step with `action` waiting, while logged out.
    bool loggedInOrAsk(int action);
    void startChatWith(qint64 contactId);
    void notify(const QString &text, bool isError);
    /// The error notice of a call word that could not go out.
    void notConnected();
    /// Forgets the chat window: takes the page's camera, logs it out, and
    /// deletes a window whose page never loaded at once.
    void closeChatWindow();
    /// Closes every ringing and calling window without a word to the relay.
    void closeCallWindows();

    int m_pendingAction = NoAction;
    QPointer<QMainWindow> m_hostWindow;
    QPointer<ContactListDialog> m_contactListDialog;
    QPointer<VideoChatDialog> m_videoChatDialog;
    // By contact id.
    QMap<qint64, QPointer<IncomingCallDialog>> m_incomingCallDialogs;
    QMap<qint64, QPointer<OutgoingCallDialog>> m_outgoingCallDialogs;
    /// Calling windows that show the callee's decline until the teacher closes them.
    QList<QPointer<OutgoingCallDialog>> m_declinedCallDialogs;
    QMap<qint64, CallReadiness> m_callReadiness;
    QList<qint64> m_pendingCallReady;
};
