// The account service client against the fake service on 127.0.0.1: what
// each request sends, how each kind of reply ends, avatars within bounds,
// replies of earlier sessions, the endpoint settings, and that neither the
// token nor the password reaches the log or app.config.

#include "AccountTestSupport.h"

#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "collaboration/AccountManager.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QNetworkReply>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace AccountTests;

Q_DECLARE_METATYPE(QJsonObject)

namespace {

// The buffer writes straight into the byte array through its pointer, so the bytes are complete as
// soon as save() returns.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The size is neither square nor 80 x 80, so an avatar that comes out as 80 x 80 must have been
// fitted. PNG is lossless, so an uploaded copy can be compared pixel for pixel.
QImage redPicture()
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// The form pairs of a logged request as "name=value" texts.
QStringList formOf(const QJsonObject &entry)
{
    QStringList out;
    for (const QJsonValue &pair : entry.value("form").toArray())
        out << pair.toArray().at(0).toString() + '=' + pair.toArray().at(1).toString();
    return out;
}

} // namespace

// One fake service runs for the whole class, while the account manager is made anew for each test
// and each data row. A test usually scripts a reply, calls the manager and then compares two
// records: the signals gathered by Outcomes and the request log kept by the fake. Signals can only
// be gathered from the moment an Outcomes or a spy exists, so these are created before the call
// they watch.
class TestAccountManager : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase() to cleanupTestCase(); init() empties it between tests. The manager
    // below is destroyed first, in cleanup(), so it does not outlive the service it talks to.
    std::unique_ptr<FakeAccountServer> m_fake;
    std::unique_ptr<AccountManager> m_manager;

    // Waits for `count` outcome signals of the manager.
    bool waitFor(const Outcomes &outcomes, int count)
    {
        // Waiting runs the event loop, which is what lets replies arrive. It ends at count or
        // more, so callers compare the whole list afterwards to notice a signal too many.
        return QTest::qWaitFor([&] { return outcomes.names.size() >= count; }, 15000);
    }

    // Logs in through the fake; false when it did not succeed.
    bool logIn(const QString &email = annaEmail, const QString &password = annaPassword)
    {
        // The spy exists before the call, and wait() looks for an emission that comes after it
        // starts. The log-in is answered from the event loop, so the signal cannot slip by in
        // between. Called during a session, this replaces the current user.
        QSignalSpy success(m_manager.get(), &AccountManager::loginSuccess);
        m_manager->login(email, password);
        return success.wait(15000) && m_manager->isLoggedIn();
    }

    // Waits until the network manager has finished `count` replies.
    static bool waitForReplies(QSignalSpy &finished, int count)
    {
        // Counts at the network level, for cases where the manager is meant to stay silent and
        // there is no signal of its own to wait for.
        return QTest::qWaitFor([&] { return finished.count() >= count; }, 15000);
    }

    // A reply is a child of its network manager until it is deleted. Finished replies may linger
    // there awaiting deletion, so they are not counted.
    int repliesInFlight()
    {
        int running = 0;
        for (const QNetworkReply *reply : m_manager->networkManager()->findChildren<QNetworkReply *>())
            running += reply->isFinished() ? 0 : 1;
        return running;
    }

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake service");
        // Lets a QSignalSpy record the argument of the network manager's finished signal.
        qRegisterMetaType<QNetworkReply *>();
        m_fake = std::make_unique<FakeAccountServer>();
        QVERIFY2(m_fake->running(), "the fake account service did not start");
    }

    void cleanupTestCase() { m_fake.reset(); }

    void init()
    {
        // Restoring the defaults clears the service address, so it has to come before the address
        // is set. The fake is emptied and then given its users, which makes each test's request
        // log start at 0 entries.
        restoreDefaultSettings();
        m_fake->reset();
        m_fake->control(users());
        setAccountApiBaseUrl(m_fake->baseUrl());
        m_manager = std::make_unique<AccountManager>();
    }

    void cleanup() { m_manager.reset(); }

    // ---- requests

    void requestsSendTheirFields_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("form");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("authorized");

        // The password is chosen to break careless form encoding. Sent raw, "ü pass+1&=x" would
        // lose its plus to a space and be split at the ampersand, arriving as "ü pass 1" and a
        // second pair. The plus in the e-mail address and the apostrophe and plus in the last name
        // test the same.
        const QString formType = QStringLiteral("application/x-www-form-urlencoded");
        QTest::newRow("log in") << "login" << "POST" << "/accounts/login/"
                                << QStringList{"email=a+b@c.d", "password=ü pass+1&=x"} << formType << false;
        QTest::newRow("sign up") << "signup" << "POST" << "/accounts/signup/"
                                 << QStringList{"email=a+b@c.d", "password=ü pass+1&=x", "first_name=Jürgen",
                                                "last_name=O'Neil + Co"}
                                 << formType << false;
        QTest::newRow("upload avatar") << "upload" << "POST" << "/accounts/profile/" << QStringList()
                                       << "multipart/form-data" << true;
        QTest::newRow("download avatar") << "avatar" << "GET" << "/accounts/profile/image/9" << QStringList()
                                         << QString() << true;
        QTest::newRow("list contacts") << "contacts" << "GET" << "/contacts/" << QStringList() << QString() << true;
        QTest::newRow("delete contact") << "delete" << "DELETE" << "/contacts/5/" << QStringList() << QString()
                                        << true;
        QTest::newRow("send contact request") << "request" << "POST" << "/contacts/requests/"
                                              << QStringList{"email=a+b@c.d"} << formType << true;
        QTest::newRow("pending requests") << "pending" << "GET" << "/contacts/requests/" << QStringList()
                                          << QString() << true;
        QTest::newRow("accept request") << "accept" << "POST" << "/contacts/requests/accept/31/" << QStringList()
                                        << QString() << true;
        QTest::newRow("reject request") << "reject" << "POST" << "/contacts/requests/reject/31/" << QStringList()
                                        << QString() << true;
    }

    void requestsSendTheirFields()
    {
        QFETCH(QString, operation);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QStringList, form);
        QFETCH(QString, contentType);
        QFETCH(bool, authorized);

        QByteArray authorization;
        if (authorized) {
            // The expected header is built from the session's own token. Rows without
            // authorization stay logged out, so log-in and sign-up are checked to send no header
            // at all.
            QVERIFY(logIn());
            authorization = "Token " + m_manager->currentAccount()->token.toLatin1();
            QVERIFY(m_manager->currentAccount()->token.size() >= 20);
            QCOMPARE(m_manager->authorizationHeader(), authorization);
        }
        // Rows that logged in already have an entry in the log, so the new request is counted from
        // here.
        const int before = m_fake->log().size();
        Outcomes outcomes(m_manager.get());
        auto contact = std::make_shared<Account>();
        // The ids match the paths in the rows: /contacts/5/ for the deletion and
        // /accounts/profile/image/9 for the avatar.
        contact->id = operation == "delete" ? 5 : 9;
        const QString odd = QStringLiteral("ü pass+1&=x");
        if (operation == "login") {
            m_manager->login(QStringLiteral("a+b@c.d"), odd);
        } else if (operation == "signup") {
            auto account = std::make_shared<Account>();
            account->email = QStringLiteral("a+b@c.d");
            account->password = odd;
            account->firstName = QStringLiteral("Jürgen");
            account->lastName = QStringLiteral("O'Neil + Co");
            m_manager->signup(account);
        } else if (operation == "upload") {
            m_manager->uploadProfileImage(redPicture());
        } else if (operation == "avatar") {
            m_manager->requestProfileImage(contact);
        } else if (operation == "contacts") {
            m_manager->listContacts();
        } else if (operation == "delete") {
            m_manager->deleteContact(contact);
        } else if (operation == "request") {
            m_manager->sendContactRequest(QStringLiteral("a+b@c.d"));
        } else if (operation == "pending") {
            m_manager->pendingContactRequests();
        } else if (operation == "accept") {
            m_manager->acceptContactRequest(31);
        } else if (operation == "reject") {
            m_manager->rejectContactRequest(31);
        }
        // Either outcome will do, since most rows examine the request and not its answer. The
        // upload row alone also asserts success.
        QVERIFY(waitFor(outcomes, 1));

        const QJsonArray log = m_fake->log();
        // Exactly one entry more: the operation neither repeats its request nor sends another
        // beside it.
        QCOMPARE(log.size(), before + 1);
        const QJsonObject entry = log.last().toObject();
        QCOMPARE(entry.value("method").toString(), method);
        QCOMPARE(entry.value("path").toString(), path);
        QCOMPARE(formOf(entry), form);
        // Null means the header was not sent, which also holds for the POST requests that accept
        // and reject, as they have no body. Otherwise the start is compared, because a multipart
        // type goes on with a boundary.
        if (contentType.isEmpty())
            QVERIFY2(entry.value("content_type").isNull(), qPrintable(entry.value("content_type").toString()));
        else
            QVERIFY(entry.value("content_type").toString().startsWith(contentType));
        if (authorized)
            QCOMPARE(entry.value("authorization").toString().toLatin1(), authorization);
        else
            QVERIFY(entry.value("authorization").isNull());
        // The upload must be one form part with exactly this disposition and no content type of
        // its own. The fake logs the part's body as base64, since JSON cannot carry raw bytes.
        if (operation == "upload") {
            const QJsonArray parts = entry.value("parts").toArray();
            QCOMPARE(parts.size(), 1);
            const QJsonObject part = parts.first().toObject();
            QCOMPARE(part.value("disposition").toString(),
                     QStringLiteral("form-data; name=\"profile_image\"; filename=\"image.png\""));
            QVERIFY(part.value("content_type").isNull());
            const QByteArray png = QByteArray::fromBase64(part.value("body_base64").toString().toLatin1());
            // A PNG begins with the byte 0x89 and the letters PNG. P is not a hexadecimal digit,
            // so the escape ends after 89.
            QVERIFY(png.startsWith("\x89PNG"));
            // The loader may choose another pixel format, and QImage compares unequal across
            // formats, hence the conversion to the format of redPicture().
            QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32), redPicture());
            QCOMPARE(outcomes.names, QStringList{"uploadProfileImageSuccess"});
        }
    }

    void loggedOutRequestsSendNothing_data()
    {
        // The first eight rows lack a session; the last two have one but pass a null record. Both
        // must end in silence, without even a requestFailed.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("upload avatar") << "upload" << false;
        QTest::newRow("download avatar") << "avatar" << false;
        QTest::newRow("list contacts") << "contacts" << false;
        QTest::newRow("delete contact") << "delete" << false;
        QTest::newRow("send contact request") << "request" << false;
        QTest::newRow("pending requests") << "pending" << false;
        QTest::newRow("accept request") << "accept" << false;
        QTest::newRow("reject request") << "reject" << false;
        QTest::newRow("avatar of nobody, logged in") << "avatar of null" << true;
        QTest::newRow("delete of nobody, logged in") << "delete of null" << true;
    }

    void loggedOutRequestsSendNothing()
    {
        QFETCH(QString, operation);
        QFETCH(bool, loggedIn);
        if (loggedIn)
            QVERIFY(logIn());
        const int before = m_fake->log().size();
        Outcomes outcomes(m_manager.get());
        auto contact = std::make_shared<Account>();
        // A usable id, so that the absent session is the one reason for not sending.
        contact->id = 4;
        if (operation == "upload")
            m_manager->uploadProfileImage(redPicture());
        else if (operation == "avatar")
            m_manager->requestProfileImage(contact);
        else if (operation == "contacts")
            m_manager->listContacts();
        else if (operation == "delete")
            m_manager->deleteContact(contact);
        else if (operation == "request")
            m_manager->sendContactRequest(annaEmail);
        else if (operation == "pending")
            m_manager->pendingContactRequests();
        else if (operation == "accept")
            m_manager->acceptContactRequest(31);
        else if (operation == "reject")
            m_manager->rejectContactRequest(31);
        else if (operation == "avatar of null")
            m_manager->requestProfileImage(nullptr);
        else if (operation == "delete of null")
            m_manager->deleteContact(nullptr);
        // Nothing was asked of the network at all, and nothing was said.
        QCOMPARE(repliesInFlight(), 0);
        // No waiting is needed: a started request has its reply object as soon as the call
        // returns, so a request that slipped out would already have shown up in the count above.
        QCOMPARE(outcomes.names, QStringList());
        QCOMPARE(m_fake->log().size(), before);
    }

    void unsetOrUnsafeServiceSendsNothing_data()
    {
        // The rows cover no address, plain http to a host other than this computer, and a scheme
        // that is not the web's. The .invalid ending is reserved and resolves to nothing, so a
        // request sent by mistake would reach nobody.
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("empty, log in") << QString() << false;
        QTest::newRow("empty, contact list") << QString() << true;
        QTest::newRow("plain http to another host") << "http://accounts.school.invalid/api/" << false;
        QTest::newRow("not a web address") << "file:///etc/" << false;
    }

    void unsetOrUnsafeServiceSendsNothing()
    {
        QFETCH(QString, baseUrl);
        QFETCH(bool, loggedIn);
        // The session is set by hand, because logIn() would leave an entry in the request log,
        // which must still be at 0 at the end.
        auto account = std::make_shared<Account>();
        account->id = annaId;
        account->token = QStringLiteral("T0k3n");
        if (loggedIn)
            m_manager->setCurrentAccount(account);
        setAccountApiBaseUrl(baseUrl);
        Outcomes outcomes(m_manager.get());
        if (loggedIn)
            m_manager->listContacts();
        else
            m_manager->login(annaEmail, annaPassword);
        // Compared without any wait, so the failure has to be signalled before the call returns.
        // Unlike a call made while logged out, this one is reported, with the type of the request
        // that was refused.
        QCOMPARE(outcomes.names, QStringList{"requestFailed"});
        QCOMPARE(outcomes.failedType,
                 loggedIn ? AccountRequestType::ListContactsRequest : AccountRequestType::LoginRequest);
        QCOMPARE(outcomes.messages, QStringList{"The account service is not set up on this computer."});
        QCOMPARE(repliesInFlight(), 0);
        QCOMPARE(m_fake->log().size(), 0);
    }

    // ---- replies

    void repliesEndInOneSignal_data()
    {
        // The route, method and path, picks the request that gets the scripted reply. The message
        // is compared for requestFailed alone and left empty in the other rows.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("message");

        const QString login = QStringLiteral("POST /accounts/login/");
        const QString contacts = QStringLiteral("GET /contacts/");
        // A failure text has two layers that are translated separately: the frame for the
        // operation and the detail put in for %1. For a log-in answered with 500, "Error code %1"
        // is filled with 500 and the result goes into "Error logging in: %1". "Network error"
        // stands without a frame.
        const QString loginFailure = marked("Error logging in: %1");
        const QString contactsFailure = marked("Error getting contact list: %1");
        // The status is right in this row and the next. What differs is the body: an empty one is
        // not a JSON object and counts as a network error, while an empty object is enough for
        // success.
        QTest::newRow("sign-up 201 with an empty body")
            << "signup" << "POST /accounts/signup/" << QJsonObject{{"status", 201}, {"text", ""}} << "requestFailed"
            << marked("Network error");
        QTest::newRow("sign-up 201 with an object")
            << "signup" << "POST /accounts/signup/" << QJsonObject{{"status", 201}, {"body", QJsonObject()}}
            << "signupSuccess" << QString();
        // When the reply names both fields, the e-mail is the one reported.
        QTest::newRow("log-in 400 naming both fields")
            << "login" << login
            << QJsonObject{{"status", 400}, {"body", QJsonObject{{"password", QJsonArray{"x"}}, {"email", QJsonArray{"x"}}}}}
            << "requestFailed" << loginFailure.arg(marked("E-mail field is required."));
        QTest::newRow("log-in 400 naming the password")
            << "login" << login << QJsonObject{{"status", 400}, {"body", QJsonObject{{"password", QJsonArray{"x"}}}}}
            << "requestFailed" << loginFailure.arg(marked("Password field is required."));
        // This detail is one the client knows, so it is translated. The unknown one two rows below
        // is put into the frame as the service sent it.
        QTest::newRow("log-in 403 of an inactive account, translated")
            << "login" << login
            << QJsonObject{{"status", 403}, {"body", QJsonObject{{"detail", "User account not active."}}}}
            << "requestFailed" << loginFailure.arg(marked("User account not active."));
        QTest::newRow("log-in 500 without detail")
            << "login" << login << QJsonObject{{"status", 500}, {"body", QJsonObject()}} << "requestFailed"
            << loginFailure.arg(marked("Error code %1").arg(500));
        QTest::newRow("401 with an unknown detail, as sent")
            << "contacts" << contacts
            << QJsonObject{{"status", 401}, {"body", QJsonObject{{"detail", "Token expired, friend."}}}}
            << "requestFailed" << contactsFailure.arg("Token expired, friend.");
        // Of 900 characters the first 500 are kept and an ellipsis is added, so the detail shown
        // has 501.
        QTest::newRow("a very long detail is cut")
            << "contacts" << contacts
            << QJsonObject{{"status", 401}, {"body", QJsonObject{{"detail", QString(900, QLatin1Char('d'))}}}}
            << "requestFailed" << contactsFailure.arg(QString(500, QLatin1Char('d')) + QChar(0x2026));
        QTest::newRow("an HTML 502 page")
            << "contacts" << contacts
            << QJsonObject{{"status", 502}, {"text", "<html><body>Bad gateway</body></html>"}, {"content_type", "text/html"}}
            << "requestFailed" << marked("Network error");
        QTest::newRow("a JSON array instead of an object")
            << "contacts" << contacts << QJsonObject{{"status", 200}, {"text", "[1, 2]"}} << "requestFailed"
            << marked("Network error");
        // 5 MiB is 5,242,880 bytes against a limit of 4,194,304. This row really sends that much;
        // the next sends two bytes and merely declares the length, so both the header and the body
        // lead to a failure.
        QTest::newRow("a JSON body over 4 MiB")
            << "contacts" << contacts << QJsonObject{{"status", 200}, {"filler", 5 * 1024 * 1024}} << "requestFailed"
            << marked("Network error");
        QTest::newRow("a declared length over 4 MiB")
            << "contacts" << contacts
            << QJsonObject{{"status", 200}, {"text", "{}"}, {"content_length", 5 * 1024 * 1024}} << "requestFailed"
            << marked("Network error");
        // The answer would come after 3000 ms, but the test sets a transfer timeout of 500 ms.
        QTest::newRow("a reply that stalls")
            << "contacts" << contacts << QJsonObject{{"status", 200}, {"body", QJsonObject()}, {"delay_ms", 3000}}
            << "requestFailed" << marked("Network error");
        // Success is tied to particular codes and not to the 2xx range: accepting takes 202 and
        // fails on 200, and rejecting fails on 201, although each of these replies has a
        // well-formed body.
        QTest::newRow("accept 200 is a failure")
            << "accept" << "POST /contacts/requests/accept/31/" << QJsonObject{{"status", 200}, {"body", QJsonObject{{"id", 9}}}}
            << "requestFailed" << marked("Error accepting contact request: %1").arg(marked("Error code %1").arg(200));
        QTest::newRow("accept 202 is a success")
            << "accept" << "POST /contacts/requests/accept/31/" << QJsonObject{{"status", 202}, {"body", QJsonObject{{"id", 9}}}}
            << "acceptRequestSuccess" << QString();
        QTest::newRow("reject 201 is a failure")
            << "reject" << "POST /contacts/requests/reject/31/" << QJsonObject{{"status", 201}, {"body", QJsonObject()}}
            << "requestFailed" << marked("Error rejecting contact request: %1").arg(marked("Error code %1").arg(201));
        QTest::newRow("contact request 202 is a success")
            << "request" << "POST /contacts/requests/" << QJsonObject{{"status", 202}, {"body", QJsonObject()}}
            << "contactRequestSuccess" << QString();
        QTest::newRow("contacts without \"contacts\": an empty list")
            << "contacts" << contacts << QJsonObject{{"status", 200}, {"body", QJsonObject()}}
            << "listContactsSuccess" << QString();
    }

    void repliesEndInOneSignal()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, outcome);
        QFETCH(QString, message);

        // Messages are translated when a reply is handled, so the translator stays installed until
        // the outcome has arrived.
        MarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        if (operation != "login" && operation != "signup") {
            QVERIFY(logIn());
            // Contacts from an earlier list, which an empty reply replaces.
            m_manager->currentAccount()->contacts = {std::make_shared<Account>()};
        }
        // Set after logIn(), so that the log-in is not held to half a second.
        m_manager->setTransferTimeoutMs(500);
        m_fake->script(route, reply);
        Outcomes outcomes(m_manager.get());
        // These two spies keep the arguments of their signals, which are checked after the names.
        QSignalSpy contactsListed(m_manager.get(), &AccountManager::listContactsSuccess);
        QSignalSpy accepted(m_manager.get(), &AccountManager::acceptRequestSuccess);
        if (operation == "login") {
            m_manager->login(annaEmail, annaPassword);
        } else if (operation == "signup") {
            auto form = std::make_shared<Account>();
            form->email = QStringLiteral("new@school.test");
            form->password = QStringLiteral("long enough");
            m_manager->signup(form);
        } else if (operation == "contacts") {
            m_manager->listContacts();
        } else if (operation == "accept") {
            m_manager->acceptContactRequest(31);
        } else if (operation == "reject") {
            m_manager->rejectContactRequest(31);
        } else if (operation == "request") {
            m_manager->sendContactRequest(QStringLiteral("fay@school.test"));
        }
        QVERIFY(waitFor(outcomes, 1));
        QCoreApplication::removeTranslator(&translator);

        // The whole list is compared, so a reply that raised both a success and a failure by then
        // would not pass.
        QCOMPARE(outcomes.names, QStringList{outcome});
        if (outcome == "requestFailed")
            QCOMPARE(outcomes.messages, QStringList{message});
        // The empty list must reach the listener and also replace the single contact put into the
        // record above; leaving the old contact there would be wrong.
        if (outcome == "listContactsSuccess") {
            QCOMPARE(contactsListed.first().first().value<QList<AccountPtr>>().size(), 0);
            QCOMPARE(m_manager->currentAccount()->contacts.size(), 0);
        }
        if (outcome == "acceptRequestSuccess")
            QCOMPARE(accepted.first().first().value<AccountPtr>()->id, qint64(9));
        if (operation == "login" && outcome == "requestFailed")
            QVERIFY(!m_manager->isLoggedIn());
    }

    // Walks one session through the operations against the fake's own data, without scripted
    // replies. The deletion comes last because the earlier steps count on three contacts.
    void successRepliesBecomeRecords()
    {
        QSignalSpy loggedIn(m_manager.get(), &AccountManager::loginSuccess);
        QVERIFY(logIn());
        const AccountPtr me = loggedIn.first().first().value<AccountPtr>();
        // The pointers are equal: the signal hands out the session's own record, not a copy, so
        // later changes to it are visible through this variable.
        QCOMPARE(me, m_manager->currentAccount());
        QCOMPARE(me->id, annaId);
        QCOMPARE(me->email, annaEmail);
        QCOMPARE(me->fullName(), QStringLiteral("Anna Berg"));
        // The password serves the request and is not kept in the record of the logged-in user.
        QVERIFY(me->password.isEmpty());

        QSignalSpy listed(m_manager.get(), &AccountManager::listContactsSuccess);
        m_manager->listContacts();
        QVERIFY(listed.wait(15000));
        const QList<AccountPtr> contacts = listed.first().first().value<QList<AccountPtr>>();
        QCOMPARE(contacts.size(), 3);
        // The lists hold shared pointers, so equality means that the signal and the record refer
        // to the same contact objects.
        QCOMPARE(me->contacts, contacts);
        QCOMPARE(me->contactById(5)->fullName(), QStringLiteral("Dan Moss"));
        // An unknown id gives a null pointer.
        QVERIFY(!me->contactById(99));

        QSignalSpy pending(m_manager.get(), &AccountManager::pendingRequestsSuccess);
        m_manager->pendingContactRequests();
        QVERIFY(pending.wait(15000));
        const QList<AccountPtr> senders = pending.first().first().value<QList<AccountPtr>>();
        QCOMPARE(senders.size(), 1);
        // Two numbers must not be mixed up: requestId 31 names the request and is what accepting
        // and rejecting take, while id 9 names the account that sent it.
        QCOMPARE(senders.first()->requestId, 31);
        QCOMPARE(senders.first()->id, qint64(9));

        QSignalSpy rejected(m_manager.get(), &AccountManager::rejectRequestSuccess);
        m_manager->rejectContactRequest(31);
        QVERIFY(rejected.wait(15000));
        QCOMPARE(rejected.first().first().toInt(), 31);

        QSignalSpy deleted(m_manager.get(), &AccountManager::deleteContactSuccess);
        // The shared pointer keeps the contact alive after it leaves the record, so the signal can
        // still carry it.
        m_manager->deleteContact(me->contactById(5));
        QVERIFY(deleted.wait(15000));
        QCOMPARE(deleted.first().first().value<AccountPtr>()->id, qint64(5));
        // The deleted contact is no longer among the record's contacts.
        QCOMPARE(me->contacts.size(), 2);
        QVERIFY(!me->contactById(5));
    }

    // ---- avatars

    void avatarsAreDecodedWithinBounds_data()
    {
        // An empty outcome means that the manager emits neither a success nor a failure. That is
        // how an undecodable picture ends, while a body over the limit or an error status does
        // raise requestFailed.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("a PNG") << QJsonObject{{"status", 200}, {"base64", QString::fromLatin1(pngOf(redPicture()).toBase64())},
                                              {"content_type", "image/png"}}
                               << "profileImageSuccess";
        QTest::newRow("200 with no picture") << QJsonObject{{"status", 200}, {"text", "not a picture"}} << QString();
        // The header alone claims 10,000,000,000 pixels, about 40 GB at four bytes each, so the
        // size has to be judged before anything is decoded.
        QTest::newRow("a header declaring 100,000 x 100,000 px")
            << QJsonObject{{"status", 200}, {"png_size", QJsonArray{100000, 100000}}, {"content_type", "image/png"}}
            << QString();
        // 11 MiB against a limit of 10 MiB. Pictures have a larger allowance than the 4 MiB of a
        // JSON body.
        QTest::newRow("a picture body over 10 MiB")
            << QJsonObject{{"status", 200}, {"filler", 11 * 1024 * 1024}, {"content_type", "image/png"}}
            << "requestFailed";
        QTest::newRow("404 with a detail")
            << QJsonObject{{"status", 404}, {"body", QJsonObject{{"detail", "Not found."}}}} << "requestFailed";
    }

    void avatarsAreDecodedWithinBounds()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, outcome);
        QVERIFY(logIn());
        m_fake->script(QStringLiteral("GET /accounts/profile/image/4"), reply);
        auto contact = std::make_shared<Account>();
        contact->id = 4;
        Outcomes outcomes(m_manager.get());
        QSignalSpy avatars(m_manager.get(), &AccountManager::profileImageSuccess);
        // The wait is for the network reply and not for an outcome, since two of the rows end
        // without one.
        QSignalSpy finished(m_manager->networkManager(), &QNetworkAccessManager::finished);
        m_manager->requestProfileImage(contact);
        QVERIFY(waitForReplies(finished, 1));

        QCOMPARE(outcomes.names, outcome.isEmpty() ? QStringList() : QStringList{outcome});
        if (outcome == "profileImageSuccess") {
            const QPixmap avatar = avatars.first().first().value<QPixmap>();
            // The signal's second argument is the very record passed in, and the same picture is
            // stored there: equal cache keys mean the two pixmaps share their content.
            QCOMPARE(avatars.first().at(1).value<AccountPtr>(), contact);
            QCOMPARE(avatar.size(), QSize(80, 80));
            QCOMPARE(contact->profileImage.cacheKey(), avatar.cacheKey());
            const QImage pixels = avatar.toImage();
            // The 120 x 90 picture is fitted to 80 x 80 and cut to a circle. The centre at (40,
            // 40) keeps its red, while (1, 1) lies about 55 pixels from it, beyond the radius of
            // 40, and is transparent.
            QCOMPARE(pixels.pixelColor(40, 40), QColor(Qt::red));
            QCOMPARE(pixels.pixelColor(1, 1).alpha(), 0); // outside the circle
        } else {
            // Without a usable picture the record stays as it was, with no avatar.
            QVERIFY(contact->profileImage.isNull());
        }
        if (outcome == "requestFailed")
            QCOMPARE(outcomes.messages.first().isEmpty(), false);
        // The filler marks the row with the oversized body. No translator is installed in this
        // test, so the messages appear in their source wording.
        if (reply.contains("filler"))
            QCOMPARE(outcomes.messages, QStringList{"Network error"});
        if (reply.value("status").toInt() == 404)
            QCOMPARE(outcomes.messages, QStringList{"Error getting profile image: Not found."});
    }

    void uploadedAvatarComesBack()
    {
        QVERIFY(logIn());
        QSignalSpy uploaded(m_manager.get(), &AccountManager::uploadProfileImageSuccess);
        m_manager->uploadProfileImage(redPicture());
        QVERIFY(uploaded.wait(15000));
        const AccountPtr me = m_manager->currentAccount();
        QSignalSpy avatars(m_manager.get(), &AccountManager::profileImageSuccess);
        // The logged-in user's own record is passed like a contact's, and the fake hands back the
        // picture just uploaded.
        m_manager->requestProfileImage(me);
        QVERIFY(avatars.wait(15000));
        QCOMPARE(me->profileImage.size(), QSize(80, 80));
    }

    // ---- sessions

    void earlierSessionRepliesAreDropped_data()
    {
        // The last column says what happens while the answer is held back: a log-out, or a log-in
        // as another user. Either one ends the session the request belonged to.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("between");
        QTest::newRow("contact list after log-out") << "contacts" << "GET /contacts/" << "logout";
        QTest::newRow("pending requests after log-out") << "pending" << "GET /contacts/requests/" << "logout";
        QTest::newRow("avatar after log-out") << "avatar" << "GET /accounts/profile/image/4" << "logout";
        QTest::newRow("delete after a log-in as another user") << "delete" << "DELETE /contacts/4/" << "other";
        QTest::newRow("contact list after a log-in as another user") << "contacts" << "GET /contacts/" << "other";
        QTest::newRow("a log-in answered after log-out") << "login" << "POST /accounts/login/" << "logout";
    }

    void earlierSessionRepliesAreDropped()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(QString, between);
        if (operation != "login")
            QVERIFY(logIn());
        // Kept to check later that the late answer did not change the earlier session's record. It
        // is null in the log-in row, where no session existed.
        const AccountPtr first = m_manager->currentAccount();
        // The service holds its answer to this one request until the session
        // has changed, then answers as it should have.
        QJsonObject late{{"status", 200}, {"hold", "late"}};
        // Each held answer is a complete success. If it were wrongly accepted it would leave a
        // trace: a contact named Cleo, an avatar, a session with the old token.
        if (operation == "contacts")
            late.insert("body", QJsonObject{{"contacts", QJsonArray{QJsonObject{{"id", 4}, {"first_name", "Cleo"}}}}});
        else if (operation == "pending")
            late.insert("body", QJsonObject{{"senders", QJsonArray{QJsonObject{{"id", 9}, {"request_id", 31}}}}});
        else if (operation == "avatar")
            late.insert("base64", QString::fromLatin1(pngOf(redPicture()).toBase64()));
        else if (operation == "delete")
            late.insert("body", QJsonObject{{"id", 4}});
        else
            late.insert("body", QJsonObject{{"id", annaId}, {"token", "old-token"}});
        m_fake->script(route, late);

        // Created after logIn(), so the first log-in is not among the replies counted below.
        QSignalSpy finished(m_manager->networkManager(), &QNetworkAccessManager::finished);
        auto contact = std::make_shared<Account>();
        contact->id = 4;
        if (operation == "contacts")
            m_manager->listContacts();
        else if (operation == "pending")
            m_manager->pendingContactRequests();
        else if (operation == "avatar")
            m_manager->requestProfileImage(contact);
        else if (operation == "delete")
            m_manager->deleteContact(contact);
        else
            m_manager->login(annaEmail, annaPassword);
        // The request must have reached the service before the session changes; otherwise the fake
        // might hold nothing and the late answer would not be tested. The log has 1 entry in the
        // log-in row and 2 elsewhere, the first log-in and this request.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->log().size(), operation == "login" ? 1 : 2, 15000);

        Outcomes outcomes(m_manager.get());
        if (between == "logout") {
            m_manager->logout();
        } else {
            QVERIFY(logIn(benEmail, benPassword));
        }
        // The change of session raises signals of its own. They are counted here, and after the
        // release the number must not grow.
        const int afterSwitch = outcomes.names.size();
        m_fake->control({{"release", "late"}});
        // After a log-out one reply is due, the held one. After the second log-in there are two,
        // that log-in's and the held one.
        QVERIFY(waitForReplies(finished, between == "logout" ? 1 : 2));
        QCOMPARE(outcomes.names.size(), afterSwitch);
        QVERIFY(contact->profileImage.isNull());
        if (between == "logout") {
            QVERIFY(!m_manager->isLoggedIn());
        } else {
            // The second user must remain the current one and must not inherit contacts listed for
            // the first.
            QCOMPARE(m_manager->currentAccount()->id, benId);
            QCOMPARE(m_manager->currentAccount()->contacts.size(), 0);
        }
        if (first)
            QCOMPARE(first->contacts.size(), 0);
    }

    void logoutAlwaysAnswers()
    {
        // The second call finds no session and still answers, so a listener may wait for
        // logoutSuccess without asking first whether anyone was logged in.
        QSignalSpy loggedOut(m_manager.get(), &AccountManager::logoutSuccess);
        QVERIFY(logIn());
        m_manager->logout();
        m_manager->logout();
        QCOMPARE(loggedOut.count(), 2);
        QVERIFY(!m_manager->isLoggedIn());
        QVERIFY(m_manager->authorizationHeader().isEmpty());
    }

    void failedLoginKeepsTheUser()
    {
        QVERIFY(logIn());
        const AccountPtr anna = m_manager->currentAccount();
        QSignalSpy failed(m_manager.get(), &AccountManager::requestFailed);
        m_manager->login(benEmail, QStringLiteral("wrong"));
        QVERIFY(failed.wait(15000));
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Error logging in: Unable to login with provided credentials."));
        // The same record as before, not an equal one: a refused log-in leaves the running session
        // as it stands.
        QCOMPARE(m_manager->currentAccount(), anna);
    }

    void tokenWithControlCharactersIsNotSent()
    {
        auto account = std::make_shared<Account>();
        account->id = annaId;
        // A carriage return and line feed end a header line, so sent as it is this token would add
        // a second header, X-Injected. The manager gives an empty authorization header instead.
        account->token = QStringLiteral("abc\r\nX-Injected: 1");
        m_manager->setCurrentAccount(account);
        QVERIFY(m_manager->authorizationHeader().isEmpty());
        QSignalSpy failed(m_manager.get(), &AccountManager::requestFailed);
        // The request still goes out, but without the header, and the service answers as it would
        // to someone not logged in.
        m_manager->listContacts();
        QVERIFY(failed.wait(15000));
        const QJsonObject entry = m_fake->log().last().toObject();
        QVERIFY(entry.value("authorization").isNull());
        QCOMPARE(failed.first().at(1).toString(),
                 QStringLiteral("Error getting contact list: Authentication credentials were not provided."));
    }

    // ---- endpoints

    void endpointsAreSettings()
    {
        // init() has pointed the address at the fake. After the defaults are restored, the
        // addresses are empty and the port is 8001.
        QCOMPARE(accountApiBaseUrl(), m_fake->baseUrl());
        restoreDefaultSettings();
        QCOMPARE(accountApiBaseUrl(), QString());
        QCOMPARE(signalingHost(), QString());
        QCOMPARE(signalingPort(), 8001);
        QCOMPARE(videoChatPageUrl(), QString());

        // The setter trims the spaces and adds the closing slash, so that paths can be appended.
        // The page address further down is trimmed as well but gets no slash, since it names a
        // page.
        setAccountApiBaseUrl(QStringLiteral(" https://accounts.school.example/api "));
        QCOMPARE(accountApiBaseUrl(), QStringLiteral("https://accounts.school.example/api/"));
        setSignalingHost(QStringLiteral("relay.school.example"));
        // Ports end at 65535. After 70000 the port reads as the default 8001, and 9100 is then
        // taken as given.
        setSignalingPort(70000);
        QCOMPARE(signalingPort(), 8001);
        setSignalingPort(9100);
        setVideoChatPageUrl(QStringLiteral(" https://chat.school.example/room.html "));
        saveSettings();
        QFile file(dataPath() + QStringLiteral("app.config"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(saved.value("accountApiBaseUrl").toString(), QStringLiteral("https://accounts.school.example/api/"));
        QCOMPARE(saved.value("signalingHost").toString(), QStringLiteral("relay.school.example"));
        QCOMPARE(saved.value("signalingPort").toInt(), 9100);
        QCOMPARE(saved.value("videoChatPageUrl").toString(), QStringLiteral("https://chat.school.example/room.html"));

        // Back to the defaults first, so that the values compared next can only have come from the
        // saved file.
        restoreDefaultSettings();
        loadSettings();
        QCOMPARE(accountApiBaseUrl(), QStringLiteral("https://accounts.school.example/api/"));
        QCOMPARE(signalingHost(), QStringLiteral("relay.school.example"));
        QCOMPARE(signalingPort(), 9100);
        QCOMPARE(videoChatPageUrl(), QStringLiteral("https://chat.school.example/room.html"));

        // Unset endpoints are not written at all.
        restoreDefaultSettings();
        saveSettings();
        // The file is still open from the first reading, and QFile refuses to open twice. Closing
        // it also lets the second reading start at the beginning of the new content.
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject empty = QJsonDocument::fromJson(file.readAll()).object();
        // The port is absent as well, although it has a default: a value equal to the default is
        // not written.
        for (const char *key : {"accountApiBaseUrl", "signalingHost", "signalingPort", "videoChatPageUrl"})
            QVERIFY2(!empty.contains(QLatin1String(key)), key);
        // Removed so that the settings saved here do not reach a later test.
        QFile::remove(file.fileName());
    }

    // ---- secrets

    void neitherTokenNorPasswordIsLoggedOrStored()
    {
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
        QTemporaryDir logs;
        // The log goes to a temporary directory of its own, so the search at the end covers this
        // test's output and nothing older.
        startLogger(logs.path());
        FakeRelay relay;
        QVERIFY(relay.running());
        // The relay's address has to be set before logIn(), because signalling starts as a result
        // of the log-in, without a further call from the test.
        setSignalingHost(QStringLiteral("127.0.0.1"));
        setSignalingPort(relay.port());

        QVERIFY(logIn());
        // Copied now, because logging out ends the session that holds the token, and the text is
        // needed for the search at the end.
        const QString token = m_manager->currentAccount()->token;
        QVERIFY(!token.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isSignalingStarted(), 15000);
        Outcomes outcomes(m_manager.get());
        m_manager->listContacts();
        m_manager->pendingContactRequests();
        m_manager->sendContactRequest(QStringLiteral("fay@school.test"));
        m_manager->uploadProfileImage(redPicture());
        // One outcome for each of the four requests, so their replies have been handled, and
        // logged if they are going to be, before the test goes on.
        QVERIFY(waitFor(outcomes, 4));
        // A relay line that carries more than words and ids.
        QSignalSpy online(m_manager.get(), &AccountManager::contactOnline);
        // Both lines travel in one message and are read in order, so the signal for contact 4
        // proves that the line with the secret word has already been processed.
        relay.send(annaId, QStringLiteral("motd s3cr3t-word\nonline 4\n"));
        QVERIFY(online.wait(15000));
        // A failed log-in with another password.
        m_manager->login(annaEmail, QStringLiteral("Wr0ng-but-secret"));
        QVERIFY(waitFor(outcomes, 5));
        m_manager->logout();
        saveSettings();
        // Stopped before the files are read, so that what was logged is on disk.
        stopLogger();

        // The log files, including those in subdirectories, and app.config are joined into one
        // array, so a single search for each secret covers them.
        QByteArray written;
        QDirIterator files(logs.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            written += file.readAll();
        }
        QFile config(dataPath() + QStringLiteral("app.config"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        written += config.readAll();
        QVERIFY(written.contains("signaling")); // the log was written
        // The token, the right password, the refused password and the word from the relay are
        // searched for as bytes. A failure prints which of them was found.
        for (const QString &secret : {token, annaPassword, QStringLiteral("Wr0ng-but-secret"), QStringLiteral("s3cr3t-word")})
            QVERIFY2(!written.contains(secret.toLatin1()), qPrintable(secret));
    }
};

// The avatars are QPixmaps, which need a GUI application object; this macro creates one before it
// runs the tests.
QTEST_MAIN(TestAccountManager)
#include "TestAccountManager.moc"
