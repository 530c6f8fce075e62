// The phone server under slow clients, on 127.0.0.1 only, for 4 worker threads
// and for the thread count the server uses (WebServer::defaultThreadCount):
//
// 1. slowhttptest -H -c 200 -i 3 -r 50 -l 30 (slow heads from 127.0.0.1) while a
//    logged-in phone (127.0.0.2) fetches mc.html every 100 ms: target at least
//    95 % of the probes answered within 1 s during the attack, and 100 %
//    within 5 s in the 5 s after it.
// 2. 10 phones (127.0.0.3 to 127.0.0.12) ask for the screen picture at 10 Hz
//    for 10 s: the screen grabs per second (at most 10: phones polling within
//    100 ms share one) and the 95th percentile of the answer time.
// 3. Stopping the server with 40 slow heads and an upload in flight: target
//    at most 2000 ms.
//
// The screen pictures need a real X screen: with DISPLAY set the bench runs on
// it (e.g. under tests/private_x.sh), else the picture figures stay at 0.

#include "app/Settings.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/WebServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int connectFrom(const char *source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request; the whole answer, or empty when none came within the time.
QByteArray request(const char *source, quint16 port, const QByteArray &text, int timeoutMs)
{
    const auto start = Clock::now();
    const int fd = connectFrom(source, port);
    if (fd < 0)
        return QByteArray();
    ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL);
    QByteArray answer;
    char buffer[65536];
    for (;;) {
        const int left = timeoutMs - int(msSince(start));
        pollfd wait{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, left) <= 0) {
            answer.clear();
            break;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, int(got));
    }
    ::close(fd);
    return answer;
}

QString logIn(quint16 port, int pin)
{
    const QByteArray answer = request("127.0.0.2", port,
                                      "POST /kmc/?action=login&username=bench&password=" + QByteArray::number(pin)
                                          + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                                      5000);
    return QRegularExpression(QStringLiteral("kl_session=([0-9a-f]{32})")).match(QString::fromLatin1(answer)).captured(1);
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

struct Figures {
    int threads = 0;
    double attackWithin1s = 0; // share of probes
    int attackProbes = 0;
    double afterWithin5s = 0;
    int afterProbes = 0;
    double grabsPerSecond = 0;
    double pictureP95Ms = 0;
    int pictures = 0;
    double stopMs = 0;
};

Figures measure(MobileCollaboration *service, int threads, const QString &www)
{
    Figures figures;
    figures.threads = threads;
    WebServer server(service);
    server.setThreadCount(threads);
    server.setStreamPort(0);
    server.setWwwPath(www);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    server.startServer();
    const quint16 port = quint16(server.listeningPort());
    const QByteArray cookie = "Cookie: kl_session=" + logIn(port, service->pin()).toLatin1() + "\r\n";
    const QByteArray probe = "GET /mc.html HTTP/1.1\r\n" + cookie + "\r\n";

    // 1. The attack, and a phone fetching its page every 100 ms.
    QProcess attack;
    attack.setProgram(QStringLiteral("slowhttptest"));
    attack.setArguments({QStringLiteral("-H"), QStringLiteral("-c"), QStringLiteral("200"), QStringLiteral("-i"),
                         QStringLiteral("3"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-l"),
                         QStringLiteral("30"), QStringLiteral("-u"), QStringLiteral("http://127.0.0.1:%1/mc.html").arg(port)});
    attack.start();
    attack.waitForStarted(10000);
    std::atomic<bool> attacking{true};
    std::mutex lock;
    std::vector<double> during;
    std::vector<double> after;
    std::thread prober([&] {
        while (attacking) {
            const auto start = Clock::now();
            const bool answered = request("127.0.0.2", port, probe, 5000).startsWith("HTTP/1.1 200");
            const double ms = answered ? msSince(start) : 1e9;
            {
                std::lock_guard<std::mutex> guard(lock);
                during.push_back(ms);
            }
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
        }
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            const auto start = Clock::now();
            const bool answered = request("127.0.0.2", port, probe, 5000).startsWith("HTTP/1.1 200");
            after.push_back(answered ? msSince(start) : 1e9);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
        }
    });
    // slowhttptest runs its 30 s (and ends its connections).
    while (!attack.waitForFinished(100))
        QCoreApplication::processEvents();
    attacking = false;
    prober.join();
    figures.attackProbes = int(during.size());
    figures.attackWithin1s = double(std::count_if(during.begin(), during.end(), [](double ms) { return ms <= 1000; }))
        / std::max<size_t>(1, during.size());
    figures.afterProbes = int(after.size());
    figures.afterWithin5s = double(std::count_if(after.begin(), after.end(), [](double ms) { return ms <= 5000; }))
        / std::max<size_t>(1, after.size());

    // 2. Ten phones polling the picture at 10 Hz for 10 s (the grab needs
    // the GUI thread's screen, which keeps its event loop running).
    const QByteArray picture = "GET /kmc/?action=getScreenCapture HTTP/1.1\r\n" + cookie + "\r\n";
    const int grabsBefore = server.screenGrabs();
    std::vector<double> latencies;
    std::vector<std::thread> pollers;
    const auto pollStart = Clock::now();
    for (int i = 0; i < 10; ++i) {
        pollers.emplace_back([&, i] {
            const QByteArray source = "127.0.0." + QByteArray::number(3 + i);
            while (msSince(pollStart) < 10000) {
                const auto start = Clock::now();
                const bool answered = request(source.constData(), port, picture, 5000).startsWith("HTTP/1.1 200");
                {
                    std::lock_guard<std::mutex> guard(lock);
                    latencies.push_back(answered ? msSince(start) : 5000);
                }
                std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
            }
        });
    }
    while (msSince(pollStart) < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (std::thread &poller : pollers)
        poller.join();
    figures.grabsPerSecond = (server.screenGrabs() - grabsBefore) / (msSince(pollStart) / 1000.0);
    figures.pictureP95Ms = percentile(latencies, 0.95);
    figures.pictures = int(latencies.size());

    // 3. Stopping with 40 slow heads (five peers, within their caps) and an
    // upload in flight.
    MobileCollaboration::setAcceptsFiles(true);
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const QByteArray source = "127.0.0." + QByteArray::number(20 + i / WebServer::connectionsPerPeer);
        const int fd = connectFrom(source.constData(), port);
        ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    const int upload = connectFrom("127.0.0.2", port);
    const QByteArray head = "POST /?s=b&action=fileUpload HTTP/1.1\r\n" + cookie
        + "Content-Length: 100000000\r\nContent-Type: multipart/form-data; boundary=b0\r\n\r\n"
          "--b0\r\nContent-Disposition: form-data; name=\"f\"; filename=\"half.bin\"\r\n\r\n"
        + QByteArray(1 << 20, 'h');
    ::send(upload, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stopStart = Clock::now();
    server.stopServer();
    figures.stopMs = msSince(stopStart);
    for (int fd : slow)
        ::close(fd);
    ::close(upload);
    MobileCollaboration::setAcceptsFiles(false);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform takes no screen pictures.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
    // The screen phones see: a window with a picture on it.
    QWidget board;
    board.setWindowFlags(Qt::FramelessWindowHint);
    board.setGeometry(QGuiApplication::primaryScreen()->geometry());
    board.setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0b3d91, stop:1 #9fd3ff);"));
    board.show();
    QCoreApplication::processEvents();
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    const QString www = QCoreApplication::applicationDirPath() + QStringLiteral("/www");
    if (QProcess::execute(QStringLiteral("slowhttptest"), {QStringLiteral("-h")}) < 0) {
        std::printf("slowhttptest is missing (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    bool met = true;
    for (const int threads : {4, WebServer::defaultThreadCount}) {
        const Figures f = measure(service, threads, www);
        std::printf("threads %d: probes answered within 1 s during the attack %.1f %% of %d (target >= 95 %%), "
                    "within 5 s after it %.1f %% of %d (target 100 %%)\n",
                    f.threads, 100 * f.attackWithin1s, f.attackProbes, 100 * f.afterWithin5s, f.afterProbes);
        std::printf("threads %d: 10 pollers at 10 Hz: %.1f screen grabs a second (at most 10), p95 %.1f ms over %d pictures\n",
                    f.threads, f.grabsPerSecond, f.pictureP95Ms, f.pictures);
        std::printf("threads %d: stop with 40 slow heads and an upload in flight %.0f ms (target 2000 ms)\n", f.threads,
                    f.stopMs);
        std::fflush(stdout);
        if (threads == WebServer::defaultThreadCount)
            met = f.attackWithin1s >= 0.95 && f.afterWithin5s >= 1.0 && f.stopMs <= 2000;
    }
    MobileCollaboration::stopService();
    std::printf("phone server targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
