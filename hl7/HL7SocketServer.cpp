/*
 * Opens, binds and listens on one TCP socket and turns an incoming client into an
 * HL7SocketConnection. The constructor binds and stores a failure instead of throwing;
 * startListening() comes next, called by the owner or by run(), which then waits for a client. A
 * failed run() throws the same text whatever the cause, so the caller must look at its own stop
 * flag to tell a requested stop from a fault. The free functions for shutting down sockets and
 * wording errors serve the connection and listener code too.
 */
#include "hl7/HL7SocketServer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include "hl7/HL7Exception.h"
#include "hl7/HL7SocketConnection.h"

void closeSocket(FileDescriptor &socket)
{
    if (!socket.isValid())
        return;
    ::shutdown(socket.get(), SHUT_RDWR);
    socket.close();
}

void shutdownSocket(HL7SocketHandle handle)
{
    if (handle != kInvalidSocket)
        ::shutdown(handle, SHUT_RDWR);
}

QString socketErrorText(int errorCode)
{
    char buffer[1024];
    // GNU strerror_r returns the text, which need not be in the buffer.
    const char *text = strerror_r(errorCode, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

HL7SocketServer::HL7SocketServer(int port, Interfaces interfaces) : m_port(port)
{
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(static_cast<uint16_t>(port));
    m_address.sin_addr.s_addr = htonl(interfaces == Interfaces::All ? INADDR_ANY : INADDR_LOOPBACK);

    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        // errno is copied first, because building the text below makes calls that may change it.
        m_errorNumber = errno;
        m_error = QStringLiteral("ERROR opening socket: ") + socketErrorText(m_errorNumber);
        return;
    }
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address) != 0) {
        m_errorNumber = errno;
        m_error = QStringLiteral("ERROR on binding port %1: %2").arg(port).arg(socketErrorText(m_errorNumber));
        return;
    }
    // The member is filled only after bind() succeeded; on the early returns above the local
    // descriptor goes away and m_socket stays empty, which is what isValid() tests.
    m_socket = std::move(socket);
}

HL7SocketServer::~HL7SocketServer()
{
    closeSocket(m_socket);
}

int HL7SocketServer::boundPort() const
{
    if (!m_socket)
        return -1;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(m_socket.get(), reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return -1;
    return ntohs(bound.sin_port);
}

QString HL7SocketServer::boundAddress() const
{
    if (!m_socket)
        return {};
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(m_socket.get(), reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

bool HL7SocketServer::startListening()
{
    // A repeated call returns true without a second listen(); after a failure m_listening is still
    // false, so the call can be tried again.
    if (m_listening || !m_socket)
        return m_listening;
    if (::listen(m_socket.get(), 5) == 0) {
        m_listening = true;
    } else {
        // Two sockets may share a port until one listens on it.
        m_errorNumber = errno;
        m_error = QStringLiteral("ERROR listening on port %1: %2").arg(m_port).arg(socketErrorText(m_errorNumber));
    }
    return m_listening;
}

std::unique_ptr<HL7SocketConnection> HL7SocketServer::run(int wakeFd)
{
    static const char *const kAcceptError = "HL7SocketServer::run() ERROR on accept.";
    if (!m_socket)
        throw HL7Exception(kAcceptError);
    if (!startListening())
        throw HL7Exception(kAcceptError);
    for (;;) {
        // Polling before accept4() lets wakeFd end a wait that has no time limit; with wakeFd at
        // -1 only the first entry is passed.
        pollfd fds[2] = {{m_socket.get(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw HL7Exception(kAcceptError);
        }
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            throw HL7Exception(kAcceptError);
        // POLLHUP is not tested: a listening socket that was shut down goes on to accept4(), whose
        // failure throws below.
        if (fds[0].revents & (POLLERR | POLLNVAL))
            throw HL7Exception(kAcceptError);
        FileDescriptor client(::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client)
            return std::make_unique<HL7SocketConnection>(std::move(client));
        // A client that gave up between poll and accept is no failure.
        if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
            continue;
        throw HL7Exception(kAcceptError);
    }
}
