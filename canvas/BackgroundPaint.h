#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPicture>

#include <functional>

class QPainter;
class Shape;

/// Painting handed to a worker thread while the GUI thread goes on: what a
/// shape paints is recorded into a picture on the GUI thread (a copy of its
/// paint commands, so the worker never reads the shape, which may change or
/// go meanwhile), the worker plays it into pixels of its own, and the result
/// is applied on the GUI thread when the worker is done or as soon as anyone
/// needs it earlier (finish()). One job at a time: starting another finishes
/// the one before.
class BackgroundPaint : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundPaint(QObject *parent = nullptr);
    /// Waits for the worker; a result not applied yet is dropped.
    ~BackgroundPaint() override;

    /// Whether a shape can be painted this way: it paints on any thread
    /// (Shape::paintsOnAnyThread) and has no children to paint. Asked after
    /// recording it: a recording builds what a first paint builds.
    static bool suits(Shape *shape);
    /// Whether recording a shape is worth it: it may suit once recorded (a
    /// stroke builds its path in its first paint). Pictures and text never
    /// are (a recording would copy their pixels).
    static bool mayRecord(Shape *shape);
    /// Records what `paint` paints (on this thread) with the painter set up
    /// as the canvas's layers set theirs up: antialiasing and smooth
    /// pictures, no pen, a black brush.
    static QPicture record(const std::function<void(QPainter *)> &paint);
    /// That set-up: antialiasing and smooth pictures, no pen, a black brush.
    static void setUpPainter(QPainter *painter);
    /// Plays a recording into a painter set up the same way.
    static void play(const QPicture &picture, QPainter *painter);

    /// Runs `work` on a worker thread, then `apply` on this thread.
    void start(std::function<void()> work, std::function<void()> apply);
    bool isPending() const { return m_pending; }
    /// Waits for the worker and applies its result now; nothing when no job
    /// is pending.
    void finish();
    /// Waits for the worker without applying its result (for a reader of
    /// what it paints into that must not wait for the apply step).
    void waitForWorker();

    /// Off: start() runs the work and the apply step at once, on this
    /// thread. On by default; process-wide, for tests that follow every
    /// step.
    static void setEnabled(bool enabled);
    static bool isEnabled();

signals:
    /// After a job's apply step.
    void applied();

private:
    QFutureWatcher<void> m_watcher;
    QFuture<void> m_future;
    std::function<void()> m_apply;
    bool m_pending = false;
    static bool s_enabled;
};
