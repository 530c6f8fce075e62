#include "app/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

FileDescriptor::FileDescriptor(int fd) noexcept
    : m_fd(fd < 0 ? -1 : fd)
{
}

FileDescriptor::~FileDescriptor()
{
    const int savedErrno = errno;
    close();
    errno = savedErrno;
}

FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept
    : m_fd(other.release())
{
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileDescriptor::release() noexcept
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::reset(int fd) noexcept
{
    if (fd == m_fd)
        return;
    close();
    m_fd = fd < 0 ? -1 : fd;
}

bool FileDescriptor::close() noexcept
{
    if (m_fd < 0)
        return true;
    // Not retried on EINTR: the number may already belong to another open().
    const int fd = release();
    return ::close(fd) == 0;
}
