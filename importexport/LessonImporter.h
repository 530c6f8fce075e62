#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class Canvas;
class Document;
class QuaZip;

/// Reads lessons of the legacy lesson program: one legacy package (".klx")
/// into a document. Reading their records comes with the legacy import; until
/// then a package is opened, checked and refused with a reason. GUI thread only.
///
/// The legacy import context is process-wide: the shapes' legacy readers ask
/// it where embedded files come from and what kind of import runs. Only one
/// import may run at a time.
class LessonImporter : public QObject
{
    Q_OBJECT

public:
    LessonImporter(Document *document, Canvas *canvas, QSize boardSize);
    /// An importer without a target document, for the batch import of the
    /// legacy lesson database; boardSize is the screen the content is placed on.
    explicit LessonImporter(QSize boardSize);
    ~LessonImporter() override = default;

    /// True when the legacy lesson database is found and holds at least one
    /// lesson. Reading the database comes with the legacy import; until then
    /// there is none.
    virtual bool lessonsAvailable() const;
    /// Converts every legacy lesson into a lesson file under folder (an
    /// existing folder ending in '/'), blocking; importProgress follows
    /// each lesson.
    virtual void importLessons(const QString &folder);

    /// Imports the package at `path` into the document; false, with
    /// errorString() set and the document unchanged, when it cannot.
    bool importLessonPackage(const QString &path);
    QString errorString() const { return m_error; }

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

signals:
    /// Lessons done x 100 / lesson count, after each converted lesson.
    void importProgress(int percentage);

private:
    Document *m_document;
    Canvas *m_canvas;
    QSize m_boardSize;
    QString m_error;
};
