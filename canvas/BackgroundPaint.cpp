/*
 * Runs one piece of painting work at a time on a pool thread, then its apply step on the thread
 * that calls finish(), which is reached from the watcher's signal or from the next start(). When
 * disabled, both steps run at once inside start().
 */
#include "canvas/BackgroundPaint.h"

#include "document/Container.h"
#include "document/Shape.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

bool BackgroundPaint::s_enabled = true;

BackgroundPaint::BackgroundPaint(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &BackgroundPaint::finish);
}

BackgroundPaint::~BackgroundPaint()
{
    // The work may use data that goes away with the owner, so it must end first; its apply step is
    // not run.
    m_future.waitForFinished();
}

bool BackgroundPaint::suits(Shape *shape)
{
    return shape && shape->paintsOnAnyThread() && !qobject_cast<Container *>(shape);
}

bool BackgroundPaint::mayRecord(Shape *shape)
{
    return s_enabled && shape && !qobject_cast<Container *>(shape) && shape->paintsOnAnyThreadOncePainted();
}

void BackgroundPaint::setUpPainter(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
}

QPicture BackgroundPaint::record(const std::function<void(QPainter *)> &paint)
{
    QPicture picture;
    QPainter painter(&picture);
    setUpPainter(&painter);
    paint(&painter);
    painter.end();
    return picture;
}

void BackgroundPaint::play(const QPicture &picture, QPainter *painter)
{
    painter->drawPicture(0, 0, picture);
}

void BackgroundPaint::start(std::function<void()> work, std::function<void()> apply)
{
    // Completes the previous job, including its apply step, so results are applied in the order
    // they were started.
    finish();
    if (!s_enabled) {
        work();
        apply();
        emit applied();
        return;
    }
    m_apply = std::move(apply);
    m_pending = true;
    m_future = QtConcurrent::run(std::move(work));
    m_watcher.setFuture(m_future);
}

void BackgroundPaint::waitForWorker()
{
    if (m_pending)
        m_future.waitForFinished();
}

void BackgroundPaint::finish()
{
    if (!m_pending)
        return;
    m_future.waitForFinished();
    m_pending = false;
    // Moved out and cleared before the call, so that an apply step which calls start() again does
    // not have its new m_apply wiped afterwards.
    const std::function<void()> apply = std::move(m_apply);
    m_apply = nullptr;
    if (apply)
        apply();
    emit applied();
}

void BackgroundPaint::setEnabled(bool enabled)
{
    s_enabled = enabled;
}

bool BackgroundPaint::isEnabled()
{
    return s_enabled;
}
