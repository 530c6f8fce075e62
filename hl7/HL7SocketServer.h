#pragma once

// The listening side of the MLLP socket layer: one IPv4 TCP socket bound to a
// port on the loopback address (or, when other machines may send, on every
// local address), from which the HL7 listener accepts one sending system at a
// time. Plain POSIX sockets; Qt networking is not used.
//
// Thread: the listener thread makes, uses and destroys the server. Another
// thread may only call shutdownSocket() on its handle to wake a pending
// accept(); the socket is owned by one FileDescriptor and closed by its owner
// alone, so a descriptor number is never closed twice or reused under a thread
// still waiting on it.

#include <memory>

#include <QString>

#include <netinet/in.h>

#include "app/FileDescriptor.h"

class HL7SocketConnection;

/// The platform's socket handle and its invalid marker.
using HL7SocketHandle = int;
constexpr HL7SocketHandle kInvalidSocket = -1;

/// Shuts a socket down in both directions and closes it; the handle is empty
/// afterwards. Does nothing on an empty handle. Owner's thread only.
void closeSocket(FileDescriptor &socket);
/// Shuts a socket down in both directions without closing it: a thread blocked
/// in accept() or recv() on it returns. Safe from any thread while the owner
/// keeps the handle open.
void shutdownSocket(HL7SocketHandle handle);
/// The system's message text for a socket error number (errno).
QString socketErrorText(int errorCode);

class HL7SocketServer
{
public:
    /// The local addresses the socket is bound to.
    enum class Interfaces {
        Loopback, ///< 127.0.0.1: only this machine can connect
        All,      ///< 0.0.0.0: every interface
    };

    /// Creates an IPv4 stream socket with SO_REUSEADDR and binds it to `port`
    /// on `interfaces`. Never throws: a failure leaves the handle invalid and
    /// keeps its description in errorText().
    explicit HL7SocketServer(int port, Interfaces interfaces = Interfaces::Loopback);
    ~HL7SocketServer();
    HL7SocketServer(const HL7SocketServer &) = delete;
    HL7SocketServer &operator=(const HL7SocketServer &) = delete;

    bool isValid() const { return m_socket.isValid(); }
    /// The listening socket, still owned by the server; kInvalidSocket when
    /// none. Other threads may only pass it to shutdownSocket().
    HL7SocketHandle handle() const { return m_socket.get(); }
    /// The port asked for.
    int port() const { return m_port; }
    /// Why the socket could not be created, bound or put into listening
    /// state; empty when none of that failed.
    QString errorText() const { return m_error; }
    /// The system's error number (errno) of that failure; 0 when valid.
    int errorNumber() const { return m_errorNumber; }
    /// The port actually bound (differs from the requested one for port 0).
    int boundPort() const;
    /// The address actually bound, dotted ("127.0.0.1", "0.0.0.0"); empty
    /// when the socket is invalid.
    QString boundAddress() const;

    /// Puts the socket into listening state (backlog 5); true when it is.
    /// Called by run() when not done before.
    bool startListening();

    /// Puts the socket into listening state (backlog 5) on the first call and
    /// waits for one client. `wakeFd`, when not -1, is a descriptor that
    /// becomes readable when the wait must end (the listener's stop signal).
    /// Returns the new connection, owned by the caller. Throws HL7Exception
    /// "HL7SocketServer::run() ERROR on accept." when the handle is invalid,
    /// the socket was shut down, the wake descriptor fired or accept failed.
    std::unique_ptr<HL7SocketConnection> run(int wakeFd = -1);

private:
    FileDescriptor m_socket;
    int m_port = 0;
    sockaddr_in m_address{};
    bool m_listening = false;
    QString m_error;
    int m_errorNumber = 0;
};
