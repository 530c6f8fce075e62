// The receiver the medical records install on the HL7 listener: a message
// sent over MLLP becomes a record that arrives on the GUI thread; with a
// taker, the taker's verdict is the sender's answer, and a verdict that does
// not come (the taker's thread busy, the listener stopped) refuses the
// message without ever applying it.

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
    void verdictThatDoesNotComeRefuses_data();
    void verdictThatDoesNotComeRefuses();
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

void MedicalRecordReceiverTest::verdictThatDoesNotComeRefuses_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("answer");
    QTest::newRow("taker's thread busy") << false << QStringLiteral("AE|The ward schedule did not answer in time");
    QTest::newRow("listener stopped") << true << QStringLiteral("AE|The ward schedule stopped receiving");
}

// The taker's context lives on a thread whose event loop does not run yet:
// the message waits until the time is up or the receiver is cancelled, is
// refused, and never reaches the taker, not even once that loop runs.
void MedicalRecordReceiverTest::verdictThatDoesNotComeRefuses()
{
    QFETCH(bool, cancelled);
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
    receiver->setVerdictTimeoutMs(cancelled ? 10 * HangLimit::kMs : 200);
    Running running(receiver);
    QTRY_VERIFY(running.listener->listeningPort() != 0);
    auto client = connectTo(running.listener->listeningPort());
    QVERIFY(client);
    writeMllpMessage(*client, kAdmission);
    if (cancelled) {
        // Waiting: the stop wakes it.
        QTRY_VERIFY_WITH_TIMEOUT(receiver->awaitsVerdict(), HangLimit::kMs);
        receiver->cancel();
    }
    QByteArray ack;
    QVERIFY(readMllpMessage(*client, ack) > 0);
    QCOMPARE(codeAndText(ack), answer);
    QVERIFY(!receiver->awaitsVerdict());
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
