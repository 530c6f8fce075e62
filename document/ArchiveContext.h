#pragma once

#include "document/ShapePtr.h"

#include <QElapsedTimer>
#include <QFont>

#include <functional>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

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
///
/// Zip bombs: an entry whose inflated size passes kInflationFloor may grow at
/// most kMaxInflationRatio times its compressed size. The reader holds every
/// entry to this rule on the sizes the archive declares before inflating, and
/// on the bytes it really consumed and produced while inflating. A lesson's
/// own text grows 5 to 10 times, a bomb about a thousand. The writer keeps its
/// own entries within the rule (it stores an entry that would break it) and
/// within the cap its reader uses, so a lesson this program saved always opens.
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
        Inflation, ///< inflates far beyond its compressed size (a zip bomb)
        Damaged,   ///< unreadable: bad stream, wrong size or CRC, encrypted
    };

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

    /// While a lesson is read: the board size it was saved on
    /// ("originalBoardWidth" / "originalBoardHeight"), empty when it names none.
    /// Shapes whose geometry was measured against the board read it.
    QSize boardSize;

    /// Called now and then (at most every kTickMs) while a large entry is
    /// streamed, so that a save on the GUI thread can keep its progress box
    /// and input alive. Runs on the thread of the operation.
    std::function<void()> tick;
    static constexpr int kTickMs = 20;
    /// Calls tick when kTickMs have passed since the last call.
    void maybeTick();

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
    /// Streams `source` into a new entry of the archive in 64 KiB chunks; used
    /// for media files, which are stored (level 0). With another level the
    /// source is read into memory first (at most kMaxTextEntrySize bytes) and
    /// written as the whole entry above. False (and fail()) when reading or
    /// writing stopped early.
    bool writeEntry(const QString &name, QIODevice *source, int level);
    /// Reads one whole entry of the archive into `data`; false when it is
    /// missing, declares or yields more than `maxSize` bytes, breaks the zip
    /// bomb rule (declared or real), or fails its size or CRC check; then
    /// readFailure() says why and `data` is empty. Never records a failure: a
    /// missing picture is not an error. All reads of one operation together
    /// stay within kReadBudget bytes, so a package whose entries share one
    /// compressed stream cannot exhaust memory.
    bool readEntry(const QString &name, QByteArray *data, qint64 maxSize) const;
    /// Why the last readEntry() returned false (None after a success).
    ReadFailure readFailure() const { return m_readFailure; }
    /// Whether the archive has an entry of exactly this name.
    bool hasEntry(const QString &name) const;

    /// Most bytes that readEntry() hands out in one operation.
    static constexpr qint64 kReadBudget = 1024LL * 1024 * 1024;

private:
    ArchiveContext(Mode mode, QuaZip *archive);

    Mode m_mode;
    bool m_failed = false;
    QString m_error;
    QStringList m_warnings;
    QElapsedTimer m_sinceTick;
    mutable qint64 m_readBudget = kReadBudget;
    mutable ReadFailure m_readFailure = ReadFailure::None;
};
