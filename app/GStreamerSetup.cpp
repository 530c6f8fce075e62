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

// Never destroyed: a worker still busy when the process ends must not find it gone.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    State state = State::NotStarted;
};
Shared &shared()
{
    static Shared *instance = new Shared;
    return *instance;
}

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
    // Loads the video sink's plug-in ahead of the first video; without the
    // plug-in nothing is made (and GStreamer warns of nothing).
    if (GstElementFactory *factory = gst_element_factory_find("qmlglsink")) {
        if (GstElement *sink = gst_element_factory_create(factory, nullptr))
            gst_object_unref(sink);
        gst_object_unref(factory);
    }
    return true;
}

void finish(bool ok)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().state = ok ? State::Ready : State::Failed;
    shared().changed.notify_all();
}

void launchWorker()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    if (shared().state != State::Pending)
        return; // set up (or shut down) on a caller's thread meanwhile
    shared().state = State::Running;
    // Detached: everyone who needs the result waits for the state instead.
    std::thread([] { finish(setUp()); }).detach();
}

} // namespace

void startGStreamer()
{
    {
        std::lock_guard<std::mutex> guard(shared().lock);
        if (shared().state != State::NotStarted)
            return;
        shared().state = State::Pending;
    }
    // Once the event loop runs, so the worker does not compete with the first window.
    if (QAbstractEventDispatcher::instance(QThread::currentThread()))
        QTimer::singleShot(0, [] { launchWorker(); });
    else
        launchWorker();
}

bool initGStreamer()
{
    Shared &s = shared();
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.state == State::NotStarted || s.state == State::Pending) {
        s.state = State::Running;
        guard.unlock();
        const bool ok = setUp();
        finish(ok);
        return ok;
    }
    s.changed.wait(guard, [&s] { return s.state != State::Running; });
    return s.state == State::Ready;
}

void deinitGStreamer()
{
    Shared &s = shared();
    std::unique_lock<std::mutex> guard(s.lock);
    s.changed.wait(guard, [&s] { return s.state != State::Running; });
    const bool wasReady = s.state == State::Ready;
    s.state = State::ShutDown;
    guard.unlock();
    if (wasReady)
        gst_deinit();
}
