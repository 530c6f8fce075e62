#pragma once

#include <QObject>
#include <QPoint>

class QEvent;
class QTouchEvent;
class QWidget;

/// Bridges touch to child widgets that only understand the mouse (line edits,
/// text edits, spin boxes, lists). The touch-capable owner that received a
/// touch sequence over such a child creates one dispatcher for the sequence
/// and passes it every touch event; the dispatcher sends the child
/// application-synthesized left-button mouse events, adds a double click when
/// two releases come within doubleClickMs and doubleClickDistance, and gives
/// text widgets the keyboard focus.
///
/// Owners create it at the TouchBegin, dispatch every event up to the
/// TouchEnd, then deleteLater() it. The origin is the QObject parent; neither
/// widget is owned. GUI thread only.
class EventDispatcher : public QObject
{
    Q_OBJECT

public:
    /// Time within which two dispatched releases make a double click, ms.
    static constexpr qint64 doubleClickMs = 800;
    /// Largest distance between two releases of a double click, px.
    static constexpr double doubleClickDistance = 20.0;

    /// target: the child that receives the mouse events (its viewport when it
    /// is a QTextEdit); origin: the widget that received the touch events, in
    /// whose coordinates the touch positions are.
    EventDispatcher(QWidget *target, QWidget *origin);

    /// Converts one touch event of the sequence into mouse events for the target.
    void dispatch(QTouchEvent *event);

    /// Forgets the release that a later one could pair with (all dispatchers share it).
    static void resetLastRelease();

private:
    void deliver(QEvent *event);

    QWidget *m_target;
    QWidget *m_origin;
};
