/*
 * Moves MLLP frames in and out over one connected socket. readMllpMessage() first asks the
 * connection's framer for a complete frame and goes to the socket only when there is none;
 * readSocketText() then polls, drains what has arrived into a chunk, and the chunk goes back to
 * the framer. The framer and frameDeadline live in the connection, so leftover bytes and a running
 * time limit carry over from one call to the next. writeMllpMessage() wraps a text in the frame
 * bytes and sends it from the calling thread.
 */
#include "hl7/HL7SocketConnection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HL7SocketConnection::HL7SocketConnection(FileDescriptor socket) : m_socket(std::move(socket)) {}

HL7SocketConnection::~HL7SocketConnection()
{
    closeSocket(m_socket);
}

namespace {

void setStatus(MllpReadStatus *status, MllpReadStatus value)
{
    if (status)
        *status = value;
}

qint64 nowMs(const HL7SocketConnection &connection)
{
    if (connection.clockMs)
        return connection.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// Waits up to `waitMs` (no limit when negative) until the connection is
/// readable; false with the reason otherwise.
bool waitReadable(HL7SocketConnection &connection, int waitMs, MllpReadStatus *status)
{
    for (;;) {
        pollfd fds[2] = {{connection.handle(), POLLIN, 0}, {connection.wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, connection.wakeFd >= 0 ? 2 : 1, waitMs < 0 ? -1 : waitMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setStatus(status, MllpReadStatus::Error);
            return false;
        }
        if (n == 0) {
            setStatus(status, MllpReadStatus::TimedOut);
            return false;
        }
        // The wake descriptor is looked at before the socket, so a stop request wins even when
        // data has arrived too. It is not read here and stays readable for later waits.
        if (connection.wakeFd >= 0 && (fds[1].revents & POLLIN)) {
            setStatus(status, MllpReadStatus::Woken);
            return false;
        }
        if (fds[0].revents & POLLNVAL) {
            setStatus(status, MllpReadStatus::Error);
            return false;
        }
        // A hang-up or socket error also counts as readable: the recv() that follows returns at
        // once and gives the end of data or the errno.
        return true;
    }
}

} // namespace

int readSocketText(HL7SocketConnection &connection, QByteArray &out, int waitMs,
                   MllpReadStatus *status)
{
    if (connection.handle() == kInvalidSocket) {
        setStatus(status, MllpReadStatus::Error);
        return -1;
    }
    if (!waitReadable(connection, waitMs, status))
        return -1;
    char buffer[16384];
    int total = 0;
    for (;;) {
        // The first recv() may block, as poll() has just reported something to read; later ones
        // must not, since the buffer may have been filled exactly. With 20000 bytes waiting the
        // reads give 16384 and 3616, and the short one ends the loop; with 16384 the second read
        // fails with EAGAIN and the total stands.
        const ssize_t n = ::recv(connection.handle(), buffer, sizeof buffer,
                                 total == 0 ? 0 : MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (total > 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            setStatus(status, MllpReadStatus::Error);
            return -1;
        }
        // A close seen after some bytes still returns those bytes; the next call then meets the
        // end of data with total at 0 and reports Closed.
        if (n == 0)
            break;
        out.append(buffer, static_cast<int>(n));
        total += static_cast<int>(n);
        if (static_cast<size_t>(n) < sizeof buffer)
            break;
    }
    setStatus(status, total == 0 ? MllpReadStatus::Closed : MllpReadStatus::Message);
    return total;
}

int readMllpMessage(HL7SocketConnection &connection, QByteArray &out, MllpReadStatus *status)
{
    out.clear();
    MllpFramer &framer = connection.framer;
    for (;;) {
        if (framer.takeFrame(out)) {
            // Bytes already there belong to the next frame, whose time runs
            // from now; with none, the connection is idle again.
            connection.frameDeadline = framer.pendingBytes() > 0 && connection.frameTimeoutMs > 0
                ? nowMs(connection) + connection.frameTimeoutMs
                : 0;
            setStatus(status, MllpReadStatus::Message);
            return out.size();
        }
        if (framer.overflowed()) {
            setStatus(status, MllpReadStatus::TooLarge);
            return -1;
        }
        // Between frames only the idle time-out applies; once a frame has
        // begun, every wait is cut to what is left of the frame's deadline.
        int waitMs = connection.idleTimeoutMs > 0 ? connection.idleTimeoutMs : -1;
        bool frameWait = false;
        if (connection.frameDeadline != 0) {
            const qint64 left = connection.frameDeadline - nowMs(connection);
            if (left <= 0) {
                setStatus(status, MllpReadStatus::FrameTimedOut);
                return -1;
            }
            if (waitMs < 0 || left < waitMs) {
                // Example: with an idle limit of 5000 and 2000 ms left, the wait is 2000 and
                // frameWait is set, so running out is reported as FrameTimedOut. The cap of 1 <<
                // 30 keeps the value within int.
                waitMs = int(std::min<qint64>(left, 1 << 30));
                frameWait = true;
            }
        }
        QByteArray chunk;
        MllpReadStatus readStatus = MllpReadStatus::Error;
        const int n = readSocketText(connection, chunk, waitMs, &readStatus);
        if (n < 0) {
            if (readStatus == MllpReadStatus::TimedOut && frameWait)
                readStatus = MllpReadStatus::FrameTimedOut;
            setStatus(status, readStatus);
            return -1;
        }
        if (n == 0) {
            // A peer that closes in the middle of a frame loses that frame.
            setStatus(status, MllpReadStatus::Closed);
            return 0;
        }
        if (connection.frameDeadline == 0 && connection.frameTimeoutMs > 0)
            connection.frameDeadline = nowMs(connection) + connection.frameTimeoutMs;
        framer.append(chunk);
    }
}

qint64 writeMllpMessage(HL7SocketConnection &connection, const QByteArray &text)
{
    QByteArray frame;
    frame.reserve(text.size() + 3);
    frame.append('\x0B');
    frame.append(text);
    frame.append('\x1C');
    frame.append('\x0D');

    // send() may take only part of the frame, so sent is both the count and the offset of the next
    // piece; a text of 5 bytes makes a frame of 8 and is done when sent reaches 8.
    qint64 sent = 0;
    while (sent < frame.size() && connection.handle() != kInvalidSocket) {
        const ssize_t n = ::send(connection.handle(), frame.constData() + sent,
                                 static_cast<size_t>(frame.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN here is the send time-out of a peer that stopped reading.
            break;
        }
        sent += n;
    }
    if (sent != frame.size())
        std::fprintf(stderr, "Error: partial/failed write\n");
    return sent;
}
