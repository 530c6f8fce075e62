#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QuaZip;
struct LegacyContentItem;

/// Reads what the content rows of one legacy lesson refer to: the encoded
/// values of their property strings and the embedded files their "Filepath"
/// entries name, from the open legacy package (entries "files/<name>") or
/// from the lesson's media folder. GUI thread only.
///
/// One reader serves one lesson. Each file is read once and its bytes are
/// shared by every record that names it. The bytes handed to the records are
/// added up: once the total would pass the budget, the file is not handed
/// out and overBudget() turns true, so that the importer can give up before
/// a package that names one large file many times exhausts memory.
///
/// Names come from the database and are checked before they reach a path:
/// an absolute name or one with a ".." component reads as no file.
class LegacyContentReader
{
public:
    /// Largest embedded file read into memory (bytes).
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;
    /// Bytes one lesson may hand to its records in all.
    static constexpr qint64 kDefaultBudget = 1024LL * 1024 * 1024;

    /// A reader of `package`'s entries when it is given, else of the files in
    /// `folder` (ending in '/') when that is not empty, else of nothing.
    LegacyContentReader(QuaZip *package, const QString &folder, qint64 budget = kDefaultBudget);

    /// The bytes of the file the item's content names ("Filepath" entries;
    /// the last one wins). Sets item.filePath to where it looked; a missing
    /// or unsafe file reads as empty, and so does one past the budget.
    QByteArray fileData(LegacyContentItem &item);
    /// The bytes of the file `name` looked up as fileData() does; `where`
    /// receives the entry name or path.
    QByteArray namedFile(const QString &name, QString *where = nullptr);

    QuaZip *package() const { return m_package; }
    QString folder() const { return m_folder; }

    /// True once a file was held back because the total would pass the budget.
    bool overBudget() const { return m_overBudget; }
    qint64 budget() const { return m_budget; }
    /// Bytes handed out so far (a file named twice counts twice).
    qint64 bytesHandedOut() const { return m_handedOut; }
    /// Files actually read from the package or the folder.
    int filesRead() const { return m_filesRead; }

    /// The value of an entry "key=value": "*" then the text taken literally,
    /// otherwise Base64 of UTF-8 text. Every "key=" in the entry is removed
    /// first.
    static QString propertyValue(const QString &key, const QString &entry);

    /// True when `name` is a relative file name that stays inside its folder.
    static bool isSafeFileName(const QString &name);

    /// Reads the current entry of `package` when its declared size is at most
    /// maxSize and its data checks out (size and CRC); false otherwise.
    static bool readCurrentEntry(QuaZip *package, qint64 maxSize, QByteArray *bytes);

    /// The numbers of "prefix n1,n2,...)"; a part that is no number reads as 0,
    /// callers check the count.
    static QList<double> numbers(const QString &entry, const QString &prefix);

private:
    /// Hands `bytes` out when the total stays within the budget.
    QByteArray handOut(const QByteArray &bytes);

    QuaZip *m_package;
    QString m_folder;
    qint64 m_budget;
    qint64 m_handedOut = 0;
    int m_filesRead = 0;
    bool m_overBudget = false;
    /// Bytes read so far by where they came from (entry name or path); a
    /// file that did not read is kept as empty bytes.
    QHash<QString, QByteArray> m_files;
};
