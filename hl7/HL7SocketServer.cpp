#include "hl7/HL7SocketServer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "hl7/HL7Exception.h"
#include "hl7/HL7SocketConnection.h"

void closeSocket(HL7SocketHandle &handle)
{
    if (handle == kInvalidSocket)
        return;
    ::shutdown(handle, SHUT_RDWR);
    ::close(handle);
    handle = kInvalidSocket;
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

HL7SocketServer::HL7SocketServer(int port) : port(port)
{
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);

    handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle == kInvalidSocket) {
        m_error = QStringLiteral("ERROR opening socket: ") + socketErrorText(errno);
        return;
    }
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        m_error = QStringLiteral("ERROR on binding port %1: %2").arg(port).arg(socketErrorText(errno));
        ::close(handle);
        handle = kInvalidSocket;
    }
}

HL7SocketServer::~HL7SocketServer()
{
    closeSocket(handle);
}

int HL7SocketServer::boundPort() const
{
    if (handle == kInvalidSocket)
        return -1;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(handle, reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return -1;
    return ntohs(bound.sin_port);
}

bool HL7SocketServer::startListening()
{
    if (!m_listening && handle != kInvalidSocket && ::listen(handle, 5) == 0)
        m_listening = true;
    return m_listening;
}

std::unique_ptr<HL7SocketConnection> HL7SocketServer::run(int wakeFd)
{
    static const char *const kAcceptError = "HL7SocketServer::run() ERROR on accept.";
    if (handle == kInvalidSocket)
        throw HL7Exception(kAcceptError);
    if (!startListening())
        throw HL7Exception(kAcceptError);
    for (;;) {
        pollfd fds[2] = {{handle, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw HL7Exception(kAcceptError);
        }
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            throw HL7Exception(kAcceptError);
        if (fds[0].revents & (POLLERR | POLLNVAL))
            throw HL7Exception(kAcceptError);
        const int client = ::accept4(handle, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            return std::make_unique<HL7SocketConnection>(client);
        // A client that gave up between poll and accept is no failure.
        if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
            continue;
        throw HL7Exception(kAcceptError);
    }
}
