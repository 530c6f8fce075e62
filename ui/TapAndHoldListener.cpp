/*
 * Filters the widget's events to time a press. An accepted press records its position and time and
 * creates a ring and a timer; tick() then advances the progress until it reaches 100 or a move or
 * release cancels it. Every ending goes through discard(), so a null m_timer means that no hold is
 * running.
 */
#include "ui/TapAndHoldListener.h"

#include "app/Clock.h"
#include "ui/ProgressWidget.h"
#include "ui/TouchTimestamp.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool passesSourceTest(const QMouseEvent *event)
{
    // Application-made events pass even right after a touch; others must be unsynthesized and
    // outside the echo time.
    return event->source() == Qt::MouseEventSynthesizedByApplication
           || !shouldIgnoreMouseEvent(event);
}

} // namespace

TapAndHoldListener::TapAndHoldListener(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

TapAndHoldListener::~TapAndHoldListener()
{
    discard();
}

ProgressWidget *TapAndHoldListener::ring() const
{
    return m_ring;
}

void TapAndHoldListener::discard()
{
    // Also runs from within the timer's own tick: defer the deletions.
    if (m_timer) {
        // Stopped first, so no further tick arrives before the deferred deletion. The QPointers
        // read null if a parent has already deleted the object.
        m_timer->stop();
        m_timer->deleteLater();
    }
    if (m_ring) {
        m_ring->hide();
        m_ring->deleteLater();
    }
    m_timer = nullptr;
    m_ring = nullptr;
}

bool TapAndHoldListener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        noteTouchNow();
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!passesSourceTest(mouse))
            break;
        m_pressPos = mouse->pos();
        m_pressTime = Clock::nowMs();
        m_cancelled = false;
        m_progress = 0;
        // A second press without a release in between restarts the hold with a new ring and timer.
        discard();
        m_ring = new ProgressWidget(m_widget);
        // Centres the 50 px ring on the press: a press at (100, 80) puts its corner at (75, 55).
        m_ring->setGeometry(m_pressPos.x() - 25, m_pressPos.y() - 25, 50, 50);
        m_ring->show();
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &TapAndHoldListener::tick);
        m_timer->start(tickMs);
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!passesSourceTest(mouse))
            break;
        const QPoint d = mouse->pos() - m_pressPos;
        // Each axis is tested alone: a move of (3, 3) keeps the hold, (4, 0) ends it.
        if (qAbs(d.x()) > moveTolerance || qAbs(d.y()) > moveTolerance) {
            m_cancelled = true;
            discard();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!passesSourceTest(mouse))
            break;
        m_cancelled = true;
        discard();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TapAndHoldListener::tick()
{
    // Progress follows the clock, not the tick count, so a late or coalesced
    // timer neither stretches nor shortens the hold.
    const qint64 elapsed = Clock::nowMs() - m_pressTime;
    // Divides before multiplying, so progress moves in whole steps: 119 ms gives 20, which the
    // ring does not show yet, 120 ms gives 24, and 500 ms gives 100.
    m_progress = int(qBound<qint64>(0, elapsed / tickMs * progressStep, 100));
    if (m_progress > 20 && m_ring)
        m_ring->setProgress(m_progress);
    // The timer check stops a direct call of this public slot from emitting when no hold is
    // running.
    if (m_progress >= 100 && m_timer) {
        discard();
        if (!m_cancelled)
            emit holdDetected(m_pressPos);
    }
}
