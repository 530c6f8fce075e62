#pragma once

#include "app/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

class AsyncJob;

/// Runs AsyncJobs one at a time (maxRunning) in arrival order. A job that
/// neither finishes nor is canceled within the job limit (10 s, measured on
/// Clock::nowMs) is ended by its own timeOut() and then counts as
/// finished, so one stuck job cannot hold the queue for ever. The queue owns
/// the jobs it was given and deletes them (later) once over. One process-wide
/// queue (instance(), parent the application object). GUI thread.
class AsyncJobQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int kJobLimitMs = 10000;

    explicit AsyncJobQueue(QObject *parent = nullptr);
    ~AsyncJobQueue() override;

    static AsyncJobQueue *instance();

    void enqueue(AsyncJob *job);
    int runningCount() const { return m_running; }
    int queuedCount() const { return m_queued.size(); }
    bool isQueued(AsyncJob *job) const { return m_queued.contains(job); }
    /// Ends every running job whose limit has passed; called by the queue's
    /// own timer every second.
    void checkLimits();

public slots:
    void jobFinished(AsyncJob *job);
    void jobCanceled(AsyncJob *job);

private:
    void startJob(AsyncJob *job);
    void startNext();

    QList<AsyncJob *> m_queued;
    QHash<AsyncJob *, qint64> m_startedAt;
    int m_running = 0;
    int m_maxRunning = 1;
    QTimer m_limitTimer;
};
