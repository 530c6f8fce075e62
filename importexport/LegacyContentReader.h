#pragma once

#include <QByteArray>
#include <QString>

class QuaZip;
struct LegacyContentItem;

/// Reads what a content row of the legacy lesson database refers to: the
/// encoded values of its property strings and the embedded file its
/// "Filepath" entry names, from the open legacy package (entries
/// "files/<name>") or from the lesson's media folder. GUI thread only.
///
/// Names come from the database and are checked before they reach a path:
/// an absolute name or one with a ".." component reads as no file.
class LegacyContentReader
{
public:
    /// Largest embedded file read into memory (bytes).
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

    /// The value of an entry "key=value": "*" then the text taken literally,
    /// otherwise Base64 of UTF-8 text. Every "key=" in the entry is removed
    /// first.
    static QString propertyValue(const QString &key, const QString &entry);

    /// True when `name` is a relative file name that stays inside its folder.
    static bool isSafeFileName(const QString &name);

    /// The bytes of the file the item's content names ("Filepath" entries;
    /// the last one wins). With a package the file is its entry "files/" +
    /// name; else with a non-empty folder (ending in '/') it is folder + name;
    /// else nothing is read. Sets item.filePath to where it looked; a missing
    /// or unsafe file reads as empty.
    static QByteArray fileData(LegacyContentItem &item, QuaZip *package, const QString &folder);

    /// The bytes of the file `name` looked up as fileData() does; `where`
    /// receives the entry name or path.
    static QByteArray readNamedFile(const QString &name, QuaZip *package, const QString &folder,
                                    QString *where = nullptr);

    /// Reads the current entry of `package` when its declared size is at most
    /// maxSize and its data checks out (size and CRC); false otherwise.
    static bool readCurrentEntry(QuaZip *package, qint64 maxSize, QByteArray *bytes);

    /// The numbers of "prefix n1,n2,...)"; a part that is no number reads as 0,
    /// callers check the count.
    static QList<double> numbers(const QString &entry, const QString &prefix);
};
