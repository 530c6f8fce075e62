#pragma once

// The HL7 listener: receives HL7 v2 messages from one sending system at a time
// over MLLP on a TCP port, hands each to the installed HL7MessageReceiver (the
// medical records install theirs, which makes patient records for the GUI
// thread) and answers every message whose MSH can be read with an
// acknowledgement: AA when the receiver took it, AE (with the reason in
// MSA-3) when it could not be used or no receiver is installed, AR when its
// version is not 2.x or no message structure of the model follows from its
// MSH-9 (MSH-9.3, else the trigger event).
//
// The listener reads with its own parse options (parseOptions()): enclosing
// quotes stripped, HD and XPN lenient. They are passed to every parse it
// makes and to the receiver; parses elsewhere in the process are untouched.
//
// Senders are checked: a peer whose IPv4 address is not in the allowed
// senders is refused and logged (once a minute per address); with no allowed senders the port is bound to
// the loopback address only and only loopback peers are accepted, with some
// it is bound to every interface. A frame beyond the size limit or a client silent for longer
// than the idle time-out is dropped, so one stalled sender cannot hold the
// listener; a frame that has begun must end within the frame time-out, so a
// sender that trickles bytes cannot hold it either. A port that cannot be
// bound (another program or another listener of this one holds it) is
// logged, reported through bindError() and retried about once a second. The log gets control IDs and
// structures (each cut to 64 characters) and errors, never message text.
//
// Thread: listen() is the body of the listener's own QThread, on which the
// object lives; its signals reach the GUI thread by queued connection.
// closeSockets() may be called from any thread to stop it. The setters are
// called before listen() starts.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "app/FileDescriptor.h"
#include "hl7/ParseOptions.h"

class HL7MessageReceiver;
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
    /// A refused sender is logged at most once in this time, per address.
    static constexpr int kRefusalLogIntervalMs = 60 * 1000;
    /// Addresses whose refusal is remembered for that interval at most.
    static constexpr int kMaxRefusalLogEntries = 1024;

    explicit MedicalListener(QObject *parent = nullptr);
    ~MedicalListener() override;

    /// The thread body: serves clients on `port` until closeSockets() is called
    /// or the thread's interruption is requested, then emits finished().
    void listen(int port);
    /// Ends listen(): wakes a pending bind retry, accept or receive. Any thread.
    void closeSockets();

    /// The options of every parse the listener makes or asks its receiver for.
    static HL7::ParseOptions parseOptions();

    /// The receiver of accepted messages, shared with whoever installs it; it
    /// is called on the listener thread. Without one, messages are answered AE.
    void setReceiver(std::shared_ptr<HL7MessageReceiver> receiver);
    /// Peer IPv4 addresses in dotted form that may send (entries that are no
    /// such address are logged and dropped); empty: loopback only, and the
    /// port is bound to 127.0.0.1. With some, it is bound to every interface.
    void setAllowedSenders(const QStringList &addresses);
    /// Longest silence between two frames before a client is dropped.
    void setIdleTimeoutMs(int ms);
    /// Longest time one frame may take from its first byte to its end.
    void setFrameTimeoutMs(int ms);
    /// Replaces the monotonic millisecond clock of the frame deadline and of the
    /// refusal log (tests);
    /// called on the listener thread.
    void setClock(std::function<qint64()> clockMs);
    void setMaxFrameBytes(int bytes);
    /// Replaces the pause between bind attempts: called with the delay in
    /// milliseconds, returns false when the listener must stop. The default
    /// waits on the stop signal for that long.
    void setRetryWait(std::function<bool(int)> wait);
    /// The port being listened on once bound (useful with port 0), else 0.
    int listeningPort() const { return m_listeningPort.load(); }
    /// Why the port could not be bound at the last attempt, in the system's
    /// words ("Address already in use"); empty once it is bound, before the
    /// first attempt and after listen() ended. Any thread.
    QString bindError() const;

    /// True while a sending system is connected; read from the GUI thread.
    std::atomic_bool clientConnected{false};

signals:
    void finished();
    void clientChanged();
    /// The port could not be bound, or was bound after all: bindError()
    /// changed.
    void bindingChanged();

private:
    bool stopRequested() const;
    bool waitBeforeRetry();
    bool senderAllowed(const QString &address) const;
    qint64 nowMs() const;
    void logRefusal(const QString &peer);
    void setConnected(bool connected);
    void setBindError(const QString &error);
    void serveClient();
    void handleMessage(const QByteArray &bytes);
    /// Whether the connected sender still waits for an answer: the listener
    /// runs and the sender has not closed (or half-closed) its connection.
    bool senderStillWaits() const;
    void releaseSockets();

    std::unique_ptr<HL7SocketServer> server;
    std::unique_ptr<HL7SocketConnection> client;
    /// Guards `server` and `client` between the listener thread's tear-down and
    /// closeSockets().
    std::mutex m_socketMutex;
    std::atomic_bool m_stop{false};
    std::atomic_int m_listeningPort{0};
    mutable std::mutex m_bindErrorMutex;
    QString m_bindError;
    /// An eventfd that becomes readable when the listener must stop.
    FileDescriptor m_wake;
    QStringList m_allowedSenders;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    int m_frameTimeoutMs = kDefaultFrameTimeoutMs;
    std::function<qint64()> m_clockMs;
    QElapsedTimer m_steadyClock;
    /// When each refused address was last logged (listener thread only).
    QHash<QString, qint64> m_lastRefusalLogMs;
    std::shared_ptr<HL7MessageReceiver> m_receiver;
    int m_maxFrameBytes;
    std::function<bool(int)> m_retryWait;
};
