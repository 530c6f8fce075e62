#pragma once

#include "document/ShapePtr.h"

#include <QElapsedTimer>
#include <QFont>

#include <functional>
#include <map>
#include <memory>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

class QByteArray;
class QFile;
class QFontDatabase;
class QIODevice;
class QTemporaryFile;
class QuaZip;
class RawJson;
class Shape;

/// An entry of a lesson package that the lesson keeps exactly as it was,
/// because it could not be shown (the reader refused it) or as a fallback for
/// a copy taken out of it: where it lies and what it holds (its checksum and
/// sizes), so that a save can copy its raw bytes into the new package.
///
/// Shared by a shape, its copies and the copies a save makes; once a save
/// has committed a package holding the entry, it points there (so the lesson
/// no longer needs the file it was opened from). A shape that plays or shows
/// a file placed on its page holds one from the start, in no package until
/// a save has written the file: when that file is gone later, the lesson
/// still has its bytes in the file it was last saved to. Any thread.
class KeptEntry
{
public:
    struct Location
    {
        QString package; ///< absolute path of the lesson file holding it
        QString name;    ///< its name in that file
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
    };

    explicit KeptEntry(Location location)
        : m_location(std::move(location))
    {
    }
    Location location() const
    {
        QMutexLocker lock(&m_mutex);
        return m_location;
    }
    /// The entry now lies in `package` under `name` (the same bytes, packed
    /// into `compressedSize`).
    void moveTo(const QString &package, const QString &name, quint64 compressedSize)
    {
        QMutexLocker lock(&m_mutex);
        m_location.package = package;
        m_location.name = name;
        m_location.compressedSize = compressedSize;
    }
    /// The shape's bytes (from a file of its own) now lie in `package`
    /// under `name`, with that checksum and those sizes.
    void writtenTo(const QString &package, const QString &name, quint32 crc, quint64 compressedSize, quint64 size)
    {
        QMutexLocker lock(&m_mutex);
        m_location = Location{package, name, crc, compressedSize, size};
    }
    /// Whether a lesson file holds the entry; false for the entry of a file
    /// placed on a page until a save has written it.
    bool isInPackage() const
    {
        QMutexLocker lock(&m_mutex);
        return !m_location.package.isEmpty();
    }

private:
    mutable QMutex m_mutex;
    Location m_location;
};
using KeptEntryPtr = std::shared_ptr<KeptEntry>;

/// The state of one lesson save or load: the open zip archive, the entry
/// counters, the fonts to embed and the per-page maps that let shapes refer
/// to each other by index or id.
///
/// Design: there is one ArchiveContext per save or load, created by an
/// ArchiveContext::Operation at its start and destroyed at its end, so no state
/// leaks from one operation into the next. It is handed down to what it
/// concerns: Page::save and load, every shape's save(), load() and
/// resolveReferences(), and the picture and font helpers take it as a
/// parameter (null outside a package). Nothing reaches it through the
/// process, so operations are independent: a background save on the save
/// worker's thread, a lesson opened beside it and an import may all run at
/// the same time, each with its own context on its own thread.
///
/// Writers that fail to write an entry call fail() with a reason: the save
/// then reports failure and the old lesson file is kept. Readers use
/// readEntry(), which caps the size of what it decompresses, for what they
/// hold in memory (pictures, texts), and extractEntry() for media that play
/// or show from a file (PDF, video, sound): those are streamed to disk and
/// cost no memory. What a reader refuses stays in the lesson as it was: the
/// shape keeps a KeptEntry, and its save copies the entry's raw bytes from
/// the package it came from (writeKeptEntry()), so a save never writes less
/// media than the lesson had. Shapes that could not be shown say so
/// (noteUnshown()); the teacher is told once, when the lesson opens.
///
/// Zip bombs: an entry whose inflated size passes kInflationFloor may grow at
/// most kMaxInflationRatio times its compressed size. The reader holds every
/// entry to this rule on the sizes the archive declares before inflating, and
/// on the bytes it really consumed and produced while inflating. A lesson's
/// own text grows 5 to 10 times, a bomb about a thousand. The writer keeps its
/// own entries within the rule (it stores an entry that would break it) and
/// within the cap its reader uses, so a lesson this program saved always opens
/// (entries kept as they were go over unchanged, and are refused again).
class ArchiveContext
{
public:
    enum class Mode { Writing, Reading };

    /// Largest drawing.json read whole, bytes. A save whose description would
    /// be larger is refused, so that every saved lesson opens again (100 pages
    /// of 1,000 handwritten strokes take about 290 MB).
    static constexpr qint64 kMaxDrawingSize = 512LL * 1024 * 1024;
    /// Largest HTML text or other entry read whole, bytes: the default cap of
    /// writeEntry().
    static constexpr qint64 kMaxTextEntrySize = 256LL * 1024 * 1024;
    /// Largest picture entry read whole into memory, bytes.
    static constexpr qint64 kMaxImageEntrySize = 256LL * 1024 * 1024;

    /// Inflated sizes up to this many bytes are never taken for a bomb.
    static constexpr qint64 kInflationFloor = 16LL * 1024 * 1024;
    /// Most times its compressed size that an entry beyond kInflationFloor
    /// may inflate to.
    static constexpr qint64 kMaxInflationRatio = 100;
    /// The zip bomb rule: whether `compressed` bytes may inflate to `inflated`
    /// bytes (both counts, not negative).
    static bool inflationAllowed(qint64 inflated, qint64 compressed);

    /// Why the last readEntry() that returned false refused.
    enum class ReadFailure {
        None,      ///< the last read succeeded
        Missing,   ///< no such entry (or no archive being read)
        TooLarge,  ///< larger than the cap, or the operation's budget is spent
        Inflation, ///< inflates far beyond its compressed size, or shares its
                   ///< bytes with other entries (a zip bomb)
        Damaged,   ///< unreadable: bad stream, wrong size or CRC, encrypted
        OverBudget, ///< readEntry(): the operation's memory budget is spent
        NoRoom,    ///< extractEntry(): no room for it in the temporary folder
    };
    /// The reason in words for the teacher, one sentence.
    static QString describe(ReadFailure failure);

    /// Begins a save or load for as long as it lives (RAII): its context is
    /// made at the start and destroyed at the end. Any number may run at once.
    /// Not copyable or movable.
    class Operation
    {
    public:
        Operation(Mode mode, QuaZip *archive);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

        /// The context of this operation, to hand to what it saves or loads.
        ArchiveContext *context() const { return m_context; }

    private:
        ArchiveContext *const m_context;
    };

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

    /// While a lesson is read: the board size it was saved on
    /// ("originalBoardWidth" / "originalBoardHeight"), empty when it names none.
    /// Shapes whose geometry was measured against the board read it.
    QSize boardSize;

    /// While a lesson is read: the absolute path of its file (what kept
    /// entries point to), and the number from 1 of the page being read (0
    /// outside pages).
    QString packagePath;
    int pageNumber = 0;

    /// Called now and then (at most every kTickMs) while a large entry is
    /// streamed, so that a save on the GUI thread can keep its progress box
    /// and input alive. Runs on the thread of the operation.
    std::function<void()> tick;
    static constexpr int kTickMs = 20;
    /// Calls tick when kTickMs have passed since the last call.
    void maybeTick();

    /// While a lesson package is written or read: the values its drawing.json
    /// carries as text (see RawJson); null otherwise (a shape then writes and
    /// reads its JSON objects).
    RawJson *rawJson = nullptr;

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
    /// While a lesson is read: `what` ("The picture “image3.jpg”") could
    /// not be shown, `why` in a sentence. Equal texts are kept once.
    void noteUnshown(const QString &what, const QString &why);
    /// One line for the teacher per shape that could not be shown, with its
    /// page, in the order they were read.
    QStringList unshown() const { return m_unshown; }
    /// Records something the save went on without (a media file gone from
    /// disk, written as an empty entry); the save still succeeds and the
    /// teacher is told once. Equal texts are kept once.
    void warn(const QString &what);
    QStringList warnings() const { return m_warnings; }

    /// Writes one whole entry of the archive; `level` 0 stores, -1 is zlib's
    /// default. `maxSize` is the cap that the entry's reader passes to
    /// readEntry(): a larger entry is refused, since it could not be opened
    /// again. Compressed data that would break the zip bomb rule somewhere
    /// along its stream is stored instead (level 0). False (and fail()) when
    /// the entry was refused or any part could not be written.
    bool writeEntry(const QString &name, const QByteArray &data, int level, qint64 maxSize = kMaxTextEntrySize);
    /// The same for the entry whose bytes are `pieces`, one after the other,
    /// written without joining them.
    bool writeEntry(const QString &name, const QVector<QByteArray> &pieces, int level,
                    qint64 maxSize = kMaxTextEntrySize);
    /// Streams `source` into a new entry of the archive in 64 KiB chunks; used
    /// for media files, which are stored (level 0). With another level the
    /// source is read into memory first (at most kMaxTextEntrySize bytes) and
    /// written as the whole entry above. False (and fail()) when reading or
    /// writing stopped early. `written`, when given, gets what the entry
    /// holds.
    /// What a streamed entry holds: its checksum and size.
    struct WrittenEntry
    {
        quint32 crc = 0;
        quint64 size = 0;
    };
    bool writeEntry(const QString &name, QIODevice *source, int level, WrittenEntry *written = nullptr);
    /// Reads one whole entry of the archive into `data`; false when it is
    /// missing, declares or yields more than `maxSize` bytes, breaks the zip
    /// bomb rule (declared or real), or fails its size or CRC check; then
    /// readFailure() says why and `data` is empty. Never records a failure: a
    /// missing picture is not an error. All reads of one operation together
    /// stay within kReadBudget bytes (OverBudget beyond), and entries whose
    /// compressed bytes together pass the file's size share them (Inflation),
    /// so a package whose entries share one compressed stream cannot exhaust
    /// memory or disk.
    bool readEntry(const QString &name, QByteArray *data, qint64 maxSize) const;
    /// Why the last readEntry() or extractEntry() refused (None after a success).
    ReadFailure readFailure() const { return m_readFailure; }
    /// Whether the archive has an entry of exactly this name.
    bool hasEntry(const QString &name) const;

    /// An entry taken out of the package being read into a file of its own.
    struct Extracted
    {
        /// The file (in the program's private temporary folder, removed with
        /// the last owner); null when the entry was refused or is missing.
        std::shared_ptr<QTemporaryFile> file;
        /// What the package holds, for a save to copy; null when missing.
        KeptEntryPtr kept;
        ReadFailure failure = ReadFailure::Missing;
    };
    /// Streams entry `name` into a new temporary file named with `suffix`
    /// (letters and digits; none when empty), holding it to the zip bomb rule
    /// and its size and CRC check but to no memory budget: a 2 GB PDF costs
    /// disk, not memory. Refused when the temporary folder has no room for it
    /// beside kDiskReserve. An entry asked for twice in one operation is
    /// taken out once (both get the same file).
    Extracted extractEntry(const QString &name, const QString &suffix);
    /// What the package being read holds under `name`, for a save to copy;
    /// null when there is no such entry.
    KeptEntryPtr keepEntry(const QString &name) const;
    /// The names of the entries of the package being read, in its order;
    /// empty outside a load.
    QStringList entryNames() const;

    /// Whether `name` is one that a save gives an entry it numbers ("image3.png",
    /// "video12.mp4", "text0.html" and the like, of at most 8 digits).
    static bool isNumberedEntryName(const QString &name);
    /// While a lesson is written, before any entry: the entries named
    /// `names` are written under those very names (writeKeptEntryOnce()),
    /// so every entry this save numbers is numbered past them.
    void reserveEntryNames(const QStringList &names);
    /// writeKeptEntry() of `entry` as `name`, once per name and save: when
    /// this save wrote the same bytes under `name` already (two copies of one
    /// table), nothing more is written. False (and fail()) when it wrote
    /// other bytes under that name, or when the copy fails.
    bool writeKeptEntryOnce(const KeptEntryPtr &entry, const QString &name, const QString &what);
    /// While a lesson is written: copies the raw bytes of `entry` from the
    /// package it lies in into the new package as `name`, unchanged (a
    /// refused entry is kept as it was). `what` names the shape for the
    /// teacher. False (and fail(), so the previous lesson file stays) when
    /// that package is gone or no longer holds the entry.
    bool writeKeptEntry(const KeptEntryPtr &entry, const QString &name, const QString &what);
    /// Records that the bytes of `entry` were written (stored, from a copy
    /// taken out of it) as `name`, so that it moves with the others.
    void keptEntryStored(const KeptEntryPtr &entry, const QString &name);
    /// Records that `name` (stored, level 0) holds the bytes `written` of a
    /// file of the shape's own, so that `entry` points there once the
    /// package is committed.
    void keptEntryStored(const KeptEntryPtr &entry, const QString &name, const WrittenEntry &written);
    /// Closes the packages writeKeptEntry() read from (before the new file
    /// replaces one of them).
    void closeKeptSources();
    /// After the new package was committed at `path` (absolute): the entries
    /// written into it (writeKeptEntry(), keptEntryStored()) lie there from
    /// now on.
    void keptEntriesMovedTo(const QString &path);

    /// Most bytes that readEntry() hands out in one operation.
    static constexpr qint64 kReadBudget = 1024LL * 1024 * 1024;
    /// Free space extractEntry() leaves in the temporary folder.
    static constexpr qint64 kDiskReserve = 256LL * 1024 * 1024;

    ~ArchiveContext();

private:
    ArchiveContext(Mode mode, QuaZip *archive);
    /// Inflates entry `name` piece by piece into `sink` (false from the sink
    /// stops the read with `sinkFailure`), with every check readEntry()
    /// names; `room` caps the declared size (TooLarge beyond it).
    ReadFailure streamEntry(const QString &name, qint64 room, ReadFailure overRoom,
                            const std::function<bool(const char *, qint64)> &sink, ReadFailure sinkFailure,
                            qint64 *declaredSize) const;
    /// The package at `path` opened for reading, kept open for this save;
    /// null when it cannot be opened.
    QuaZip *keptSource(const QString &path);

    Mode m_mode;
    bool m_failed = false;
    QString m_error;
    QStringList m_warnings;
    QStringList m_unshown;
    QElapsedTimer m_sinceTick;
    mutable qint64 m_readBudget = kReadBudget;
    mutable ReadFailure m_readFailure = ReadFailure::None;
    /// Entries whose compressed bytes were counted, and their sum: the
    /// entries of a sound package never share bytes, so together they fit
    /// in the file.
    mutable QSet<QString> m_countedEntries;
    mutable qint64 m_countedBytes = 0;
    QHash<QString, Extracted> m_extracted;
    struct KeptSource
    {
        std::unique_ptr<QFile> file;
        std::unique_ptr<QuaZip> zip; // after the file it reads: destroyed first
    };
    std::map<QString, KeptSource> m_keptSources;
    struct KeptWrite
    {
        KeptEntryPtr entry;
        QString name;
        quint64 compressedSize;
        /// Bytes of a file of its own (not the entry's): their checksum
        /// and size replace the entry's.
        bool newBytes = false;
        quint32 crc = 0;
        quint64 size = 0;
    };
    QList<KeptWrite> m_keptWritten;
    /// The entries writeKeptEntryOnce() wrote, by name.
    QHash<QString, KeptEntry::Location> m_keptOnce;
};
