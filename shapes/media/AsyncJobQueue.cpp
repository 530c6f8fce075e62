/*
 * Feeds jobs through a limited number of slots: enqueue and startNext hand a job to startJob while
 * a slot is free, and jobFinished frees the slot and pulls in the next one. A job is in
 * m_startedAt exactly while it holds a slot, which lets its end be counted once and gives
 * checkLimits its start time.
 */
#include "shapes/media/AsyncJobQueue.h"

#include "shapes/media/AsyncJob.h"

#include <QCoreApplication>
#include <QPointer>

AsyncJobQueue::AsyncJobQueue(QObject *parent)
    : QObject(parent)
{
    m_limitTimer.setInterval(1000);
    connect(&m_limitTimer, &QTimer::timeout, this, &AsyncJobQueue::checkLimits);
}

AsyncJobQueue::~AsyncJobQueue()
{
    qInfo("AsyncJobQueue destructor");
    qInfo("jobs running: %d", m_running);
    qInfo("jobs queued: %d", int(m_queued.size()));
}

AsyncJobQueue *AsyncJobQueue::instance()
{
    static QPointer<AsyncJobQueue> queue;
    if (!queue)
        queue = new AsyncJobQueue(QCoreApplication::instance());
    return queue;
}

void AsyncJobQueue::enqueue(AsyncJob *job)
{
    if (!job)
        return;
    connect(job, &AsyncJob::finished, this, &AsyncJobQueue::jobFinished);
    connect(job, &AsyncJob::canceled, this, &AsyncJobQueue::jobCanceled);
    if (m_running < m_maxRunning)
        startJob(job);
    else
        m_queued.append(job);
}

void AsyncJobQueue::startJob(AsyncJob *job)
{
    // The slot and start time are recorded before start(), because a job may report its end inside
    // that call and jobFinished ignores a job it finds no start time for.
    ++m_running;
    m_startedAt.insert(job, Clock::nowMs());
    if (!m_limitTimer.isActive())
        m_limitTimer.start();
    job->start();
}

void AsyncJobQueue::startNext()
{
    while (m_running < m_maxRunning && !m_queued.isEmpty())
        startJob(m_queued.takeFirst());
    if (m_running == 0)
        m_limitTimer.stop();
}

void AsyncJobQueue::jobFinished(AsyncJob *job)
{
    // A job reports its end once; a second report (or one of a job that was
    // never started) changes nothing.
    if (!m_startedAt.remove(job))
        return;
    disconnect(job, nullptr, this, nullptr);
    job->deleteLater();
    --m_running;
    startNext();
}

void AsyncJobQueue::jobCanceled(AsyncJob *job)
{
    if (m_queued.removeOne(job)) {
        disconnect(job, nullptr, this, nullptr);
        job->deleteLater();
        return;
    }
    jobFinished(job);
}

void AsyncJobQueue::checkLimits()
{
    const qint64 now = Clock::nowMs();
    // The loop runs over a copy of the keys, since timeOut() can remove the job and start the next
    // one. A job started at 5000 is left alone at 14999 and ended at the first check from 15000
    // on.
    const QList<AsyncJob *> running = m_startedAt.keys();
    for (AsyncJob *job : running)
        if (m_startedAt.contains(job) && now - m_startedAt.value(job) >= kJobLimitMs)
            job->timeOut();
}
