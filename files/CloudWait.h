#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

/// One result that another thread delivers while this thread waits for it
/// in a local event loop. deliver() may run on any thread, at most its first
/// call counts; wait() ends on the result, after timeoutMs, when watched is
/// deleted, or when this thread's interruption is requested (looked at every
/// 100 ms). Used by the cloud search adapter and its items for drive calls
/// from the search worker's thread (onDriveThread()).
template <typename T>
class CloudWait
{
public:
    CloudWait() : m_state(std::make_shared<State>()) {}

    /// The function that delivers the result (holds the shared state only).
    std::function<void(T)> deliverer() const
    {
        std::shared_ptr<State> state = m_state;
        return [state](T value) {
            QMutexLocker lock(&state->mutex);
            if (state->done)
                return;
            state->value = std::move(value);
            state->done = true;
            if (state->loop)
                QMetaObject::invokeMethod(state->loop, "quit", Qt::QueuedConnection);
        };
    }

    /// True and *out set when the result came in time. watched is only
    /// looked at (is it gone?), never dereferenced, so any thread may wait
    /// on an object of another thread.
    template <typename W>
    bool wait(const QPointer<W> &watched, int timeoutMs, T *out)
    {
        QEventLoop loop;
        {
            QMutexLocker lock(&m_state->mutex);
            if (!m_state->done)
                m_state->loop = &loop;
        }
        if (m_state->loop) {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, watched] {
                if (watched.isNull() || QThread::currentThread()->isInterruptionRequested())
                    loop.quit();
            });
            poll.start(100);
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            if (!QThread::currentThread()->isInterruptionRequested())
                loop.exec();
        }
        QMutexLocker lock(&m_state->mutex);
        m_state->loop = nullptr;
        if (!m_state->done)
            return false;
        *out = m_state->value;
        return true;
    }

    /// Runs call(drive, deliverer()) on the application's main thread, where
    /// the cloud drives live, and waits for what it delivers (wait()). The
    /// calling thread never touches the drive: it holds a copy of the guard,
    /// which was taken on the main thread, and only looks whether the drive
    /// is gone. The main thread reads the guard right before the call, so a
    /// drive removed meanwhile is never reached; it then delivers T().
    template <typename Drive, typename Call>
    static bool onDriveThread(const QPointer<Drive> &drive, int timeoutMs, Call call, T *out)
    {
        if (drive.isNull())
            return false;
        CloudWait wait;
        const std::function<void(T)> deliver = wait.deliverer();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [drive, call, deliver] {
                if (Drive *target = drive.data())
                    call(target, deliver);
                else
                    deliver(T());
            },
            Qt::QueuedConnection);
        return wait.wait(drive, timeoutMs, out);
    }

private:
    struct State
    {
        QMutex mutex;
        bool done = false;
        T value{};
        QEventLoop *loop = nullptr;
    };
    std::shared_ptr<State> m_state;
};
