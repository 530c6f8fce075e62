#pragma once

// One accepted MLLP connection and the reads and writes on it.
//
// MLLP frames a message as 0x0B, the message bytes, 0x1C 0x0D. Reading keeps
// every byte that followed a frame's end in the same read for the next frame,
// so pipelined messages are all answered; data is handled as bytes, so a NUL
// or a lone 0x1C inside the text is kept.
//
// Two time limits keep a sender from holding the connection: the idle
// time-out bounds the wait for the first byte after a frame (or after the
// connection opened); from that byte on, the whole frame, however many reads
// it takes, must arrive within the frame time-out. A sender that trickles a
// byte now and then therefore cannot stretch one frame for ever.
//
// Thread: the listener thread owns and uses a connection; another thread may
// only call shutdownSocket() on its handle to wake a pending read.

#include <QByteArray>

#include <functional>

#include "hl7/HL7SocketServer.h"
#include "hl7/MllpFramer.h"

class HL7SocketConnection
{
public:
    /// Takes over an accepted (or socketpair) descriptor.
    explicit HL7SocketConnection(FileDescriptor socket);
    /// Shuts the socket down and closes it.
    ~HL7SocketConnection();
    HL7SocketConnection(const HL7SocketConnection &) = delete;
    HL7SocketConnection &operator=(const HL7SocketConnection &) = delete;

    /// The socket, still owned by the connection; kInvalidSocket when none.
    /// Other threads may only pass it to shutdownSocket().
    HL7SocketHandle handle() const { return m_socket.get(); }

    /// Received bytes not yet returned as a frame.
    MllpFramer framer;
    /// Longest wait for the first byte of the next frame, in milliseconds;
    /// 0 or less waits without limit.
    int idleTimeoutMs = 0;
    /// Time a frame may take from its first byte to its end pair, across all
    /// reads, in milliseconds; 0 or less sets no limit.
    int frameTimeoutMs = 0;
    /// Monotonic milliseconds for the frame deadline; the steady clock when
    /// empty. Tests give their own.
    std::function<qint64()> clockMs;
    /// When the frame under way must be complete (clockMs scale); 0 while no
    /// frame has begun.
    qint64 frameDeadline = 0;
    /// Readable when a pending read must end; -1 for none. Borrowed: its
    /// owner (the listener) keeps it open while the connection lives.
    int wakeFd = -1;

private:
    FileDescriptor m_socket;
};

/// Why readMllpMessage() returned no message.
enum class MllpReadStatus {
    Message,   ///< a frame was read
    Closed,    ///< the peer closed the connection before a frame began
    Error,     ///< a socket error, or the socket was shut down
    TimedOut,  ///< nothing arrived within the idle time-out
    FrameTimedOut, ///< a begun frame did not end within the frame time-out
    TooLarge,  ///< a frame grew beyond the framer's limit
    Woken      ///< the wake descriptor fired (stop requested)
};

/// Reads what has arrived (waiting up to `waitMs` for the first bytes, without
/// limit when negative) and appends it to `out`. Returns the count read, 0
/// when the peer closed, -1 on an error, a time-out or a wake-up; `status`
/// (optional) says which (a time-out reads TimedOut).
int readSocketText(HL7SocketConnection &connection, QByteArray &out, int waitMs,
                   MllpReadStatus *status = nullptr);

/// Reads until one whole frame is there and puts its text into `out`. Returns
/// the length of the text; 0 when the peer closed before a frame began or the
/// frame is empty; -1 on any failure. `status` (optional) tells the cases apart.
/// The idle and frame time-outs of the connection apply (see above).
int readMllpMessage(HL7SocketConnection &connection, QByteArray &out,
                    MllpReadStatus *status = nullptr);

/// Frames `text` and sends all of it, looping over short sends; never raises
/// SIGPIPE. Returns the number of bytes sent (text length + 3 on success);
/// a failed send prints "Error: partial/failed write" to the error stream.
qint64 writeMllpMessage(HL7SocketConnection &connection, const QByteArray &text);
