#pragma once

#include <QMetaType>
#include <QObject>

/// A unit of background work run by the AsyncJobQueue: start() begins it and
/// the job reports its end by emitting finished (or canceled when the thing it
/// works for goes away). Made without a parent; the queue deletes it. GUI thread.
class AsyncJob : public QObject
{
    Q_OBJECT

public:
    AsyncJob();
    virtual void start() = 0;
    /// Called by the queue when the job ran past its limit: the job stops
    /// its work and emits finished (the default only emits it).
    virtual void timeOut();

signals:
    void finished(AsyncJob *job);
    void canceled(AsyncJob *job);
};

Q_DECLARE_METATYPE(AsyncJob *)
