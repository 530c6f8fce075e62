#include "lesson/LessonSession.h"

#include "importexport/SaveWorker.h"

#include <QThread>

LessonSession::LessonSession(QObject *parent)
    : QObject(parent)
{
}

void LessonSession::setOrigin(const QString &path, CloudDrive *drive)
{
    m_filePath = path;
    m_cloudDrive = drive;
}

LessonReadResult LessonSession::open(const QString &path, const LessonReadTarget &target)
{
    LessonReadTarget into = target;
    into.lesson = m_lesson;
    LessonReadResult result = readLessonFile(path, into);
    if (result.ok && m_lesson)
        m_lesson->markSaved();
    return result;
}

bool LessonSession::saveNow(const QString &path, const QPixmap &thumbnail, const std::function<void(int)> &progress,
                            const std::function<void()> &keepAlive, SaveReport *report)
{
    if (!m_lesson)
        return false;
    // The copy is taken before anything lets input through, so a tap during
    // the save cannot change what is being written.
    const DocumentSnapshot snapshot = m_lesson->snapshot();
    const Document::SavePoint point = m_lesson->savePoint();
    QPointer<Document> lesson = m_lesson;
    const bool ok = Document::writeSnapshot(snapshot, path, thumbnail, progress, report, keepAlive);
    // Changes made while the save ran (input goes on) keep the lesson modified.
    if (ok && lesson)
        lesson->markSaved(point);
    return ok;
}

bool LessonSession::saveInBackground(const QString &path, const QPixmap &thumbnail,
                                     const std::function<void(int)> &progress,
                                     const std::function<void(bool, const SaveReport &)> &finished,
                                     const std::function<void()> &started)
{
    if (!m_lesson || m_backgroundSaveRunning)
        return false;
    auto *thread = new QThread;
    auto *worker = new SaveWorker(path, m_lesson, thumbnail); // takes the snapshot here, on the GUI thread
    const Document::SavePoint point = m_lesson->savePoint();
    QPointer<Document> lesson = m_lesson;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SaveWorker::save);
    connect(worker, &SaveWorker::finished, thread, &QThread::quit);
    if (progress)
        connect(worker, &SaveWorker::progress, this, [progress](int percentage) { progress(percentage); });
    QPointer<LessonSession> self(this);
    // Runs on the GUI thread once the thread is done; the worker (and the
    // snapshot's copies, made here) go on this thread too.
    connect(thread, &QThread::finished, this, [self, thread, worker, point, lesson, finished] {
        const bool ok = worker->succeeded();
        const SaveReport report = worker->report();
        delete worker;
        thread->deleteLater();
        if (!self)
            return;
        self->m_backgroundSaveRunning = false;
        if (ok && lesson)
            lesson->markSaved(point);
        if (finished)
            finished(ok, report);
    });
    m_backgroundSaveRunning = true;
    if (started)
        started();
    thread->start();
    return true;
}

int LessonSession::closeWithPrompt(const std::function<int()> &askToSave, const std::function<bool()> &save)
{
    if (!isModified())
        return 1;
    const int answer = askToSave();
    if (answer == 2)
        return 2;
    if (answer == 0)
        return save() ? 0 : 2;
    return 1;
}
