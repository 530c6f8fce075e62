/*
 * Resolves what legacy content rows refer to: it decodes their property strings and fetches the
 * bytes of the files they name from an open zip package or a folder on disk. fileData() takes the
 * file name out of a row and passes it to namedFile(), which checks it, looks in the cache, reads
 * on a miss and sends the result through handOut(). The total kept there and the cache last as
 * long as the object, so each lesson needs a reader of its own.
 */
#include "importexport/LegacyContentReader.h"

#include "document/ArchiveContext.h"
#include "document/LegacyContentItem.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Names longer than this never reach the bundled minizip.
constexpr int kMaxNameLength = 4096;

} // namespace

QString LegacyContentReader::propertyValue(const QString &key, const QString &entry)
{
    QString rest = entry;
    // “Filepath=*a.png” becomes “*a.png” and yields “a.png”; “Filepath=YS5wbmc=” keeps its Base64
    // padding, as only the whole “key=” is removed, and decodes to “a.png” too.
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
    // Both slashes separate components, so “a\..\b” splits into “a”, “..” and “b” and is refused,
    // while “a..b” is one component and passes.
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
    // The zip size is unsigned; one beyond the signed range turns negative here and is refused
    // below.
    const qint64 declared = qint64(info.uncompressedSize);
    if (declared < 0 || declared > maxSize)
        return false;
    if (declared > 0 && declared > qMax<qint64>(qint64(info.compressedSize), 1) * ArchiveContext::kMaxInflationRatio)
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
        // Checked before appending, so an entry that inflates to more than it declared never grows
        // the buffer past the declared size.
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

LegacyContentReader::LegacyContentReader(QuaZip *package, const QString &folder, qint64 budget)
    : m_package(package)
    , m_folder(folder)
    , m_budget(budget)
{
}

QByteArray LegacyContentReader::handOut(const QByteArray &bytes)
{
    // Subtracting instead of adding avoids overflow. With a budget of 100 and 70 handed out, 30
    // more bytes pass and 31 do not; a refused file leaves the total as it was.
    if (bytes.size() > m_budget - m_handedOut) {
        m_overBudget = true;
        return QByteArray();
    }
    m_handedOut += bytes.size();
    return bytes;
}

QByteArray LegacyContentReader::namedFile(const QString &name, QString *where)
{
    QString location;
    if (m_package)
        location = QStringLiteral("files/") + name;
    else if (!m_folder.isEmpty())
        location = m_folder + name;
    // Reported before the name is checked, so the caller learns the location of a refused name as
    // well.
    if (where)
        *where = location;
    if (location.isEmpty() || !isSafeFileName(name))
        return QByteArray();
    // A hit still goes through handOut(), because the budget counts bytes per use and not per
    // read.
    const auto known = m_files.constFind(location);
    if (known != m_files.constEnd())
        return handOut(*known);

    // The size is known before the file is read: one that cannot fit into
    // what is left of the budget is never inflated.
    QByteArray bytes;
    if (m_package) {
        QuaZipFileInfo64 info;
        if (m_package->setCurrentFile(location) && m_package->getCurrentFileInfo(&info)
            && qint64(info.uncompressedSize) <= kMaxFileSize) {
            if (qint64(info.uncompressedSize) > m_budget - m_handedOut) {
                m_overBudget = true;
                return QByteArray();
            }
            ++m_filesRead;
            if (!readCurrentEntry(m_package, kMaxFileSize, &bytes))
                bytes.clear();
        }
    } else {
        const QFileInfo info(location);
        if (info.isFile() && info.size() <= kMaxFileSize) {
            if (info.size() > m_budget - m_handedOut) {
                m_overBudget = true;
                return QByteArray();
            }
            QFile file(location);
            if (file.open(QIODevice::ReadOnly)) {
                ++m_filesRead;
                // Asking for one byte above the limit reveals a file that grew after its size was
                // taken; it is dropped, not cut short.
                bytes = file.read(kMaxFileSize + 1);
                if (bytes.size() > kMaxFileSize)
                    bytes.clear();
            }
        }
    }
    m_files.insert(location, bytes);
    return handOut(bytes);
}

QByteArray LegacyContentReader::fileData(LegacyContentItem &item)
{
    // Only the last "Filepath" entry counts, so only that file is read.
    QString name;
    bool named = false;
    for (const QString &raw : item.content.split(QLatin1Char(';'))) {
        const QString entry = raw.trimmed();
        if (entry.startsWith(QLatin1String("Filepath"))) {
            name = propertyValue(QStringLiteral("Filepath"), entry);
            named = true;
        }
    }
    if (!named)
        return QByteArray();
    const QByteArray bytes = namedFile(name, &item.filePath);
    // With neither package nor folder there is no location, so the bare name stands in for
    // messages about the file.
    if (item.filePath.isEmpty())
        item.filePath = name;
    return bytes;
}

QList<double> LegacyContentReader::numbers(const QString &entry, const QString &prefix)
{
    // Read as the shapes' own legacy readers read their number lists: the
    // prefix and the closing parenthesis dropped, the rest split at commas.
    QString inner = entry;
    // “Size=(0.5,0.25)” with the prefix “Size=(” leaves “0.5,0.25” and gives 0.5 and 0.25. An
    // empty rest still gives one value, 0.
    inner.remove(prefix);
    inner.remove(QLatin1Char(')'));
    QList<double> values;
    for (const QString &part : inner.split(QLatin1Char(',')))
        values.append(part.trimmed().toDouble());
    return values;
}
