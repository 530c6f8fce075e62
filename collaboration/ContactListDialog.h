#pragma once

#include "collaboration/Account.h"
#include "ui/Dialog.h"

#include <QList>
#include <QPixmap>
#include <QString>

class AccountManager;
class ContactListModel;
class QListView;

namespace Ui {
class ContactListDialog;
}

/// The window from which a logged-in user calls contacts, answers contact
/// requests and deletes contacts (by holding a row); logged out it shows a
/// small log-in form instead. Everything it shows comes from the manager's
/// signals: a log-in anywhere turns it into the lists (it then asks for the
/// contacts and the pending requests), a log-out anywhere back into the form
/// with both lists emptied. It asks the manager directly for accepting,
/// rejecting and deleting, each after a confirmation box (ModalDialogs), and
/// asks its owner through signals to log in and to call a contact.
/// A top-level touch dialog; GUI thread only.
class ContactListDialog : public Dialog
{
    Q_OBJECT

public:
    /// `parent` is not used: the dialog is a top-level window, which its
    /// owner places.
    ContactListDialog(AccountManager *manager, QWidget *parent = nullptr);
    ~ContactListDialog() override;

    /// Shows the lists (true) or the log-in form (false).
    void setLoggedIn(bool loggedIn);
    /// Removes the first row of the requests list with that request id.
    void removeRequest(int requestId);

    /// 2 (above the box's parent) for the form's line edits.
    int keyboardPlacement(QWidget *widget) override;

    QListView *contactsView() const;
    QListView *requestsView() const;
    /// The models shown now (null before the first list).
    ContactListModel *contactsModel() const;
    ContactListModel *requestsModel() const;

signals:
    void requestLogin(QString emailAddress, QString password);
    void requestAddToChat(AccountPtr contact);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void login();
    void addToChat(int contactIndex);
    void acceptRequest(int contactIndex);
    void rejectRequest(int contactIndex);
    void loggedIn(AccountPtr account);
    void loggedOut();
    void listContactsSuccess(QList<AccountPtr> contacts);
    void pendingRequestsSuccess(QList<AccountPtr> senders);
    void profileImageSuccess(QPixmap image, AccountPtr account);
    void acceptRequestSuccess(AccountPtr account);
    void rejectRequestSuccess(int requestId);
    void deleteContact(QPoint pos);
    void deleteContactSuccess(AccountPtr account);
    void contactOnline(qint64 id);
    void contactOffline(qint64 id);

private:
    /// Asks `title` / `text` (with the contact's name for %1) with `action` as
    /// the OK button's text; true when confirmed.
    bool confirm(const QString &title, const QString &text, const QString &action, const AccountPtr &contact);
    /// Gives `view` a new model of `contacts`; the one it replaces goes.
    void setContacts(QListView *view, const QList<AccountPtr> &contacts);

    Ui::ContactListDialog *ui;
    bool listsStyled = false;
    AccountManager *manager;
};
