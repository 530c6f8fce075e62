// The call relay line of the account client against the fake relay (and the
// fake account service for the log-ins) on 127.0.0.1: what the client sends
// and understands, lines in pieces and in bulk, lines that are too long, and
// reconnecting on an injected timer.

#include "AccountTestSupport.h"

#include "app/Settings.h"
#include "collaboration/AccountManager.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace AccountTests;

namespace {

// Every call signal of the manager as "<signal> <contact id>".
class CallRecorder : public QObject
{
public:
    // Connects to every signal of interest at once, so a test can compare one list and also notice
    // signals it did not expect. The recorder is the context object of the connections, which
    // therefore end when it is destroyed.
    explicit CallRecorder(AccountManager *manager)
    {
        // Returns a new slot for each signal, tagged with its name. The names are literals and
        // outlive the slots that keep the pointers. A null contact is written as -1.
        auto record = [this](const char *name) {
            return [this, name](const AccountPtr &contact) {
                calls << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(contact ? contact->id : -1);
            };
        };
        connect(manager, &AccountManager::incomingCall, this, record("incomingCall"));
        connect(manager, &AccountManager::outgoingCall, this, record("outgoingCall"));
        connect(manager, &AccountManager::callCanceled, this, record("callCanceled"));
        connect(manager, &AccountManager::callAccepted, this, record("callAccepted"));
        connect(manager, &AccountManager::callDeclined, this, record("callDeclined"));
        connect(manager, &AccountManager::callReady, this, record("callReady"));
        // Presence signals carry a bare id and not a contact record, so they can also report
        // somebody who is not in the contact list.
        connect(manager, &AccountManager::contactOnline, this,
                [this](qint64 id) { calls << QStringLiteral("contactOnline %1").arg(id); });
        connect(manager, &AccountManager::contactOffline, this,
                [this](qint64 id) { calls << QStringLiteral("contactOffline %1").arg(id); });
    }
    QStringList calls;
};

// A 127.0.0.1 port on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. Once the server is closed, connecting there is
    // refused, which the reconnect tests count on.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// The two fakes live for the whole run, while every test gets a new manager. Tests use the relay
// in two ways: left as it is, it greets clients and forwards calls itself; made quiet with
// openQuietLine(), it says only what the test sends. Retries go through m_timers, so time passes
// when a test says so.
class TestSignaling : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeAccountServer> m_fake;
    std::unique_ptr<FakeRelay> m_relay;
    std::unique_ptr<AccountManager> m_manager;
    // Stands in for the reconnect timer: it notes the delays the manager asks for, and a retry
    // starts when a test calls fire().
    ManualTimers m_timers;

    // The spy exists before the request, so the answer cannot be missed. True means that the
    // service accepted the log-in within 15 seconds and the manager counts as logged in.
    bool logIn(const QString &email = annaEmail, const QString &password = annaPassword)
    {
        QSignalSpy success(m_manager.get(), &AccountManager::loginSuccess);
        m_manager->login(email, password);
        return success.wait(15000) && m_manager->isLoggedIn();
    }

    bool listContacts()
    {
        QSignalSpy listed(m_manager.get(), &AccountManager::listContactsSuccess);
        m_manager->listContacts();
        return listed.wait(15000);
    }

    // Finds the relay connection among the manager's child objects, which gives a test a look at
    // bytes the manager has not read.
    QTcpSocket *socket() { return m_manager->findChild<QTcpSocket *>(); }

    // Waits until the relay's connection of `id` exists.
    bool connectedAs(qint64 id)
    {
        // clients() maps the relay's connection number to the user id, so the id is looked for
        // among the values.
        return QTest::qWaitFor([&] { return m_relay->clients().values().contains(id); }, 15000);
    }

    // Waits until the relay has received `line` from the client (anywhere in its log).
    bool relayReceived(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                // A log line has a prefix, then ": ", then the text. section() from field 1 on
                // returns everything after the first separator, even if the text contains another.
                for (const QString &line : m_relay->lines()) {
                    if (line.section(QStringLiteral(": "), 1) == text)
                        return true;
                }
                return false;
            },
            15000);
    }

    // The whole log in the order received, without the prefixes. Exact comparisons with it also
    // catch lines the client should not have sent.
    QStringList receivedTexts()
    {
        QStringList out;
        for (const QString &line : m_relay->lines())
            out << line.section(QStringLiteral(": "), 1);
        return out;
    }

    // Logged in as Anna with her contacts known, the relay silent: the test
    // speaks for the relay on connection `conn`.
    bool openQuietLine(int *conn, bool withContacts = true)
    {
        // Has to come before the log-in, because the log-in opens the connection and the relay
        // would greet at once.
        m_relay->setGreeting(false);
        if (!logIn())
            return false;
        if (withContacts && !listContacts())
            return false;
        // Also makes firstKey() below valid, which must not be called on an empty map.
        if (!QTest::qWaitFor([&] { return !m_relay->clients().isEmpty(); }, 15000))
            return false;
        *conn = m_relay->clients().firstKey();
        return true;
    }

    // Sends `data` on connection `conn`, then "id", and waits for the answer
    // to "id": everything before it has been handled by then.
    bool sendAndSettle(int conn, const QString &data)
    {
        // The answers so far are counted first, so that an older "id 7" is not taken for the new
        // one. The 7 is Anna's id, so this works only while she is logged in.
        const int answered = receivedTexts().count(QStringLiteral("id 7"));
        // `data` is empty or ends with a line break. Otherwise the marker would be glued to its
        // last line: "onl" would become "onlid", and no answer would come.
        if (!m_relay->send(conn, data + QStringLiteral("id\n"), true))
            return false;
        return QTest::qWaitFor([&] { return receivedTexts().count(QStringLiteral("id 7")) > answered; }, 15000);
    }

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fakes");
        m_fake = std::make_unique<FakeAccountServer>();
        m_relay = std::make_unique<FakeRelay>();
        QVERIFY2(m_fake->running(), "the fake account service did not start");
        QVERIFY2(m_relay->running(), "the fake relay did not start");
    }

    void cleanupTestCase()
    {
        m_relay.reset();
        m_fake.reset();
    }

    void init()
    {
        // Comes first, since it would undo the address, host and port set below.
        restoreDefaultSettings();
        m_fake->reset();
        m_fake->control(users());
        m_relay->reset();
        setAccountApiBaseUrl(m_fake->baseUrl());
        setSignalingHost(QStringLiteral("127.0.0.1"));
        setSignalingPort(m_relay->port());
        // A fresh object drops the delays and pending retries of the previous test. The starter is
        // handed to the manager before any log-in, so no retry can use a real timer.
        m_timers = ManualTimers();
        m_manager = std::make_unique<AccountManager>();
        m_manager->setReconnectTimerStarter(m_timers.starter());
    }

    void cleanup()
    {
        // Destroying the manager closes its connection.
        m_manager.reset();
        // The relay sees the close before the next test starts.
        QTRY_VERIFY_WITH_TIMEOUT(m_relay->clients().isEmpty(), 15000);
    }

    // ---- what the client says

    void identifiesAndSendsContactsInOrder()
    {
        QVERIFY(logIn());
        QVERIFY(listContacts());
        QVERIFY(connectedAs(annaId));
        QVERIFY(relayReceived(QStringLiteral("contacts 4 5 6")));
        QTRY_VERIFY(m_manager->isSignalingStarted());
        const QStringList texts = receivedTexts();
        // Both the new contact list and the relay's "started" could prompt this line, but it goes
        // out once. The line "id 7" has to come before it, since the relay must know who is
        // speaking.
        QCOMPARE(texts.count(QStringLiteral("contacts 4 5 6")), 1);
        QCOMPARE(texts.first(), QStringLiteral("id 7"));

        // A new contact list goes to the relay again.
        QVERIFY(listContacts());
        // The list is sent again although its contents have not changed.
        QTRY_COMPARE(receivedTexts().count(QStringLiteral("contacts 4 5 6")), 2);
    }

    void startedWithoutContactsSendsNoContactsLine()
    {
        int conn = 0;
        QVERIFY(openQuietLine(&conn, false));
        // "started" is taken in even without a contact list, but there is nothing to tell the
        // relay. The one line received is the answer to the marker.
        QVERIFY(sendAndSettle(conn, QStringLiteral("started\n")));
        QVERIFY(m_manager->isSignalingStarted());
        QCOMPARE(receivedTexts(), QStringList{"id 7"});
    }

    // `emitted` is what the recorder must hold after the data. `sent` is what the client must say
    // in reply, without the answer to the marker that follows.
    void linesFromTheRelay_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("sent");

        // Blanks and the CR around a line are dropped before it is compared. The two rows below
        // show that "id" and "started" must otherwise be the whole line.
        QTest::newRow("\" id \" counts as id") << " id \r\n" << QStringList() << QStringList{"id 7"};
        QTest::newRow("\"id 5\" is not id") << "id 5\n" << QStringList() << QStringList();
        QTest::newRow("\"started now\" is not started") << "started now\n" << QStringList() << QStringList();
        QTest::newRow("started with contacts") << "started\n" << QStringList() << QStringList{"contacts 4 5 6"};
        QTest::newRow("two lines in one packet")
            << "started\nonline 4 5\n" << QStringList{"contactOnline 4", "contactOnline 5"}
            << QStringList{"contacts 4 5 6"};
        // "x" is no number and is skipped without spoiling the ids around it. 9 is not among the
        // contacts 4, 5 and 6 and is still reported.
        QTest::newRow("online 4 x 9: two signals, the stranger too")
            << "online 4 x 9\n" << QStringList{"contactOnline 4", "contactOnline 9"} << QStringList();
        QTest::newRow("online without ids") << "online\n" << QStringList() << QStringList();
        QTest::newRow("offline") << "offline 5 6\r\n" << QStringList{"contactOffline 5", "contactOffline 6"}
                                 << QStringList();
        QTest::newRow("call_from") << "call_from 4\n" << QStringList{"incomingCall 4"} << QStringList();
        QTest::newRow("call_requested") << "call_requested 5\n" << QStringList{"outgoingCall 5"} << QStringList();
        QTest::newRow("call_canceled") << "call_canceled 6\n" << QStringList{"callCanceled 6"} << QStringList();
        QTest::newRow("call_accepted") << "call_accepted 4\n" << QStringList{"callAccepted 4"} << QStringList();
        QTest::newRow("call_declined") << "call_declined 5\n" << QStringList{"callDeclined 5"} << QStringList();
        QTest::newRow("call_ready, more parts ignored")
            << "call_ready 6 extra\n" << QStringList{"callReady 6"} << QStringList();
        // Call words are stricter than presence: their signals carry a contact record, and there
        // is none for 9, so nothing is emitted.
        QTest::newRow("call word from a non-contact") << "call_from 9\n" << QStringList() << QStringList();
        QTest::newRow("call_from alone") << "call_from\n" << QStringList() << QStringList();
        QTest::newRow("call_from x") << "call_from x\n" << QStringList() << QStringList();
        QTest::newRow("call_ringing of a contact") << "call_ringing 4\n" << QStringList() << QStringList();
        QTest::newRow("anything else") << "hello 4\n" << QStringList() << QStringList();
    }

    void linesFromTheRelay()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, sent);
        int conn = 0;
        QVERIFY(openQuietLine(&conn));
        // Created after the log-in and the contact list, so it records only what the data below
        // causes.
        CallRecorder recorder(m_manager.get());
        QVERIFY(sendAndSettle(conn, data));
        QCOMPARE(recorder.calls, emitted);
        // The marker's own answer comes last.
        QCOMPARE(receivedTexts(), sent + QStringList{"id 7"});
        // For contacts the signal is not enough: the record itself must say online too.
        if (data.startsWith("online 4"))
            QVERIFY(m_manager->currentAccount()->contactById(4)->online);
    }

    void presenceFollowsTheRecords()
    {
        int conn = 0;
        QVERIFY(openQuietLine(&conn));
        // Fetched once and looked at after both lines. The manager changes this same record in
        // place, so whoever holds the pointer sees the current state.
        const AccountPtr cleo = m_manager->currentAccount()->contactById(4);
        QVERIFY(sendAndSettle(conn, QStringLiteral("online 4\n")));
        QVERIFY(cleo->online);
        QVERIFY(sendAndSettle(conn, QStringLiteral("offline 4\n")));
        QVERIFY(!cleo->online);
    }

    void aPartialLineWaitsForItsEnd()
    {
        int conn = 0;
        QVERIFY(openQuietLine(&conn));
        CallRecorder recorder(m_manager.get());
        // Sent directly and not through sendAndSettle(), whose "id" would complete the line. The
        // rest, "ine 4" with its line break, turns the three bytes into "online 4".
        QVERIFY(m_relay->send(conn, QStringLiteral("onl"), true));
        // It arrived and stays in the socket, unread.
        QTRY_VERIFY_WITH_TIMEOUT(socket()->bytesAvailable() == 3, 15000);
        QCOMPARE(recorder.calls, QStringList());
        QVERIFY(m_relay->send(conn, QStringLiteral("ine 4\n"), true));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls, QStringList{"contactOnline 4"}, 15000);
    }

    void callsNeedStarted()
    {
        int conn = 0;
        QVERIFY(openQuietLine(&conn));
        const AccountPtr cleo = m_manager->currentAccount()->contactById(4);
        // Being connected is not enough. Until the relay has said "started", calls are refused and
        // nothing goes out, as the log shows after the empty settle.
        QVERIFY(!m_manager->requestCall(cleo));
        QVERIFY(!m_manager->acceptCall(cleo));
        QVERIFY(sendAndSettle(conn, QString()));
        QCOMPARE(receivedTexts(), QStringList{"id 7"});

        QVERIFY(sendAndSettle(conn, QStringLiteral("started\n")));
        QVERIFY(!m_manager->requestCall(nullptr));
        QVERIFY(m_manager->requestCall(cleo));
        QVERIFY(m_manager->cancelCall(cleo));
        QVERIFY(m_manager->acceptCall(cleo));
        QVERIFY(m_manager->declineCall(cleo));
        QVERIFY(m_manager->sendCallReady(cleo));
        // The five lines go out in order on one connection, so once the last has arrived, the
        // other four have too.
        QVERIFY(relayReceived(QStringLiteral("call_ready 4")));
        // The first three lines are skipped: the marker's answer from the first settle, the
        // contacts sent on "started", and the marker's answer from the second.
        QCOMPARE(receivedTexts().mid(3),
                 (QStringList{"call_request 4", "call_cancel 4", "call_accept 4", "call_decline 4", "call_ready 4"}));
    }

    void callsAreRelayedBetweenTwoBoards()
    {
        // Anna rings Cleo, who runs the program too.
        QVERIFY(logIn());
        QVERIFY(listContacts());
        // A second manager in the same process reads the same settings and so joins the same
        // relay.
        AccountManager cleoBoard;
        QSignalSpy cleoIn(&cleoBoard, &AccountManager::loginSuccess);
        cleoBoard.login(QStringLiteral("cleo@school.test"), QStringLiteral("x-cleo-pass"));
        QVERIFY(cleoIn.wait(15000));
        QSignalSpy cleoListed(&cleoBoard, &AccountManager::listContactsSuccess);
        cleoBoard.listContacts();
        QVERIFY(cleoListed.wait(15000));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isSignalingStarted() && cleoBoard.isSignalingStarted(), 15000);
        // Anna learns from the relay that Cleo is there. Waiting for this puts both on the line
        // before the call starts.
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->currentAccount()->contactById(4)->online, 15000);

        QSignalSpy ringing(&cleoBoard, &AccountManager::incomingCall);
        QSignalSpy underWay(m_manager.get(), &AccountManager::outgoingCall);
        QVERIFY(m_manager->requestCall(m_manager->currentAccount()->contactById(4)));
        QVERIFY(ringing.wait(15000));
        QCOMPARE(ringing.first().first().value<AccountPtr>()->id, annaId);
        QTRY_COMPARE(underWay.count(), 1);

        QSignalSpy accepted(m_manager.get(), &AccountManager::callAccepted);
        // Cleo answers with the record that came with the ringing. It is her contact entry for
        // Anna, not an object of Anna's manager.
        QVERIFY(cleoBoard.acceptCall(ringing.first().first().value<AccountPtr>()));
        QVERIFY(accepted.wait(15000));
        QCOMPARE(accepted.first().first().value<AccountPtr>()->id, qint64(4));

        // Cleo leaves: Anna hears it.
        QSignalSpy offline(m_manager.get(), &AccountManager::contactOffline);
        cleoBoard.logout();
        QVERIFY(offline.wait(15000));
        QCOMPARE(offline.first().first().toLongLong(), qint64(4));
    }

    void anOverlongLineClosesTheConnection_data()
    {
        QTest::addColumn<bool>("withEnd");
        QTest::newRow("70 KiB without an end") << false;
        QTest::newRow("70 KiB with its end") << true;
    }

    void anOverlongLineClosesTheConnection()
    {
        QFETCH(bool, withEnd);
        int conn = 0;
        QVERIFY(openQuietLine(&conn));
        CallRecorder recorder(m_manager.get());
        // A valid beginning followed by 70 * 1024 = 71680 digits. If the start of the line were
        // handled before its length was judged, "contactOnline 4" would be recorded.
        QString line = QStringLiteral("online 4 ") + QString(70 * 1024, QLatin1Char('4'));
        if (withEnd)
            line += QLatin1Char('\n');
        QVERIFY(m_relay->send(conn, line, true));
        QTRY_VERIFY_WITH_TIMEOUT(!m_relay->clients().contains(conn), 15000);
        QCOMPARE(m_manager->signalingState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(recorder.calls, QStringList());
        // The reconnect rule applies.
        QCOMPARE(m_timers.pending(), 1);
        // The client closes the line itself, yet this counts as a loss and not as a log-out: one
        // retry is asked for, after 30000.
        QCOMPARE(m_timers.delays, QList<int>{30000});
    }

    void nothingIsReadWhileLoggedOut()
    {
        int conn = 0;
        QVERIFY(openQuietLine(&conn));
        m_manager->logout();
        QTRY_VERIFY_WITH_TIMEOUT(!m_relay->clients().contains(conn), 15000);
        QCOMPARE(m_manager->signalingState(), QAbstractSocket::UnconnectedState);
        QVERIFY(!m_manager->isSignalingStarted());
        // Closing on log-out is intended, so no retry is asked for.
        QCOMPARE(m_timers.pending(), 0);
    }

    void noHostNoConnection()
    {
        setSignalingHost(QString());
        QVERIFY(logIn());
        QCOMPARE(m_manager->signalingState(), QAbstractSocket::UnconnectedState);
        // Without a host no attempt is made, so there is no failure to retry either.
        QCOMPARE(m_timers.delays, QList<int>());
    }

    // ---- reconnecting

    void aRefusedConnectionIsRetriedWhileLoggedIn()
    {
        setSignalingPort(closedPort());
        QVERIFY(logIn());
        QTRY_COMPARE_WITH_TIMEOUT(m_timers.pending(), 1, 15000);
        QCOMPARE(m_timers.delays, QList<int>{30000});
        m_timers.fire();
        QTRY_COMPARE_WITH_TIMEOUT(m_timers.pending(), 1, 15000);
        // fire() runs the retry, which is refused again and asks for the next one. The delay stays
        // at 30000 and does not grow.
        QCOMPARE(m_timers.delays, (QList<int>{30000, 30000}));
        m_timers.fire();
        QTRY_COMPARE_WITH_TIMEOUT(m_timers.delays.size(), 3, 15000);
        QVERIFY(m_manager->isReconnectPending());

        m_manager->logout();
        QVERIFY(!m_manager->isReconnectPending());
        // The log-out withdraws the waiting retry. Firing afterwards does nothing, and the number
        // of requested delays stays at 3.
        QCOMPARE(m_timers.pending(), 0);
        m_timers.fire();
        QCOMPARE(m_timers.delays.size(), 3);
        QCOMPARE(m_manager->signalingState(), QAbstractSocket::UnconnectedState);
    }

    void aFailedLogInKeepsTheRetry()
    {
        setSignalingPort(closedPort());
        QVERIFY(logIn());
        QTRY_COMPARE_WITH_TIMEOUT(m_timers.pending(), 1, 15000);
        QSignalSpy failed(m_manager.get(), &AccountManager::requestFailed);
        // A log-in that fails must leave the present user, her connection and her waiting retry
        // alone. The new user takes over only on success.
        m_manager->login(benEmail, QStringLiteral("wrong"));
        QVERIFY(failed.wait(15000));
        // Anna is still logged in, and her line is still retried.
        QCOMPARE(m_manager->currentAccount()->id, annaId);
        QCOMPARE(m_timers.pending(), 1);
        QVERIFY(m_manager->isReconnectPending());
    }

    void anErrorThenADisconnectLeaveOneRetry()
    {
        QVERIFY(logIn());
        QVERIFY(connectedAs(annaId));
        QTRY_VERIFY(m_manager->isSignalingStarted());
        // A dropped connection can show up in the socket as an error and then as a disconnect.
        // Both lead to the retry rule, and just one retry may come of it.
        m_relay->drop(annaId);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->signalingState(), QAbstractSocket::UnconnectedState, 15000);
        QVERIFY(!m_manager->isSignalingStarted());
        QCOMPARE(m_timers.delays, QList<int>{30000});
        QCOMPARE(m_timers.pending(), 1);

        // The retry speaks for the same user again.
        m_timers.fire();
        QVERIFY(connectedAs(annaId));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isSignalingStarted(), 15000);
        QCOMPARE(m_relay->clients().size(), 1);
    }

    void aLogInAsAnotherUserReplacesTheConnection()
    {
        QVERIFY(logIn());
        QVERIFY(connectedAs(annaId));
        const int first = m_relay->clients().firstKey();
        QVERIFY(logIn(benEmail, benPassword));
        QVERIFY(connectedAs(benId));
        // The old connection may still be listed when Ben's appears, so this waits until one is
        // left and then checks that it is not the first.
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->clients().size(), 1, 15000);
        QVERIFY(!m_relay->clients().contains(first));
        // Replacing a connection is no loss of it: closing Anna's line must not ask for a retry.
        QCOMPARE(m_timers.delays, QList<int>());

        // And after a log-out, a new log-in works like the first.
        m_manager->logout();
        QTRY_VERIFY_WITH_TIMEOUT(m_relay->clients().isEmpty(), 15000);
        QVERIFY(logIn());
        QVERIFY(connectedAs(annaId));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isSignalingStarted(), 15000);
    }

    void aSecondLogInAsTheSameUserKeepsTheConnection()
    {
        QVERIFY(logIn());
        QVERIFY(connectedAs(annaId));
        const QMap<int, qint64> before = m_relay->clients();
        QVERIFY(logIn());
        // The comparison covers connection numbers as well as ids, so a line that was closed and
        // opened again for Anna would show up under a new number.
        QCOMPARE(m_relay->clients(), before);
    }
};

QTEST_MAIN(TestSignaling)
#include "TestSignaling.moc"
