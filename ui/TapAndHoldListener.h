#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class ProgressWidget;
class QTimer;
class QWidget;

/// Adds a long press to any widget without subclassing it: watches the
/// widget's mouse events, shows a progress ring around the pressed point and,
/// when the press stays within 3 px for 500 ms, emits holdDetected. Reacts to
/// real mouse input and to mouse events the application synthesized from
/// touch, not to mouse events that only echo a touch.
///
/// Child of the watched widget; never consumes an event. GUI thread only.
class TapAndHoldListener : public QObject
{
    Q_OBJECT

public:
    /// Interval of the progress ticks, ms.
    static constexpr int tickMs = 20;
    /// Progress added per tick, percent (25 ticks: 500 ms).
    static constexpr int progressStep = 4;
    /// Largest movement along either axis that keeps the hold, px.
    static constexpr int moveTolerance = 3;

    explicit TapAndHoldListener(QWidget *widget);
    ~TapAndHoldListener() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    /// The ring of the current press, null when none is shown.
    ProgressWidget *ring() const;
    int progress() const { return m_progress; }

public slots:
    /// One step of the hold; the owned timer calls it every 20 ms. Progress is
    /// 4 percent per 20 ms of Clock::nowMs() since the press.
    void tick();

signals:
    /// The press at point (widget pixels) was held still for 500 ms.
    void holdDetected(QPoint point);

private:
    void discard();

    QWidget *m_widget;
    QPoint m_pressPos;
    qint64 m_pressTime = 0;
    bool m_cancelled = false;
    int m_progress = 0;
    QPointer<QTimer> m_timer;
    QPointer<ProgressWidget> m_ring;
};
