#pragma once

// Drives an overlay with one or two fingers of a touch device or with the
// mouse, by sending the events straight to the widget (no window needed),
// and paints an overlay over white for pixel probes.

#include "app/Clock.h"
#include "ui/TouchTimestamp.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QWidget>

#include <functional>

struct OverlayInput
{
    OverlayInput(QWidget *target, bool touch)
        : target(target)
        , touch(touch)
    {
        // Far from any earlier touch: the mouse is not taken as its echo.
        clock.set(qMax(clock.now(), lastTouchTimestamp) + 10000);
    }

    static QTouchDevice *device()
    {
        static QTouchDevice *touchDevice = QTest::createTouchDevice();
        return touchDevice;
    }

    void press(QPointF pos) { send(QEvent::TouchBegin, QEvent::MouseButtonPress, {{1, Qt::TouchPointPressed, pos}}); }
    void move(QPointF pos) { send(QEvent::TouchUpdate, QEvent::MouseMove, {{1, Qt::TouchPointMoved, pos}}); }
    void release(QPointF pos) { send(QEvent::TouchEnd, QEvent::MouseButtonRelease, {{1, Qt::TouchPointReleased, pos}}); }
    void drag(QPointF from, QPointF to, int steps = 4)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }

    struct Point
    {
        int id;
        Qt::TouchPointState state;
        QPointF pos;
    };
    /// A touch event of several points (touch only).
    void touches(QEvent::Type type, const QList<Point> &points)
    {
        QList<QTouchEvent::TouchPoint> list;
        Qt::TouchPointStates states;
        for (const Point &p : points) {
            QTouchEvent::TouchPoint point(p.id);
            point.setState(p.state);
            point.setPos(p.pos);
            point.setScreenPos(p.pos);
            point.setScenePos(p.pos);
            states |= p.state;
            list << point;
        }
        QTouchEvent event(type, device(), Qt::NoModifier, states, list);
        QApplication::sendEvent(target, &event);
    }

    void send(QEvent::Type touchType, QEvent::Type mouseType, const QList<Point> &points)
    {
        if (touch) {
            touches(touchType, points);
            return;
        }
        const QPointF pos = points.first().pos;
        const Qt::MouseButtons buttons = mouseType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(mouseType, pos, pos, pos, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QWidget *target;
    bool touch;
    ManualClock clock;
};

/// The overlay painted over a white board.
inline QImage paintedOverWhite(QWidget *overlay)
{
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    overlay->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline bool isBlack(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

inline bool isWhite(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

/// Runs `step` on a shown overlay and lets the window repaint: returns the
/// region the overlay's paint events covered.
template<typename Step>
QRegion repaintedBy(QWidget *overlay, Step step)
{
    struct PaintSpy : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } spy;
    QCoreApplication::processEvents();
    overlay->installEventFilter(&spy);
    step();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    overlay->removeEventFilter(&spy);
    return spy.painted;
}

/// The pixels in which two pictures differ, none of them outside `region`.
inline QString changesOutside(const QImage &before, const QImage &after, const QRegion &region)
{
    int outside = 0;
    int changed = 0;
    QPoint first;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++changed;
            if (!region.contains(QPoint(x, y)) && outside++ == 0)
                first = QPoint(x, y);
        }
    }
    if (changed == 0)
        return QStringLiteral("nothing changed");
    return outside == 0 ? QString()
                        : QStringLiteral("%1 of %2 changed pixels not repainted, first at %3,%4")
                              .arg(outside)
                              .arg(changed)
                              .arg(first.x())
                              .arg(first.y());
}
