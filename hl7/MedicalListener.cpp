/*
 * Runs the receiving end of an HL7 link on a single thread. listen() binds the port, retrying
 * until it succeeds or is stopped, then accepts one client at a time, checks its address and hands
 * it to serveClient(), which reads frames and passes them to handleMessage() for parsing, delivery
 * to the receiver and an acknowledgement. closeSockets() ends this from another thread: it sets
 * m_stop, signals m_wake and shuts the sockets down, while the thread in listen() closes them.
 * m_socketMutex guards the client and server pointers when they are replaced or used from outside
 * that thread.
 */
#include "hl7/MedicalListener.h"

#include <cerrno>
#include <exception>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDebug>
#include <QThread>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7Exception.h"
#include "hl7/HL7MessageReceiver.h"
#include "hl7/HL7SocketConnection.h"
#include "hl7/HL7SocketServer.h"
#include "hl7/HL7_24.h"
#include "hl7/MessageFactory.h"
#include "hl7/MessageText.h"
#include "hl7/PipeCodec.h"

namespace {

/// A peer that stops reading our acknowledgement cannot hold the thread longer.
constexpr int kSendTimeoutMs = 10000;

// An empty result means the peer is unknown or not IPv4, and senderAllowed() refuses that.
QString peerAddress(int socket)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &length) != 0
        || peer.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

QString readFailureText(MllpReadStatus status)
{
    switch (status) {
    case MllpReadStatus::TimedOut:
        return QStringLiteral("idle time-out");
    case MllpReadStatus::FrameTimedOut:
        return QStringLiteral("frame time-out");
    case MllpReadStatus::TooLarge:
        return QStringLiteral("frame too large");
    case MllpReadStatus::Woken:
        return QStringLiteral("stopped");
    case MllpReadStatus::Error:
        return QStringLiteral("socket error");
    default:
        return QStringLiteral("closed");
    }
}

} // namespace

MedicalListener::MedicalListener(QObject *parent)
    : QObject(parent), m_maxFrameBytes(MllpFramer::kDefaultMaxFrameBytes)
{
    // If eventfd() fails, m_wake is empty and the polls leave it out; closeSockets() then relies
    // on the stop flag and on shutting the sockets down.
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_steadyClock.start();
}

MedicalListener::~MedicalListener()
{
    // This does not stop a running listen(); that call must have returned before the object is
    // destroyed.
    releaseSockets();
}

HL7::ParseOptions MedicalListener::parseOptions()
{
    HL7::ParseOptions options;
    options.stripEnclosingQuotes = true;
    options.lenientTypeNames = {QStringLiteral("HD"), QStringLiteral("XPN")};
    return options;
}

void MedicalListener::setReceiver(std::shared_ptr<HL7MessageReceiver> receiver)
{
    m_receiver = std::move(receiver);
}

void MedicalListener::setAllowedSenders(const QStringList &addresses)
{
    // The new list replaces the old one and no lock is taken, so it has to be set before listen()
    // starts. If every entry is dropped the list is empty, which leaves only loopback senders.
    m_allowedSenders.clear();
    for (const QString &address : addresses) {
        const QString trimmed = address.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Kept in the form the peer's address is compared in; anything that
        // is no dotted IPv4 address can match no peer and is dropped.
        in_addr parsed{};
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_pton(AF_INET, trimmed.toLatin1().constData(), &parsed) != 1
            || !::inet_ntop(AF_INET, &parsed, text, sizeof text)) {
            qWarning().noquote() << "HL7 listener: allowed sender" << trimmed << "is no IPv4 address, ignored";
            continue;
        }
        const QString canonical = QString::fromLatin1(text);
        if (!m_allowedSenders.contains(canonical))
            m_allowedSenders.append(canonical);
    }
}

void MedicalListener::setIdleTimeoutMs(int ms)
{
    m_idleTimeoutMs = ms;
}

void MedicalListener::setFrameTimeoutMs(int ms)
{
    m_frameTimeoutMs = ms;
}

void MedicalListener::setClock(std::function<qint64()> clockMs)
{
    m_clockMs = std::move(clockMs);
}

void MedicalListener::setMaxFrameBytes(int bytes)
{
    m_maxFrameBytes = bytes;
}

void MedicalListener::setRetryWait(std::function<bool(int)> wait)
{
    m_retryWait = std::move(wait);
}

bool MedicalListener::stopRequested() const
{
    return m_stop.load() || QThread::currentThread()->isInterruptionRequested();
}

bool MedicalListener::waitBeforeRetry()
{
    if (m_retryWait)
        return m_retryWait(kRetryDelayMs) && !stopRequested();
    pollfd fd{m_wake.get(), POLLIN, 0};
    int result;
    do {
        // Without m_wake the count is 0 and poll() is a plain sleep. Zero means the whole delay
        // passed; a positive result is the wake signal, and that or an error ends the retrying.
        result = ::poll(&fd, m_wake ? 1 : 0, kRetryDelayMs);
    } while (result < 0 && errno == EINTR);
    return result == 0 && !stopRequested();
}

bool MedicalListener::senderAllowed(const QString &address) const
{
    if (address.isEmpty())
        return false;
    // No list means any 127.x.x.x peer; once a list is set, loopback addresses must be in it as
    // well.
    if (m_allowedSenders.isEmpty())
        return address.startsWith(QLatin1String("127."));
    return m_allowedSenders.contains(address);
}

qint64 MedicalListener::nowMs() const
{
    return m_clockMs ? m_clockMs() : m_steadyClock.elapsed();
}

void MedicalListener::logRefusal(const QString &peer)
{
    // A host that keeps knocking gets one line a minute, not one per attempt.
    const qint64 now = nowMs();
    // The stored time is that of the last printed line. Attempts that stay silent do not refresh
    // it, so a host that never pauses is still logged once per interval.
    const auto last = m_lastRefusalLogMs.constFind(peer);
    if (last != m_lastRefusalLogMs.constEnd() && now - last.value() < kRefusalLogIntervalMs)
        return;
    // Bounded: only refused addresses that were logged within the minute stay.
    if (m_lastRefusalLogMs.size() >= kMaxRefusalLogEntries) {
        for (auto it = m_lastRefusalLogMs.begin(); it != m_lastRefusalLogMs.end();)
            it = now - it.value() >= kRefusalLogIntervalMs ? m_lastRefusalLogMs.erase(it) : std::next(it);
        // Still full after clearing out old entries: the refusal goes unlogged so that the map
        // cannot grow.
        if (m_lastRefusalLogMs.size() >= kMaxRefusalLogEntries)
            return;
    }
    m_lastRefusalLogMs.insert(peer, now);
    qWarning().noquote() << "HL7 connection from" << peer << "refused: not an allowed sender";
}

void MedicalListener::setConnected(bool connected)
{
    if (clientConnected.exchange(connected) != connected)
        emit clientChanged();
}

QString MedicalListener::bindError() const
{
    std::lock_guard<std::mutex> lock(m_bindErrorMutex);
    return m_bindError;
}

void MedicalListener::setBindError(const QString &error)
{
    {
        std::lock_guard<std::mutex> lock(m_bindErrorMutex);
        if (m_bindError == error)
            return;
        m_bindError = error;
    }
    // Emitted after the lock is released, since a directly connected slot that calls bindError()
    // would otherwise lock the same mutex twice.
    emit bindingChanged();
}

void MedicalListener::closeSockets()
{
    // The flag is set before the wake-up, so a thread that wakes finds stopRequested() true. None
    // of these methods clears it: a listener once stopped does not listen again.
    m_stop = true;
    if (m_wake) {
        // An eventfd takes writes of eight bytes. The value is not read back here, so the
        // descriptor stays readable and later polls on it return at once.
        const std::uint64_t one = 1;
        ssize_t written;
        do {
            written = ::write(m_wake.get(), &one, sizeof one);
        } while (written < 0 && errno == EINTR);
    }
    // Shut down only: the listener thread closes the handles it owns, so none
    // is closed twice or reused while that thread still waits on it.
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (client)
        shutdownSocket(client->handle());
    if (server)
        shutdownSocket(server->handle());
}

void MedicalListener::releaseSockets()
{
    // closeSockets() may be using these pointers; the lock keeps their handles open until it is
    // done.
    std::lock_guard<std::mutex> lock(m_socketMutex);
    client.reset();
    server.reset();
}

void MedicalListener::listen(int port)
{
    // One listening socket for the listener's whole life; a port that is held
    // by another program is retried at a steady pace until it comes free.
    while (!stopRequested()) {
        // Other machines can reach the port only when some of them may send.
        auto candidate = std::make_unique<HL7SocketServer>(
            port, m_allowedSenders.isEmpty() ? HL7SocketServer::Interfaces::Loopback
                                             : HL7SocketServer::Interfaces::All);
        if (candidate->isValid() && candidate->startListening()) {
            {
                std::lock_guard<std::mutex> lock(m_socketMutex);
                server = std::move(candidate);
            }
            setBindError(QString());
            break;
        }
        qWarning().noquote() << "HL7 listener:" << candidate->errorText() << "- retrying in"
                             << kRetryDelayMs << "ms";
        setBindError(candidate->errorNumber() != 0 ? socketErrorText(candidate->errorNumber())
                                                   : candidate->errorText());
        if (!waitBeforeRetry())
            break;
    }

    bool announced = false;
    while (server && !stopRequested()) {
        std::unique_ptr<HL7SocketConnection> accepted;
        try {
            if (!announced) {
                // Reported only once the socket is bound and listening.
                m_listeningPort = server->boundPort();
                qInfo().noquote() << "awaiting for HL7 client connection on port" << m_listeningPort.load() << "of"
                                  << server->boundAddress();
                announced = true;
            }
            setConnected(false);
            accepted = server->run(m_wake.get());
        } catch (const std::exception &e) {
            // run() throws on a wake-up too, so the stop check comes before the error is logged.
            if (stopRequested())
                break;
            qWarning().noquote() << "HL7 listener:" << QString::fromUtf8(e.what());
            if (!waitBeforeRetry())
                break;
            continue;
        }
        if (stopRequested())
            break;

        const QString peer = peerAddress(accepted->handle());
        // Refused before any byte is read; leaving this pass of the loop destroys accepted and so
        // closes the connection.
        if (!senderAllowed(peer)) {
            logRefusal(peer.isEmpty() ? QStringLiteral("?") : peer);
            continue;
        }
        // 10000 / 1000 gives 10 whole seconds; a constant below 1000 would give zero, which means
        // no limit for SO_SNDTIMEO.
        timeval sendTimeout{kSendTimeoutMs / 1000, 0};
        ::setsockopt(accepted->handle(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        accepted->idleTimeoutMs = m_idleTimeoutMs;
        accepted->frameTimeoutMs = m_frameTimeoutMs;
        accepted->clockMs = m_clockMs;
        accepted->wakeFd = m_wake.get();
        accepted->framer.setMaxFrameBytes(m_maxFrameBytes);
        {
            std::lock_guard<std::mutex> lock(m_socketMutex);
            client = std::move(accepted);
        }
        // A stop that came before client was set found no client to shut down in closeSockets(),
        // so it is made up for here.
        if (m_stop)
            shutdownSocket(client->handle());
        setConnected(true);

        serveClient();

        {
            std::lock_guard<std::mutex> lock(m_socketMutex);
            client.reset();
        }
        setConnected(false);
    }

    // The sockets are gone and the state is reset before finished() goes out, so its slots see a
    // listener at rest.
    releaseSockets();
    m_listeningPort = 0;
    setConnected(false);
    setBindError(QString());
    emit finished();
}

void MedicalListener::serveClient()
{
    QByteArray frame;
    while (!stopRequested()) {
        MllpReadStatus status = MllpReadStatus::Error;
        if (readMllpMessage(*client, frame, &status) <= 0) {
            if (status == MllpReadStatus::TooLarge || status == MllpReadStatus::TimedOut
                || status == MllpReadStatus::FrameTimedOut)
                qWarning().noquote() << "HL7 client dropped:" << readFailureText(status);
            qInfo().noquote() << "Client disconnected or error";
            return;
        }
        if (stopRequested())
            return;
        try {
            // An exception drops this client only; listen() goes on to accept the next.
            handleMessage(frame);
        } catch (const std::exception &e) {
            qInfo().noquote() << "ERROR receiving client request." << QString::fromUtf8(e.what());
            return;
        } catch (...) {
            qInfo().noquote() << "ERROR receiving client request.";
            return;
        }
    }
}

bool MedicalListener::senderStillWaits() const
{
    if (stopRequested() || !client)
        return false;
    // A sender that gave up (its own time-out) has closed the connection:
    // the end of its data is there to read, and its answer would go nowhere.
    pollfd fd{client->handle(), POLLRDHUP, 0};
    int result;
    do {
        // Only the closing of the peer's side is asked for, so a further message already waiting
        // does not count as giving up. The time-out of 0 makes this a check, not a wait; no event,
        // or a failed poll(), counts as still waiting.
        result = ::poll(&fd, 1, 0);
    } while (result < 0 && errno == EINTR);
    return result <= 0 || !(fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

void MedicalListener::handleMessage(const QByteArray &bytes)
{
    const QString text = HL7::decodeMessageText(bytes);
    const HL7::ParseOptions options = parseOptions();

    std::unique_ptr<HL7_24::MSH> msh;
    // Without an MSH there is no control ID to answer with, so the message is only logged and the
    // connection stays open for the next frame.
    try {
        msh = HL7::pipeToMSH(text, options);
    } catch (const std::exception &e) {
        qInfo().noquote() << "HL7 message not answered, no readable MSH:" << QString::fromUtf8(e.what());
        return;
    }
    if (!msh) {
        qInfo().noquote() << "HL7 message not answered: empty message";
        return;
    }

    HL7::AckRequest request;
    // Indexes count from zero, one below the HL7 field number: 8 is MSH-9, and for ADT^A01 its
    // component 1 is A01.
    request.sendingApplication = HL7::componentText(msh.get(), 2, 0);
    request.triggerEvent = HL7::componentText(msh.get(), 8, 1);
    request.controlId = HL7::componentText(msh.get(), 9, 0);
    request.processingId = HL7::componentText(msh.get(), 10, 0);
    const QString structure = HL7::messageStructureOf(msh.get());
    const QString version = HL7::componentText(msh.get(), 11, 0);

    QString code = QStringLiteral("AA");
    QString error;
    // An empty version passes, as do 2.3 and 2.4; 3.0 is answered AR. The first check that hits
    // decides: AR for a message of an unsupported kind, then AE when this side has no receiver or
    // the receiver turns it down.
    if (!version.isEmpty() && !version.startsWith(QLatin1String("2."))) {
        code = QStringLiteral("AR");
        error = QStringLiteral("Unsupported version ID");
    } else if (!std::unique_ptr<HL7Message>(HL7::createMessage(structure))) {
        code = QStringLiteral("AR");
        error = QStringLiteral("Unsupported message structure");
    } else if (!m_receiver) {
        code = QStringLiteral("AE");
        error = QStringLiteral("No receiver for HL7 messages");
    } else {
        QString receiveError;
        // A receiver waiting for the ward's verdict waits as long as the
        // sender does, and no longer than the listener runs.
        m_receiver->setSenderWaiting([this] { return senderStillWaits(); });
        // The call runs on the listener thread, so no further frame is read until the receiver has
        // decided.
        const bool received = m_receiver->receiveMessage(text, structure, options, &receiveError);
        m_receiver->setSenderWaiting(nullptr);
        if (!received) {
            code = QStringLiteral("AE");
            error = receiveError.isEmpty() ? QStringLiteral("Message could not be used") : receiveError;
        }
    }

    const QString ack = HL7::acknowledgementText(request, code, error, HL7::timestampFromSystemTime());
    // The ACK echoes the whole control ID; the log gets a bounded part.
    const QString loggedId = HL7::loggableField(request.controlId);
    const QString loggedStructure = HL7::loggableField(structure);
    if (code == QLatin1String("AA"))
        qDebug().noquote() << "HL7 message" << loggedId << loggedStructure << "accepted";
    else
        qInfo().noquote() << "HL7 message" << loggedId << loggedStructure << "answered" << code
                          << "-" << error;
    // AA, AE and AR all leave here, one answer per message; an exception above skips this and
    // makes serveClient() drop the connection.
    writeMllpMessage(*client, HL7::encodeMessageText(ack));
}
