#pragma once

// The HL7 listener: receives HL7 v2 messages from one sending system at a time
// over MLLP on a TCP port, turns each into a MedicalRecord for the GUI thread
// and answers every message whose MSH can be read with an acknowledgement:
// AA when a record was made, AE (with the reason in MSA-3) when the message
// could not be parsed, AR when its structure or version is not supported.
//
// The listener reads with its own parse options (parseOptions()): enclosing
// quotes stripped, HD and XPN lenient. They are passed to every parse it
// makes; parses elsewhere in the process are untouched.
//
// Senders are checked: a peer whose IPv4 address is not in the allowed
// senders is refused and logged; with no allowed senders only loopback peers
// are accepted. A frame beyond the size limit or a client silent for longer
// than the idle time-out is dropped, so one stalled sender cannot hold the
// listener; a frame that has begun must end within the frame time-out, so a
// sender that trickles bytes cannot hold it either. A port that cannot be
// bound is reported and retried about once a second. The log gets control IDs,
// structures and errors, never message text.
//
// Thread: listen() is the body of the listener's own QThread, on which the
// object lives; its signals reach the GUI thread by queued connection.
// closeSockets() may be called from any thread to stop it. The setters are
// called before listen() starts.

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "app/FileDescriptor.h"
#include "hl7/ParseOptions.h"
#include "medical/MedicalRecord.h"

class HL7SocketConnection;
class HL7SocketServer;

class MedicalListener : public QObject
{
    Q_OBJECT

public:
    /// Pause between two attempts to bind the port, in milliseconds.
    static constexpr int kRetryDelayMs = 1000;
    /// Default idle time-out of a connected client, in milliseconds.
    static constexpr int kDefaultIdleTimeoutMs = 5 * 60 * 1000;
    /// Default time a frame may take from its first byte to its end, in
    /// milliseconds.
    static constexpr int kDefaultFrameTimeoutMs = 30 * 1000;

    explicit MedicalListener(QObject *parent = nullptr);
    ~MedicalListener() override;

    /// The thread body: serves clients on `port` until closeSockets() is called
    /// or the thread's interruption is requested, then emits finished().
    void listen(int port);
    /// Ends listen(): wakes a pending bind retry, accept or receive. Any thread.
    void closeSockets();

    /// The options of every parse the listener makes.
    static HL7::ParseOptions parseOptions();

    /// Peer IPv4 addresses in dotted form that may send; empty: loopback only.
    void setAllowedSenders(const QStringList &addresses);
    /// Longest silence between two frames before a client is dropped.
    void setIdleTimeoutMs(int ms);
    /// Longest time one frame may take from its first byte to its end.
    void setFrameTimeoutMs(int ms);
    /// Replaces the monotonic millisecond clock of the frame deadline (tests);
    /// called on the listener thread.
    void setClock(std::function<qint64()> clockMs);
    void setMaxFrameBytes(int bytes);
    /// Replaces the pause between bind attempts: called with the delay in
    /// milliseconds, returns false when the listener must stop. The default
    /// waits on the stop signal for that long.
    void setRetryWait(std::function<bool(int)> wait);
    /// The port being listened on once bound (useful with port 0), else 0.
    int listeningPort() const { return m_listeningPort.load(); }

    /// True while a sending system is connected; read from the GUI thread.
    std::atomic_bool clientConnected{false};

signals:
    void messageReceived(MedicalRecordPtr record);
    void finished();
    void clientChanged();

private:
    bool stopRequested() const;
    bool waitBeforeRetry();
    bool senderAllowed(const QString &address) const;
    void setConnected(bool connected);
    void serveClient();
    void handleMessage(const QByteArray &bytes);
    void releaseSockets();

    std::unique_ptr<HL7SocketServer> server;
    std::unique_ptr<HL7SocketConnection> client;
    /// Guards `server` and `client` between the listener thread's tear-down and
    /// closeSockets().
    std::mutex m_socketMutex;
    std::atomic_bool m_stop{false};
    std::atomic_int m_listeningPort{0};
    /// An eventfd that becomes readable when the listener must stop.
    FileDescriptor m_wake;
    QStringList m_allowedSenders;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    int m_frameTimeoutMs = kDefaultFrameTimeoutMs;
    std::function<qint64()> m_clockMs;
    int m_maxFrameBytes;
    std::function<bool(int)> m_retryWait;
};
