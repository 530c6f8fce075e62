// The receiver the medical records install on the HL7 listener: a message
// sent over MLLP becomes a record that arrives on the GUI thread.

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "hl7/HL7SocketConnection.h"
#include "hl7/MedicalListener.h"
#include "medical/MedicalRecordReceiver.h"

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

} // namespace

class MedicalRecordReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void receivedMessageBecomesRecordOnGuiThread();
};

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
