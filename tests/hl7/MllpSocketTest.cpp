// The MLLP framer and the socket layer on socket pairs and loopback ports.

#include <QtTest>

#include <sys/socket.h>
#include <sys/eventfd.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "hl7/HL7Exception.h"
#include "hl7/HL7SocketConnection.h"
#include "hl7/HL7SocketServer.h"
#include "hl7/MllpFramer.h"

namespace {

// The result is three bytes longer than the text: one start byte and two end bytes. Joining
// QByteArrays goes by length, so a NUL inside the text survives.
QByteArray frameOf(const QByteArray &text)
{
    return QByteArray("\x0B") + text + QByteArray("\x1C\x0D");
}

/// A 1000-byte message text of CR-separated segments.
QByteArray thousandByteMessage()
{
    QByteArray text = "MSH|^~\\&|LAB||kelpa||20240105083000||ADT^A01^ADT_A01|1|P|2.4";
    int n = 0;
    while (text.size() < 1000)
        text += "\rOBX|" + QByteArray::number(++n) + "|ST|x||value";
    // The loop stops at or past 1000 bytes, so the cut may fall inside the last segment. The exact
    // length matters more than a well-formed ending, because tests compute offsets into the frame
    // from it.
    text.truncate(1000);
    return text;
}

// A send() may take only part of the bytes, so the loop goes on from where the last one stopped.
// On an error it returns silently, and the test then notices the shortfall on the reading side.
// MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
void writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

// One end is wrapped in the connection under test, the other is a bare descriptor that the test
// drives as the remote side. A test that closes peer itself must set it to -1, or the destructor
// closes that number a second time.
struct SocketPair
{
    SocketPair()
    {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
        connection = std::make_unique<HL7SocketConnection>(FileDescriptor(fds[0]));
        peer = fds[1];
    }
    ~SocketPair()
    {
        if (peer >= 0)
            ::close(peer);
    }
    std::unique_ptr<HL7SocketConnection> connection;
    int peer = -1;
};

/// A listening socket on a free loopback port, held for the test's length.
int holdPort(int *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() then reads back which one it was. The
    // caller closes the returned descriptor.
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row.
class MllpSocketTest : public QObject
{
    Q_OBJECT

private slots:
    void framerSplitAtEveryPosition();
    void framerStream_data();
    void framerStream();
    void framerSizeLimit();
    void readInPiecesOverSocket_data();
    void readInPiecesOverSocket();
    void readEndings();
    void tricklingSenderHitsTheFrameDeadline();
    void frameDeadlineCoversOneFrameNotTheGaps();
    void writeFramesWholeText();
    void writeToClosedPeer();
    void bindToHeldPort();
    void boundInterfaces_data();
    void boundInterfaces();
    void acceptEndsOnShutdownFromOtherThread();
};

// The frame is 4 junk bytes, 1 start byte, 1000 text bytes and 2 end bytes, 1007 in all, so cuts 0
// to 1007 include an empty first part and an empty second part.
void MllpSocketTest::framerSplitAtEveryPosition()
{
    const QByteArray text = thousandByteMessage();
    const QByteArray frame = "junk" + frameOf(text);
    for (int cut = 0; cut <= frame.size(); ++cut) {
        MllpFramer framer;
        QByteArray out;
        framer.append(frame.left(cut));
        const bool early = framer.takeFrame(out);
        // A frame may come out of the first part only when that part is the whole input. At cut
        // 1006 the final 0x0D is still missing, so nothing may be returned yet.
        QVERIFY2(!early || cut == frame.size(), qPrintable(QString::number(cut)));
        framer.append(frame.mid(cut));
        if (!early)
            QVERIFY2(framer.takeFrame(out), qPrintable(QString::number(cut)));
        QCOMPARE(out, text);
        // The junk before the start byte must be gone as well, not just the frame.
        QCOMPARE(framer.pendingBytes(), 0);
    }
}

void MllpSocketTest::framerStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("left");

    // The 0x1C 0x0D pair here comes before any start byte, so it must not count as the end of a
    // frame.
    QTest::newRow("bytes before the start byte ignored")
        << QByteArray("\r\n garbage\x1C\x0D" "\x0B" "MSH|a\x1C\x0D") << QList<QByteArray>{"MSH|a"} << 0;
    QTest::newRow("two frames in one read")
        << QByteArray("\x0B" "MSH|1\x1C\x0D\x0B" "MSH|2\x1C\x0D") << QList<QByteArray>{"MSH|1", "MSH|2"} << 0;
    // The 5 bytes left are the start byte and "MSH|", so pendingBytes() counts the start byte of
    // an open frame.
    QTest::newRow("start of the next frame kept")
        << QByteArray("\x0B" "MSH|1\x1C\x0D\x0B" "MSH|") << QList<QByteArray>{"MSH|1"} << 5;
    // Only 0x1C directly followed by 0x0D ends a frame: of the two 0x1C in a row, the first is
    // text and the second belongs to the end. The literals are split because a hex escape swallows
    // following hex digits such as A or B, and a length is passed because the text holds a NUL.
    QTest::newRow("lone 0x1C and NUL are text")
        << QByteArray("\x0B" "A\x1C" "B\0C\x1C\x1C\x0D", 10) << QList<QByteArray>{QByteArray("A\x1C" "B\0C\x1C", 6)} << 0;
    // An empty frame still counts as a frame: takeFrame() must return true with an empty text.
    QTest::newRow("empty frame") << QByteArray("\x0B\x1C\x0D") << QList<QByteArray>{""} << 0;
}

void MllpSocketTest::framerStream()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, left);
    MllpFramer framer;
    framer.append(stream);
    QList<QByteArray> got;
    QByteArray out;
    // takeFrame() hands out one frame per call, so it is called until it returns false.
    while (framer.takeFrame(out))
        got.append(out);
    QCOMPARE(got, frames);
    QCOMPARE(framer.pendingBytes(), left);
}

void MllpSocketTest::framerSizeLimit()
{
    // The limit applies to the text alone: 10 bytes of text fit a limit of 10 although the frame
    // has 13.
    MllpFramer fits(10);
    QByteArray out;
    fits.append(frameOf(QByteArray(10, 'x')));
    QVERIFY(fits.takeFrame(out));
    QCOMPARE(out.size(), 10);

    MllpFramer whole(10);
    whole.append(frameOf(QByteArray(11, 'x')));
    QVERIFY(!whole.takeFrame(out));
    QVERIFY(whole.overflowed());

    // A frame that never ends is caught while it grows, not when it ends.
    MllpFramer growing(100);
    growing.append("\x0B");
    // Twenty pieces would make 200 bytes, twice the limit. The bound on i only keeps the test from
    // looping forever should the overflow not be noticed.
    for (int i = 0; i < 20 && !growing.overflowed(); ++i) {
        growing.append(QByteArray(10, 'x'));
        growing.takeFrame(out);
    }
    QVERIFY(growing.overflowed());
    // After an overflow the collected bytes are dropped, so an oversized frame does not stay in
    // memory.
    QCOMPARE(growing.pendingBytes(), 0);
}

void MllpSocketTest::readInPiecesOverSocket_data()
{
    QTest::addColumn<int>("cut1");
    QTest::addColumn<int>("cut2");
    // Positions in the frame 0x0B + 1000 bytes + 0x1C 0x0D.
    QTest::newRow("right after 0x0B") << 1 << 500;
    // The start byte is at offset 0, the text at 1 to 1000, 0x1C at 1001 and 0x0D at 1002. A cut
    // at 1002 therefore leaves 0x0D as the first byte of the last piece.
    QTest::newRow("between 0x1C and 0x0D") << 300 << 1002;
    QTest::newRow("before 0x1C") << 1 << 1001;
    QTest::newRow("middle") << 333 << 666;
}

void MllpSocketTest::readInPiecesOverSocket()
{
    QFETCH(int, cut1);
    QFETCH(int, cut2);
    const QByteArray text = thousandByteMessage();
    // The second frame arrives together with the end of the first, so the connection has to keep
    // the surplus bytes for the next call.
    const QByteArray frame = frameOf(text) + frameOf("MSH|next");
    SocketPair pair;
    std::thread writer([&] {
        writeAll(pair.peer, frame.left(cut1));
        // The pauses make it likely that the reader sees separate pieces; the expected result is
        // the same if they arrive together.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeAll(pair.peer, frame.mid(cut1, cut2 - cut1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeAll(pair.peer, frame.mid(cut2));
    });
    QByteArray out;
    MllpReadStatus status;
    // The return value is the length of the text without the three framing bytes.
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), 1000);
    QCOMPARE(out, text);
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), 8);
    QCOMPARE(out, QByteArray("MSH|next"));
    writer.join();
}

// The return value separates a closed peer (0) from the other endings (-1), and the status tells
// those apart. Each block uses a new pair, so no ending affects the next.
void MllpSocketTest::readEndings()
{
    QByteArray out;
    MllpReadStatus status;
    {
        SocketPair pair;
        // Half a frame followed by a close is reported as Closed, not as a short message.
        writeAll(pair.peer, "\x0B" "MSH|half");
        ::close(pair.peer);
        pair.peer = -1;
        QCOMPARE(readMllpMessage(*pair.connection, out, &status), 0);
        QCOMPARE(status, MllpReadStatus::Closed);
    }
    {
        SocketPair pair;
        pair.connection->idleTimeoutMs = 30;
        QCOMPARE(readMllpMessage(*pair.connection, out, &status), -1);
        QCOMPARE(status, MllpReadStatus::TimedOut);
    }
    {
        SocketPair pair;
        // An eventfd created with count 1 is readable at once, so the read is woken without a
        // second thread.
        pair.connection->wakeFd = ::eventfd(1, 0);
        QCOMPARE(readMllpMessage(*pair.connection, out, &status), -1);
        QCOMPARE(status, MllpReadStatus::Woken);
        ::close(pair.connection->wakeFd);
    }
    {
        SocketPair pair;
        pair.connection->framer.setMaxFrameBytes(100);
        writeAll(pair.peer, "\x0B" + QByteArray(200, 'x'));
        QCOMPARE(readMllpMessage(*pair.connection, out, &status), -1);
        QCOMPARE(status, MllpReadStatus::TooLarge);
    }
    {
        // Shutting the socket down from another thread ends a blocked read.
        SocketPair pair;
        // The handle is copied out first, so the thread uses a plain number and never touches the
        // connection object.
        const int handle = pair.connection->handle();
        std::thread stopper([handle] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            shutdownSocket(handle);
        });
        QVERIFY(readMllpMessage(*pair.connection, out, &status) <= 0);
        stopper.join();
    }
}

// Regression: the idle time-out applied to each wait, so a sender that sent one
// byte every 150 ms kept a 200 ms time-out from ever firing. The reader's
// clock here is the sender's pace: each time the reader looks at it, 150 ms
// have passed and one more byte has been sent.
void MllpSocketTest::tricklingSenderHitsTheFrameDeadline()
{
    SocketPair pair;
    pair.connection->idleTimeoutMs = 200;
    pair.connection->frameTimeoutMs = 200;
    // The frame has 58 bytes; at 150 ms a byte it would need over eight seconds to complete.
    const QByteArray frame = frameOf("MSH|^~\\&|SLOW|WARD|kelpa||2024||ADT^A01^ADT_A01|1|P|2.4");
    int sent = 1;
    writeAll(pair.peer, frame.left(sent));
    qint64 now = 1000;
    // Successive looks give 1150, 1300, 1450 and so on. Two looks after any given one, 300 ms have
    // passed, which is beyond the 200 ms limit. No real waiting is involved.
    pair.connection->clockMs = [&] {
        if (sent < frame.size())
            writeAll(pair.peer, frame.mid(sent++, 1));
        now += 150;
        return now;
    };
    QByteArray out;
    MllpReadStatus status = MllpReadStatus::Message;
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), -1);
    QCOMPARE(status, MllpReadStatus::FrameTimedOut);
    QVERIFY(sent < frame.size()); // dropped long before the frame could end
}

void MllpSocketTest::frameDeadlineCoversOneFrameNotTheGaps()
{
    SocketPair pair;
    pair.connection->idleTimeoutMs = 0;
    pair.connection->frameTimeoutMs = 200;
    qint64 now = 1000;
    // The clock stands still unless the test moves now, so a slow machine cannot trip the
    // deadline.
    pair.connection->clockMs = [&] { return now; };
    QByteArray out;
    MllpReadStatus status;

    // The second frame begins in the read of the first: its time runs from
    // there, and it ends within it.
    writeAll(pair.peer, frameOf("MSH|1") + "\x0B" "MSH|");
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), 5);
    // This uses 150 of the 200 ms that the open second frame has; the read below must still
    // succeed.
    now += 150;
    writeAll(pair.peer, QByteArray("2\x1C\x0D"));
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), 5);
    QCOMPARE(out, QByteArray("MSH|2"));

    // A silence between frames, far longer than a frame may take, is the
    // idle time-out's business only.
    now += 60000;
    writeAll(pair.peer, frameOf("MSH|3"));
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), 5);
    QCOMPARE(status, MllpReadStatus::Message);

    // A frame that is still open when its time is up ends the read, however
    // the bytes came.
    writeAll(pair.peer, "\x0B" "MSH|4");
    // Each look now moves the clock by 250 ms, more than a whole frame is allowed.
    pair.connection->clockMs = [&] { return now += 250; };
    QCOMPARE(readMllpMessage(*pair.connection, out, &status), -1);
    QCOMPARE(status, MllpReadStatus::FrameTimedOut);
}

void MllpSocketTest::writeFramesWholeText()
{
    SocketPair pair;
    // Large enough that one send() cannot take it whole on a socket pair.
    QByteArray text(3 * 1024 * 1024, 'a');
    // The NUL shows that the text is sent by its length; treated as a C string it would end after
    // 10 bytes.
    text[10] = '\0';
    QByteArray received;
    // The reader must run alongside the write: once the socket buffer is full, a blocking send
    // waits until someone drains it.
    std::thread reader([&] {
        char buffer[65536];
        // The connection stays open after the write, so the loop has to stop at the expected size
        // instead of waiting for an end of stream.
        while (received.size() < text.size() + 3) {
            const ssize_t n = ::recv(pair.peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, int(n));
        }
    });
    // Unlike the read, the write counts the framing bytes in its result.
    QCOMPARE(writeMllpMessage(*pair.connection, text), qint64(text.size() + 3));
    reader.join();
    QCOMPARE(received, frameOf(text));
}

// The frame for "MSH|x" is 5 + 3 = 8 bytes, so any result below 8 means it was not sent whole.
void MllpSocketTest::writeToClosedPeer()
{
    SocketPair pair;
    ::close(pair.peer);
    pair.peer = -1;
    // Without MSG_NOSIGNAL this would end the test process with SIGPIPE.
    QVERIFY(writeMllpMessage(*pair.connection, "MSH|x") < 8);
}

void MllpSocketTest::bindToHeldPort()
{
    int port = 0;
    const int holder = holdPort(&port);
    // A failed bind does not throw from the constructor; it shows in isValid() and errorText(),
    // and run() throws later.
    HL7SocketServer server(port);
    QVERIFY(!server.isValid());
    QVERIFY(server.errorText().contains(QLatin1String("ERROR on binding")));
    try {
        server.run();
        QFAIL("accept on an unbound server succeeded");
    } catch (const HL7Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("HL7SocketServer::run() ERROR on accept."));
    }
    ::close(holder);

    // With the holder closed the same port can be bound, which shows that the held port caused the
    // failure above.
    HL7SocketServer free(port);
    QVERIFY(free.isValid());
    QCOMPARE(free.boundPort(), port);
}

void MllpSocketTest::boundInterfaces_data()
{
    QTest::addColumn<int>("interfaces");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("reachedOnOtherLoopback");
    QTest::newRow("loopback") << int(HL7SocketServer::Interfaces::Loopback) << "127.0.0.1" << false;
    QTest::newRow("all") << int(HL7SocketServer::Interfaces::All) << "0.0.0.0" << true;
}

// The address bound decides who can connect at all: bound to 127.0.0.1 the
// port cannot be reached on another address, not even 127.0.0.2.
void MllpSocketTest::boundInterfaces()
{
    QFETCH(int, interfaces);
    QFETCH(QString, address);
    QFETCH(bool, reachedOnOtherLoopback);
    HL7SocketServer server(0, HL7SocketServer::Interfaces(interfaces));
    QVERIFY(server.isValid());
    // Listening is enough for this test: the kernel completes connections into the backlog without
    // an accept.
    QVERIFY(server.startListening());
    QCOMPARE(server.boundAddress(), address);
    const auto connects = [&server](const char *to) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(server.boundPort()));
        ::inet_pton(AF_INET, to, &a.sin_addr);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    };
    QVERIFY(connects("127.0.0.1"));
    QCOMPARE(connects("127.0.0.2"), reachedOnOtherLoopback);
}

void MllpSocketTest::acceptEndsOnShutdownFromOtherThread()
{
    // Round 0 shuts the listening socket down, round 1 signals the eventfd; both must make run()
    // throw.
    for (int viaWake = 0; viaWake < 2; ++viaWake) {
        HL7SocketServer server(0);
        QVERIFY(server.isValid());
        const int wake = ::eventfd(0, 0);
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (viaWake) {
                // A write to an eventfd takes an 8-byte integer, which is added to its counter and
                // makes it readable.
                const std::uint64_t one = 1;
                QVERIFY(::write(wake, &one, sizeof one) == sizeof one);
            } else {
                shutdownSocket(server.handle());
            }
        });
        QVERIFY_EXCEPTION_THROWN(server.run(wake), HL7Exception);
        // The thread holds references to server and wake, so it must finish before either goes
        // away.
        stopper.join();
        ::close(wake);
    }
}

QTEST_GUILESS_MAIN(MllpSocketTest)
#include "MllpSocketTest.moc"
