#include "importexport/LegacyContentReader.h"

#include "document/LegacyContentItem.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Entries that inflate more than this many times their compressed size are
// taken for zip bombs.
constexpr qint64 kMaxInflationRatio = 100;
// Names longer than this never reach the bundled minizip.
constexpr int kMaxNameLength = 4096;

} // namespace

QString LegacyContentReader::propertyValue(const QString &key, const QString &entry)
{
    QString rest = entry;
    rest.remove(key + QLatin1Char('='));
    if (rest.startsWith(QLatin1Char('*')))
        return rest.mid(1);
    return QString::fromUtf8(QByteArray::fromBase64(rest.toLatin1()));
}

bool LegacyContentReader::isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength || name.contains(QChar(0)))
        return false;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(name))
        return false;
    // A drive name ("C:...") is absolute on the system the lessons came from.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool LegacyContentReader::readCurrentEntry(QuaZip *package, qint64 maxSize, QByteArray *bytes)
{
    bytes->clear();
    QuaZipFileInfo64 info;
    if (!package->getCurrentFileInfo(&info))
        return false;
    const qint64 declared = qint64(info.uncompressedSize);
    if (declared < 0 || declared > maxSize)
        return false;
    if (declared > 0 && declared > qMax<qint64>(qint64(info.compressedSize), 1) * kMaxInflationRatio)
        return false;
    QuaZipFile file(package);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data;
    data.reserve(int(declared));
    char chunk[4096];
    while (true) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            file.close();
            return false;
        }
        if (got == 0)
            break;
        if (data.size() + got > declared) {
            file.close();
            return false;
        }
        data.append(chunk, int(got));
    }
    file.close();
    // A short entry or a wrong checksum shows up when the entry is closed.
    if (file.getZipError() != UNZ_OK || data.size() != declared)
        return false;
    *bytes = data;
    return true;
}

QByteArray LegacyContentReader::readNamedFile(const QString &name, QuaZip *package, const QString &folder,
                                              QString *where)
{
    QString location;
    QByteArray bytes;
    if (package) {
        location = QStringLiteral("files/") + name;
        if (isSafeFileName(name) && package->setCurrentFile(location)) {
            if (!readCurrentEntry(package, kMaxFileSize, &bytes))
                bytes.clear();
        }
    } else if (!folder.isEmpty()) {
        location = folder + name;
        if (isSafeFileName(name)) {
            QFile file(location);
            if (QFileInfo(location).isFile() && file.size() <= kMaxFileSize && file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
    }
    if (where)
        *where = location;
    return bytes;
}

QByteArray LegacyContentReader::fileData(LegacyContentItem &item, QuaZip *package, const QString &folder)
{
    QByteArray bytes;
    const QStringList entries = item.content.split(QLatin1Char(';'));
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (!entry.startsWith(QLatin1String("Filepath")))
            continue;
        const QString name = propertyValue(QStringLiteral("Filepath"), entry);
        item.filePath = name;
        bytes = readNamedFile(name, package, folder, &item.filePath);
        if (item.filePath.isEmpty())
            item.filePath = name;
    }
    return bytes;
}

QList<double> LegacyContentReader::numbers(const QString &entry, const QString &prefix)
{
    // Read as the shapes' own legacy readers read their number lists: the
    // prefix and the closing parenthesis dropped, the rest split at commas.
    QString inner = entry;
    inner.remove(prefix);
    inner.remove(QLatin1Char(')'));
    QList<double> values;
    for (const QString &part : inner.split(QLatin1Char(',')))
        values.append(part.trimmed().toDouble());
    return values;
}
