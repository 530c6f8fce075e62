/*
 * Works as a cycle: a manager signal arrives, a slot changes or replaces a list model, and
 * setLoggedIn works out again what is visible. Taps go the other way: a delegate reports a row,
 * the slot turns it into a record through the model, asks for confirmation where needed and passes
 * the request on. Accepting, rejecting and deleting change no row by themselves; the row goes when
 * the manager's success signal comes back. Those replies are matched by id, since rows may have
 * shifted meanwhile. A view has no model until its first list, so the slots allow for a null one.
 */
#include "collaboration/ContactListDialog.h"

#include "collaboration/AccountManager.h"
#include "collaboration/ContactListDelegate.h"
#include "collaboration/ContactListModel.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/StyleSheets.h"
#include "ui/TapAndHoldListener.h"
#include "ui/VirtualKeyboard.h"

#include "ui_ContactListDialog.h"

#include <QApplication>
#include <QItemSelectionModel>

ContactListDialog::ContactListDialog(AccountManager *manager, QWidget *parent)
    : Dialog(nullptr)
    , ui(new Ui::ContactListDialog)
    , manager(manager)
{
    Q_UNUSED(parent);
    ui->setupUi(this);
    setupDialog();

    // Each delegate is a child of its view because setItemDelegate does not take ownership.
    auto *contactsDelegate = new ContactListDelegate(0, ui->contactsView);
    auto *requestsDelegate = new ContactListDelegate(1, ui->requestsView);
    ui->contactsView->setItemDelegate(contactsDelegate);
    ui->requestsView->setItemDelegate(requestsDelegate);
    for (QListView *view : {ui->contactsView, ui->requestsView}) {
        view->setIconSize(QSize(32, 32));
        // Rows are tapped for their buttons and held for the delete question;
        // nothing is selected.
        view->setSelectionMode(QAbstractItemView::NoSelection);
    }

    // The row number a delegate sends counts only for the model shown at that moment, so the slots
    // turn it into a record at once.
    connect(contactsDelegate, &ContactListDelegate::addClicked, this, &ContactListDialog::addToChat);
    connect(requestsDelegate, &ContactListDelegate::acceptClicked, this, &ContactListDialog::acceptRequest);
    connect(requestsDelegate, &ContactListDelegate::rejectClicked, this, &ContactListDialog::rejectRequest);
    connect(ui->loginBtn, &QPushButton::clicked, this, &ContactListDialog::login);

    // These connections come before the log-in check at the end of the constructor, so that no
    // reply to the requests sent by loggedIn can be missed.
    connect(manager, &AccountManager::acceptRequestSuccess, this, &ContactListDialog::acceptRequestSuccess);
    connect(manager, &AccountManager::rejectRequestSuccess, this, &ContactListDialog::rejectRequestSuccess);
    connect(manager, &AccountManager::deleteContactSuccess, this, &ContactListDialog::deleteContactSuccess);
    connect(manager, &AccountManager::listContactsSuccess, this, &ContactListDialog::listContactsSuccess);
    connect(manager, &AccountManager::pendingRequestsSuccess, this, &ContactListDialog::pendingRequestsSuccess);
    connect(manager, &AccountManager::profileImageSuccess, this, &ContactListDialog::profileImageSuccess);
    connect(manager, &AccountManager::loginSuccess, this, &ContactListDialog::loggedIn);
    connect(manager, &AccountManager::logoutSuccess, this, &ContactListDialog::loggedOut);
    connect(manager, &AccountManager::contactOnline, this, &ContactListDialog::contactOnline);
    connect(manager, &AccountManager::contactOffline, this, &ContactListDialog::contactOffline);

    // The listener gets the viewport rather than the view because deleteContact hands the position
    // to indexAt, which works in viewport coordinates.
    auto *hold = new TapAndHoldListener(ui->contactsView->viewport());
    connect(hold, &TapAndHoldListener::holdDetected, this, &ContactListDialog::deleteContact);

    // The log-in form is typed on the dialog's own keyboard.
    connect(qApp, &QApplication::focusChanged, this, &ContactListDialog::widgetFocused);
    keyboard = new VirtualKeyboard(this);

    // A dialog made after the log-in has missed loginSuccess, so the state is read from the
    // manager and the same slot is run by hand.
    if (manager->isLoggedIn())
        loggedIn(manager->currentAccount());
    else
        setLoggedIn(false);
}

ContactListDialog::~ContactListDialog()
{
    // Hiding on the way out moves the focus: no longer ours to hear.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Only the struct of pointers goes here; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

QListView *ContactListDialog::contactsView() const
{
    return ui->contactsView;
}

QListView *ContactListDialog::requestsView() const
{
    return ui->requestsView;
}

// Null both for a view without a model and for a model of another class, so one check covers both.
ContactListModel *ContactListDialog::contactsModel() const
{
    return qobject_cast<ContactListModel *>(ui->contactsView->model());
}

ContactListModel *ContactListDialog::requestsModel() const
{
    return qobject_cast<ContactListModel *>(ui->requestsView->model());
}

// The result depends on the flag and on the row count of the requests model, so it has to be
// called again after either changes.
void ContactListDialog::setLoggedIn(bool loggedIn)
{
    ui->contactsView->setVisible(loggedIn);
    for (QWidget *widget : {static_cast<QWidget *>(ui->emailLbl), static_cast<QWidget *>(ui->emailBox),
                            static_cast<QWidget *>(ui->passwordLbl), static_cast<QWidget *>(ui->passwordBox),
                            static_cast<QWidget *>(ui->loginBtn)})
        widget->setVisible(!loggedIn);
    const ContactListModel *requests = requestsModel();
    // The contacts heading follows the requests section: with no request pending, the contacts
    // list stands alone and needs no heading to tell the two apart.
    const bool showRequests = loggedIn && requests && requests->rowCount() > 0;
    ui->requestsLbl->setVisible(showRequests);
    ui->requestsView->setVisible(showRequests);
    ui->contactsLbl->setVisible(showRequests);
    // With the lists shown the spacer shrinks to 10 px and leaves them the height; with the form
    // it expands and takes up the free space.
    if (loggedIn)
        ui->verticalSpacer->changeSize(20, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
    else
        ui->verticalSpacer->changeSize(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // A spacer already in a layout takes its new size only after the layout is invalidated.
    layout()->invalidate();
    layout()->update();
    ui->loginBtn->setStyleSheet(buttonsStyleSheet());
}

void ContactListDialog::removeRequest(int requestId)
{
    ContactListModel *requests = requestsModel();
    if (!requests)
        return;
    // With request ids 4, 9, 9 a call for 9 removes row 1 and leaves row 2; an id that is not
    // listed gives -1 and changes nothing.
    const int row = requests->indexWhere([requestId](const AccountPtr &sender) { return sender->requestId == requestId; });
    if (row >= 0)
        requests->removeRows(row, 1);
}

int ContactListDialog::keyboardPlacement(QWidget *widget)
{
    // Both tests must hold: a null widget, another kind of widget or a line edit of another window
    // gets the base class's answer.
    if (qobject_cast<QLineEdit *>(widget) && isAncestorOf(widget))
        return 2;
    return Dialog::keyboardPlacement(widget);
}

void ContactListDialog::resizeEvent(QResizeEvent *)
{
    // Styled once; the contact list has no size grip.
    if (listsStyled)
        return;
    // Both parts go into one string because setStyleSheet replaces the whole sheet; a second call
    // would drop the scroll bar rules.
    const QString sheet =
        scrollbarsStyleSheet() + QStringLiteral("\nQListView { background: #383838; color: white; font-size: 15pt; }");
    ui->contactsView->setStyleSheet(sheet);
    ui->requestsView->setStyleSheet(sheet);
    listsStyled = true;
}

void ContactListDialog::setContacts(QListView *view, const QList<AccountPtr> &contacts)
{
    // setModel deletes neither the old model nor the old selection model, so both are fetched
    // before the switch and released after it. deleteLater keeps them alive until control is back
    // in the event loop, in case a caller further up still uses them.
    QAbstractItemModel *old = view->model();
    QItemSelectionModel *oldSelection = view->selectionModel();
    view->setModel(new ContactListModel(contacts, this));
    // Only a model owned by this dialog is released; one that was set from outside through the
    // view stays with its owner.
    if (old && old->parent() == this)
        old->deleteLater();
    if (oldSelection)
        oldSelection->deleteLater();
}

// The contact must not be null. The lists can change while the box is open, so callers fetch the
// record first and afterwards use that record, not the row.
bool ContactListDialog::confirm(const QString &title, const QString &text, const QString &action,
                                const AccountPtr &contact)
{
    MessageBox box(nullptr);
    box.setWindowTitle(title);
    box.setText(text.arg(contact->firstName + QLatin1Char(' ') + contact->lastName));
    box.setButtonTexts(action, tr("Cancel"));
    centerOnParent(&box, this);
    return ModalDialogs::exec(&box) == QDialog::Accepted;
}

// The form stays as it is until loginSuccess reaches loggedIn, which clears the password.
void ContactListDialog::login()
{
    emit requestLogin(ui->emailBox->text(), ui->passwordBox->text());
}

void ContactListDialog::addToChat(int contactIndex)
{
    // A missing model or a row outside the list gives a null record, and then no signal goes out.
    const ContactListModel *contacts = contactsModel();
    if (const AccountPtr contact = contacts ? contacts->contactAt(contactIndex) : nullptr)
        emit requestAddToChat(contact);
}

void ContactListDialog::acceptRequest(int contactIndex)
{
    const ContactListModel *requests = requestsModel();
    const AccountPtr sender = requests ? requests->contactAt(contactIndex) : nullptr;
    if (!sender)
        return;
    // The row stays listed until acceptRequestSuccess removes it, so an unanswered request can be
    // tried again.
    if (confirm(tr("Accept contact request"), tr("Are you sure you want to add %1 to your contact list?"),
                tr("Accept"), sender))
        manager->acceptContactRequest(sender->requestId);
}

void ContactListDialog::rejectRequest(int contactIndex)
{
    const ContactListModel *requests = requestsModel();
    const AccountPtr sender = requests ? requests->contactAt(contactIndex) : nullptr;
    if (!sender)
        return;
    // As with accepting, the row goes only in rejectRequestSuccess.
    if (confirm(tr("Reject contact request"), tr("Are you sure you want to reject contact request from %1?"),
                tr("Reject"), sender))
        manager->rejectContactRequest(sender->requestId);
}

void ContactListDialog::deleteContact(QPoint pos)
{
    // A hold on the empty space below the last row gives an invalid index and ends without a
    // question.
    const QModelIndex index = ui->contactsView->indexAt(pos);
    const ContactListModel *contacts = contactsModel();
    const AccountPtr contact = index.isValid() && contacts ? contacts->contactAt(index.row()) : nullptr;
    if (!contact)
        return;
    if (confirm(tr("Delete contact"), tr("Are you sure you want to delete %1 from your contact list?"), tr("Delete"),
                contact))
        manager->deleteContact(contact);
}

void ContactListDialog::loggedIn(AccountPtr)
{
    // The form's password is not kept for whoever uses the board next.
    ui->passwordBox->clear();
    // The contacts view appears at once, even if still empty; each reply calls setLoggedIn again
    // when its list is in.
    manager->listContacts();
    manager->pendingContactRequests();
    setLoggedIn(true);
}

void ContactListDialog::loggedOut()
{
    ui->passwordBox->clear();
    // Each view gets a fresh model without rows, so the previous user's records are gone from the
    // views before the form appears.
    setContacts(ui->contactsView, {});
    setContacts(ui->requestsView, {});
    setLoggedIn(false);
}

void ContactListDialog::listContactsSuccess(QList<AccountPtr> contacts)
{
    setContacts(ui->contactsView, contacts);
    // The state is asked for, not assumed: a reply that arrives after a log-out must not bring the
    // lists back into view.
    setLoggedIn(manager->isLoggedIn());
    for (const AccountPtr &contact : qAsConst(contacts))
        manager->requestProfileImage(contact);
}

void ContactListDialog::pendingRequestsSuccess(QList<AccountPtr> senders)
{
    setContacts(ui->requestsView, senders);
    setLoggedIn(manager->isLoggedIn());
}

void ContactListDialog::profileImageSuccess(QPixmap, AccountPtr)
{
    // The model reads the avatar from the record on each paint, so a repaint is enough once the
    // record holds the new image.
    ui->contactsView->viewport()->update();
}

void ContactListDialog::acceptRequestSuccess(AccountPtr account)
{
    // The manager's record of the new contact carries its presence.
    if (manager->isLoggedIn()) {
        if (const AccountPtr contact = manager->currentAccount()->contactById(account->id)) {
            // The manager's record replaces the reply's below, so it needs the request id by which
            // the row is then found.
            contact->requestId = account->requestId;
            account = contact;
        }
    }
    // A reply with request id 12 removes the row of request 12; with id 0 the row is looked up by
    // the sender's account id instead.
    if (account->requestId != 0) {
        removeRequest(account->requestId);
    } else if (ContactListModel *requests = requestsModel()) {
        // A reply without the request's id: the sender's row goes.
        const int row = requests->indexWhere([&account](const AccountPtr &sender) { return sender->id == account->id; });
        if (row >= 0)
            requests->removeRows(row, 1);
    }
    ContactListModel *contacts = contactsModel();
    // A request can be accepted before the first contact list is in; the model then starts with
    // this one contact.
    if (!contacts) {
        setContacts(ui->contactsView, {account});
        return;
    }
    // A contact list received before this reply may already hold the contact; the id check keeps
    // it from being listed twice.
    if (contacts->indexWhere([&account](const AccountPtr &contact) { return contact->id == account->id; }) < 0) {
        contacts->appendContact(account);
        setLoggedIn(manager->isLoggedIn());
    }
}

void ContactListDialog::rejectRequestSuccess(int requestId)
{
    removeRequest(requestId);
    // Called after the removal, because it hides the requests section once the row count has
    // dropped to 0.
    setLoggedIn(manager->isLoggedIn());
}

void ContactListDialog::deleteContactSuccess(AccountPtr account)
{
    ContactListModel *contacts = contactsModel();
    if (!contacts)
        return;
    // Compared by id, not by pointer, so the reply may carry another record object than the listed
    // one.
    const int row = contacts->indexWhere([&account](const AccountPtr &contact) { return contact->id == account->id; });
    if (row >= 0)
        contacts->removeRows(row, 1);
}

void ContactListDialog::contactOnline(qint64)
{
    // Presence shows only in the dot that the delegate paints, so the visible rows are repainted
    // and the id is not needed.
    ui->contactsView->viewport()->update();
}

void ContactListDialog::contactOffline(qint64)
{
    ui->contactsView->viewport()->update();
}
