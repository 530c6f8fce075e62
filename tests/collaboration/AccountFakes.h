#pragma once

// The fake account service (fake_account_server.py) and the fake call relay
// (fake_signaling_relay.py) for the account tests and the accounts showcase:
// each is started on 127.0.0.1 on a free port and stopped when its object
// goes. Their control calls block on the socket without running the event
// loop, so no reply of the client under test is handled in the middle of one.

#include "../HangLimit.h"
#include "../PeerCheck.h"
#include "../TestFolders.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QUrl>

namespace AccountFakes {

/// Starts `script` (in the test's source folder) and reads its first line.
inline QByteArray startScript(QProcess &process, const QString &script)
{
    process.setProgram(PeerCheck::python3());
    process.setArguments({TestFolders::source(script)});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(HangLimit::kMs))
        return QByteArray();
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(HangLimit::kMs))
            return QByteArray();
    }
    return process.readLine().trimmed();
}

inline void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

/// One blocking exchange with a 127.0.0.1 port: writes `request`, returns
/// what came back until the peer closed (or, with `untilLine`, the first line).
inline QByteArray exchange(quint16 port, const QByteArray &request, bool untilLine)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(HangLimit::kMs))
        return QByteArray();
    socket.write(request);
    socket.waitForBytesWritten(HangLimit::kMs);
    QByteArray answer;
    while (true) {
        if (untilLine && socket.canReadLine())
            return socket.readLine();
        if (!socket.waitForReadyRead(HangLimit::kMs))
            break;
        if (!untilLine)
            answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer;
}

} // namespace AccountFakes

/// The fake account service.
class FakeAccountServer
{
public:
    FakeAccountServer()
    {
        const QByteArray line = AccountFakes::startScript(m_process, QStringLiteral("fake_account_server.py"));
        if (line.startsWith("port "))
            m_port = quint16(line.mid(5).toUInt());
    }
    ~FakeAccountServer() { AccountFakes::stop(m_process); }

    bool running() const { return m_port > 0; }
    quint16 port() const { return m_port; }
    /// The base address for the settings ("http://127.0.0.1:<port>/").
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    void control(const QJsonObject &command) { call("POST", "/_control", QJsonDocument(command).toJson()); }
    void reset() { control({{"reset", true}}); }
    /// Answers the next request of `route` ("POST /accounts/login/") with `script`.
    void script(const QString &route, QJsonObject script)
    {
        script.insert(QStringLiteral("route"), route);
        control({{"script", script}});
    }
    /// Every request the service has seen, oldest first.
    QJsonArray log() { return QJsonDocument::fromJson(call("GET", "/_log", QByteArray())).array(); }
    QJsonObject state() { return QJsonDocument::fromJson(call("GET", "/_state", QByteArray())).object(); }

private:
    QByteArray call(const QByteArray &verb, const QByteArray &path, const QByteArray &body)
    {
        const QByteArray request = verb + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                   + "Content-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        const QByteArray answer = AccountFakes::exchange(m_port, request, false);
        const int start = answer.indexOf("\r\n\r\n");
        return start < 0 ? QByteArray() : answer.mid(start + 4);
    }

    QProcess m_process;
    quint16 m_port = 0;
};

/// The fake call relay.
class FakeRelay
{
public:
    FakeRelay()
    {
        // "port <relay> control <control>"
        const QList<QByteArray> words =
            AccountFakes::startScript(m_process, QStringLiteral("fake_signaling_relay.py")).split(' ');
        if (words.size() == 4 && words.at(0) == "port") {
            m_port = quint16(words.at(1).toUInt());
            m_control = quint16(words.at(3).toUInt());
        }
    }
    ~FakeRelay() { AccountFakes::stop(m_process); }

    bool running() const { return m_port > 0 && m_control > 0; }
    quint16 port() const { return m_port; }

    QJsonValue command(const QJsonObject &command)
    {
        const QByteArray line = AccountFakes::exchange(
            m_control, QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n', true);
        const QJsonDocument answer = QJsonDocument::fromJson(line);
        return answer.isArray() ? QJsonValue(answer.array()) : QJsonValue(answer.object());
    }
    void reset() { command({{"cmd", "reset"}}); }
    /// Whether the relay asks each new connection for its id.
    void setGreeting(bool greet) { command({{"cmd", "greet"}, {"value", greet}}); }
    /// Sends raw text, in one write, to the connection that claimed `id`
    /// (or, with `byConnection`, to connection number `id`).
    bool send(qint64 id, const QString &data, bool byConnection = false)
    {
        return command({{"cmd", "send"}, {byConnection ? "conn" : "id", id}, {"data", data}})
            .toObject()
            .value(QLatin1String("ok"))
            .toBool();
    }
    void drop(qint64 id) { command({{"cmd", "drop"}, {"id", id}}); }
    /// ["connect", conn, client port], ["line", conn, text], ["close", conn],
    /// oldest first.
    QJsonArray log() { return command({{"cmd", "log"}}).toArray(); }
    /// The lines the relay received, as "<conn>: <text>".
    QStringList lines()
    {
        QStringList out;
        for (const QJsonValue &event : log()) {
            const QJsonArray e = event.toArray();
            if (e.at(0).toString() == QLatin1String("line"))
                out << QStringLiteral("%1: %2").arg(e.at(1).toInt()).arg(e.at(2).toString());
        }
        return out;
    }
    /// Connections open now, each with the id it claimed (-1: none yet).
    QMap<int, qint64> clients()
    {
        QMap<int, qint64> out;
        const QJsonObject all = command({{"cmd", "clients"}}).toObject();
        for (auto it = all.begin(); it != all.end(); ++it)
            out.insert(it.key().toInt(), it.value().isNull() ? -1 : qint64(it.value().toDouble()));
        return out;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_control = 0;
};
