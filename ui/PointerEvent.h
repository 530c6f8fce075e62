#pragma once

#include <QList>
#include <QMatrix>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QTouchEvent>

class QEvent;
class QMouseEvent;
class QObject;

/// What the widget base remembers of the mouse between events, in this order:
/// start position, last position (widget pixels), start screen position, last
/// screen position (screen pixels).
struct MouseHistory
{
    QPointF startPos;
    QPointF lastPos;
    QPointF startScreenPos;
    QPointF lastScreenPos;
};

/// The kind of a pointer event, the same for touch and mouse.
enum PointerEventType {
    PointerPress = 0,   ///< TouchBegin or MouseButtonPress
    PointerMove = 1,    ///< TouchUpdate or MouseMove
    PointerRelease = 2, ///< TouchEnd or MouseButtonRelease
    PointerOther = 3    ///< anything else, notably TouchCancel and MouseButtonDblClick
};

/// One touch or mouse input event presented as a list of contact points, so
/// that pointer handlers never need to know whether a finger or a mouse
/// produced it.
///
/// Lives on the stack of the handler that builds it. It does not own the
/// source event; it owns its contact points, and touch contact points refer
/// into the event's private copy of the touch points, so they must not outlive
/// the event (take copyContactPoints() to keep contact data). GUI thread only.
class PointerEvent
{
public:
    /// One finger or the mouse. Widget positions (pos, lastPos, startPos) pass
    /// through the transform once setMatrix() was called; screen positions
    /// never do.
    class ContactPoint
    {
    public:
        virtual ~ContactPoint() = default;
        virtual int id() const = 0;
        /// Qt::TouchPointState as an int: 1 pressed, 2 moved, 4 stationary, 8 released.
        virtual int state() const = 0;
        virtual QPointF pos() const = 0;
        virtual QPointF lastPos() const = 0;
        virtual QPointF startPos() const = 0;
        virtual QPointF screenPos() const = 0;
        virtual QPointF lastScreenPos() const = 0;
        virtual QPointF startScreenPos() const = 0;
        /// Contact size in pixels; 1 x 1 unless the device reports one.
        virtual QSizeF size() const { return QSizeF(1, 1); }

        /// Sets the transform of the widget positions (the canvas maps
        /// contacts into page coordinates of a zoomed view with it).
        void setMatrix(const QMatrix &matrix);

    protected:
        ContactPoint() = default;
        ContactPoint(const ContactPoint &) = default;
        ContactPoint &operator=(const ContactPoint &) = default;
        QPointF mapped(const QPointF &point) const;

        QMatrix m_matrix;
        bool m_transformed = false;
    };

    /// A contact backed by one touch point of the event's copy.
    class TouchContactPoint : public ContactPoint
    {
    public:
        explicit TouchContactPoint(const QTouchEvent::TouchPoint &point);
        int id() const override;
        int state() const override;
        QPointF pos() const override;
        QPointF lastPos() const override;
        QPointF startPos() const override;
        QPointF screenPos() const override;
        QPointF lastScreenPos() const override;
        QPointF startScreenPos() const override;
        QSizeF size() const override;

    private:
        const QTouchEvent::TouchPoint &m_point;
    };

    /// The mouse as a contact: id always -42 (MouseId).
    class MouseContactPoint : public ContactPoint
    {
    public:
        MouseContactPoint(const QMouseEvent *event, const MouseHistory &history, bool moved);
        int id() const override;
        int state() const override;
        QPointF pos() const override;
        QPointF lastPos() const override;
        QPointF startPos() const override;
        QPointF screenPos() const override;
        QPointF lastScreenPos() const override;
        QPointF startScreenPos() const override;

    private:
        int m_state;
        QPointF m_pos;
        QPointF m_screenPos;
        MouseHistory m_history;
    };

    /// A value copy of any contact point: the values its source returned
    /// (already transformed), returned as stored whatever transform is set.
    class ContactPointCopy : public ContactPoint
    {
    public:
        explicit ContactPointCopy(const ContactPoint &source);
        int id() const override { return m_id; }
        int state() const override { return m_state; }
        QPointF pos() const override { return m_pos; }
        QPointF lastPos() const override { return m_lastPos; }
        QPointF startPos() const override { return m_startPos; }
        QPointF screenPos() const override { return m_screenPos; }
        QPointF lastScreenPos() const override { return m_lastScreenPos; }
        QPointF startScreenPos() const override { return m_startScreenPos; }

    private:
        int m_id;
        int m_state;
        QPointF m_pos;
        QPointF m_lastPos;
        QPointF m_startPos;
        QPointF m_screenPos;
        QPointF m_lastScreenPos;
        QPointF m_startScreenPos;
    };

    /// The id every mouse contact carries.
    static constexpr int MouseId = -42;

    explicit PointerEvent(QTouchEvent *event);
    PointerEvent(QMouseEvent *event, const MouseHistory &history, bool moved);
    ~PointerEvent();
    PointerEvent(const PointerEvent &) = delete;
    PointerEvent &operator=(const PointerEvent &) = delete;

    QTouchEvent *touchEvent() const { return m_touchEvent; }
    QMouseEvent *mouseEvent() const { return m_mouseEvent; }
    QList<ContactPoint *> &contactPoints() { return m_contactPoints; }
    PointerEventType eventType() const;
    /// The touch event when present, else the mouse event.
    QEvent *sourceEvent() const;
    /// The touch event's target; for a mouse event the current mouse grabber.
    QObject *target() const;
    /// Ignores the source event.
    void ignore();
    QList<ContactPointCopy> copyContactPoints() const;

private:
    QTouchEvent *m_touchEvent = nullptr;
    QMouseEvent *m_mouseEvent = nullptr;
    QList<ContactPoint *> m_contactPoints;
    QList<QTouchEvent::TouchPoint> m_touchPoints;
};

/// A copy of the point with all nine positions (widget, scene and screen, each
/// also in its last and start form) moved by the offset.
QTouchEvent::TouchPoint translateTouchPoint(QTouchEvent::TouchPoint point, QPoint offset);
/// A copy of the point with only its three scene positions moved by the offset.
QTouchEvent::TouchPoint translateTouchPointScene(QTouchEvent::TouchPoint point, QPoint offset);
