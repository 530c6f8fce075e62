#pragma once

#include "document/Document.h"
#include "importexport/LessonReaders.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>

class CloudDrive;

/// The life of one open lesson, apart from the window that shows it: where
/// it came from (its file and the cloud drive it belongs to), reading it
/// through the reader of its format, saving it now or in the background, the
/// question on closing and whether it is modified.
///
/// The lesson itself is a Document of the window (not owned); the session
/// follows it to the end. What the teacher sees of all this (progress,
/// messages, the file browser) stays with the window, which hands the
/// session what it asks: the questions come as functions.
///
/// Saving: a save copies the lesson (Document::snapshot) and its point in
/// the history (Document::savePoint) at once, writes the copy and, once the
/// file is safely on disk, marks that point saved, so that a change made
/// while it ran keeps the lesson modified. A background save writes the copy
/// on a worker thread. GUI thread.
class LessonSession : public QObject
{
    Q_OBJECT

public:
    explicit LessonSession(QObject *parent = nullptr);

    /// The lesson this session is about (null before the window has one).
    Document *lesson() const { return m_lesson; }
    void setLesson(Document *lesson) { m_lesson = lesson; }

    // --- Where the lesson comes from ---------------------------------------------
    /// The file the lesson saves to (a cloud path for a cloud lesson); empty
    /// for a new lesson.
    QString filePath() const { return m_filePath; }
    /// The drive of a cloud lesson; null for a local one.
    CloudDrive *cloudDrive() const { return m_cloudDrive; }
    void setOrigin(const QString &path, CloudDrive *drive);

    // --- Open --------------------------------------------------------------------
    /// Reads `path` into the lesson with the reader of its format; the
    /// lesson as read counts as saved. On failure the result says why and
    /// the lesson may hold part of what was read.
    LessonReadResult open(const QString &path, const LessonReadTarget &target);

    // --- Modified ----------------------------------------------------------------
    bool isModified() const { return m_lesson && m_lesson->isModified(); }

    // --- Save ----------------------------------------------------------------------
    /// Writes the lesson to `path` on this thread. `progress` gets the
    /// percentage after each page, `keepAlive` is called now and then while
    /// large entries are written (input goes on meanwhile). True when the
    /// file was written; `report` says why not, and what it saved without.
    bool saveNow(const QString &path, const QPixmap &thumbnail, const std::function<void(int)> &progress,
                 const std::function<void()> &keepAlive, SaveReport *report);
    /// Starts writing the lesson to `path` on a worker thread (the copy is
    /// taken now). `progress` hears the percentage per page; `finished`
    /// comes on this thread when the file is written or the save failed.
    /// `started` runs once the copy is taken, just before the worker starts.
    /// Only one background save runs at a time: false while one runs.
    bool saveInBackground(const QString &path, const QPixmap &thumbnail, const std::function<void(int)> &progress,
                          const std::function<void(bool ok, const SaveReport &report)> &finished,
                          const std::function<void()> &started = {});
    bool backgroundSaveRunning() const { return m_backgroundSaveRunning; }

    // --- Close ---------------------------------------------------------------------
    /// The question on closing: an unmodified lesson closes at once (1);
    /// otherwise `askToSave` answers Save (0), Discard (1) or Cancel (2), and
    /// Save runs `save`, which says whether a save began (when none did, the
    /// lesson is not safe and the answer is Cancel, 2).
    int closeWithPrompt(const std::function<int()> &askToSave, const std::function<bool()> &save);

private:
    QPointer<Document> m_lesson;
    QString m_filePath;
    CloudDrive *m_cloudDrive = nullptr;
    bool m_backgroundSaveRunning = false;
};
