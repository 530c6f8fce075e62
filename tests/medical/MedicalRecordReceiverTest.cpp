// The receiver the medical records install on the HL7 listener: a message
// sent over MLLP becomes a record that arrives on the GUI thread; with a
// taker, the taker's verdict is the sender's answer, however long the
// taker's thread is busy; a verdict that cannot come any more (the sender
// gone, the receiver cancelled, the listener stopped) refuses the message
// without ever applying it.

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "hl7/HL7SocketConnection.h"
#include "hl7/MedicalListener.h"
#include "medical/MedicalRecordReceiver.h"
#include "tests/HangLimit.h"

#include <atomic>

namespace {

/// Whether a log message holding `part` was written (on any thread) while it
/// lives; messages still reach the handler before it.
class LogWatch
{
public:
    explicit LogWatch(const QString &part)
    {
        s_part = part;
        s_seen = false;
        s_previous = qInstallMessageHandler(&LogWatch::handle);
    }
    ~LogWatch() { qInstallMessageHandler(s_previous); }
    bool seen() const { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.contains(s_part))
            s_seen = true;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QString s_part;
    static inline std::atomic_bool s_seen{false};
    static inline QtMessageHandler s_previous = nullptr;
};

/// An MLLP client connection to 127.0.0.1:port.
std::unique_ptr<HL7SocketConnection> connectTo(int port)
{
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!socket || ::connect(socket.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return nullptr;
    auto connection = std::make_unique<HL7SocketConnection>(std::move(socket));
    connection->idleTimeoutMs = 5000;
    return connection;
}

const QByteArray kAdmission = "MSH|^~\\&|LAB|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|V-1|P|2.4\r"
                              "EVN|A01|20240105082900\r"
                              "PID|1||100234^^^HOSP^MR||Doe^John||19700312|M\r"
                              "PV1|1|I|W1^201^A";

/// Whether the connection has bytes to read now.
bool readable(HL7SocketConnection &connection)
{
    pollfd fd{connection.handle(), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

/// MSA-1 and MSA-3 of an acknowledgement, joined by "|".
QString codeAndText(const QByteArray &ack)
{
    for (const QByteArray &line : ack.split('\r')) {
        if (line.startsWith("MSA|")) {
            const QList<QByteArray> fields = line.split('|');
            return QString::fromLatin1(fields.value(1) + '|' + fields.value(3));
        }
    }
    return {};
}

/// A listener on its own thread with `receiver`, stopped as the schedule
/// stops it (the receiver cancelled first).
struct Running
{
    explicit Running(std::shared_ptr<MedicalRecordReceiver> r) : receiver(std::move(r))
    {
        listener->setReceiver(receiver);
        listener->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, listener, [l = listener] { l->listen(0); });
        QObject::connect(listener, &MedicalListener::finished, &thread, &QThread::quit, Qt::DirectConnection);
        thread.start();
    }
    ~Running() { stop(); delete listener; }
    bool stop()
    {
        receiver->cancel();
        thread.requestInterruption();
        listener->closeSockets();
        return thread.wait(HangLimit::kMs);
    }
    std::shared_ptr<MedicalRecordReceiver> receiver;
    MedicalListener *listener = new MedicalListener;
    QThread thread;
};

} // namespace

class MedicalRecordReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void receivedMessageBecomesRecordOnGuiThread();
    void takersVerdictIsTheAnswer_data();
    void takersVerdictIsTheAnswer();
    void busyTakersThreadStillTakesTheMessage();
    void verdictThatCannotComeRefuses_data();
    void verdictThatCannotComeRefuses();
};

void MedicalRecordReceiverTest::takersVerdictIsTheAnswer_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("answer");
    QTest::newRow("applied") << QString() << QStringLiteral("AA|");
    QTest::newRow("refused") << QStringLiteral("Held for a reason") << QStringLiteral("AE|Held for a reason");
    QTest::newRow("refusal with separators")
        << QStringLiteral("A|B^C") << QStringLiteral("AE|A\\F\\B\\S\\C");
}

// The taker runs on its context's thread (here the test's), once per
// message, and what it says is the answer.
void MedicalRecordReceiverTest::takersVerdictIsTheAnswer()
{
    QFETCH(QString, refusal);
    QFETCH(QString, answer);
    auto receiver = std::make_shared<MedicalRecordReceiver>();
    QList<MedicalRecordPtr> taken;
    bool onGuiThread = true;
    QObject context;
    receiver->setTaker(&context, [&](const MedicalRecordPtr &record) {
        onGuiThread = onGuiThread && QThread::currentThread() == thread() && record->thread() == thread();
        taken.append(record);
        return refusal;
    });
    Running running(receiver);
    QTRY_VERIFY(running.listener->listeningPort() != 0);
    auto client = connectTo(running.listener->listeningPort());
    QVERIFY(client);
    writeMllpMessage(*client, kAdmission);
    // The answer waits for this thread: its loop runs until the answer is there.
    QTRY_VERIFY_WITH_TIMEOUT(readable(*client), HangLimit::kMs);
    QByteArray ack;
    QVERIFY(readMllpMessage(*client, ack) > 0);
    QCOMPARE(codeAndText(ack), answer);
    QCOMPARE(taken.size(), 1);
    QVERIFY(onGuiThread);
    QCOMPARE(taken[0]->messageControlId, QStringLiteral("V-1"));
}

// The taker's thread (this one) is busy for longer than a message waits
// before it is logged (shortened here from the 20 s a message once waited
// before it was refused): the message waits, the taker gets it once the
// thread is free, and the answer is AA.
void MedicalRecordReceiverTest::busyTakersThreadStillTakesTheMessage()
{
    auto receiver = std::make_shared<MedicalRecordReceiver>();
    QList<MedicalRecordPtr> taken;
    QObject context;
    receiver->setTaker(&context, [&](const MedicalRecordPtr &record) {
        taken.append(record);
        return QString();
    });
    receiver->setBusyNoticeMs(50);
    LogWatch notice(QStringLiteral("HL7 message V-1 waits for the ward schedule"));
    Running running(receiver);
    QTRY_VERIFY(running.listener->listeningPort() != 0);
    auto client = connectTo(running.listener->listeningPort());
    QVERIFY(client);
    writeMllpMessage(*client, kAdmission);
    // Busy, its loop not running, until the message has waited that long
    // (or an answer came meanwhile).
    QElapsedTimer busy;
    busy.start();
    while (!notice.seen() && busy.elapsed() < HangLimit::kMs) {
        pollfd fd{client->handle(), POLLIN, 0};
        if (::poll(&fd, 1, 10) > 0)
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(readable(*client), HangLimit::kMs);
    QByteArray ack;
    QVERIFY(readMllpMessage(*client, ack) > 0);
    QCOMPARE(codeAndText(ack), QStringLiteral("AA|"));
    QCOMPARE(taken.size(), 1);
    QVERIFY(notice.seen());
    QCOMPARE(taken[0]->messageControlId, QStringLiteral("V-1"));
}

void MedicalRecordReceiverTest::verdictThatCannotComeRefuses_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("answer");
    QTest::newRow("sender gave up") << QStringLiteral("sender")
                                    << QStringLiteral("AE|The sender went away before the ward schedule took the message");
    QTest::newRow("receiver cancelled") << QStringLiteral("cancel")
                                        << QStringLiteral("AE|The ward schedule stopped receiving");
    // The listener's own stop alone (its sockets shut): no answer reaches
    // the sender, and the listener ends all the same.
    QTest::newRow("listener stopped") << QStringLiteral("listener") << QString();
}

// The taker's context lives on a thread whose event loop does not run yet:
// the message waits until its sender goes away (here: closes its side of the
// connection, so that it can still read the answer), the receiver is
// cancelled or the listener stops; it is refused and never reaches the
// taker, not even once that loop runs.
void MedicalRecordReceiverTest::verdictThatCannotComeRefuses()
{
    QFETCH(QString, end);
    QFETCH(QString, answer);
    auto receiver = std::make_shared<MedicalRecordReceiver>();
    QThread busy;
    QObject context;
    context.moveToThread(&busy);
    std::atomic_int taken{0};
    receiver->setTaker(&context, [&](const MedicalRecordPtr &) {
        ++taken;
        return QString();
    });
    Running running(receiver);
    QTRY_VERIFY(running.listener->listeningPort() != 0);
    auto client = connectTo(running.listener->listeningPort());
    QVERIFY(client);
    writeMllpMessage(*client, kAdmission);
    // Waiting: then it ends.
    QTRY_VERIFY_WITH_TIMEOUT(receiver->awaitsVerdict(), HangLimit::kMs);
    if (end == QLatin1String("sender")) {
        QCOMPARE(::shutdown(client->handle(), SHUT_WR), 0);
    } else if (end == QLatin1String("cancel")) {
        receiver->cancel();
    } else {
        running.thread.requestInterruption();
        running.listener->closeSockets();
        QVERIFY(running.thread.wait(HangLimit::kMs));
    }
    QByteArray ack;
    if (answer.isEmpty()) {
        QVERIFY(readMllpMessage(*client, ack) <= 0);
    } else {
        QVERIFY(readMllpMessage(*client, ack) > 0);
        QCOMPARE(codeAndText(ack), answer);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->awaitsVerdict(), HangLimit::kMs);
    busy.start();
    // Delivered in order: once this has run, the message's call has too.
    QMetaObject::invokeMethod(&context, [] {}, Qt::BlockingQueuedConnection);
    QCOMPARE(taken.load(), 0);
    QVERIFY(running.stop());
    busy.quit();
    QVERIFY(busy.wait(HangLimit::kMs));
}

void MedicalRecordReceiverTest::receivedMessageBecomesRecordOnGuiThread()
{
    auto receiver = std::make_shared<MedicalRecordReceiver>();
    QList<MedicalRecordPtr> records;
    bool onGuiThread = true;
    QObject::connect(receiver.get(), &MedicalRecordReceiver::messageReceived, this,
                     [&](const MedicalRecordPtr &record) {
                         onGuiThread = onGuiThread && QThread::currentThread() == thread()
                             && record->thread() == thread();
                         records.append(record);
                     });
    QThread thread;
    auto *listener = new MedicalListener;
    listener->setReceiver(receiver);
    listener->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, listener, [listener] { listener->listen(0); });
    QObject::connect(listener, &MedicalListener::finished, &thread, &QThread::quit,
                     Qt::DirectConnection);
    thread.start();
    QTRY_VERIFY(listener->listeningPort() != 0);

    auto client = connectTo(listener->listeningPort());
    QVERIFY(client);
    // An older sender's two-component MSH-9 and a name in quotes.
    writeMllpMessage(*client, "MSH|^~\\&|\"LAB\"|WARD|kelpa|SCHOOL|20240105083000||ADT^A04|123|P|2.3\r"
                              "EVN|A04|20240105082900\r"
                              "PID|1||100234^^^HOSP^MR||Doe^John||19700312|M\r"
                              "PV1|1|O|CLINIC");
    QByteArray ack;
    QVERIFY(readMllpMessage(*client, ack) > 0);
    QVERIFY2(ack.endsWith("||ACK^A04^ACK|123|P|2.4\rMSA|AA|123"), ack.constData());
    QTRY_COMPARE(records.size(), 1);
    QVERIFY(onGuiThread);
    QCOMPARE(records[0]->triggerEvent, QStringLiteral("A04"));
    QCOMPARE(records[0]->messageControlId, QStringLiteral("123"));
    QCOMPARE(records[0]->sendingApplication, QStringLiteral("LAB")); // the listener's options

    thread.requestInterruption();
    listener->closeSockets();
    QVERIFY(thread.wait(5000));
    delete listener;
}

QTEST_GUILESS_MAIN(MedicalRecordReceiverTest)
#include "MedicalRecordReceiverTest.moc"
