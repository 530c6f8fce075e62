#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class Canvas;
class Document;

/// Where a lesson file is read into: the window's lesson and its canvas
/// (either may be what a reader needs for its shapes), the board the pages
/// are shown on and the screen.
struct LessonReadTarget
{
    Document *lesson = nullptr;
    Canvas *canvas = nullptr;
    /// The canvas's size (the imported content is fitted into it).
    QSize board;
    /// The screen the window shows on.
    QSize screen;
};

/// What a read gave: success, or the reason in words for the teacher (one
/// sentence or two, translated).
struct LessonReadResult
{
    bool ok = false;
    QString error;
    /// The lesson is too large to open (error says so).
    bool tooLarge = false;
    /// One line per shape that opened but could not be shown.
    QStringList unshown;
    /// One line per kind of content an imported file holds that the import
    /// left out (with how many).
    QStringList notImported;
};

/// Reads one file format of lessons into a window's lesson. On failure the
/// lesson may hold part of what was read: the caller resets it.
class LessonReader
{
public:
    virtual ~LessonReader() = default;
    /// The file name suffixes this reader takes, lower case, without the dot.
    virtual QStringList suffixes() const = 0;
    virtual LessonReadResult read(const QString &path, const LessonReadTarget &target) const = 0;
};

/// The readers of every lesson format, in one place: the lesson package
/// (.klp), the lesson packages of the earlier program (.klx) and the
/// interactive whiteboard packages (.iwb, .notebook).
const QList<const LessonReader *> &lessonReaders();

/// The reader for the suffix of `path` (compared without letter case); null
/// when no reader takes it.
const LessonReader *lessonReaderFor(const QString &path);

/// Reads `path` with its reader. An unknown suffix, and an exception a
/// reader throws, give a failed result with the reason.
LessonReadResult readLessonFile(const QString &path, const LessonReadTarget &target);
