#pragma once

// Pieces of the call tests: a second board on the fake relay spoken for by
// the test (a raw line connection that claims an id), and the call windows'
// timers fired by the test.

#include "collaboration/CallTimers.h"

#include <QPointer>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace CallTests {

/// A board on the relay that the test speaks for: it answers "id" with its
/// own id and keeps every line it receives.
class PeerBoard : public QObject
{
public:
    PeerBoard(quint16 relayPort, qint64 id)
        : m_id(id)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            while (socket.canReadLine()) {
                const QString line = QString::fromLatin1(socket.readLine()).trimmed();
                if (line == QLatin1String("id"))
                    say(QStringLiteral("id %1").arg(m_id));
                else
                    lines << line;
            }
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), relayPort);
    }
    void say(const QString &line)
    {
        socket.write(line.toLatin1() + "\r\n");
        socket.flush();
    }
    bool started() const { return lines.contains(QStringLiteral("started")); }

    QTcpSocket socket;
    QStringList lines;

private:
    qint64 m_id;
};

/// The call windows' timers, fired when the test chooses.
class Timers
{
public:
    struct Timer
    {
        int ms;
        QPointer<QObject> context;
        std::function<void()> fire;
    };

    Timers()
    {
        CallTimers::setStarter([this](int ms, QObject *context, std::function<void()> fire) {
            timers.push_back({ms, context, std::move(fire)});
        });
    }
    ~Timers() { CallTimers::setStarter({}); }

    /// The delays of the timers whose context `context` is, in order.
    QList<int> delaysOf(QObject *context) const
    {
        QList<int> out;
        for (const Timer &timer : timers) {
            if (timer.context == context)
                out << timer.ms;
        }
        return out;
    }
    /// Fires every pending timer once.
    void fire()
    {
        std::vector<Timer> due;
        due.swap(timers);
        for (Timer &timer : due) {
            if (timer.context)
                timer.fire();
        }
    }

    std::vector<Timer> timers;
};

} // namespace CallTests
