/*
 * Turns menu choices and the signals of AccountManager into dialogs, notices and the steps of a
 * video call. An action chosen while logged out is remembered, and loginSuccess() runs it after
 * the log-in. A caller passes through initiateCall(), outgoingCall(), setupChatForCaller() and
 * callReady(); a callee passes through incomingCall(), callAccepted() and setupChatForCallee().
 * The chat starts once the callee's ready word has come and the caller's chat window is connected
 * to the peer service, in either order. Ringing windows and call progress are kept by contact id,
 * and a log-out empties them.
 */
#include "collaboration/AccountUserInterface.h"

#include "app/FileTypes.h"
#include "collaboration/AccountManager.h"
#include "collaboration/CallDialogs.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/LoginDialog.h"
#include "collaboration/RegisterDialog.h"
#include "collaboration/VideoChatDialog.h"
#include "files/FileBrowser.h"
#include "ui/EnterNameDialog.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/Notification.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>

namespace {

/// The largest side of a picture taken as an avatar (the service stores a
/// small circle; a larger picture is refused before it is decoded).
constexpr int maxAvatarSourceSide = 8192;

} // namespace

AccountUserInterface *AccountUserInterface::instance()
{
    // The application object owns the instance. The QPointer turns null when the instance is
    // deleted, so no dangling pointer is handed out.
    static QPointer<AccountUserInterface> ui;
    if (!ui)
        ui = new AccountUserInterface(QCoreApplication::instance());
    return ui;
}

AccountUserInterface::AccountUserInterface(QObject *parent)
    : QObject(parent)
{
    AccountManager *manager = AccountManager::instance();
    connect(manager, &AccountManager::loginSuccess, this, &AccountUserInterface::loginSuccess);
    connect(manager, &AccountManager::logoutSuccess, this, &AccountUserInterface::logoutSuccess);
    connect(manager, &AccountManager::signupSuccess, this, &AccountUserInterface::signupSuccess);
    connect(manager, &AccountManager::uploadProfileImageSuccess, this,
            &AccountUserInterface::uploadProfileImageSuccess);
    connect(manager, &AccountManager::contactRequestSuccess, this, &AccountUserInterface::contactRequestSuccess);
    connect(manager, &AccountManager::requestFailed, this, &AccountUserInterface::accountRequestFailed);
    connect(manager, &AccountManager::incomingCall, this, &AccountUserInterface::incomingCall);
    connect(manager, &AccountManager::outgoingCall, this, &AccountUserInterface::outgoingCall);
    connect(manager, &AccountManager::callReady, this, &AccountUserInterface::callReady);
    // Two signals are named callCanceled. The manager's means that the caller gave up and ends in
    // callCanceledByCaller(); the one of OutgoingCallDialog means that this user gave up and ends
    // in callCanceled(). callAccepted and callDeclined are split between manager and
    // IncomingCallDialog in the same way.
    connect(manager, &AccountManager::callCanceled, this, &AccountUserInterface::callCanceledByCaller);
    connect(manager, &AccountManager::callAccepted, this, &AccountUserInterface::setupChatForCaller);
    connect(manager, &AccountManager::callDeclined, this, &AccountUserInterface::callDeclinedByCallee);
    connect(manager, &AccountManager::callRefused, this, &AccountUserInterface::callRefused);
    connect(manager, &AccountManager::deleteContactSuccess, this, &AccountUserInterface::contactDeleted);
}

void AccountUserInterface::setHostWindow(QMainWindow *window)
{
    m_hostWindow = window;
}

QMainWindow *AccountUserInterface::hostWindow() const
{
    return m_hostWindow.data();
}

// The first item follows the log-in state at the moment of the call, so a menu has to be built
// anew after a log-in or log-out. The avatar, contact request and contact list items are offered
// while logged out too, because their methods ask for the log-in themselves.
Menu *AccountUserInterface::createMenu(QWidget *parent)
{
    QList<QWidget *> items;
    if (AccountManager::instance()->isLoggedIn())
        items.append(new MenuItem(tr("Log out"), [] { AccountManager::instance()->logout(); }, nullptr));
    else
        items.append(new MenuItem(tr("Log in"), [this] { showLoginDialog(); }, nullptr));
    items.append(new MenuItem(tr("Upload avatar"), [this] { uploadAvatar(); }, nullptr));
    items.append(new MenuItem(tr("Send contact request"), [this] { sendContactRequest(); }, nullptr));
    items.append(new MenuItem(tr("Contact list"), [this] { showContactList(); }, nullptr));
    items.append(new MenuItem(tr("Register account"), [this] { showRegisterDialog(); }, nullptr));
    return new Menu(items, parent, true);
}

// Closes the windows while the user is still logged in, then logs out. The manager answers with
// logoutSuccess, whose slot repeats the closing for log-outs that do not come through here and
// clears the call state as well.
void AccountUserInterface::logout()
{
    if (m_contactListDialog)
        m_contactListDialog->reject();
    if (m_videoChatDialog)
        m_videoChatDialog->reject();
    closeCallWindows();
    AccountManager::instance()->logout();
}

// Hides each window at once but defers its deletion to the event loop, so a window whose own
// signal led here is not destroyed while that signal is still being delivered. Entries can be null
// when a window has already gone. Call progress is not touched here; logoutSuccess() clears it.
void AccountUserInterface::closeCallWindows()
{
    for (const QPointer<IncomingCallDialog> &dialog : qAsConst(m_incomingCallDialogs)) {
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    }
    for (const QPointer<OutgoingCallDialog> &dialog : qAsConst(m_outgoingCallDialogs)) {
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    }
    // A declined call's window too: it belongs to this user's call.
    for (const QPointer<OutgoingCallDialog> &dialog : qAsConst(m_declinedCallDialogs)) {
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    }
    m_incomingCallDialogs.clear();
    m_outgoingCallDialogs.clear();
    m_declinedCallDialogs.clear();
}

// ---- log-in on demand, registration, avatar, contact request

bool AccountUserInterface::loggedInOrAsk(int action)
{
    // False means that the caller must stop, even if the user has just filled in the log-in
    // dialog, because the service's reply comes later. For example, uploadAvatar() while logged
    // out stores UploadAvatarAction and returns, and loginSuccess() calls uploadAvatar() again,
    // which then passes this check.
    if (AccountManager::instance()->isLoggedIn())
        return true;
    // Must be stored before the dialog opens, since showLoginDialog() clears it when the user
    // cancels. There is room for one action: a later one replaces it.
    m_pendingAction = action;
    showLoginDialog();
    return false;
}

void AccountUserInterface::showLoginDialog()
{
    LoginDialog dialog;
    centerOnParent(&dialog, hostWindow());
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted) {
        m_pendingAction = NoAction;
        return;
    }
    // The pending action is kept on this path, so it still runs at the next successful log-in,
    // after the registration has been confirmed.
    if (dialog.isRegisterRequested()) {
        showRegisterDialog();
        return;
    }
    AccountManager::instance()->login(dialog.email(), dialog.password());
}

void AccountUserInterface::showRegisterDialog()
{
    RegisterDialog dialog;
    centerOnParent(&dialog, hostWindow());
    if (ModalDialogs::exec(&dialog) == QDialog::Accepted)
        AccountManager::instance()->signup(dialog.account());
}

void AccountUserInterface::uploadAvatar()
{
    if (!loggedInOrAsk(UploadAvatarAction))
        return;
    QStringList filters;
    for (const QString &suffix : imageSuffixes)
        filters << QStringLiteral("*.") + suffix;
    FileBrowser browser(nullptr);
    browser.setUseDefaultExtension(false);
    browser.setNameFilters(filters);
    browser.setMode(FileBrowser::LoadFile);
    if (ModalDialogs::exec(&browser) != QDialog::Accepted)
        return;
    const QString path = browser.selectedPath();
    if (path.isEmpty())
        return;
    // size() takes the dimensions the file declares, without decoding the pixels. A picture of
    // 8192 by 8192 passes, one of 8193 by 100 is refused. When the size cannot be told it is -1 by
    // -1, and the file goes on to read(), which gives a null image if it cannot be decoded.
    QImageReader reader(path);
    const QSize declared = reader.size();
    if (declared.width() > maxAvatarSourceSide || declared.height() > maxAvatarSourceSide) {
        qInfo("account: the chosen avatar is larger than %d px a side; not uploaded", maxAvatarSourceSide);
        notify(tr("This picture is too large for an avatar."), true);
        return;
    }
    const QImage image = reader.read();
    if (image.isNull())
        return;
    AccountManager::instance()->uploadProfileImage(image);
}

void AccountUserInterface::sendContactRequest()
{
    if (!loggedInOrAsk(ContactRequestAction))
        return;
    EnterNameDialog dialog;
    dialog.setMessage(tr("Enter contact's E-mail address"));
    centerOnParent(&dialog, hostWindow());
    if (ModalDialogs::exec(&dialog) == QDialog::Accepted)
        AccountManager::instance()->sendContactRequest(dialog.name());
}

void AccountUserInterface::showContactList()
{
    if (!loggedInOrAsk(ContactListAction))
        return;
    // At most one contact list is tracked: a second request brings the open one to the front.
    if (m_contactListDialog) {
        m_contactListDialog->raise();
        m_contactListDialog->activateWindow();
        return;
    }
    auto *dialog = new ContactListDialog(AccountManager::instance());
    m_contactListDialog = dialog;
    connect(dialog, &QDialog::rejected, this, [this, dialog] {
        qInfo("activeContactList rejected");
        dialog->deleteLater();
        // The pointer is cleared at once although the dialog lives until the event loop deletes
        // it, so the next showContactList() makes a new one. The comparison keeps a late signal of
        // an old dialog from clearing the pointer to a newer one.
        if (m_contactListDialog == dialog)
            m_contactListDialog = nullptr;
    });
    connect(dialog, &ContactListDialog::requestAddToChat, this, &AccountUserInterface::initiateCall);
    connect(dialog, &ContactListDialog::requestLogin, this, &AccountUserInterface::loginFromContactList);
    placeDialog(dialog);
    dialog->show();
}

// ---- the account client's answers

void AccountUserInterface::loginSuccess(AccountPtr account)
{
    if (!account)
        return;
    notify(tr("Logged in as %1").arg(account->fullName()), false);
    AccountManager *manager = AccountManager::instance();
    if (manager->currentAccount())
        manager->requestProfileImage(manager->currentAccount());
    // The relay's words name contacts by id: without the list, a board whose
    // contact list was never opened would drop every call it gets.
    manager->listContacts();
    // Taken and cleared before it runs: the action may open a modal dialog, and an action stored
    // while that is open must not be wiped afterwards. It also keeps the action from running again
    // at the next log-in.
    const int action = m_pendingAction;
    m_pendingAction = NoAction;
    switch (action) {
    case UploadAvatarAction:
        uploadAvatar();
        break;
    case ContactRequestAction:
        sendContactRequest();
        break;
    case ContactListAction:
        showContactList();
        break;
    default:
        break;
    }
    // A log-in does not need a log-out first, so a chat window can still be open here; it is
    // signed in with the id of the account that has just logged in.
    if (m_videoChatDialog)
        m_videoChatDialog->chatLogin(account->id);
}

void AccountUserInterface::logoutSuccess()
{
    // Nothing of this user's calls reaches the next one: the page leaves the
    // peer service, the camera goes with the window, the ringing and calling
    // windows close (an Accept tapped later would answer for the next user),
    // and no waiting caller or callee is served later.
    if (m_videoChatDialog)
        m_videoChatDialog->reject();
    closeCallWindows();
    m_callReadiness.clear();
    m_pendingCallReady.clear();
    // An action that was waiting for a log-in must not run for whoever logs in next.
    m_pendingAction = NoAction;
}

void AccountUserInterface::signupSuccess()
{
    MessageBox box(hostWindow());
    box.setWindowTitle(tr("Account request received"));
    box.setText(tr("You must confirm the activation e-mail before being able to log in."));
    centerOnParent(&box, hostWindow());
    ModalDialogs::exec(&box);
}

void AccountUserInterface::uploadProfileImageSuccess()
{
    notify(tr("Profile image uploaded"), false);
}

void AccountUserInterface::contactRequestSuccess()
{
    notify(tr("Contact request sent"), false);
}

void AccountUserInterface::accountRequestFailed(AccountRequestType requestType, QString message)
{
    qInfo("account: %s", qPrintable(message));
    // A user without an avatar keeps the default one: nothing to tell.
    if (requestType == AccountRequestType::ProfileImageRequest)
        return;
    notify(message, true);
}

void AccountUserInterface::loginFromContactList(QString emailAddress, QString password)
{
    AccountManager::instance()->login(emailAddress, password);
}

// Shows the text on the host window, or on the top-level main window when no host is set. With
// neither, the text is dropped, so nothing may depend on the user having seen it.
void AccountUserInterface::notify(const QString &text, bool isError)
{
    QWidget *parent = hostWindow() ? static_cast<QWidget *>(hostWindow()) : topLevelMainWindow();
    if (!parent)
        return;
    (new Notification(text, parent, isError))->showFor(isError ? errorNoticeMs : noticeMs);
}

// Told when requestCall() or acceptCall() returns false. The results of the decline, cancel and
// ready words are ignored in this class, so those fail without a notice.
void AccountUserInterface::notConnected()
{
    qInfo("account: a call word could not be sent: the call relay has not started");
    notify(tr("The call could not be set up: not connected to the call service."), true);
}

// ---- the call flow

void AccountUserInterface::initiateCall(AccountPtr contact)
{
    AccountManager *manager = AccountManager::instance();
    if (!contact || !manager->isLoggedIn())
        return;
    if (!manager->currentAccount()->contactById(contact->id)) {
        // The relay's answers would be dropped: say so instead of ringing on.
        qInfo("account: %lld is not among the contacts; no call", static_cast<long long>(contact->id));
        notify(tr("%1 is not in your contacts: the call was not made.").arg(contact->fullName()), true);
        return;
    }
    // No window is opened here. The calling window appears in outgoingCall(), when the manager
    // reports the call.
    if (!manager->requestCall(contact))
        notConnected();
}

void AccountUserInterface::callRefused(qint64 id)
{
    Q_UNUSED(id);
    notify(tr("A call from someone who is not in your contacts was refused."), true);
}

void AccountUserInterface::contactDeleted(AccountPtr contact)
{
    // A deleted contact rings no more and is no longer rung.
    if (!contact)
        return;
    AccountManager *manager = AccountManager::instance();
    // Progress goes first, so that neither callReady() nor peerjsConnected() can still add the
    // deleted contact to the chat or send it a ready word.
    m_callReadiness.remove(contact->id);
    m_pendingCallReady.removeAll(contact->id);
    // take() removes the entry and returns null when there was none or its window has gone. The
    // decline below, like the cancel further down, is therefore sent only while a window for that
    // contact still exists.
    if (IncomingCallDialog *dialog = m_incomingCallDialogs.take(contact->id)) {
        dialog->hide();
        dialog->deleteLater();
        manager->declineCall(contact);
    }
    if (OutgoingCallDialog *dialog = m_outgoingCallDialogs.take(contact->id)) {
        dialog->hide();
        dialog->deleteLater();
        manager->cancelCall(contact);
    }
}

void AccountUserInterface::outgoingCall(AccountPtr contact)
{
    if (!contact || !AccountManager::instance()->isLoggedIn())
        return;
    // An existing entry is kept, since replacing it would lose the readiness already recorded for
    // a call in progress.
    if (!m_callReadiness.contains(contact->id))
        m_callReadiness.insert(contact->id, CallReadiness());
    // One calling window per contact. An entry whose window has been destroyed reads as null here,
    // and the insert below replaces it.
    if (m_outgoingCallDialogs.value(contact->id))
        return;
    auto *dialog = new OutgoingCallDialog(nullptr);
    dialog->setContact(contact);
    placeDialog(dialog);
    dialog->show();
    connect(dialog, &OutgoingCallDialog::callCanceled, this, &AccountUserInterface::callCanceled);
    m_outgoingCallDialogs.insert(contact->id, dialog);
}

void AccountUserInterface::setupChatForCaller(AccountPtr contact)
{
    qInfo("UserInterface::setupChatForCaller");
    // Only a call this user made opens the window (and its camera).
    if (!contact || !m_callReadiness.contains(contact->id))
        return;
    openChatWindow();
    // openChatWindow() opens nothing while logged out.
    if (!m_videoChatDialog)
        return;
    // Opening the window does not allow media by itself. Only the two setup methods do, after a
    // call has been accepted.
    m_videoChatDialog->setMediaAllowed(true);
    // A window that was already connected may not report peerjsConnected again, so its state is
    // read here. For a window that has yet to connect, the flag stays as it is until
    // peerjsConnected() sets it.
    if (m_videoChatDialog->isPeerConnected())
        m_callReadiness[contact->id].chatReady = true;
}

// The callee can be added to the chat now. If this user's chat window is connected, the chat
// starts here; if not, calleeReady is kept and peerjsConnected() starts it. A ready word without a
// call entry is ignored, so a repeated one does not add the contact twice.
void AccountUserInterface::callReady(AccountPtr contact)
{
    if (!m_videoChatDialog || !contact)
        return;
    if (OutgoingCallDialog *dialog = m_outgoingCallDialogs.take(contact->id))
        dialog->deleteLater();
    auto entry = m_callReadiness.find(contact->id);
    if (entry == m_callReadiness.end())
        return;
    entry->calleeReady = true;
    if (entry->chatReady)
        startChatWith(contact->id);
}

// Serves both roles once the chat window has reached the peer service: contacts this user called
// are marked chatReady and started if they are ready, then the callers this user accepted get the
// ready word they were waiting for.
void AccountUserInterface::peerjsConnected()
{
    if (!m_videoChatDialog)
        return;
    // Collected first, because startChatWith() removes its entry from m_callReadiness, which must
    // not happen while the loop iterates over it.
    QList<qint64> ready;
    for (auto entry = m_callReadiness.begin(); entry != m_callReadiness.end(); ++entry) {
        entry->chatReady = true;
        if (entry->calleeReady)
            ready << entry.key();
    }
    for (qint64 contactId : qAsConst(ready))
        startChatWith(contactId);
    // Each waiting caller gets one ready word: the list is emptied before sending. Ids that are no
    // longer contacts are skipped.
    const QList<qint64> callers = m_pendingCallReady;
    m_pendingCallReady.clear();
    AccountManager *manager = AccountManager::instance();
    for (qint64 callerId : callers) {
        if (const AccountPtr caller = manager->isLoggedIn() ? manager->currentAccount()->contactById(callerId) : nullptr)
            manager->sendCallReady(caller);
    }
}

void AccountUserInterface::startChatWith(qint64 contactId)
{
    // Removing the entry ends the setup phase. A later accepted or ready word for the same call
    // finds no entry and does nothing more to the chat.
    m_callReadiness.remove(contactId);
    if (m_videoChatDialog)
        m_videoChatDialog->addToChat(contactId);
}

// One ringing window per contact: a repeated ring is ignored while the first window exists.
void AccountUserInterface::incomingCall(AccountPtr contact)
{
    if (!contact || !AccountManager::instance()->isLoggedIn() || m_incomingCallDialogs.value(contact->id))
        return;
    auto *dialog = new IncomingCallDialog(nullptr);
    dialog->setContact(contact);
    placeDialog(dialog);
    connect(dialog, &IncomingCallDialog::callAccepted, this, &AccountUserInterface::callAccepted);
    connect(dialog, &IncomingCallDialog::callDeclined, this, &AccountUserInterface::callDeclined);
    dialog->show();
    m_incomingCallDialogs.insert(contact->id, dialog);
}

void AccountUserInterface::callAccepted(AccountPtr contact)
{
    if (!contact)
        return;
    // The entry goes before the answer is sent, so a new ring from this contact can open a window
    // even if the answer fails.
    m_incomingCallDialogs.remove(contact->id);
    AccountManager *manager = AccountManager::instance();
    if (!manager->isLoggedIn())
        return;
    // The chat window opens only after the accept word was handed to the socket; otherwise the
    // camera could run for a call the caller never saw answered.
    if (manager->acceptCall(contact))
        setupChatForCallee(contact);
    else
        notConnected();
}

// Expects a contact that is not null, which callAccepted() has checked. The ready word makes the
// caller add this user to the chat, so it must wait until the chat window is connected. Until then
// the id is queued, once per caller, for peerjsConnected().
void AccountUserInterface::setupChatForCallee(AccountPtr contact)
{
    openChatWindow();
    if (!m_videoChatDialog)
        return;
    m_videoChatDialog->setMediaAllowed(true);
    if (m_videoChatDialog->isPeerConnected())
        AccountManager::instance()->sendCallReady(contact);
    else if (!m_pendingCallReady.contains(contact->id))
        m_pendingCallReady.append(contact->id);
}

void AccountUserInterface::callDeclined(AccountPtr contact)
{
    if (!contact)
        return;
    m_incomingCallDialogs.remove(contact->id);
    if (AccountManager::instance()->isLoggedIn())
        AccountManager::instance()->declineCall(contact);
}

void AccountUserInterface::callCanceled(AccountPtr contact)
{
    if (!contact)
        return;
    m_outgoingCallDialogs.remove(contact->id);
    if (AccountManager::instance()->isLoggedIn())
        AccountManager::instance()->cancelCall(contact);
}

void AccountUserInterface::callCanceledByCaller(AccountPtr contact)
{
    if (!contact)
        return;
    // Without this, peerjsConnected() would later send a ready word for a call that is over.
    m_pendingCallReady.removeAll(contact->id);
    if (IncomingCallDialog *dialog = m_incomingCallDialogs.take(contact->id))
        dialog->deleteLater();
}

void AccountUserInterface::callDeclinedByCallee(AccountPtr contact)
{
    if (!contact)
        return;
    m_callReadiness.remove(contact->id);
    if (OutgoingCallDialog *dialog = m_outgoingCallDialogs.take(contact->id)) {
        // The window stays open to show the refusal, but leaves the map of active calls, so a new
        // call to the same contact gets its own window. The separate list lets closeCallWindows()
        // still find it at a log-out.
        dialog->showDeclined();
        // Drops the entries of windows destroyed since, so the list does not grow with every
        // declined call.
        m_declinedCallDialogs.removeAll(nullptr);
        m_declinedCallDialogs.append(dialog);
    }
}

// ---- the chat window

void AccountUserInterface::openChatWindow()
{
    qInfo("AccountUserInterface::openChatWindow");
    AccountManager *manager = AccountManager::instance();
    if (!manager->isLoggedIn())
        return;
    qInfo("activeVideoChat: %p", static_cast<void *>(m_videoChatDialog.data()));
    if (m_videoChatDialog)
        return;
    auto *dialog = new VideoChatDialog(nullptr);
    m_videoChatDialog = dialog;
    placeDialog(dialog);
    dialog->show();
    // peerjsConnected is connected only after this call. Both setup methods therefore ask
    // isPeerConnected() when openChatWindow() has returned, which covers a connection made before
    // the slot was attached.
    dialog->chatLogin(manager->currentAccount()->id);
    connect(dialog, &VideoChatDialog::requestContactList, this, &AccountUserInterface::showContactList);
    connect(dialog, &VideoChatDialog::peerjsConnected, this, &AccountUserInterface::peerjsConnected);
    connect(dialog, &QDialog::rejected, this, [this, dialog] {
        qInfo("VideoChatDialog::rejected");
        // A page that never loaded never reports its log-out: the window goes now.
        if (!dialog->chatLogout())
            dialog->deleteLater();
        // Cleared even when the old window has to stay until its page has logged out, so a new
        // call can open a fresh window meanwhile.
        if (m_videoChatDialog == dialog)
            m_videoChatDialog = nullptr;
    });
}

// ---- placement

ContactListDialog *AccountUserInterface::contactListDialog() const
{
    return m_contactListDialog;
}

VideoChatDialog *AccountUserInterface::videoChatDialog() const
{
    return m_videoChatDialog;
}

IncomingCallDialog *AccountUserInterface::incomingCallDialog(qint64 contactId) const
{
    return m_incomingCallDialogs.value(contactId);
}

OutgoingCallDialog *AccountUserInterface::outgoingCallDialog(qint64 contactId) const
{
    return m_outgoingCallDialogs.value(contactId);
}

// The contact list comes first and the chat window second, and placeDialog() relies on this order
// when it takes the first entry as its anchor. Windows of declined calls are not listed, so new
// dialogs may cover them.
QList<QWidget *> AccountUserInterface::openDialogs() const
{
    QList<QWidget *> dialogs;
    if (m_contactListDialog)
        dialogs << m_contactListDialog;
    if (m_videoChatDialog)
        dialogs << m_videoChatDialog;
    for (const QPointer<IncomingCallDialog> &dialog : m_incomingCallDialogs) {
        if (dialog)
            dialogs << dialog;
    }
    for (const QPointer<OutgoingCallDialog> &dialog : m_outgoingCallDialogs) {
        if (dialog)
            dialogs << dialog;
    }
    return dialogs;
}

// Searches for the free spot nearest to the anchor: rings of growing distance d are tried, and the
// first position that fits wins. It works on the given rectangles alone and moves nothing.
QPoint AccountUserInterface::placement(QSize size, const QRect &host, const QRect &anchor, const QList<QRect> &open)
{
    const int w = size.width();
    const int h = size.height();
    // A dialog may stick out of the host by a quarter of its width at either side and a quarter of
    // its height at the bottom, but not at the top. For a dialog of 400 by 200 and a host of 1000
    // by 800 at (0, 0), the area runs from x -100 to 1099 and from y 0 to 849.
    const QRect area = host.adjusted(-w / 4, 0, w / 4, h / 4);
    const QPoint centred(host.left() + (host.width() - w) / 2, host.top() + (host.height() - h) / 2);
    const auto fits = [&](int x, int y) {
        const QRect r(x, y, w, h);
        if (!area.contains(r))
            return false;
        for (const QRect &other : open) {
            if (r.intersects(other))
                return false;
        }
        return true;
    };
    const QRect &a = anchor;
    // placementStep must be positive, or the loop would not end. With an anchor whose left edge is
    // at 500, a dialog 400 wide and d at 20, the left candidate is x = 80: it covers 80 to 479 and
    // leaves a gap of 20 pixels.
    for (int d = placementStep; d < area.width(); d += placementStep) {
        // Left, then right of the anchor, from above to below.
        for (int x : {a.left() - d - w, a.right() + d}) {
            // Slides the dialog's middle from d above the anchor's top to d below its bottom.
            for (int y = a.top() - d - h / 2; y < a.bottom() + d - h / 2; y += placementStep) {
                if (fits(x, y))
                    return QPoint(x, y);
            }
        }
        // Below, then above it, from left to right.
        for (int y : {a.bottom() + d, a.top() - d - h}) {
            for (int x = a.left() - d - w / 2; x < a.right() + d + w / 2; x += placementStep) {
                if (fits(x, y))
                    return QPoint(x, y);
            }
        }
    }
    // Nothing fitted: the dialog is centred on the host and may overlap open windows.
    return centred;
}

void AccountUserInterface::placeDialog(QWidget *dialog)
{
    // The contact list and the chat window are already stored in their members when they are
    // placed, so the dialog can be in this list itself. It has to come out, or its own rectangle
    // would count as an obstacle.
    QList<QWidget *> others = openDialogs();
    others.removeAll(dialog);
    QMainWindow *host = hostWindow();
    if (!host || others.isEmpty()) {
        centerOnParent(dialog, nullptr);
        return;
    }
    // The contact list is the preferred anchor, unless it is the dialog being placed. After it
    // comes the chat window, then a ringing or calling window.
    QWidget *anchor = m_contactListDialog && m_contactListDialog != dialog ? m_contactListDialog.data()
                                                                           : others.first();
    QList<QRect> open;
    for (QWidget *other : qAsConst(others))
        open << other->geometry();
    dialog->move(placement(dialog->size(), host->geometry(), anchor->geometry(), open));
}
