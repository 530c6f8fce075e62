// The HL7 listener on a loopback port: acknowledgements, what reaches the
// receiver, stop, bind retry, dropped and refused clients, and python3-hl7's
// MLLP client as a real peer. The receiver here parses each message into its
// structure as the medical records' receiver does (tests/medical checks that
// one).

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7MessageReceiver.h"
#include "hl7/HL7SocketServer.h"
#include "hl7/MedicalListener.h"
#include "hl7/MessageFactory.h"
#include "hl7/MllpFramer.h"
#include "tests/HangLimit.h"
#include "tests/TestFolders.h"
#include "hl7/PipeCodec.h"
#include "tests/PeerCheck.h"

namespace {

std::mutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QStringList logLines()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
}

int countLog(const QString &part)
{
    int n = 0;
    for (const QString &line : logLines())
        n += line.contains(part) ? 1 : 0;
    return n;
}

QByteArray frameOf(const QByteArray &text)
{
    return QByteArray("\x0B") + text + QByteArray("\x1C\x0D");
}

/// An ADT message whose MSH-9 is `messageType` as it stands.
QByteArray messageOfType(const QByteArray &messageType, const QByteArray &controlId,
                         const QByteArray &version = "2.4", const QByteArray &extra = QByteArray(),
                         const QByteArray &sender = "LAB")
{
    return "MSH|^~\\&|" + sender + "|WARD|kelpa|SCHOOL|20240105083000||" + messageType + "|"
        + controlId + "|P|" + version + "\rEVN|A01|20240105082900" + extra
        + "\rPID|1||100234^^^HOSP^MR||Doe^John||19700312|M\rPV1|1|I|W3^12^2";
}

/// An ADT^A01 message that names `structure` in MSH-9.3.
QByteArray message(const QByteArray &structure, const QByteArray &controlId,
                   const QByteArray &version = "2.4", const QByteArray &extra = QByteArray())
{
    return messageOfType("ADT^A01^" + structure, controlId, version, extra);
}

/// What the receiver was handed and took.
struct Taken
{
    QString controlId;
    QString structure;
    QString sendingApplication; // MSH-3.1 as its own parse read it
    QThread *thread = nullptr;
};

/// Parses every message into the structure the listener names, with the
/// listener's options, and keeps what it took. Any thread.
class ParsingReceiver : public HL7MessageReceiver
{
public:
    bool receiveMessage(const QString &text, const QString &structure,
                        const HL7::ParseOptions &options, QString *error) override
    {
        try {
            const auto msh = HL7::pipeToMSH(text, options);
            std::unique_ptr<HL7Message> parsed(HL7::createMessage(structure));
            if (!msh || !parsed) {
                *error = QStringLiteral("no structure");
                return false;
            }
            HL7::pipeToMsg(parsed.get(), text, options);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_taken.append({HL7::componentText(msh.get(), 9), structure,
                            HL7::componentText(msh.get(), 2), QThread::currentThread()});
            return true;
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
    }

    QList<Taken> taken() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }
    QStringList takenIds() const
    {
        QStringList ids;
        for (const Taken &t : taken())
            ids << t.controlId;
        return ids;
    }

private:
    mutable std::mutex m_mutex;
    QList<Taken> m_taken;
};

QByteArray readSample(const QString &name)
{
    QFile file(TestFolders::source(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

/// A plain MLLP client on the loopback network: to 127.0.0.1 unless `to`
/// names another address, from `from` when given.
class Client
{
public:
    explicit Client(int port, const char *from = nullptr, const char *to = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (from) {
            ::inet_pton(AF_INET, from, &a.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
                return;
        }
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, to, &a.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }

    void send(const QByteArray &bytes)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done),
                                     MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }
    /// The next acknowledgement text; empty when the listener closed the
    /// connection or nothing came within the time.
    QByteArray nextFrame(int timeoutMs = 3000)
    {
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!m_framer.takeFrame(out)) {
            pollfd fd{m_fd, POLLIN, 0};
            const int left = timeoutMs - int(timer.elapsed());
            if (left <= 0 || ::poll(&fd, 1, left) <= 0)
                return {};
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closed = true;
                return {};
            }
            m_framer.append(QByteArray(buffer, int(n)));
        }
        return out;
    }
    /// Whether the listener closed the connection within the time.
    bool closedByPeer(int timeoutMs = 3000)
    {
        nextFrame(timeoutMs);
        return m_closed;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    MllpFramer m_framer;
};

/// MSA-1 and MSA-2 (and MSA-3) of an acknowledgement text.
QStringList msaOf(const QByteArray &ack)
{
    for (const QByteArray &line : ack.split('\r'))
        if (line.startsWith("MSA|"))
            return QString::fromUtf8(line).split(QLatin1Char('|')).mid(1);
    return {};
}

/// A listener running on its own thread, stopped like the schedule stops it.
class RunningListener
{
public:
    explicit RunningListener(bool withReceiver = true)
        : receiver(std::make_shared<ParsingReceiver>()), listener(new MedicalListener)
    {
        if (withReceiver)
            listener->setReceiver(receiver);
        listener->moveToThread(&thread);
    }
    ~RunningListener() { stop(); delete listener; }

    void start(int port = 0)
    {
        QObject::connect(&thread, &QThread::started, listener,
                         [this, port] { listener->listen(port); });
        QObject::connect(listener, &MedicalListener::finished, &thread, &QThread::quit,
                         Qt::DirectConnection);
        thread.start();
    }
    bool waitListening()
    {
        return QTest::qWaitFor([this] { return listener->listeningPort() != 0; }, 30000);
    }
    int port() const { return listener->listeningPort(); }
    bool stop()
    {
        if (!thread.isRunning())
            return true;
        thread.requestInterruption();
        listener->closeSockets();
        return thread.wait(5000);
    }

    std::shared_ptr<ParsingReceiver> receiver;
    QThread thread;
    MedicalListener *listener;
};

/// A socket of "another program" listening on a free loopback port; its
/// port goes to `port`, -1 when it could not be made.
int holdLoopbackPort(int &port)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (holder < 0 || ::bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(holder, 1) != 0
        || ::getsockname(holder, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (holder >= 0)
            ::close(holder);
        return -1;
    }
    port = ntohs(a.sin_port);
    return holder;
}

} // namespace

class MedicalListenerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(captureLog); }
    void init()
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.clear();
    }

    void acknowledgementText();
    void timestamps_data();
    void timestamps();
    void acceptedMessageReachesReceiver();
    void answers_data();
    void answers();
    void withoutReceiverNothingIsAccepted();
    void listenerOptionsStayWithItsParses();
    void pipelinedFramesAllAnswered();
    void unreadableMessageLeavesConnectionOpen();
    void stopWhileAccepting();
    void stopWhileReceiving();
    void nextClientAfterDisconnect();
    void portInUseRetriedWithBackOff();
    void portThatCannotBeBoundIsReported_data();
    void portThatCannotBeBoundIsReported();
    void oversizeFrameDropsClient();
    void idleClientDropped();
    void tricklingSenderDropped();
    void refusedSender();
    void refusedSenderLoggedOnceAMinute();
    void longControlIdLoggedCut();
    void allowedSendersDecideTheBoundInterfaces();
    void realPeerMllpSend();
};

void MedicalListenerTest::acknowledgementText()
{
    HL7::AckRequest request;
    request.sendingApplication = QStringLiteral("LAB");
    request.triggerEvent = QStringLiteral("A01");
    request.controlId = QStringLiteral("123");
    QCOMPARE(HL7::acknowledgementText(request, QStringLiteral("AA"), QString(),
                                      QStringLiteral("20190307143005.12+0000")),
             QStringLiteral("MSH|^~\\&|kelpa||LAB||20190307143005.12+0000||ACK^A01^ACK|123|P|2.4\r"
                            "MSA|AA|123"));
    // Separators in the error text must not break the answer's structure.
    request.processingId = QStringLiteral("T");
    QCOMPARE(HL7::acknowledgementText(request, QStringLiteral("AE"), QStringLiteral("bad|field^x"),
                                      QStringLiteral("2019")),
             QStringLiteral("MSH|^~\\&|kelpa||LAB||2019||ACK^A01^ACK|123|T|2.4\r"
                            "MSA|AE|123|bad\\F\\field\\S\\x"));
}

void MedicalListenerTest::timestamps_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    const QDate day(2019, 3, 7);
    QTest::newRow("millis") << QDateTime(day, QTime(14, 30, 5, 120), Qt::UTC)
                            << "20190307143005.12+0000";
    QTest::newRow("no millis") << QDateTime(day, QTime(14, 30, 5, 0), Qt::UTC) << "20190307143005+0000";
    QTest::newRow("half second") << QDateTime(day, QTime(14, 30, 5, 500), Qt::UTC)
                                 << "20190307143005.5+0000";
    QTest::newRow("local time stated in UTC")
        << QDateTime(day, QTime(15, 30, 5, 0), Qt::OffsetFromUTC, 3600) << "20190307143005+0000";
}

void MedicalListenerTest::timestamps()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(HL7::timestampText(time), text);
}

void MedicalListenerTest::acceptedMessageReachesReceiver()
{
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    QVERIFY(client.connected());
    client.send(frameOf(message("ADT_A01", "123")));
    const QByteArray ack = client.nextFrame();
    QVERIFY(ack.startsWith("MSH|^~\\&|kelpa||LAB||"));
    QVERIFY(ack.endsWith("||ACK^A01^ACK|123|P|2.4\rMSA|AA|123"));
    const QList<Taken> taken = running.receiver->taken();
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken[0].controlId, QStringLiteral("123"));
    QCOMPARE(taken[0].structure, QStringLiteral("ADT_A01"));
    QCOMPARE(taken[0].sendingApplication, QStringLiteral("LAB"));
    QCOMPARE(taken[0].thread, &running.thread);
    QTRY_VERIFY(running.listener->clientConnected);
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(QLatin1String("Doe")), qPrintable(line));
}

void MedicalListenerTest::answers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("controlId");
    QTest::addColumn<QString>("structure"); // what the receiver took it as; empty: not taken

    QTest::newRow("unknown structure") << message("ORU_R01", "77") << "AR" << "77" << "";
    QTest::newRow("structure in lower case") << message("adt_a01", "78") << "AR" << "78" << "";
    QTest::newRow("unsupported version") << message("ADT_A01", "79", "3.0") << "AR" << "79" << "";
    QTest::newRow("body the parser rejects")
        << message("ADT_A01", "80", "2.4", "\r|no segment name") << "AE" << "80" << "";
    // Regression: a two-component MSH-9 was refused and its record lost.
    QTest::newRow("A04 without structure, as older senders send it")
        << messageOfType("ADT^A04", "81", "2.3") << "AA" << "81" << "ADT_A01";
    QTest::newRow("A03 without structure") << messageOfType("ADT^A03", "82") << "AA" << "82"
                                           << "ADT_A03";
    QTest::newRow("event without an ADT structure") << messageOfType("ADT^A19", "83") << "AR"
                                                    << "83" << "";
    QTest::newRow("other message type") << messageOfType("ORU^R01", "84") << "AR" << "84" << "";
}

void MedicalListenerTest::answers()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, code);
    QFETCH(QString, controlId);
    QFETCH(QString, structure);
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    client.send(frameOf(text));
    const QStringList msa = msaOf(client.nextFrame());
    QCOMPARE(msa.value(0), code);
    QCOMPARE(msa.value(1), controlId);
    QCOMPARE(msa.value(2).isEmpty(), code == QLatin1String("AA")); // the reason of a refusal
    // The connection stays usable.
    client.send(frameOf(message("ADT_A01", "next")));
    QCOMPARE(msaOf(client.nextFrame()).value(1), QStringLiteral("next"));
    QStringList structures;
    for (const Taken &t : running.receiver->taken())
        structures << t.structure;
    const QStringList expected = structure.isEmpty() ? QStringList{"ADT_A01"}
                                                     : QStringList{structure, "ADT_A01"};
    QCOMPARE(structures, expected);
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(QLatin1String("Doe")), qPrintable(line));
}

// A message that nothing takes is not acknowledged as accepted.
void MedicalListenerTest::withoutReceiverNothingIsAccepted()
{
    RunningListener running(false);
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    client.send(frameOf(message("ADT_A01", "lost")));
    const QStringList msa = msaOf(client.nextFrame());
    QCOMPARE(msa.value(0), QStringLiteral("AE"));
    QCOMPARE(msa.value(1), QStringLiteral("lost"));
    QCOMPARE(msa.value(2), QStringLiteral("No receiver for HL7 messages"));
}

// Regression: the listener switched quote stripping on for every parser of the
// process. Its own parses strip ("" is HL7's explicit empty value); others
// read the quotes as text.
void MedicalListenerTest::listenerOptionsStayWithItsParses()
{
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    const QByteArray text = messageOfType("ADT^A01^ADT_A01", "q1", "2.4", QByteArray(), "\"LAB\"");
    client.send(frameOf(text));
    QVERIFY(client.nextFrame().startsWith("MSH|^~\\&|kelpa||LAB||"));
    QCOMPARE(running.receiver->taken().value(0).sendingApplication, QStringLiteral("LAB"));

    const auto msh = HL7::pipeToMSH(QString::fromUtf8(text));
    QCOMPARE(HL7::componentText(msh.get(), 2), QStringLiteral("\"LAB\""));
    HL7::ParseOptions strict;
    std::unique_ptr<HL7Message> parsed(HL7::createMessage(QStringLiteral("ADT_A01")));
    HL7::pipeToMsg(parsed.get(), QString::fromUtf8(text), strict);
    QCOMPARE(HL7::componentText(parsed->getObject(0, 0), 2), QStringLiteral("\"LAB\""));
}

void MedicalListenerTest::pipelinedFramesAllAnswered()
{
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    client.send("noise" + frameOf(message("ADT_A01", "one")) + frameOf(message("ADT_A01", "two")));
    QCOMPARE(msaOf(client.nextFrame()).value(1), QStringLiteral("one"));
    QCOMPARE(msaOf(client.nextFrame()).value(1), QStringLiteral("two"));
}

void MedicalListenerTest::unreadableMessageLeavesConnectionOpen()
{
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    // The unreadable message is read and left unanswered: the first answer
    // on the connection, still open, is the next message's.
    const int unanswered = countLog(QStringLiteral("not answered"));
    client.send(frameOf("PID|1||secret^name"));
    QTRY_COMPARE_WITH_TIMEOUT(countLog(QStringLiteral("not answered")), unanswered + 1, 30000);
    client.send(frameOf(message("ADT_A01", "after")));
    QCOMPARE(msaOf(client.nextFrame()).value(1), QStringLiteral("after"));
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(QLatin1String("secret")), qPrintable(line));
}

void MedicalListenerTest::stopWhileAccepting()
{
    RunningListener running;
    QSignalSpy finished(running.listener, &MedicalListener::finished);
    running.start();
    QVERIFY(running.waitListening());
    QVERIFY(running.stop());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(running.listener->listeningPort(), 0);
}

void MedicalListenerTest::stopWhileReceiving()
{
    RunningListener running;
    QStringList events;
    QObject::connect(running.listener, &MedicalListener::clientChanged, running.listener,
                     [&] { events << (running.listener->clientConnected ? "connected" : "gone"); },
                     Qt::DirectConnection);
    QObject::connect(running.listener, &MedicalListener::finished, running.listener,
                     [&] { events << "finished"; }, Qt::DirectConnection);
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    client.send("\x0B" "MSH|half a frame");
    QTRY_VERIFY(running.listener->clientConnected);
    QVERIFY(running.stop());
    QCOMPARE(events, (QStringList{"connected", "gone", "finished"}));
    QVERIFY(!running.listener->clientConnected);
}

void MedicalListenerTest::nextClientAfterDisconnect()
{
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    const int port = running.port();
    {
        Client first(port);
        first.send(frameOf(message("ADT_A01", "first")));
        QCOMPARE(msaOf(first.nextFrame()).value(1), QStringLiteral("first"));
    }
    QTRY_VERIFY(countLog(QStringLiteral("Client disconnected or error")) == 1);
    Client second(port);
    second.send(frameOf(message("ADT_A01", "second")));
    QCOMPARE(msaOf(second.nextFrame()).value(1), QStringLiteral("second"));
    QCOMPARE(running.port(), port);
}

void MedicalListenerTest::portInUseRetriedWithBackOff()
{
    // Another program holds the port.
    int port = 0;
    const int holder = holdLoopbackPort(port);
    QVERIFY(holder >= 0);

    RunningListener running;
    std::mutex waitMutex;
    QList<int> waits;
    int holderFd = holder;
    running.listener->setRetryWait([&](int ms) {
        std::lock_guard<std::mutex> lock(waitMutex);
        waits.append(ms);
        // No "listening" while the port is held.
        if (countLog(QStringLiteral("awaiting for HL7 client connection")) != 0)
            waits.append(-1);
        if (waits.size() == 3) {
            ::close(holderFd);
            holderFd = -1;
        }
        return true;
    });
    running.start(port);
    QVERIFY(running.waitListening());
    QCOMPARE(running.port(), port);
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        QCOMPARE(waits, (QList<int>{1000, 1000, 1000}));
    }
    QCOMPARE(countLog(QStringLiteral("ERROR on binding")), 3);
    Client client(port);
    client.send(frameOf(message("ADT_A01", "bound")));
    QCOMPARE(msaOf(client.nextFrame()).value(1), QStringLiteral("bound"));
}

void MedicalListenerTest::portThatCannotBeBoundIsReported_data()
{
    QTest::addColumn<bool>("heldByListener");
    QTest::newRow("another program holds the port") << false;
    QTest::newRow("another listener of this program holds it") << true;
}

// While the port is held the listener says why (bindingChanged, bindError)
// and tries again; once the holder lets it go, it binds and the reason goes.
void MedicalListenerTest::portThatCannotBeBoundIsReported()
{
    QFETCH(bool, heldByListener);
    int port = 0;
    int holder = -1;
    std::unique_ptr<RunningListener> first;
    if (heldByListener) {
        first = std::make_unique<RunningListener>();
        first->start();
        QVERIFY(first->waitListening());
        port = first->port();
    } else {
        holder = holdLoopbackPort(port);
        QVERIFY(holder >= 0);
    }

    RunningListener second;
    std::atomic_int changes{0};
    QObject::connect(second.listener, &MedicalListener::bindingChanged, second.listener, [&] { ++changes; },
                     Qt::DirectConnection);
    second.start(port);
    QTRY_COMPARE_WITH_TIMEOUT(second.listener->bindError(), socketErrorText(EADDRINUSE), HangLimit::kMs);
    QCOMPARE(changes.load(), 1);
    QCOMPARE(second.listener->listeningPort(), 0);
    // Retried: told once, not at every attempt.
    QTRY_VERIFY_WITH_TIMEOUT(countLog(QStringLiteral("ERROR on binding port %1").arg(port)) >= 2, HangLimit::kMs);
    QCOMPARE(changes.load(), 1);

    if (first)
        QVERIFY(first->stop());
    else
        ::close(holder);
    QVERIFY(second.waitListening());
    QCOMPARE(second.port(), port);
    QTRY_COMPARE_WITH_TIMEOUT(changes.load(), 2, HangLimit::kMs);
    QVERIFY(second.listener->bindError().isEmpty());
    Client client(port);
    client.send(frameOf(message("ADT_A01", "bound")));
    QCOMPARE(msaOf(client.nextFrame()).value(1), QStringLiteral("bound"));
}

void MedicalListenerTest::oversizeFrameDropsClient()
{
    RunningListener running;
    running.listener->setMaxFrameBytes(2000);
    running.start();
    QVERIFY(running.waitListening());
    {
        Client client(running.port());
        client.send("\x0B" + message("ADT_A01", "big") + QByteArray(4000, 'x'));
        QVERIFY(client.closedByPeer());
    }
    QVERIFY(countLog(QStringLiteral("frame too large")) == 1);
    Client next(running.port());
    next.send(frameOf(message("ADT_A01", "small")));
    QCOMPARE(msaOf(next.nextFrame()).value(1), QStringLiteral("small"));
}

void MedicalListenerTest::idleClientDropped()
{
    RunningListener running;
    running.listener->setIdleTimeoutMs(100);
    running.start();
    QVERIFY(running.waitListening());
    Client silent(running.port());
    QVERIFY(silent.closedByPeer());
    QTRY_VERIFY(!running.listener->clientConnected);
    QVERIFY(countLog(QStringLiteral("idle time-out")) == 1);
    Client next(running.port());
    next.send(frameOf(message("ADT_A01", "awake")));
    QCOMPARE(msaOf(next.nextFrame()).value(1), QStringLiteral("awake"));
}

// Regression: the idle time-out applied to each wait, so a sender trickling one
// byte every 150 ms held the single-client listener for ever. The listener's
// clock is the sender's pace: each time the listener looks at it, 150 ms have
// passed and the sender has sent one more byte of a frame that would end only
// after some seventy more.
void MedicalListenerTest::tricklingSenderDropped()
{
    const QByteArray frame = frameOf(message("ADT_A01", "slow"));
    std::atomic<int> slowFd{-1};
    std::atomic<int> sent{1};
    std::atomic<qint64> now{1000};
    RunningListener running;
    running.listener->setIdleTimeoutMs(60000); // not what ends it
    running.listener->setFrameTimeoutMs(200);
    running.listener->setClock([&] {
        const int fd = slowFd.load();
        const int at = sent.load();
        if (fd >= 0 && at < frame.size() && ::send(fd, frame.constData() + at, 1, MSG_NOSIGNAL) == 1)
            sent = at + 1;
        return now += 150;
    });
    running.start();
    QVERIFY(running.waitListening());
    {
        Client slow(running.port());
        slowFd = slow.fd();
        slow.send(frame.left(1));
        QVERIFY(slow.closedByPeer());
        slowFd = -1;
    }
    QVERIFY(sent.load() < frame.size());
    QCOMPARE(countLog(QStringLiteral("frame time-out")), 1);
    QVERIFY(running.receiver->taken().isEmpty());
    Client next(running.port());
    next.send(frameOf(message("ADT_A01", "prompt")));
    QCOMPARE(msaOf(next.nextFrame()).value(1), QStringLiteral("prompt"));
}

void MedicalListenerTest::refusedSender()
{
    RunningListener running;
    running.listener->setAllowedSenders({QStringLiteral("10.20.30.40")});
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    client.send(frameOf(message("ADT_A01", "intruder")));
    QVERIFY(client.closedByPeer());
    QCOMPARE(countLog(QStringLiteral("127.0.0.1 refused")), 1);
    QVERIFY(running.receiver->taken().isEmpty());
    QVERIFY(!running.listener->clientConnected);
}

// A host that keeps knocking is logged once a minute, not once a try.
void MedicalListenerTest::refusedSenderLoggedOnceAMinute()
{
    auto now = std::make_shared<std::atomic<qint64>>(1000);
    RunningListener running;
    running.listener->setAllowedSenders({QStringLiteral("10.20.30.40")});
    running.listener->setClock([now] { return now->load(); });
    running.start();
    QVERIFY(running.waitListening());
    const auto knock = [&running] {
        Client client(running.port());
        return client.connected() && client.closedByPeer();
    };
    QVERIFY(knock());
    QVERIFY(knock());
    *now += MedicalListener::kRefusalLogIntervalMs - 1;
    QVERIFY(knock());
    QCOMPARE(countLog(QStringLiteral("127.0.0.1 refused")), 1);
    *now += 1;
    QVERIFY(knock());
    QCOMPARE(countLog(QStringLiteral("127.0.0.1 refused")), 2);
}

// The acknowledgement echoes a control ID whole; the log gets a bounded,
// single-line part of it and of the structure.
void MedicalListenerTest::longControlIdLoggedCut()
{
    const QByteArray id = QByteArray("ID") + QByteArray(100 * 1000, 'x');
    const QByteArray structure = QByteArray("ORU_") + QByteArray(5000, 'y');
    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    Client client(running.port());
    client.send(frameOf(message(structure, id)));
    const QStringList msa = msaOf(client.nextFrame());
    QCOMPARE(msa.value(0), QStringLiteral("AR"));
    QCOMPARE(msa.value(1).toLatin1(), id);
    const QString shown = QString::fromLatin1(id.left(HL7::kLoggedFieldLength)) + QStringLiteral("...");
    QTRY_COMPARE(countLog(shown), 1);
    for (const QString &line : logLines())
        QVERIFY2(line.size() < 400, qPrintable(line.left(100)));
    QCOMPARE(HL7::loggableField(QStringLiteral("A\nB\r\x7f")), QStringLiteral("A?B??"));
    QCOMPARE(HL7::loggableField(QStringLiteral("MSG0007")), QStringLiteral("MSG0007"));
}

// Without allowed senders the port is bound to 127.0.0.1 alone, so it cannot
// even be reached on another address; with some it is bound to every
// interface, and a peer is still judged by its own address.
void MedicalListenerTest::allowedSendersDecideTheBoundInterfaces()
{
    {
        RunningListener running;
        running.start();
        QVERIFY(running.waitListening());
        QVERIFY(!Client(running.port(), nullptr, "127.0.0.2").connected());
        Client local(running.port());
        QVERIFY(local.connected());
        local.send(frameOf(message("ADT_A01", "local")));
        QCOMPARE(msaOf(local.nextFrame()).value(1), QStringLiteral("local"));
        QTRY_COMPARE(countLog(QStringLiteral("of 127.0.0.1")), 1);
    }

    RunningListener running;
    running.listener->setAllowedSenders({QStringLiteral(" 127.0.0.2 "), QStringLiteral("ward-pc")});
    running.start();
    QVERIFY(running.waitListening());
    QTRY_COMPARE(countLog(QStringLiteral("of 0.0.0.0")), 1);
    QCOMPARE(countLog(QStringLiteral("ward-pc")), 1);
    {
        Client listed(running.port(), "127.0.0.2");
        QVERIFY(listed.connected());
        listed.send(frameOf(message("ADT_A01", "listed")));
        QCOMPARE(msaOf(listed.nextFrame()).value(1), QStringLiteral("listed"));
    }
    QTRY_VERIFY(!running.listener->clientConnected);
    Client other(running.port(), "127.0.0.3");
    QVERIFY(other.connected());
    other.send(frameOf(message("ADT_A01", "other")));
    QVERIFY(other.closedByPeer());
    QCOMPARE(countLog(QStringLiteral("127.0.0.3 refused")), 1);
    QCOMPARE(running.receiver->takenIds(), QStringList{QStringLiteral("listed")});
}

void MedicalListenerTest::realPeerMllpSend()
{
    const QString tool = QStringLiteral("/usr/bin/mllp_send");
    KL_REQUIRE_PEER(PeerCheck::programExists(tool),
                    "python3-hl7's mllp_send is not installed (scripts/install-deps.sh)");
    const QStringList samples{"adt_a01.hl7", "adt_a03.hl7", "adt_a04.hl7", "adt_a08.hl7",
                              "adt_a08_latin1.hl7", "adt_a17.hl7", "adt_a39.hl7"};
    QTemporaryDir dir;
    QFile stream(dir.filePath(QStringLiteral("stream.mllp")));
    QVERIFY(stream.open(QIODevice::WriteOnly));
    QStringList controlIds;
    for (const QString &name : samples) {
        QByteArray text = readSample(name);
        QVERIFY2(!text.isEmpty(), qPrintable(name));
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
        controlIds << QString::fromLatin1(text.split('|').value(9));
        stream.write(frameOf(text));
    }
    stream.close();

    RunningListener running;
    running.start();
    QVERIFY(running.waitListening());
    QProcess peer;
    peer.start(tool, {QStringLiteral("-p"), QString::number(running.port()), QStringLiteral("-f"),
                      stream.fileName(), QStringLiteral("127.0.0.1")});
    QVERIFY(peer.waitForFinished(HangLimit::kMs));
    QCOMPARE(peer.exitCode(), 0);
    const QByteArray out = peer.readAllStandardOutput();
    QStringList acked;
    QStringList codes;
    for (const QByteArray &line : out.split('\r')) {
        const QByteArray trimmed = line.trimmed();
        const int at = trimmed.indexOf("MSA|");
        if (at < 0)
            continue;
        const QStringList msa = QString::fromLatin1(trimmed.mid(at)).split(QLatin1Char('|'));
        codes << msa.value(1);
        acked << QString(msa.value(2)).remove(QChar(0x1C)); // the tool prints the frame's end
    }
    // One AA per message, matched on MSA-2, the message's MSH-10; adt_a04
    // names no structure (MSH-9 "ADT^A04") and is read as ADT_A01.
    QCOMPARE(acked, controlIds);
    QCOMPARE(codes.size(), samples.size());
    QCOMPARE(codes.filter(QRegularExpression(QStringLiteral("^AA$"))).size(), samples.size());
    QCOMPARE(running.receiver->takenIds(), controlIds);
    QCOMPARE(running.receiver->taken().value(2).structure, QStringLiteral("ADT_A01"));
}

QTEST_GUILESS_MAIN(MedicalListenerTest)
#include "MedicalListenerTest.moc"
