/*
 * Opens a zip archive and serves it as a tree of nodes plus the bytes of single entries.
 * buildTree() runs once in the constructor and fills m_folders, which maps each folder path with
 * its trailing "/" to its node; lookups use that map and do not touch the archive. readFile() goes
 * back to the open handle for the content.
 */
#include "files/ZipDrive.h"

#include "files/ZipDriveFile.h"

#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

ZipDrive::ZipDrive(const QString &path, const char *password, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_password(password ? QByteArray(password) : QByteArray())
    , m_zip(new QuaZip(path))
{
    // The result is not kept: buildTree() and readFile() ask isOpen() instead.
    m_zip->open(QuaZip::mdUnzip);
    buildTree();
}

ZipDrive::~ZipDrive()
{
    delete m_zip;
}

void ZipDrive::buildTree()
{
    m_root = std::make_shared<ZipDriveFile>();
    // The root is registered before the checks, so looking up "/" works even for an archive that
    // did not open.
    m_folders.insert(QStringLiteral("/"), m_root);
    if (!m_zip->isOpen() || m_zip->getEntriesCount() > maxEntries)
        return;
    QStringList names = m_zip->getFileNameList();
    // A prefix sorts before longer names, so "a/" comes before "a/b.txt" and its node exists when
    // the contents arrive.
    names.sort(Qt::CaseSensitive);
    for (QString name : qAsConst(names)) {
        bool isDir = false;
        if (name.endsWith(QLatin1Char('/'))) {
            name.chop(1);
            isDir = true;
        }
        // "/" alone or an empty name would stand for the root itself.
        if (name.isEmpty())
            continue;
        std::shared_ptr<ZipDriveFile> parent = m_root;
        QString shown = name;
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // For "a/b/c.txt" the last slash is at 3, so the parent key is "a/b/" and the shown
            // name "c.txt".
            const QString parentPath = name.left(slash + 1);
            parent = m_folders.value(parentPath);
            if (!parent)
                parent = makeFolder(parentPath);
            shown = name.mid(slash + 1);
        }
        // A second node would take over the key and leave the children of the first out of reach
        // by path.
        if (isDir && m_folders.contains(name + QLatin1Char('/')))
            continue; // listed twice
        auto node = std::make_shared<ZipDriveFile>();
        node->name = shown;
        node->path = name;
        node->isDir = isDir;
        parent->children.append(node);
        if (isDir)
            m_folders.insert(name + QLatin1Char('/'), node);
    }
}

// Makes a folder that has no entry of its own, calling itself for missing ancestors: "x/y/" first
// makes "x/" under the root, then "y" inside it. `folderPath` must end in "/" and not be in
// m_folders yet, since neither is checked.
std::shared_ptr<ZipDriveFile> ZipDrive::makeFolder(const QString &folderPath)
{
    QString path = folderPath;
    path.chop(1);
    std::shared_ptr<ZipDriveFile> parent = m_root;
    QString shown = path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString parentPath = path.left(slash + 1);
        parent = m_folders.value(parentPath);
        if (!parent)
            parent = makeFolder(parentPath);
        shown = path.mid(slash + 1);
    }
    auto node = std::make_shared<ZipDriveFile>();
    node->name = shown;
    node->path = path;
    node->isDir = true;
    parent->children.append(node);
    m_folders.insert(folderPath, node);
    return node;
}

std::shared_ptr<ZipDriveFile> ZipDrive::entry(const QString &folderPath) const
{
    QString key = folderPath;
    // An empty path becomes "/" and so finds the root.
    if (!key.endsWith(QLatin1Char('/')))
        key.append(QLatin1Char('/'));
    return m_folders.value(key);
}

QList<std::shared_ptr<ZipDriveFile>> ZipDrive::children(const QString &folderPath) const
{
    const std::shared_ptr<ZipDriveFile> folder = entry(folderPath);
    return folder ? folder->children : QList<std::shared_ptr<ZipDriveFile>>();
}

QByteArray ZipDrive::readCurrentEntry(QuaZip *zip, const QByteArray &password, qint64 maxBytes)
{
    QuaZipFileInfo64 info;
    // The declared size is checked before reading, so an oversized entry is refused without
    // allocating memory for it.
    if (!zip->getCurrentFileInfo(&info) || info.uncompressedSize > quint64(maxBytes))
        return {};
    QuaZipFile file(zip);
    if (!file.open(QIODevice::ReadOnly, password.isEmpty() ? nullptr : password.constData()))
        return {};
    // One byte more than declared is requested to expose an entry that is longer than it claims:
    // if 100 bytes are declared and 101 arrive, the sizes differ and the result is empty.
    QByteArray bytes = file.read(qint64(info.uncompressedSize) + 1);
    const bool whole = file.getZipError() == UNZ_OK && quint64(bytes.size()) == info.uncompressedSize
                       && file.atEnd();
    file.close();
    // close() checks the CRC of an entry read to its end.
    if (!whole || file.getZipError() != UNZ_OK)
        return {};
    return bytes;
}

QByteArray ZipDrive::readFile(const QString &entryPath)
{
    if (!m_zip->isOpen() || entryPath.isEmpty())
        return {};
    // This moves the current position of the shared handle, so two reads on one drive must not
    // overlap.
    if (!m_zip->setCurrentFile(entryPath, QuaZip::csDefault))
        return {};
    return readCurrentEntry(m_zip, m_password, maxEntryBytes);
}
