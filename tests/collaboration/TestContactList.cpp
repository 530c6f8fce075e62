// The contact list: its model and delegate (rows, button squares, taps, the
// presence dot) and the dialog's two faces against the fake account service
// on 127.0.0.1, with the confirmation boxes answered through ModalDialogs.

#include "AccountTestSupport.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/ContactListDelegate.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/ContactListModel.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/TapAndHoldListener.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QtTest>

#include <memory>

using namespace AccountTests;

namespace {

// Leaves the picture and the presence at their defaults; tests that need them set them on the
// returned account.
AccountPtr person(qint64 id, const QString &first, const QString &last)
{
    auto account = std::make_shared<Account>();
    account->id = id;
    account->firstName = first;
    account->lastName = last;
    return account;
}

// A list view over `contacts` with a delegate of `mode`, shown.
struct ListFixture
{
    // A mode of 0 gives rows with a single call button, 1 gives rows with reject and accept. The
    // view is shown at a fixed size so that row rectangles are laid out and can be tapped.
    ListFixture(int mode, QList<AccountPtr> contacts)
        : model(std::move(contacts), &view)
        , delegate(new ContactListDelegate(mode, &view))
    {
        view.setItemDelegate(delegate);
        view.setModel(&model);
        view.setIconSize(QSize(32, 32));
        view.resize(400, 300);
        view.show();
    }
    // Must stay the first member: the initialisers of the model and the delegate take its address.
    // Members are destroyed in reverse, so the model goes before the view.
    QListView view;
    ContactListModel model;
    ContactListDelegate *delegate;
};

// What the confirmation box showed.
struct Asked
{
    // The runner in initTestCase() fills these by position. All four are strings, so a changed
    // order would compile and silently mix up the texts.
    QString title;
    QString text;
    QString ok;
    QString cancel;
};

// isVisibleTo() asks whether the widget would show if the dialog did, so the answer depends on the
// chosen face and not on the window system. A name that is not found counts as not visible.
bool visibleIn(QWidget *dialog, const char *name)
{
    auto *widget = dialog->findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isVisibleTo(dialog);
}

} // namespace

// Runs the model and delegate alone first, then the whole dialog with a real AccountManager
// talking to the fake service. The service lives for the whole run, while init() gives every test
// a reset service, default settings and a new manager. Replies arrive asynchronously, so tests
// wait on signals or poll the models; confirmation boxes are answered at once by the runner, which
// records their texts in m_asked.
class TestContactList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeAccountServer> m_fake;
    // Dialogs are built on this raw pointer, so it has to outlive them; they are local to the
    // tests and cleanup() runs afterwards.
    std::unique_ptr<AccountManager> m_manager;
    QList<Asked> m_asked;
    // Read when a box opens, so a test has to set it before the tap that opens the box.
    int m_answer = QDialog::Accepted;

    bool logIn(const QString &email = annaEmail, const QString &password = annaPassword)
    {
        // The spy exists before login() is called, so the signal cannot be missed. A login that
        // does not succeed within 15 seconds returns false.
        QSignalSpy success(m_manager.get(), &AccountManager::loginSuccess);
        m_manager->login(email, password);
        return success.wait(15000) && m_manager->isLoggedIn();
    }

    // A shown dialog that has both lists of the logged-in user.
    std::unique_ptr<ContactListDialog> openWithLists(int contacts, int requests)
    {
        auto dialog = std::make_unique<ContactListDialog>(m_manager.get());
        dialog->show();
        // The models may still be null until their lists arrive, so each pointer is tested before
        // its row count. Both counts must match at the same moment.
        const bool ready = QTest::qWaitFor(
            [&] {
                return dialog->contactsModel() && dialog->contactsModel()->rowCount() == contacts
                       && dialog->requestsModel() && dialog->requestsModel()->rowCount() == requests;
            },
            15000);
        // On a timeout the result is null and the dialog is destroyed here, so callers check the
        // pointer first. The move is needed because a unique_ptr in a conditional expression
        // cannot be copied.
        return ready ? std::move(dialog) : nullptr;
    }

    // The centre of `square` of row `row` of `view`.
    static QPoint centreOf(QListView *view, int row, bool second)
    {
        // visualRect() gives viewport coordinates, so clicks at this point must be sent to
        // view->viewport() and not to the view.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return (second ? ContactListDelegate::secondButtonRect(rect) : ContactListDelegate::buttonRect(rect)).center();
    }

private slots:
    void initTestCase()
    {
        // The fake service is a python3 program, so the interpreter is checked before anything
        // tries to start it.
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake service");
        qRegisterMetaType<QNetworkReply *>();
        m_fake = std::make_unique<FakeAccountServer>();
        QVERIFY2(m_fake->running(), "the fake account service did not start");
        // Stands in for the modal loop of every dialog run through ModalDialogs, so a tap returns
        // with the question already answered. A dialog that is not a MessageBox is rejected and
        // not recorded.
        ModalDialogs::setRunner([this](QDialog *dialog) {
            auto *box = qobject_cast<MessageBox *>(dialog);
            if (!box)
                return int(QDialog::Rejected);
            m_asked.append({box->windowTitle(), box->findChild<QLabel *>("messageLbl")->text(),
                            box->findChild<QPushButton *>("okBtn")->text(),
                            box->findChild<QPushButton *>("cancelBtn")->text()});
            return m_answer;
        });
    }

    void cleanupTestCase()
    {
        // The runner has captured this object, so it is taken out before the object goes away.
        ModalDialogs::setRunner(nullptr);
        m_fake.reset();
    }

    void init()
    {
        restoreDefaultSettings();
        m_fake->reset();
        // The accounts are put back after the reset, and the service address is set before the
        // manager is created, so the manager only ever sees this state.
        m_fake->control(users());
        setAccountApiBaseUrl(m_fake->baseUrl());
        m_manager = std::make_unique<AccountManager>();
        m_asked.clear();
        m_answer = QDialog::Accepted;
    }

    void cleanup() { m_manager.reset(); }

    // ---- model and delegate

    void modelFollowsAppendsAndRemovals()
    {
        ContactListModel model({person(4, "Cleo", "Rivers"), person(5, "Dan", "Moss"), person(6, "Eli", "Stone")},
                               nullptr);
        // Watches the model's signals during every change below and fails the test when they do
        // not match the rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendContact(person(9, "Fay", "Lund"));
        QCOMPARE(model.rowCount(), 4);
        // Takes out Dan and Eli, rows 1 and 2 of four. Cleo stays at 0 and Fay, id 9, moves up
        // from 3 to 1.
        QVERIFY(model.removeRows(1, 2));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.contactAt(1)->id, qint64(9));
        // A range that runs past the end is refused as a whole, not shortened: rows 1 to 5 do not
        // exist when two are left. The successful removal of both rows further down shows that
        // nothing was taken here.
        QVERIFY(!model.removeRows(1, 5));
        QVERIFY(!model.removeRows(-1, 1));
        QVERIFY(model.removeRows(0, 2));
        QCOMPARE(model.rowCount(), 0);
        model.appendContact(person(10, "Gus", "Hale"));
        // The list is flat, so a valid parent index has no children, even while the model itself
        // has a row.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    void modelShowsNamesAndAvatars()
    {
        const AccountPtr withFace = person(4, "Cleo", "Rivers");
        QPixmap face(80, 80);
        face.fill(Qt::blue);
        withFace->profileImage = face;
        ContactListModel model({withFace, person(5, "Dan", "")}, nullptr);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Cleo Rivers"));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("Dan "));
        // Copies of a pixmap share its cache key, so equal keys show that the model hands out the
        // picture itself and not a scaled one.
        QCOMPARE(model.data(model.index(0, 0), Qt::DecorationRole).value<QPixmap>().cacheKey(), face.cacheKey());
        // Without a picture the decoration is a QIcon instead of a QPixmap;
        // contactsGetTheirAvatars() tells the two apart by this type.
        const QIcon fallback = model.data(model.index(1, 0), Qt::DecorationRole).value<QIcon>();
        QVERIFY(!fallback.isNull());
        QCOMPARE(model.data(model.index(1, 0), Qt::ToolTipRole), QVariant());
        QCOMPARE(model.data(QModelIndex()), QVariant());
        // Row 2 is one past the end. Both bad rows give a null pointer, so callers have to test
        // the result.
        QVERIFY(!model.contactAt(2));
        QVERIFY(!model.contactAt(-1));
        QCOMPARE(model.indexWhere([](const AccountPtr &c) { return c->id == 5; }), 1);
        QCOMPARE(model.indexWhere([](const AccountPtr &c) { return c->id == 7; }), -1);
        QCOMPARE(model.findContact([](const AccountPtr &c) { return c->firstName == "Cleo"; }), withFace);
        QVERIFY(!model.findContact([](const AccountPtr &) { return false; }));
    }

    void buttonSquaresScaleWithTheRow_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("fromRight");
        // The side is four fifths of the height, rounded down: 50 gives 40, 30 gives 24, and 64
        // gives 51 from 51.2. In these rows the step from the right is four thirds of the side:
        // 53, 32 and 68.
        QTest::newRow("50 px row") << 50 << 40 << 53;
        QTest::newRow("30 px row") << 30 << 24 << 32;
        QTest::newRow("64 px row") << 64 << 51 << 68;
    }

    void buttonSquaresScaleWithTheRow()
    {
        QFETCH(int, height);
        QFETCH(int, side);
        QFETCH(int, fromRight);
        // For the 50 px row right() is 403, as QRect counts the last pixel. The square starts at
        // 403 - 53 = 350 and at 100 + (50 - 40) / 2 = 105; the second one starts 53 further left,
        // at 297.
        const QRect row(0, 100, 404, height);
        const QRect square = ContactListDelegate::buttonRect(row);
        QCOMPARE(square.size(), QSize(side, side));
        QCOMPARE(square.left(), row.right() - fromRight);
        QCOMPARE(square.top(), row.top() + (height - side) / 2);
        QCOMPARE(ContactListDelegate::secondButtonRect(row), square.translated(-fromRight, 0));
    }

    void rowsAreTouchSized()
    {
        ListFixture list(0, {person(4, "Cleo", "Rivers"), person(5, "Dan", "Moss")});
        QStyleOptionViewItem option;
        // A tiny font must not shrink the row below 48 pixels, while the large one below must make
        // it grow.
        option.font.setPixelSize(6);
        QCOMPARE(list.delegate->sizeHint(option, list.model.index(0, 0)).height(), 48);
        option.font.setPixelSize(60);
        QVERIFY(list.delegate->sizeHint(option, list.model.index(0, 0)).height() > 60);
        // The view has to lay out its rows by the delegate's hint, not just be offered it.
        QCOMPARE(list.view.visualRect(list.model.index(1, 0)).height(), 48);
        // The dot keeps to the avatar's lower right.
        QCOMPARE(ContactListDelegate::presenceDotRect(QRect(0, 100, 400, 34)), QRect(27, 124, 10, 10));
        // The row is 14 pixels higher than the one before and the dot sits 7 lower, half of that,
        // so it follows an avatar centred in the row.
        QCOMPARE(ContactListDelegate::presenceDotRect(QRect(0, 100, 400, 48)), QRect(27, 131, 10, 10));
    }

    void tapsOnTheButtons_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("call") << 0 << "right" << int(Qt::LeftButton) << "add";
        QTest::newRow("call with the right button") << 0 << "right" << int(Qt::RightButton) << "";
        QTest::newRow("on the name") << 0 << "name" << int(Qt::LeftButton) << "";
        // Mode 0 has no second button, so the place where mode 1 has its accept square must do
        // nothing.
        QTest::newRow("left of the call button") << 0 << "second" << int(Qt::LeftButton) << "";
        QTest::newRow("reject at the right") << 1 << "right" << int(Qt::LeftButton) << "reject";
        QTest::newRow("accept left of it") << 1 << "second" << int(Qt::LeftButton) << "accept";
        QTest::newRow("accept with the right button") << 1 << "second" << int(Qt::RightButton) << "";
    }

    void tapsOnTheButtons()
    {
        QFETCH(int, mode);
        QFETCH(QString, where);
        QFETCH(int, button);
        QFETCH(QString, expected);
        ListFixture list(mode, {person(4, "Cleo", "Rivers"), person(5, "Dan", "Moss")});
        QSignalSpy add(list.delegate, &ContactListDelegate::addClicked);
        QSignalSpy accept(list.delegate, &ContactListDelegate::acceptClicked);
        QSignalSpy reject(list.delegate, &ContactListDelegate::rejectClicked);
        // Row 1 is tapped and not row 0, so that a signal carrying a default of 0 would be
        // noticed.
        QPoint at = centreOf(&list.view, 1, where == "second");
        // A point 100 pixels left of the row's middle lies on the text, clear of both squares.
        if (where == "name")
            at = list.view.visualRect(list.model.index(1, 0)).center() - QPoint(100, 0);
        QTest::mouseClick(list.view.viewport(), Qt::MouseButton(button), {}, at);
        QCOMPARE(add.count(), expected == "add" ? 1 : 0);
        QCOMPARE(accept.count(), expected == "accept" ? 1 : 0);
        QCOMPARE(reject.count(), expected == "reject" ? 1 : 0);
        // Signals that were sent must name the tapped row; the counts above already settle which
        // ones were sent.
        for (QSignalSpy *spy : {&add, &accept, &reject}) {
            if (spy->count())
                QCOMPARE(spy->first().first().toInt(), 1);
        }
    }

    void presenceDotAndIcons_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("online") << true << QColor(Qt::green);
        QTest::newRow("offline") << false << QColor(Qt::darkGray);
    }

    void presenceDotAndIcons()
    {
        QFETCH(bool, online);
        QFETCH(QColor, dot);
        const AccountPtr cleo = person(4, "Cleo", "Rivers");
        cleo->online = online;
        ListFixture list(0, {cleo});
        QImage picture(400, 50, QImage::Format_ARGB32_Premultiplied);
        // A transparent start lets an alpha of 0 prove later that a place was not painted at all.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 50);
        option.widget = &list.view;
        list.delegate->paint(&painter, option, list.model.index(0, 0));
        painter.end();
        QCOMPARE(picture.pixelColor(ContactListDelegate::presenceDotRect(option.rect).center()), dot);
        // The call icon is drawn in its square, white, and nothing beside it.
        const QRect square = ContactListDelegate::buttonRect(option.rect);
        // Counts only pure white, so blended pixels at the icon's edges are left out.
        int painted = 0;
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x)
                painted += picture.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        }
        // The square of a 50 px row has 40 x 40 = 1600 pixels, so more than 320 must be white. A
        // share is enough because the icon does not fill its square.
        QVERIFY2(painted > square.width() * square.height() / 5, qPrintable(QString::number(painted)));
        QCOMPARE(picture.pixelColor(ContactListDelegate::secondButtonRect(option.rect).center()).alpha(), 0);
    }

    // ---- the faces of the dialog

    void loggedOutShowsTheForm()
    {
        ContactListDialog dialog(m_manager.get());
        dialog.show();
        for (const char *name : {"emailLbl", "emailBox", "passwordLbl", "passwordBox", "loginBtn"})
            QVERIFY2(visibleIn(&dialog, name), name);
        for (const char *name : {"contactsView", "requestsView", "requestsLbl", "contactsLbl"})
            QVERIFY2(!visibleIn(&dialog, name), name);
        QVERIFY(!dialog.findChild<QPushButton *>("loginBtn")->styleSheet().isEmpty());
    }

    void aLogInTypedIntoTheFormShowsTheLists()
    {
        ContactListDialog dialog(m_manager.get());
        // The dialog only emits what was typed; this connection is what turns it into a login.
        connect(&dialog, &ContactListDialog::requestLogin, m_manager.get(), &AccountManager::login);
        QSignalSpy asked(&dialog, &ContactListDialog::requestLogin);
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit *>("emailBox"), annaEmail);
        QTest::keyClicks(dialog.findChild<QLineEdit *>("passwordBox"), annaPassword);
        QTest::mouseClick(dialog.findChild<QPushButton *>("loginBtn"), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first(), (QList<QVariant>{annaEmail, annaPassword}));

        // The contacts and the requests come in separate replies, so each model is waited for on
        // its own.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.contactsModel() && dialog.contactsModel()->rowCount() == 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.requestsModel() && dialog.requestsModel()->rowCount() == 1, 15000);
        for (const char *name : {"contactsView", "requestsView", "requestsLbl", "contactsLbl"})
            QVERIFY2(visibleIn(&dialog, name), name);
        for (const char *name : {"emailBox", "passwordBox", "loginBtn"})
            QVERIFY2(!visibleIn(&dialog, name), name);
        QCOMPARE(dialog.contactsModel()->contactAt(0)->fullName(), QStringLiteral("Cleo Rivers"));
        QCOMPARE(dialog.requestsModel()->contactAt(0)->requestId, 31);
        // The typed password does not wait in the form for the next user.
        QCOMPARE(dialog.findChild<QLineEdit *>("passwordBox")->text(), QString());
    }

    void withoutRequestsNeitherLabelShows()
    {
        QVERIFY(logIn(benEmail, benPassword));
        auto dialog = openWithLists(1, 0);
        // Zero requests still means a model that exists and is empty; openWithLists() does not
        // accept a missing one.
        QVERIFY(dialog);
        QVERIFY(visibleIn(dialog.get(), "contactsView"));
        // The contacts label goes too: it only separates the contacts from the requests above and
        // has no use without them.
        for (const char *name : {"requestsView", "requestsLbl", "contactsLbl"})
            QVERIFY2(!visibleIn(dialog.get(), name), name);
    }

    void contactsGetTheirAvatars()
    {
        QImage face(50, 50, QImage::Format_RGB32);
        face.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        // Only account 5, Dan, gets a scripted picture. It is 50 x 50, while the model must end up
        // with 80 x 80, so the size shows that the download was scaled.
        m_fake->script("GET /accounts/profile/image/5",
                       {{"status", 200}, {"base64", QString::fromLatin1(png.toBase64())}, {"content_type", "image/png"}});
        QVERIFY(logIn());
        auto dialog = openWithLists(3, 1);
        QVERIFY(dialog);
        const QModelIndex dan = dialog->contactsModel()->index(1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dan.data(Qt::DecorationRole).value<QPixmap>().size(), QSize(80, 80), 15000);
        // Cleo has no scripted picture, so her row must still give the fallback icon and not Dan's
        // face.
        QCOMPARE(dialog->contactsModel()->data(dialog->contactsModel()->index(0, 0), Qt::DecorationRole).userType(),
                 int(QMetaType::QIcon));
    }

    void theCallButtonAsksForAChat()
    {
        QVERIFY(logIn());
        auto dialog = openWithLists(3, 1);
        QVERIFY(dialog);
        QSignalSpy chat(dialog.get(), &ContactListDialog::requestAddToChat);
        // Row 2 is the third contact, with id 6; the signal must carry that account and not just a
        // row number.
        QTest::mouseClick(dialog->contactsView()->viewport(), Qt::LeftButton, {}, centreOf(dialog->contactsView(), 2, false));
        QCOMPARE(chat.count(), 1);
        QCOMPARE(chat.first().first().value<AccountPtr>()->id, qint64(6));
    }

    void answeringARequest_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("accept, confirmed") << true << int(QDialog::Accepted) << "Accept contact request"
                                           << "Are you sure you want to add Fay Lund to your contact list?";
        QTest::newRow("accept, cancelled") << true << int(QDialog::Rejected) << "Accept contact request"
                                           << "Are you sure you want to add Fay Lund to your contact list?";
        QTest::newRow("reject, confirmed") << false << int(QDialog::Accepted) << "Reject contact request"
                                           << "Are you sure you want to reject contact request from Fay Lund?";
        QTest::newRow("reject, cancelled") << false << int(QDialog::Rejected) << "Reject contact request"
                                           << "Are you sure you want to reject contact request from Fay Lund?";
    }

    void answeringARequest()
    {
        QFETCH(bool, accept);
        QFETCH(int, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(logIn());
        auto dialog = openWithLists(3, 1);
        QVERIFY(dialog);
        // Has to come before the click, because the box is answered while the click is still being
        // handled.
        m_answer = answer;
        QSignalSpy accepted(m_manager.get(), &AccountManager::acceptRequestSuccess);
        QSignalSpy rejected(m_manager.get(), &AccountManager::rejectRequestSuccess);
        // The request row has reject at the right and accept to its left, so `accept` also selects
        // the second square.
        QTest::mouseClick(dialog->requestsView()->viewport(), Qt::LeftButton, {},
                          centreOf(dialog->requestsView(), 0, accept));

        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().title, title);
        QCOMPARE(m_asked.first().text, text);
        QCOMPARE(m_asked.first().ok, accept ? QStringLiteral("Accept") : QStringLiteral("Reject"));
        QCOMPARE(m_asked.first().cancel, QStringLiteral("Cancel"));
        // After a cancel nothing may have been sent. The replies still owned by the network
        // manager cover requests on their way, the service's log those that have arrived.
        if (answer == QDialog::Rejected) {
            for (const QNetworkReply *reply : m_manager->networkManager()->findChildren<QNetworkReply *>())
                QVERIFY(!reply->url().path().contains(accept ? "/accept/" : "/reject/"));
            for (const QJsonValue &entry : m_fake->log())
                QVERIFY(!entry.toObject().value("path").toString().contains(accept ? "/accept/" : "/reject/"));
            QCOMPARE(dialog->requestsModel()->rowCount(), 1);
            QVERIFY(visibleIn(dialog.get(), "requestsLbl"));
            return;
        }
        // The lists change only after the service has answered, so the checks wait for the signal
        // of the chosen action.
        QVERIFY((accept ? accepted : rejected).wait(15000));
        QCOMPARE(dialog->requestsModel()->rowCount(), 0);
        for (const char *name : {"requestsView", "requestsLbl", "contactsLbl"})
            QVERIFY2(!visibleIn(dialog.get(), name), name);
        // An accepted sender joins the three contacts at the end, at row 3; a rejected one leaves
        // them at three.
        QCOMPARE(dialog->contactsModel()->rowCount(), accept ? 4 : 3);
        if (accept)
            QCOMPARE(dialog->contactsModel()->contactAt(3)->fullName(), QStringLiteral("Fay Lund"));
    }

    void acceptingAKnownContactOnlyDropsTheRequest()
    {
        // Fay is already listed (another board accepted her request meanwhile).
        // (a list of one pair: see TestAccountUserInterface::contactRequestSendsTheTypedText)
        m_fake->control({{"contacts", QJsonArray{QJsonValue(QJsonArray{annaId, 9})}}});
        QVERIFY(logIn());
        // Fay counts as the fourth contact while her request is still open.
        auto dialog = openWithLists(4, 1);
        QVERIFY(dialog);
        QSignalSpy accepted(m_manager.get(), &AccountManager::acceptRequestSuccess);
        QTest::mouseClick(dialog->requestsView()->viewport(), Qt::LeftButton, {},
                          centreOf(dialog->requestsView(), 0, true));
        QVERIFY(accepted.wait(15000));
        // Four and not five: the model must not list her twice, though the request itself has to
        // go.
        QCOMPARE(dialog->contactsModel()->rowCount(), 4);
        QCOMPARE(dialog->requestsModel()->rowCount(), 0);
    }

    void holdingARowAsksToDelete_data()
    {
        QTest::addColumn<bool>("onARow");
        QTest::addColumn<int>("answer");
        QTest::newRow("on Dan, confirmed") << true << int(QDialog::Accepted);
        QTest::newRow("on Dan, cancelled") << true << int(QDialog::Rejected);
        QTest::newRow("below the rows") << false << int(QDialog::Accepted);
    }

    void holdingARowAsksToDelete()
    {
        QFETCH(bool, onARow);
        QFETCH(int, answer);
        QVERIFY(logIn());
        auto dialog = openWithLists(3, 1);
        QVERIFY(dialog);
        m_answer = answer;
        QWidget *viewport = dialog->contactsView()->viewport();
        // The listener is found as a child of the viewport, where the mouse events arrive.
        auto *hold = viewport->findChild<TapAndHoldListener *>();
        QVERIFY(hold);
        const QRect dan = dialog->contactsView()->visualRect(dialog->contactsModel()->index(1, 0));
        // On a row the point is 80 pixels left of the middle, away from the call button. The other
        // point is near the bottom edge, and the next check makes sure that no row reaches it.
        const QPoint at = onARow ? dan.center() - QPoint(80, 0) : QPoint(40, viewport->height() - 5);
        QVERIFY(onARow || !dialog->contactsView()->indexAt(at).isValid());
        QSignalSpy deleted(m_manager.get(), &AccountManager::deleteContactSuccess);

        // In place before the press, so the hold is timed by this clock. Time is moved by 500 and
        // tick() makes the listener look at it, all before the release ends the hold.
        ManualClock clock;
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        clock.advance(500);
        hold->tick();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);

        if (!onARow) {
            // The prepared answer is not used: without a row under the finger no question may
            // appear.
            QCOMPARE(m_asked.size(), 0);
            return;
        }
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().title, QStringLiteral("Delete contact"));
        QCOMPARE(m_asked.first().text, QStringLiteral("Are you sure you want to delete Dan Moss from your contact list?"));
        QCOMPARE(m_asked.first().ok, QStringLiteral("Delete"));
        if (answer == QDialog::Rejected) {
            QCOMPARE(dialog->contactsModel()->rowCount(), 3);
            return;
        }
        QVERIFY(deleted.wait(15000));
        QCOMPARE(dialog->contactsModel()->rowCount(), 2);
        QVERIFY(!dialog->contactsModel()->findContact([](const AccountPtr &c) { return c->id == 5; }));
        // Shows that the deletion reached the service. It keeps contacts as pairs of ids, so its
        // three entries are not the two rows left in the dialog.
        QCOMPARE(m_fake->state().value("contacts").toArray().size(), 3);
    }

    void aLogOutElsewhereEmptiesTheLists()
    {
        QVERIFY(logIn());
        auto dialog = openWithLists(3, 1);
        QVERIFY(dialog);
        // Called on the manager, not through the dialog, which has to follow by itself. The checks
        // come without a wait, so the lists must be empty when logout() returns; the models stay
        // and only lose their rows.
        m_manager->logout();
        QCOMPARE(dialog->contactsModel()->rowCount(), 0);
        QCOMPARE(dialog->requestsModel()->rowCount(), 0);
        for (const char *name : {"emailBox", "passwordBox", "loginBtn"})
            QVERIFY2(visibleIn(dialog.get(), name), name);
        for (const char *name : {"contactsView", "requestsView", "requestsLbl", "contactsLbl"})
            QVERIFY2(!visibleIn(dialog.get(), name), name);
    }

    void pendingRequestsAfterLogOutKeepTheLogInFace()
    {
        const QJsonObject fay{{"id", 9}, {"first_name", "Fay"}, {"request_id", 31}};
        // The service keeps this reply back until "pending" is released, which lets the log-out
        // happen while the request is still open.
        QJsonObject held{{"status", 200}, {"hold", "pending"}};
        held.insert("body", QJsonObject{{"senders", QJsonArray{fay}}});
        m_fake->script("GET /contacts/requests/", held);
        QVERIFY(logIn());
        QStringList finished;
        // The dialog must not change when the late reply ends, so the end is noticed here instead.
        // finished() is also emitted for an aborted reply, so the wait below works either way.
        connect(m_manager->networkManager(), &QNetworkAccessManager::finished, this,
                [&finished](QNetworkReply *reply) { finished << reply->url().path(); });
        ContactListDialog dialog(m_manager.get());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.contactsModel() && dialog.contactsModel()->rowCount() == 3, 15000);
        // The order is the point of the test: log out first, then let the reply go.
        m_manager->logout();
        m_fake->control({{"release", "pending"}});
        QTRY_VERIFY_WITH_TIMEOUT(finished.contains(QStringLiteral("/contacts/requests/")), 15000);
        for (const char *name : {"emailBox", "passwordBox", "loginBtn"})
            QVERIFY2(visibleIn(&dialog, name), name);
        for (const char *name : {"contactsView", "requestsView", "requestsLbl"})
            QVERIFY2(!visibleIn(&dialog, name), name);
        // A sender in a reply from the ended session must not reach the list, nor bring the
        // request view back.
        QCOMPARE(dialog.requestsModel()->rowCount(), 0);
    }

    void listStyleIsAppliedOnce()
    {
        ContactListDialog dialog(m_manager.get());
        dialog.show();
        // The style may come only after the dialog is shown, so it is polled for.
        QTRY_VERIFY(dialog.contactsView()->styleSheet().contains(QStringLiteral("background: #383838")));
        QVERIFY(dialog.requestsView()->styleSheet().contains(QStringLiteral("font-size: 15pt")));
        QVERIFY(dialog.findChildren<QSizeGrip *>().isEmpty());
        // Serves as a marker: if resizing applied the list style again, this sheet would be
        // overwritten.
        dialog.contactsView()->setStyleSheet(QStringLiteral("QListView { background: red; }"));
        dialog.resize(dialog.width() + 40, dialog.height() + 40);
        // The dialog opens at 404 x 620, and 40 more each way gives 444 x 660. Waiting for this
        // size makes sure the resize has taken effect before the marker is read.
        QTRY_COMPARE(dialog.size(), QSize(444, 660));
        QCOMPARE(dialog.contactsView()->styleSheet(), QStringLiteral("QListView { background: red; }"));
    }
};

QTEST_MAIN(TestContactList)
#include "TestContactList.moc"
