#include "app/RunGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString scopedKey(const QString &key, uint userId)
{
    return key + QStringLiteral("@uid") + QString::number(userId);
}

bool isPrivateFolderOf(const QByteArray &path, uid_t uid)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

RunGuard::RunGuard(const QString &key)
    : RunGuard(key, defaultLockFolder(), ::getuid())
{
}

RunGuard::RunGuard(const QString &key, const QString &lockFolder, uint userId)
    : m_key(key)
    , m_memLockKey(generateKeyHash(scopedKey(key, userId), QStringLiteral("_memLockKey")))
    , m_sharedmemKey(generateKeyHash(scopedKey(key, userId), QStringLiteral("_sharedmemKey")))
    , m_folder(lockFolder)
{
    m_memLockFd = openLockFile(m_memLockKey);
}

RunGuard::~RunGuard()
{
    release();
    if (m_memLockFd >= 0)
        ::close(m_memLockFd);
}

QString RunGuard::generateKeyHash(const QString &key, const QString &salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString RunGuard::defaultLockFolder()
{
    const uid_t uid = ::getuid();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolderOf(runtime, uid))
        return QFile::decodeName(runtime);

    const QString folder = QDir::tempPath() + QStringLiteral("/kelpalumo-") + QString::number(uid);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // A folder someone else made (or a symlink) in a shared temp folder is
    // not ours to trust.
    return isPrivateFolderOf(path, uid) ? folder : QString();
}

int RunGuard::openLockFile(const QString &name) const
{
    if (m_folder.isEmpty())
        return -1;
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // Close-on-exec: programs this one starts (the splash program) must not
    // inherit the lock and keep it after this process has gone.
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool RunGuard::lockMem()
{
    if (m_memLockFd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(m_memLockFd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void RunGuard::unlockMem()
{
    if (m_memLockFd >= 0)
        ::flock(m_memLockFd, LOCK_UN);
}

bool RunGuard::isAnotherRunning()
{
    if (m_markerFd >= 0)
        return false;
    if (!lockMem())
        return false;
    bool another = false;
    const int fd = openLockFile(m_sharedmemKey);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            another = errno == EWOULDBLOCK;
        ::close(fd);
    }
    unlockMem();
    return another;
}

bool RunGuard::tryToRun()
{
    if (m_markerFd >= 0)
        return true;
    if (isAnotherRunning())
        return false;
    if (!lockMem())
        return false;
    int fd = openLockFile(m_sharedmemKey);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
    }
    unlockMem();
    if (fd < 0) {
        release();
        return false;
    }
    m_markerFd = fd;
    return true;
}

void RunGuard::release()
{
    if (m_markerFd < 0)
        return;
    const bool locked = lockMem();
    ::flock(m_markerFd, LOCK_UN);
    ::close(m_markerFd);
    m_markerFd = -1;
    if (locked)
        unlockMem();
}
