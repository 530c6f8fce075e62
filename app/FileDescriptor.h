#pragma once

/// Owns one operating-system file descriptor and closes it exactly once.
///
/// Move-only: moving hands the descriptor on and leaves the source empty, so
/// no two owners ever close the same number. An empty handle holds -1. Every
/// raw descriptor the program opens (lock files, sockets, event descriptors,
/// folders it syncs) goes into one of these as soon as open() returns.
///
/// The destructor keeps errno as it was, so a caller can still read the error
/// of the call that failed before the handle went out of scope. close() is
/// async-signal-safe. One handle is not shared between threads.
class FileDescriptor
{
public:
    FileDescriptor() noexcept = default;
    /// Takes ownership of fd; -1 (or any negative value) makes an empty handle.
    explicit FileDescriptor(int fd) noexcept;
    ~FileDescriptor();

    FileDescriptor(FileDescriptor &&other) noexcept;
    /// Closes the descriptor held so far, then takes other's.
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    /// The descriptor, still owned by the handle; -1 when empty.
    int get() const noexcept { return m_fd; }
    bool isValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isValid(); }

    /// Gives the descriptor up without closing it; the caller owns it now.
    int release() noexcept;
    /// Closes the descriptor held so far and takes fd instead.
    void reset(int fd = -1) noexcept;
    /// Closes now and leaves the handle empty. False when close() reported an
    /// error (errno tells which); the descriptor is gone either way, since
    /// Linux releases it even when close() is interrupted, so it is never
    /// closed a second time. True for an empty handle.
    bool close() noexcept;

private:
    int m_fd = -1;
};
