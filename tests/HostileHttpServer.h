#pragma once

// A hostile HTTP server on a loopback address for the tests and benches of
// downloads: it reads one request head per connection and then plays one of
// a few ill-behaved answers (an endless chunked body, a body dripped one byte
// at a time) or a plain answer, at once or after a delay. Every connection is
// served on a thread of its own with blocking POSIX sockets, so the server
// keeps its pace while the client under test blocks its own thread, and its
// memory stays flat however much it sends. Addresses within 127.0.0.0/8 only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class HostileHttpServer
{
public:
    /// What one connection answers, chosen from its request target.
    struct Answer
    {
        enum class Kind {
            Plain,   ///< status, headers and body at once
            Endless, ///< a 200 head, then chunks of 64 KiB until the client goes
            Drip,    ///< a head announcing `dripBytes`, then one byte every `intervalMs`
        };
        Kind kind = Kind::Plain;
        QByteArray status = "200 OK";
        QByteArray headers; ///< further header lines, each ending in "\r\n"
        QByteArray body;
        int dripBytes = 1000;
        int intervalMs = 5000;
        /// Plain: how long the server waits before it answers, ms.
        int delayMs = 0;
    };

    using Handler = std::function<Answer(const QByteArray &target)>;

    /// Listens on `address` (127.0.0.x), any free port.
    explicit HostileHttpServer(Handler handler, const char *address = "127.0.0.1")
        : m_handler(std::move(handler)), m_address(QString::fromLatin1(address))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listener, 64) != 0)
            return;
        socklen_t length = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~HostileHttpServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        m_wake.notify_all();
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread &worker : m_workers)
            worker.join();
        ::close(m_listener);
    }

    bool isListening() const { return m_port > 0; }
    int port() const { return m_port; }
    QUrl url(const QString &target) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(m_address).arg(m_port).arg(target));
    }

    /// The request targets received, oldest first.
    QList<QByteArray> targets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }
    /// Connections whose client went away before the answer was complete.
    int abandoned() const { return m_abandoned.load(); }
    /// Connections whose answer was sent whole.
    int completed() const { return m_completed.load(); }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (fd < 0 || m_stop) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            m_open.push_back(fd);
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    /// Waits `ms` or until the server stops; false when it stops.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
    }

    static bool sendAll(int fd, const QByteArray &bytes)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    void serve(int fd)
    {
        QByteArray head;
        char buffer[4096];
        while (!head.contains("\r\n\r\n") && head.size() < 65536) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, int(n));
        }
        const QByteArray target = head.split(' ').value(1);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_targets.append(target);
        }
        const Answer answer = m_handler(target);
        bool whole = false;
        switch (answer.kind) {
        case Answer::Kind::Plain:
            if (answer.delayMs > 0 && !pause(answer.delayMs))
                break;
            whole = sendAll(fd, "HTTP/1.1 " + answer.status + "\r\nContent-Length: "
                                    + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n"
                                    + answer.headers + "\r\n" + answer.body);
            break;
        case Answer::Kind::Endless: {
            const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'x') + "\r\n";
            bool open = sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\n" + answer.headers + "\r\n");
            // "Endless" up to 1 GiB: a client that keeps everything fails long before.
            for (int i = 0; open && i < 16384 && !stopped(); ++i)
                open = sendAll(fd, chunk);
            break;
        }
        case Answer::Kind::Drip: {
            bool open = sendAll(fd, "HTTP/1.1 " + answer.status + "\r\nContent-Length: "
                                        + QByteArray::number(answer.dripBytes) + "\r\n" + answer.headers + "\r\n");
            int sent = 0;
            while (open && sent < answer.dripBytes && pause(answer.intervalMs)) {
                // A client that has gone shows as readable (end of stream) or as an error.
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 0) > 0 && ((p.revents & (POLLHUP | POLLERR)) || ::recv(fd, buffer, 1, MSG_PEEK) <= 0))
                    break;
                open = sendAll(fd, "x");
                sent += open ? 1 : 0;
            }
            whole = sent == answer.dripBytes;
            break;
        }
        }
        if (whole)
            ++m_completed;
        else
            ++m_abandoned;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_open.begin(); it != m_open.end(); ++it) {
                if (*it == fd) {
                    m_open.erase(it);
                    break;
                }
            }
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    bool stopped()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    }

    Handler m_handler;
    QString m_address;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
    std::vector<int> m_open;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    QList<QByteArray> m_targets;
    std::atomic<int> m_abandoned{0};
    std::atomic<int> m_completed{0};
};
