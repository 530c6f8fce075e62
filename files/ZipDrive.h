#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QuaZip;
class ZipDriveFile;

/// A read-only zip archive shown as a drive (the safety library): its tree of
/// folders and files, lookups by folder path and the bytes of one entry.
///
/// The tree is built once from the central directory, without reading any
/// entry: names sorted case-sensitively, so a folder's own entry comes before
/// its contents; folders named only by the entries inside them are made on
/// the way. Entry names are shown, never turned into file paths. An archive
/// that does not open, or lists more entries than maxEntries, gives the root
/// alone.
///
/// The password is copied. GUI thread: the archive handle belongs to the
/// thread that made the drive (workers open the file a second time).
class ZipDrive : public QObject
{
    Q_OBJECT

public:
    ZipDrive(const QString &path, const char *password, QObject *parent = nullptr);
    ~ZipDrive() override;

    QString path() const { return m_path; }
    /// The folder node of `folderPath` ("/" appended when missing); the root
    /// is "/". Null for a path that is no folder of the archive (case-sensitive).
    std::shared_ptr<ZipDriveFile> entry(const QString &folderPath) const;
    /// A copy of that folder's children; empty for a path that is no folder.
    QList<std::shared_ptr<ZipDriveFile>> children(const QString &folderPath) const;
    /// The bytes of the entry at `entryPath`, decrypted with the password.
    /// Empty unless the entry exists, opened, declared at most maxEntryBytes
    /// and was read whole without a zip error (its CRC checked): a wrong
    /// password or a damaged entry never gives partial bytes.
    QByteArray readFile(const QString &entryPath);
    /// The folder keys with their trailing "/", the root as "/" (for tests).
    QStringList folderKeys() const { return m_folders.keys(); }

    /// Largest entry readFile() returns, in bytes (uncompressed).
    static constexpr qint64 maxEntryBytes = 256LL * 1024 * 1024;
    /// Most entries an archive may list.
    static constexpr int maxEntries = 200000;

    /// The bytes of the current entry of `zip` read as readFile() does. Any
    /// thread that owns `zip`.
    static QByteArray readCurrentEntry(QuaZip *zip, const QByteArray &password, qint64 maxBytes);

private:
    void buildTree();
    std::shared_ptr<ZipDriveFile> makeFolder(const QString &folderPath);

    QString m_path;
    QByteArray m_password;
    QuaZip *m_zip = nullptr;
    std::shared_ptr<ZipDriveFile> m_root;
    QMap<QString, std::shared_ptr<ZipDriveFile>> m_folders;
};
