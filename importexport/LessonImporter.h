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

    /// Imports the package at `path` into the document; false, with
    /// errorString() set and the document unchanged, when it cannot.
    bool importLessonPackage(const QString &path);
    QString errorString() const { return m_error; }

    /// On while one legacy package is being opened (the media shapes read it).
    static bool singlePackage();

private:
    Document *m_document;
    Canvas *m_canvas;
    QSize m_boardSize;
    QString m_error;
};
