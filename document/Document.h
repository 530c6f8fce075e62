#pragma once

#include "document/ShapePtr.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QStringList>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QUuid>
#include <QVector>

#include <functional>
#include <memory>

class Instrument;
class KeptEntry;
class PageOrderCommand;
class QPdfWriter;

/// What a background save needs of a lesson, copied on the GUI thread so
/// that the save can run elsewhere without touching live pages, shapes or
/// their QML items. The pages are deep copies that keep the ids of the pages
/// they were made from; nothing else refers to them.
struct DocumentSnapshot
{
    QVector<PagePtr> pages;
    int currentPage = 0;
    QColor background;
    QPixmap backgroundImage;
    /// The lesson's background picture as the lesson file holds it, when its
    /// reader refused it (Document::keptBackgroundImage).
    std::shared_ptr<KeptEntry> keptBackgroundImage;
    /// The board size the package records: the size the lesson is shown at
    /// now when it is known, else the size it was made for.
    QSize originalBoardSize;
    /// The lesson-wide instruments as saved JSON (the pages carry their own).
    QJsonArray instruments;
};

/// What a lesson save reports beside success: why it failed, in words for
/// the teacher, and what it saved without (a media file gone from disk).
struct SaveReport
{
    QString error;
    QStringList warnings;
};

/// One open lesson: its pages in order (a Qt list model, row i is page i, so
/// the page strip shows live thumbnails and reorders pages by drag and drop),
/// the lesson-wide instruments and background, the board sizes and the undo
/// history.
///
/// History: execute() runs a command and pushes it, push() stores a command
/// whose change was already made; both drop the redo tail. The history keeps
/// at most maxHistory() commands: pushing beyond that drops the oldest
/// command (and the pictures or shapes only it still holds), so a long lesson
/// keeps its memory bounded while every recent step stays undoable.
///
/// Saved mark: the history remembers the step the lesson was last saved
/// (or opened) at. The lesson is modified when the step it stands at now is
/// another one, or when a change outside the history (an instrument opened,
/// the board rescaled) came after that save; undoing back to the saved step
/// makes it unmodified again. A new document is unmodified.
///
/// Pages and commands are shared pointers; the Document owns its instruments.
/// GUI thread only; a background save works on snapshot().
class Document : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // --- Pages --------------------------------------------------------------------
    const QVector<PagePtr> &pages() const { return m_pages; }
    int pageCount() const { return m_pages.size(); }
    /// The page at `row`, null when out of range.
    PagePtr pageAt(int row) const;
    int indexOf(const PagePtr &page) const { return m_pages.indexOf(page); }
    void appendPage(PagePtr page);
    void insertPage(int row, PagePtr page);
    void removePage(int row);
    /// Appends a blank, indexed page without model signals.
    void appendNewPage();
    /// Replaces the order (model reset) and emits pagesReordered.
    void setPageOrder(const QVector<PagePtr> &order);
    /// Replaces every page at once (used when a lesson is read): the model is
    /// reset around the change, the index rebuilt, and `currentPage` clamped to
    /// the new pages. An empty list leaves one blank page.
    void replacePages(const QVector<PagePtr> &pages, int currentPage);
    PagePtr pageById(const QUuid &id) const;
    QList<PagePtr> pagesByIds(const QList<QUuid> &ids) const;
    QList<PagePtr> pagesWithSportsField() const;
    void beginPageReorder();
    void endPageReorder();
    bool dropPending() const { return m_dropPending; }

    /// Deep copies of the pages and the lesson settings, for a save that runs
    /// off the GUI thread. Call on the GUI thread.
    DocumentSnapshot snapshot() const;

    // --- Lesson settings ------------------------------------------------------------
    QList<Instrument *> &instruments() { return m_instruments; }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }
    QColor background() const { return m_background; }
    void setBackground(QColor color) { m_background = color; }
    const QPixmap &backgroundImage() const { return m_backgroundImage; }
    /// What the lesson file holds of a background picture its reader refused
    /// (the picture is null then; saves copy the entry as it is), else null.
    const std::shared_ptr<KeptEntry> &keptBackgroundImage() const { return m_keptBackgroundImage; }
    /// The new background replaces a kept picture; `kept` puts one back.
    void setBackgroundImage(QPixmap pixmap, std::shared_ptr<KeptEntry> kept = nullptr)
    {
        m_backgroundImage = std::move(pixmap);
        m_keptBackgroundImage = std::move(kept);
    }
    /// Size of the canvas that shows the lesson now, pixels.
    QSize boardSize() const { return m_boardSize; }
    void setBoardSize(QSize size) { m_boardSize = size; }
    /// Size of the canvas the lesson was made for, pixels.
    QSize originalBoardSize() const { return m_originalBoardSize; }
    void setOriginalBoardSize(QSize size) { m_originalBoardSize = size; }

    // --- Undo history ------------------------------------------------------------------
    /// Redoes the command, pushes it, then emits changed (twice in all).
    void execute(CommandPtr command);
    /// Stores a command whose change is already made; emits changed.
    void push(CommandPtr command);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const { return m_historyPosition < m_history.size(); }
    /// Empties the history; emits nothing.
    void clearHistory();
    CommandPtr lastCommand() const;
    /// Takes the latest add step of `shape` out of the history (what the
    /// page took on with that step, Command::amendWith, leaves the page with
    /// it) and emits changed.
    void removeAddShapeCommands(ShapePtr shape);
    /// A change of `page`'s stacking order with no step of its own
    /// (selecting a shape raises it); `before` is the order it changed. The
    /// last applied step takes it on, so that redoing that step gives it
    /// back and undoing the step takes it back first. Before the first step
    /// it stays outside the history. Either way the lesson is modified.
    void amendLastStep(const PagePtr &page, const QList<ShapePtr> &before);
    /// Puts `shape` on `page` in answer to the last applied step, with no
    /// step of its own (the activity's start button and tag list that come
    /// with the first shape needing them): undoing that step takes it off
    /// first, redoing the step puts it back. Before the first step it stays
    /// outside the history.
    void addShapeWithLastStep(const PagePtr &page, ShapePtr shape);
    /// `change` of `page`, already applied, made in answer to the last
    /// applied step with no step of its own (a new clone dropped onto a
    /// board as the gesture that made it ends): the step takes it on.
    /// False, and nothing taken on, before the first step.
    bool amendLastStepWith(const PagePtr &page, CommandPtr change);
    /// True while undo() or redo() gives a step back: what changes then is
    /// what the step recorded, and nothing answers it with changes of its
    /// own.
    bool isReplaying() const { return m_replaying; }
    int historySize() const { return m_history.size(); }
    int historyPosition() const { return m_historyPosition; }
    /// Most commands the history keeps.
    static int maxHistory() { return kMaxHistory; }

    // --- Saved mark ------------------------------------------------------------------
    /// Where the lesson stands: the last step it applied (by identity, so a
    /// step undone and replaced by another is never taken for it) and the
    /// count of changes outside the history. Taken when a save copies the
    /// lesson, given back to markSaved() when that save has succeeded.
    struct SavePoint
    {
        std::weak_ptr<Command> lastApplied;
        bool atStart = true;     ///< no step applied
        quint64 trimmed = 0;     ///< steps the history had dropped then
        quint64 outsideChanges = 0;
        /// What the last applied step had taken on then
        /// (Command::contentRevision).
        quint64 lastAppliedRevision = 0;
    };
    SavePoint savePoint() const;
    /// The lesson as it stands now was saved (or opened).
    void markSaved() { markSaved(savePoint()); }
    /// The lesson as it stood at `point` was saved; changes since then keep
    /// it modified.
    void markSaved(const SavePoint &point);
    /// A change that no step of the history records (an instrument opened or
    /// closed, a rescale to another board): the lesson is modified until the
    /// next save.
    void noteChangeOutsideHistory();
    /// Whether the lesson differs from what was last saved or opened.
    bool isModified() const;

    // --- Lesson package --------------------------------------------------------------
    /// Writes the lesson as a zip package at `path` with `thumbnail` as its
    /// preview picture. The file is replaced only when every entry was written
    /// and the new file is safely on disk; otherwise the previous file stays
    /// as it was, false is returned and `error` (when given) says why, in
    /// words for the teacher. Refused while another save or load runs.
    /// Emits saveProgress per page. GUI thread.
    bool save(const QString &path, const QPixmap &thumbnail, QString *error = nullptr);
    /// The zlib level at which a save deflates a drawing.json of `size` bytes.
    static int drawingLevel(qint64 size);
    /// What a package written by writeSnapshot() is to the lesson.
    enum class PackageUse {
        /// A file of the lesson's own: what the lesson keeps as a file held
        /// it (KeptEntry) lies in the new package from then on.
        LessonFile,
        /// A copy made for a transfer and removed after it (an upload's):
        /// what the lesson keeps stays where it lay.
        TransferCopy,
    };
    /// The writer behind save(): writes `snapshot` as a lesson package at
    /// `path`, with the same guarantees. `progress` (when set) gets the
    /// percentage after each page, on the calling thread; `report` (when
    /// given) the error and the warnings. Touches no live page or shape, so
    /// it may run on a worker thread.
    /// `keepAlive` (when set) is called about every 20 ms while large entries
    /// are written, for a save on the GUI thread that lets input through.
    static bool writeSnapshot(const DocumentSnapshot &snapshot, const QString &path, const QPixmap &thumbnail,
                              const std::function<void(int)> &progress, SaveReport *report,
                              const std::function<void()> &keepAlive = {},
                              PackageUse use = PackageUse::LessonFile);
    /// Reads the lesson at `path` into this document: its pages replace the
    /// current ones (model reset, `currentPage` clamped), its instruments are
    /// appended. When the file is not a readable lesson (not a zip, damaged,
    /// no drawing.json, no pages), or another save or load runs, nothing
    /// changes and false is returned with `error` set. Emits loadProgress.
    /// `unshown` (when given) receives one line per shape whose content could
    /// not be shown (refused or missing), which the lesson keeps as it was.
    bool load(const QString &path, QString *error = nullptr, QStringList *unshown = nullptr);

    // --- PDF --------------------------------------------------------------------------
    /// Writes the pages `rows` (in that order) at board size `size` pixels.
    /// False, with no file left, when a row is out of range, the list or size
    /// is empty, or the file could not be written.
    bool exportPdf(const QString &path, QSize size, const QList<int> &rows);
    /// Page size and resolution for a PDF of board size `size` pixels.
    static void setUpPdfWriter(QPdfWriter &writer, QSize size);

    // --- Model --------------------------------------------------------------------------
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Size of the thumbnails the model gives for Qt::DecorationRole.
    static QSize thumbnailSize() { return QSize(200, 150); }

signals:
    void loadProgress(int percentage);
    void saveProgress(int percentage);
    void pagesReordered();
    void changed();
    /// A save is about to copy the lesson (snapshot): work still changing
    /// pages ends first.
    void aboutToSave();
    /// isModified() turned to `modified`.
    void modifiedChanged(bool modified);

public slots:
    void closeInstruments();

private:
    static constexpr int kMaxHistory = 1000;

    /// Emits modifiedChanged when isModified() differs from the last emitted.
    void updateModified();

    QVector<PagePtr> m_pages;
    int m_currentPage = 0;
    QVector<CommandPtr> m_history;
    int m_historyPosition = 0;
    bool m_replaying = false;
    quint64 m_trimmedCommands = 0;
    quint64 m_outsideChanges = 0;
    SavePoint m_saved;
    bool m_modified = false;
    QList<Instrument *> m_instruments;
    QPixmap m_backgroundImage;
    std::shared_ptr<KeptEntry> m_keptBackgroundImage;
    QColor m_background = Qt::white;
    QSize m_boardSize;
    QSize m_originalBoardSize;
    mutable QHash<QUuid, PagePtr> m_pageIndex;
    bool m_dropPending = false;
    std::shared_ptr<PageOrderCommand> m_pendingReorder;
};
