#include "app/AtomicFile.h"

#include "app/FileDescriptor.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// Passes every write on to the QSaveFile whole or marks the AtomicFile
/// failed, and remembers how far the file has been written.
class AtomicFile::CountingDevice : public QIODevice
{
public:
    explicit CountingDevice(AtomicFile *owner) : m_owner(owner) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_end; }
    bool seek(qint64 pos) override
    {
        if (m_owner->m_failed || !m_owner->m_file.seek(pos))
            return false;
        return QIODevice::seek(pos);
    }
    /// Bytes the file must hold: the end of the furthest write.
    qint64 end() const { return m_end; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_owner->m_failed)
            return -1;
        QSaveFile &file = m_owner->m_file;
        const qint64 start = pos();
        qint64 done = 0;
        while (done < size) {
            const qint64 n = file.write(data + done, size - done);
            if (n <= 0)
                break;
            done += n;
        }
        m_end = qMax(m_end, start + done);
        if (done < size) {
            m_owner->fail(file.errorString().isEmpty() || file.error() == QFileDevice::NoError
                              ? QStringLiteral("short write: %1 of %2 bytes written").arg(done).arg(size)
                              : file.errorString());
            return done > 0 ? done : -1;
        }
        return done;
    }

private:
    AtomicFile *m_owner;
    qint64 m_end = 0;
};

AtomicFile::AtomicFile(const QString &path)
    : m_path(path)
    , m_file(path)
    , m_device(std::make_unique<CountingDevice>(this))
{
    // A QSaveFile must never fall back to writing the target in place.
    m_file.setDirectWriteFallback(false);
}

AtomicFile::~AtomicFile()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool AtomicFile::fail(const QString &why)
{
    m_failed = true;
    if (m_error.isEmpty())
        m_error = why;
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool AtomicFile::open()
{
    m_failed = false;
    m_error.clear();
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create folder %1").arg(info.absolutePath()));
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(m_file.errorString());
    // Unbuffered: each write reaches writeData at once, so its count is exact.
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

QIODevice *AtomicFile::device()
{
    return m_device.get();
}

bool AtomicFile::write(const QByteArray &data)
{
    return write(data.constData(), data.size());
}

bool AtomicFile::write(const char *data, qint64 size)
{
    if (m_failed || !m_file.isOpen())
        return fail(QStringLiteral("file is not open"));
    return m_device->write(data, size) == size && !m_failed;
}

bool AtomicFile::commit(const std::function<void()> &whileSyncing)
{
    if (m_failed || !m_file.isOpen())
        return fail(m_error.isEmpty() ? QStringLiteral("file is not open") : m_error);
    if (!m_file.flush())
        return fail(m_file.errorString());
    // QFileDevice buffers: a failed write of the buffer shows up in error().
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    // What reached the file must be what was written, whatever the layers in
    // between reported.
    struct stat st {};
    if (::fstat(m_file.handle(), &st) != 0)
        return fail(QStringLiteral("cannot check the size of %1").arg(m_path));
    if (qint64(st.st_size) != m_device->end())
        return fail(QStringLiteral("short write: %1 of %2 bytes reached the disk")
                        .arg(qint64(st.st_size))
                        .arg(m_device->end()));
    bool synced = false;
    if (whileSyncing) {
        const int handle = m_file.handle();
        std::atomic<bool> done{false};
        std::thread sync([handle, &done, &synced] {
            synced = ::fdatasync(handle) == 0;
            done = true;
        });
        while (!done) {
            whileSyncing();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sync.join();
    } else {
        synced = ::fdatasync(m_file.handle()) == 0;
    }
    if (!synced)
        return fail(QStringLiteral("cannot sync %1 to disk").arg(m_path));
    m_device->close();
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    // Make the rename itself durable.
    const FileDescriptor folder(::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
    return true;
}

void AtomicFile::cancel()
{
    fail(QStringLiteral("cancelled"));
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    AtomicFile file(path);
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}
