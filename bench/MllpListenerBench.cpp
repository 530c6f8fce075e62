// Round trips through the HL7 listener over loopback: one sender that waits
// for each acknowledgement, then four senders queued on the single-client
// listener. Prints messages per second and latency percentiles; exits 1 when
// a message went unanswered or p99 is over 2 ms.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "hl7/MedicalListener.h"
#include "hl7/MllpFramer.h"
#include "medical/MedicalRecordReceiver.h"

namespace {

// Builds one ADT^A01 message whose control id is C followed by n, so runSender can tell which
// message an acknowledgement answers: n = 7 gives C7. Segments are parted by a carriage return,
// and the MLLP frame bytes are added by the caller.
QByteArray messageText(int n)
{
    return "MSH|^~\\&|LAB|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|C" + QByteArray::number(n)
        + "|P|2.4\rEVN|A01|20240105082900\rPID|1||100234^^^HOSP^MR||Doe^John||19700312|M\r"
          "PV1|1|I|W3^12^2||||1234^House^Gregory";
}

struct SenderResult
{
    // Holds round trips from a sender's second answer on. The first goes to queueWaitUs, so time
    // spent in the queue does not distort the percentiles.
    std::vector<double> latenciesUs;
    double queueWaitUs = 0;
    int answered = 0;
};

// Sends count messages numbered from first over one blocking connection, each only after the
// previous answer. A failed connect, send or receive ends the run early with what was gathered so
// far, and the shortfall in answered makes report() fail.
SenderResult runSender(int port, int first, int count)
{
    SenderResult result;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return result;
    }
    // Lives across the loop because TCP keeps no message borders: bytes received beyond one frame
    // stay here for the next takeFrame.
    MllpFramer framer;
    char buffer[4096];
    for (int i = 0; i < count; ++i) {
        const QByteArray frame = "\x0B" + messageText(first + i) + "\x1C\x0D";
        QElapsedTimer timer;
        timer.start();
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        if (::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
            break;
        QByteArray ack;
        bool ok = true;
        while (!framer.takeFrame(ack)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ok = false;
                break;
            }
            framer.append(QByteArray(buffer, int(n)));
        }
        if (!ok)
            break;
        // Read before the acknowledgement is searched, so the check itself is not timed.
        const double us = timer.nsecsElapsed() / 1000.0;
        if (ack.contains("MSA|AA|C" + QByteArray::number(first + i))) {
            ++result.answered;
            // The first answer of a queued sender includes its wait for the
            // senders before it.
            if (i == 0)
                result.queueWaitUs = us;
            else
                result.latenciesUs.push_back(us);
        }
    }
    ::close(fd);
    return result;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[index];
}

bool report(const char *name, const std::vector<SenderResult> &results, int total, double seconds)
{
    std::vector<double> all;
    int answered = 0;
    double maxQueue = 0;
    for (const SenderResult &r : results) {
        all.insert(all.end(), r.latenciesUs.begin(), r.latenciesUs.end());
        answered += r.answered;
        maxQueue = std::max(maxQueue, r.queueWaitUs);
    }
    const double p99 = percentile(all, 0.99);
    std::printf("%s: %d/%d answered, %.0f msg/s, p50 %.0f us, p99 %.0f us, max %.0f us, "
                "longest queue wait %.1f ms\n",
                name, answered, total, answered / seconds, percentile(all, 0.5), p99,
                percentile(all, 1.0), maxQueue / 1000.0);
    return answered == total && p99 < 2000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Per-message logging would measure the logger, not the listener.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QThread thread;
    // Created without a parent, since Qt refuses to move a child object to another thread.
    auto *listener = new MedicalListener;
    // The whole road of a message: the record is built as in the program.
    listener->setReceiver(std::make_shared<MedicalRecordReceiver>());
    listener->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, listener, [listener] { listener->listen(0); });
    thread.start();
    // The listener starts on its own thread, so the port is polled until it is no longer 0; a
    // sender started earlier would have no port to connect to.
    while (listener->listeningPort() == 0)
        QThread::msleep(5);
    const int port = listener->listeningPort();

    constexpr int kMessages = 10000;
    bool ok = true;
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<SenderResult> results{runSender(port, 0, kMessages)};
        ok = report("1 sender", results, kMessages, timer.nsecsElapsed() / 1e9) && ok;
    }
    {
        constexpr int kSenders = 4;
        std::vector<SenderResult> results(kSenders);
        std::vector<std::thread> senders;
        QElapsedTimer timer;
        timer.start();
        for (int s = 0; s < kSenders; ++s)
            senders.emplace_back([&results, s, port] {
                // Each thread writes only its own element and the vector keeps its size, so no
                // lock is needed; the joins come before the results are read. Numbers do not
                // overlap: sender 0 uses 100000 to 102499, sender 3 uses 400000 to 402499.
                results[size_t(s)] = runSender(port, 100000 * (s + 1), kMessages / kSenders);
            });
        for (std::thread &t : senders)
            t.join();
        // report() stands left of && so that its line is printed even when the first run failed.
        ok = report("4 queued senders", results, kMessages, timer.nsecsElapsed() / 1e9) && ok;
    }

    thread.requestInterruption();
    listener->closeSockets();
    thread.quit();
    // The listener may be deleted from this thread only once its own thread has ended.
    thread.wait();
    delete listener;
    return ok ? 0 : 1;
}
