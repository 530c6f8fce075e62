#pragma once

#include "document/ShapePtr.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class QByteArray;
class QFontDatabase;
class QIODevice;
class QuaZip;
class Shape;

/// The state of the one lesson save or load that is running: the open zip
/// archive, the entry counters, the fonts to embed and the per-page maps that
/// let shapes refer to each other by index or id.
///
/// Design: there is one ArchiveContext per save or load, created by an
/// ArchiveContext::Operation at its start and destroyed at its end, so no state
/// leaks from one operation into the next. While it runs, every shape's save()
/// and load() reaches it through ArchiveContext::current() (from the thread of
/// that operation: a background save runs on the save worker's thread). Only one
/// operation may run in the whole process; beginning a second one while the
/// first runs is refused (Operation::isActive() is false, error() says why).
///
/// Writers that fail to write an entry call fail() with a reason: the save
/// then reports failure and the old lesson file is kept. Readers use
/// readEntry(), which caps the size of what it decompresses.
class ArchiveContext
{
public:
    enum class Mode { Writing, Reading };

    /// Largest drawing.json, HTML text or font list read whole, bytes.
    static constexpr qint64 kMaxTextEntrySize = 256LL * 1024 * 1024;
    /// Largest picture entry read whole into memory, bytes.
    static constexpr qint64 kMaxImageEntrySize = 256LL * 1024 * 1024;

    /// Begins a save or load for as long as it lives (RAII). When another
    /// operation is running, this one is refused: isActive() is false, error()
    /// says why and context() is null. Not copyable or movable.
    class Operation
    {
    public:
        Operation(Mode mode, QuaZip *archive);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

        bool isActive() const { return m_context != nullptr; }
        QString error() const { return m_error; }
        /// The context of this operation, null when it was refused.
        ArchiveContext *context() const { return m_context; }

    private:
        ArchiveContext *m_context = nullptr;
        QString m_error;
    };

    /// The running save or load, null while none runs.
    static ArchiveContext *current();

    /// The font database kept for the life of the process, created on first
    /// use (needs a QGuiApplication).
    static QFontDatabase &fontDatabase();

    Mode mode() const { return m_mode; }

    /// The archive being written or read; entries are opened through it.
    QuaZip *currentArchive = nullptr;

    /// The next N of each kind of entry ("image" N, "text" N, ...); all start
    /// at 0 with each operation. Every picture entry shares imageEntryCount.
    int imageEntryCount = 0;
    int textEntryCount = 0;
    int videoEntryCount = 0;
    int audioEntryCount = 0;
    int pdfEntryCount = 0;

    /// Fonts used by the text of the lesson being saved; equal fonts once.
    QSet<QFont> fontsToEmbed;

    /// Definitions (fill patterns) of the page being saved or loaded, by id.
    QMap<QString, ShapePtr> definitionShapes;
    /// During Page::save: each shape of the page -> its index in "shapes".
    QHash<const Shape *, int> savedShapeIndices;
    /// During the last step of Page::load: the page's shapes in order.
    QList<ShapePtr> loadedPageShapes;

    /// Index of `shape` in the page being saved, -1 when it is not on it.
    int savedShapeIndex(const ShapePtr &shape) const;
    /// The shape at `index` of the page being loaded, null when out of range.
    ShapePtr loadedShapeAt(int index) const;

    /// Records that a write failed (the first reason is kept). A save with a
    /// failure keeps the previous file and reports the reason.
    void fail(const QString &why);
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }

    /// Writes one whole entry of the archive; `level` 0 stores, -1 is zlib's
    /// default. False (and fail()) when any part could not be written.
    bool writeEntry(const QString &name, const QByteArray &data, int level);
    /// Streams `source` into a new entry of the archive in 64 KiB chunks.
    /// False (and fail()) when reading or writing stopped early.
    bool writeEntry(const QString &name, QIODevice *source, int level);
    /// Reads one whole entry of the archive into `data`; false when it is
    /// missing, declares or yields more than `maxSize` bytes, or fails its CRC.
    /// Never records a failure: a missing picture is not an error. All reads
    /// of one operation together stay within kReadBudget bytes, so a package
    /// whose entries share one compressed stream cannot exhaust memory.
    bool readEntry(const QString &name, QByteArray *data, qint64 maxSize) const;
    /// Whether the archive has an entry of exactly this name.
    bool hasEntry(const QString &name) const;

    /// Most bytes that readEntry() hands out in one operation.
    static constexpr qint64 kReadBudget = 1024LL * 1024 * 1024;

private:
    ArchiveContext(Mode mode, QuaZip *archive);

    Mode m_mode;
    bool m_failed = false;
    QString m_error;
    mutable qint64 m_readBudget = kReadBudget;
};
