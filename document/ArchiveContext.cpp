#include "document/ArchiveContext.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFontDatabase>
#include <QIODevice>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <atomic>

namespace {

std::atomic<ArchiveContext *> g_current{nullptr};

constexpr qint64 kChunkSize = 64 * 1024;
// minizip stores names in a 16-bit field.
constexpr int kMaxEntryNameBytes = 65535;

QString tr(const char *text)
{
    return QCoreApplication::translate("ArchiveContext", text);
}

} // namespace

ArchiveContext::ArchiveContext(Mode mode, QuaZip *archive)
    : currentArchive(archive)
    , m_mode(mode)
{
}

ArchiveContext::Operation::Operation(Mode mode, QuaZip *archive)
{
    // Constructed before it is published, so that a shape never sees a half
    // made context; refused when another operation already holds the slot.
    auto *context = new ArchiveContext(mode, archive);
    ArchiveContext *expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, context)) {
        delete context;
        m_error = tr("Another lesson is being saved or opened. Please try again when it has finished.");
        return;
    }
    m_context = context;
}

ArchiveContext::Operation::~Operation()
{
    if (!m_context)
        return;
    g_current.store(nullptr);
    delete m_context;
}

ArchiveContext *ArchiveContext::current()
{
    return g_current.load();
}

QFontDatabase &ArchiveContext::fontDatabase()
{
    static QFontDatabase database;
    return database;
}

int ArchiveContext::savedShapeIndex(const ShapePtr &shape) const
{
    return savedShapeIndices.value(shape.get(), -1);
}

ShapePtr ArchiveContext::loadedShapeAt(int index) const
{
    if (index < 0 || index >= loadedPageShapes.size())
        return nullptr;
    return loadedPageShapes.at(index);
}

void ArchiveContext::fail(const QString &why)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = why;
}

namespace {

bool openForWriting(QuaZipFile &file, const QString &name, int level)
{
    if (name.toUtf8().size() > kMaxEntryNameBytes)
        return false;
    QuaZipNewInfo info(name);
    // Without this the entries carry no permissions, and unzip makes files
    // that nobody may read.
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    return file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, level);
}

} // namespace

bool ArchiveContext::writeEntry(const QString &name, const QByteArray &data, int level)
{
    if (!currentArchive || m_mode != Mode::Writing) {
        fail(tr("No lesson is being written."));
        return false;
    }
    QuaZipFile file(currentArchive);
    if (!openForWriting(file, name, level)) {
        fail(tr("Could not add %1 to the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    const bool written = data.isEmpty() || file.write(data) == data.size();
    file.close();
    if (!written || file.getZipError() != ZIP_OK) {
        fail(tr("Could not write %1 into the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    return true;
}

bool ArchiveContext::writeEntry(const QString &name, QIODevice *source, int level)
{
    if (!currentArchive || m_mode != Mode::Writing) {
        fail(tr("No lesson is being written."));
        return false;
    }
    if (!source || !source->isReadable()) {
        fail(tr("Could not read the file for %1.").arg(name));
        return false;
    }
    QuaZipFile file(currentArchive);
    if (!openForWriting(file, name, level)) {
        fail(tr("Could not add %1 to the lesson file (error %2).").arg(name).arg(file.getZipError()));
        return false;
    }
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    bool ok = true;
    QString why;
    while (ok) {
        const qint64 got = source->read(buffer.data(), buffer.size());
        if (got < 0) {
            ok = false;
            why = tr("Could not read the file for %1: %2").arg(name, source->errorString());
            break;
        }
        if (got == 0) {
            // A sequential device may have nothing yet; a file at its end is done.
            if (source->atEnd() || !source->isSequential() || !source->waitForReadyRead(30000))
                break;
            continue;
        }
        if (file.write(buffer.constData(), got) != got) {
            ok = false;
            why = tr("Could not write %1 into the lesson file.").arg(name);
        }
    }
    file.close();
    if (ok && file.getZipError() != ZIP_OK) {
        ok = false;
        why = tr("Could not write %1 into the lesson file (error %2).").arg(name).arg(file.getZipError());
    }
    if (!ok)
        fail(why);
    return ok;
}

bool ArchiveContext::hasEntry(const QString &name) const
{
    return currentArchive && !name.isEmpty() && currentArchive->setCurrentFile(name, QuaZip::csSensitive);
}

bool ArchiveContext::readEntry(const QString &name, QByteArray *data, qint64 maxSize) const
{
    data->clear();
    maxSize = qMin(maxSize, m_readBudget);
    if (!currentArchive || m_mode != Mode::Reading || name.isEmpty())
        return false;
    if (!currentArchive->setCurrentFile(name, QuaZip::csSensitive))
        return false;
    QuaZipFileInfo64 info;
    if (!currentArchive->getCurrentFileInfo(&info))
        return false;
    if (info.uncompressedSize > quint64(maxSize))
        return false;
    QuaZipFile file(currentArchive);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The declared size may lie; never read past the cap whatever it says.
    data->reserve(int(info.uncompressedSize));
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (data->size() + got > maxSize) {
            ok = false;
            break;
        }
        data->append(buffer.constData(), int(got));
    }
    file.close();
    // A CRC mismatch or a truncated stream only shows on close.
    if (!ok || file.getZipError() != UNZ_OK) {
        data->clear();
        return false;
    }
    m_readBudget -= data->size();
    return true;
}
