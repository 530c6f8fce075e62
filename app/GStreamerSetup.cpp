#include <gst/gst.h>

#include "app/GStreamerSetup.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

enum class State { NotStarted, Pending, Running, Ready, Failed, ShutDown };

std::mutex lock;
std::condition_variable changed;
State state = State::NotStarted;
std::thread worker;

// The setting-up itself; runs without the lock, on one thread only.
bool setUp()
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        qWarning().noquote() << "GStreamer could not be set up:"
                             << (error ? error->message : "unknown reason");
        if (error)
            g_error_free(error);
        return false;
    }
    if (GstElement *sink = gst_element_factory_make("qmlglsink", nullptr))
        gst_object_unref(sink);
    return true;
}

void finish(bool ok)
{
    std::lock_guard<std::mutex> guard(lock);
    state = ok ? State::Ready : State::Failed;
    changed.notify_all();
}

void launchWorker()
{
    std::lock_guard<std::mutex> guard(lock);
    if (state != State::Pending)
        return; // set up (or shut down) on a caller's thread meanwhile
    state = State::Running;
    worker = std::thread([] { finish(setUp()); });
}

} // namespace

void startGStreamer()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (state != State::NotStarted)
            return;
        state = State::Pending;
    }
    // Once the event loop runs, so the worker does not compete with the first window.
    if (QAbstractEventDispatcher::instance(QThread::currentThread()))
        QTimer::singleShot(0, [] { launchWorker(); });
    else
        launchWorker();
}

bool initGStreamer()
{
    std::unique_lock<std::mutex> guard(lock);
    if (state == State::NotStarted || state == State::Pending) {
        state = State::Running;
        guard.unlock();
        const bool ok = setUp();
        finish(ok);
        return ok;
    }
    changed.wait(guard, [] { return state != State::Running; });
    return state == State::Ready;
}

void deinitGStreamer()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [] { return state != State::Running; });
    const bool wasReady = state == State::Ready;
    state = State::ShutDown;
    std::thread done = std::move(worker);
    guard.unlock();
    if (done.joinable())
        done.join();
    if (wasReady)
        gst_deinit();
}
