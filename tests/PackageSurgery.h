#pragma once

// What tests do to lesson packages that the program never would: read an
// entry's raw (still compressed) bytes, damage an entry so that its checksum
// fails, replace an entry by other bytes. Entries are found by name.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <quazip/unzip.h>

#include <zlib.h>

namespace PackageSurgery {

/// An entry as the package holds it.
struct RawEntry
{
    bool found = false;
    int method = -1;
    quint32 crc = 0;
    quint64 size = 0;
    QByteArray raw; ///< the compressed bytes
    qint64 dataOffset = -1; ///< where `raw` starts in the file

    bool operator==(const RawEntry &other) const
    {
        return found == other.found && method == other.method && crc == other.crc && size == other.size
            && raw == other.raw;
    }
};

inline RawEntry rawEntry(const QString &path, const QString &name)
{
    RawEntry entry;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return entry;
    QuaZipFileInfo64 info;
    zip.getCurrentFileInfo(&info);
    QuaZipFile file(&zip);
    int level = 0;
    if (!file.open(QIODevice::ReadOnly, &entry.method, &level, true))
        return entry;
    entry.dataOffset = qint64(unzGetCurrentFileZStreamPos64(zip.getUnzFile()));
    entry.raw = file.readAll();
    entry.found = true;
    entry.crc = info.crc;
    entry.size = info.uncompressedSize;
    return entry;
}

/// Flips one byte in the middle of the entry's data: the package still
/// opens, the entry fails its checksum (or its stream).
inline bool damageEntry(const QString &path, const QString &name)
{
    const RawEntry entry = rawEntry(path, name);
    if (!entry.found || entry.raw.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(entry.dataOffset + entry.raw.size() / 2))
        return false;
    char byte = 0;
    if (!file.getChar(&byte) || !file.seek(entry.dataOffset + entry.raw.size() / 2))
        return false;
    return file.putChar(char(byte ^ 0x5a));
}

/// Rewrites the package entry by entry, in order: `change` gets each name
/// and may give new bytes (deflated at `*level`, 0 stores) or a new name;
/// what it leaves alone is copied raw.
/// New bytes are encrypted with `password` when one is given.
inline bool rewrite(const QString &path,
                    const std::function<void(const QString &name, QString *newName, QByteArray *bytes, int *level)> &change,
                    const char *password = nullptr)
{
    const QString rewritten = path + QStringLiteral(".rewritten");
    {
        QuaZip source(path);
        QuaZip target(rewritten);
        if (!source.open(QuaZip::mdUnzip) || !target.open(QuaZip::mdCreate))
            return false;
        for (const QuaZipFileInfo64 &info : source.getFileInfoList64()) {
            QString newName = info.name;
            QByteArray bytes;
            int level = -1;
            change(info.name, &newName, &bytes, &level);
            QuaZipFile out(&target);
            if (!bytes.isNull()) {
                if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(newName), password, 0, Z_DEFLATED, level)
                    || out.write(bytes) != bytes.size())
                    return false;
                out.close();
                continue;
            }
            source.setCurrentFile(info.name, QuaZip::csSensitive);
            QuaZipFile in(&source);
            int method = 0;
            int entryLevel = 0;
            if (!in.open(QIODevice::ReadOnly, &method, &entryLevel, true))
                return false;
            QuaZipNewInfo newInfo(newName);
            newInfo.uncompressedSize = ulong(info.uncompressedSize);
            if (!out.open(QIODevice::WriteOnly, newInfo, nullptr, info.crc, method, entryLevel, true))
                return false;
            out.write(in.readAll());
            out.close();
        }
        target.close();
        if (target.getZipError() != 0)
            return false;
    }
    return QFile::remove(path) && QFile::rename(rewritten, path);
}

/// The entry `name` holds `bytes` from now on.
inline bool replaceEntry(const QString &path, const QString &name, const QByteArray &bytes, int level)
{
    return rewrite(path, [&](const QString &entry, QString *, QByteArray *newBytes, int *newLevel) {
        if (entry == name) {
            *newBytes = bytes;
            *newLevel = level;
        }
    });
}

/// The entry `name` holds its bytes encrypted with `password` from now on
/// (deflated, as a zip tool encrypts them).
inline bool encryptEntry(const QString &path, const QString &name, const char *password)
{
    QByteArray plain;
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
            return false;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        plain = file.readAll();
    }
    return rewrite(
        path,
        [&](const QString &entry, QString *, QByteArray *newBytes, int *newLevel) {
            if (entry == name) {
                *newBytes = plain;
                *newLevel = 6;
            }
        },
        password);
}

/// The flags of the entry's local and central headers (bit 0: encrypted);
/// -1 when it is missing.
inline int entryFlags(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return -1;
    QuaZipFileInfo64 info;
    return zip.getCurrentFileInfo(&info) ? int(info.flags) : -1;
}

/// The entry's bytes decrypted with `password`; empty when that fails.
inline QByteArray decryptedEntry(const QString &path, const QString &name, const char *password)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly, password))
        return {};
    const QByteArray bytes = file.readAll();
    file.close();
    return file.getZipError() == UNZ_OK ? bytes : QByteArray();
}

/// The entry's bytes as a reader gets them; empty when it is missing or its
/// checksum fails.
inline QByteArray entryBytes(const QString &path, const QString &name)
{
    return decryptedEntry(path, name, nullptr);
}

/// The entry `name` is called `newName` from now on (its bytes unchanged).
inline bool renameEntry(const QString &path, const QString &name, const QString &newName)
{
    return rewrite(path, [&](const QString &entry, QString *renamed, QByteArray *, int *) {
        if (entry == name)
            *renamed = newName;
    });
}

} // namespace PackageSurgery
