#pragma once

// One accepted MLLP connection and the reads and writes on it.
//
// MLLP frames a message as 0x0B, the message bytes, 0x1C 0x0D. Reading keeps
// every byte that followed a frame's end in the same read for the next frame,
// so pipelined messages are all answered; data is handled as bytes, so a NUL
// or a lone 0x1C inside the text is kept.
//
// Thread: the listener thread owns and uses a connection; another thread may
// only call shutdownSocket() on its handle to wake a pending read.

#include <QByteArray>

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
    /// A read waiting longer than this for the next bytes fails (timed out);
    /// 0 or less waits without limit.
    int idleTimeoutMs = 0;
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
    TooLarge,  ///< a frame grew beyond the framer's limit
    Woken      ///< the wake descriptor fired (stop requested)
};

/// Reads what has arrived (waiting for the first bytes) and appends it to
/// `out`. Returns the count read, 0 when the peer closed, -1 on an error, a
/// time-out or a wake-up; `status` (optional) says which.
int readSocketText(HL7SocketConnection &connection, QByteArray &out,
                   MllpReadStatus *status = nullptr);

/// Reads until one whole frame is there and puts its text into `out`. Returns
/// the length of the text; 0 when the peer closed before a frame began or the
/// frame is empty; -1 on any failure. `status` (optional) tells the cases apart.
int readMllpMessage(HL7SocketConnection &connection, QByteArray &out,
                    MllpReadStatus *status = nullptr);

/// Frames `text` and sends all of it, looping over short sends; never raises
/// SIGPIPE. Returns the number of bytes sent (text length + 3 on success);
/// a failed send prints "Error: partial/failed write" to the error stream.
qint64 writeMllpMessage(HL7SocketConnection &connection, const QByteArray &text);
