#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class Canvas;
class Document;

/// Reads lessons of the legacy lesson program: one legacy package (".klx")
/// into a document. Reading their records comes with the legacy import; until
/// then a package is checked and refused with a reason. GUI thread only.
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

    /// On while one legacy package is being opened (the media shapes read it).
    static bool singlePackage();

signals:
    /// Lessons done x 100 / lesson count, after each converted lesson.
    void importProgress(int percentage);

private:
    Document *m_document;
    Canvas *m_canvas;
    QSize m_boardSize;
    QString m_error;
};
