#pragma once

#include "document/Page.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

class Canvas;
class Document;
class LegacyContentReader;
class QSqlDatabase;
class QuaZip;
class Shape;
struct LegacyContentItem;

/// Reads lessons of the legacy lesson program: the whole legacy lesson
/// database into lesson files (batch import), or one legacy package (".klx")
/// into a document. GUI thread only; both block until done.
///
/// The legacy database is SQLite (tables Category, Lesson, Sheet, Content),
/// always opened read-only. A sheet becomes a page, a content row a shape
/// filled by the shape's own legacy reader and placed from coordinates
/// relative to the board (boardSize, pixels).
///
/// The legacy import context is process-wide: the shapes' legacy readers ask
/// it where embedded files come from and what kind of import runs. Only one
/// import runs at a time; a second one is refused while it does.
class LessonImporter : public QObject
{
    Q_OBJECT

public:
    /// An importer that fills `document` (not owned); shapes are parented to
    /// `canvas` (not owned, may be null).
    LessonImporter(Document *document, Canvas *canvas, QSize boardSize);
    /// An importer without a target document, for the batch import of the
    /// legacy lesson database; boardSize is the screen the content is placed on.
    explicit LessonImporter(QSize boardSize);
    ~LessonImporter() override;

    /// True when the legacy lesson database is found and holds at least one
    /// lesson. Looks in the legacy product folder "Kelpa Vorn/Lumo/" beside
    /// the program's own data folder, or in the folder its "kelpa.conf" names,
    /// and remembers what it found for importLessons().
    virtual bool lessonsAvailable() const;
    /// Converts every legacy lesson found by lessonsAvailable() into a lesson
    /// file under folder (an existing folder ending in '/'), in sub-folders
    /// that mirror the legacy categories, blocking; importProgress follows
    /// each lesson. A lesson whose file name is taken gets a numbered name.
    virtual void importLessons(const QString &folder);

    /// Imports the first lesson of the package at `path` into the document,
    /// replacing its pages; false, with errorString() set and the document
    /// unchanged, when the package is no legacy lesson, its database is
    /// damaged (a table or column missing, a record that does not read, a
    /// table that is a view or has triggers, a statement that runs too long),
    /// the lesson is too large (isTooLarge()) or it yields no page.
    bool importLessonPackage(const QString &path);
    QString errorString() const { return m_error; }
    /// True when the last import gave up because the files its records name
    /// would take more than the size budget.
    bool isTooLarge() const { return m_tooLarge; }

    /// Bytes of embedded files one lesson may hand to its records in all (a
    /// file named by several records counts for each of them); about 1 GB
    /// unless set.
    void setSizeBudget(qint64 bytes) { m_sizeBudget = bytes; }
    qint64 sizeBudget() const { return m_sizeBudget; }
    /// Embedded files read by the last lesson (each file once, however many
    /// records name it).
    int filesRead() const { return m_filesRead; }

    /// Steps of SQLite's virtual machine after which one statement on a
    /// legacy database is aborted (process-wide; for tests).
    static void setStatementStepLimit(qint64 steps);
    static qint64 statementStepLimit();

    /// The pages of every sheet of lesson `lessonId`, in order; false with
    /// errorString() set when the database cannot be read.
    bool importSheets(QSqlDatabase database, int lessonId, QVector<PagePtr> *pages);
    /// The page of sheet `sheetId` with its contents (not yet in the
    /// document); null with errorString() set when the database cannot be read.
    PagePtr importSheet(QSqlDatabase database, int sheetId);
    /// The empty shape for a content type (case-sensitive), or null.
    std::shared_ptr<Shape> createLegacyShape(const QString &type) const;
    /// Applies a sheet's Background value ("Color=RGBA(r,g,b,a)" or
    /// "Image=" Base64 file name) to `page`; other values leave it.
    void applySheetBackground(Page &page, const QString &background);

    /// A category or lesson name made into one safe file-name component.
    static QString safeFileName(const QString &name);

    /// True while a batch or package import runs; another one started then
    /// (from events handled while the first reports its progress) is refused:
    /// importLessons() does nothing and importLessonPackage() answers false.
    static bool isImportRunning();

    /// Set when a package import starts, cleared when a batch import starts,
    /// and not reset afterwards (the media shapes make their players and start
    /// conversions at once while it is set).
    static bool importingLegacyPackage();
    /// The open legacy package while its lesson is read, else null; the files
    /// the records name are its entries "files/<name>".
    static QuaZip *legacyPackage();
    /// During a batch import, the media folder of the lesson being converted
    /// when that folder exists (ending in '/'); empty otherwise.
    static QString legacyLessonFolder();

    /// Makes `package` the open legacy package for the scope's lifetime, so
    /// that it is cleared on every way out of the import.
    class PackageScope
    {
    public:
        explicit PackageScope(QuaZip *package);
        ~PackageScope();
        PackageScope(const PackageScope &) = delete;
        PackageScope &operator=(const PackageScope &) = delete;
    };

    /// Makes `folder` the lesson media folder for the scope's lifetime.
    class LessonFolderScope
    {
    public:
        explicit LessonFolderScope(const QString &folder);
        ~LessonFolderScope();
        LessonFolderScope(const LessonFolderScope &) = delete;
        LessonFolderScope &operator=(const LessonFolderScope &) = delete;
    };

signals:
    /// Lessons done x 100 / lesson count, after each lesson (also a skipped one).
    void importProgress(int percentage);

private:
    bool importDatabase(const QString &path, QVector<PagePtr> *pages);
    void importLesson(QSqlDatabase database, int lessonId, const QString &target);
    void placeShape(Shape &shape, LegacyContentItem &item) const;
    bool fail(const QString &error);
    /// The reader of the embedded files of the lesson being converted, for
    /// the package or folder the legacy import context names.
    LegacyContentReader &files();
    /// A lesson starts with nothing read and ends dropping what it read.
    void beginLesson();
    void endLesson();
    bool failTooLarge();

    Document *m_document;
    Canvas *m_canvas;
    QSize m_boardSize;
    QString m_error;
    bool m_tooLarge = false;
    qint64 m_sizeBudget;
    int m_filesRead = 0;
    std::unique_ptr<LegacyContentReader> m_files;
    // Found by lessonsAvailable(), used by importLessons().
    mutable QString m_lessonDataFolder;
    mutable QString m_databasePath;
    mutable bool m_customDataFolder = false;
};
