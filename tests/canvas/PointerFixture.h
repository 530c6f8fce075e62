#pragma once

// A canvas with a page and a document, fed with touch and mouse input the way
// the widget base delivers it, on the test clock.

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/HandleDrag.h"
#include "document/Page.h"
#include "ui/PointerEvent.h"
#include "ui/TouchTimestamp.h"

#include <QLineF>
#include <QMap>
#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QVector>

#include <cmath>
#include <memory>

/// A framed shape that writes down what the canvas asks of it.
class RecordingShape : public FramedShape
{
public:
    RecordingShape(QRectF frame, QObject *parent)
        : FramedShape(parent)
    {
        setCenter(frame.center());
        setSize(frame.size());
    }

    ShapePtr clone(bool) override
    {
        auto copy = std::make_shared<RecordingShape>(boundingRect(), parent());
        copy->setInfiniteClone(isInfiniteClone());
        return copy;
    }
    QString typeName() const override { return QStringLiteral("recording"); }

    // As a drawing tool: every point and its ink width.
    void addPoint(QPointF point, double width) override
    {
        points << point;
        widths << width;
        QRectF area(points.first(), QSizeF(0, 0));
        for (const QPointF &p : points)
            area = area.united(QRectF(p, QSizeF(0, 0)));
        setCenter(area.center());
        setSize(QSizeF(qMax(1.0, area.width()), qMax(1.0, area.height())));
    }
    void finish(std::shared_ptr<Tool>) override { ++finishes; }
    bool creatableByTap() const override { return keptAfterTap; }
    bool groupsWithRecentStrokes() const override { return stroke; }

    bool tap(QPointF point, ShapePtr) override
    {
        taps << point;
        return tapAnswer;
    }
    bool pinnedTap(QPointF, ShapePtr) override
    {
        ++pinnedTaps;
        return pinnedTapAnswer;
    }
    bool activate(QPointF) override
    {
        ++activations;
        return true;
    }
    void wheel(double delta) override { wheels << delta; }
    void doubleTapped(QPointF) override { ++doubleTaps; }
    QWidget *holdWidget() override { return widgetOnHold; }
    QWidget *holdMenu(QPointF, QWidget *) override { return menuOnHold; }
    bool isScaleFixed() const override { return scaleFixed || FramedShape::isScaleFixed(); }
    bool isRotationFixed() const override { return rotationFixed || FramedShape::isRotationFixed(); }

    // As a drop target.
    bool acceptsDrop(ShapePtr) override { return accepting; }
    void dragEnter(ShapePtr) override { drops << QStringLiteral("enter"); }
    void dragMove(ShapePtr) override { drops << QStringLiteral("move"); }
    void dragLeave(ShapePtr) override { drops << QStringLiteral("leave"); }
    bool drop(ShapePtr) override
    {
        drops << QStringLiteral("drop");
        return dropAnswer;
    }
    ShapePtr childAt(QPointF) override { return child; }
    ShapePtr ownerShape() const override { return owner; }
    QRectF outerRect() const override { return fixedOuter.isNull() ? FramedShape::outerRect() : fixedOuter; }
    void dragHandle(HandleDrag *drag, QPointF point) override
    {
        handleLocks << QStringLiteral("%1%2").arg(drag->rotationLocked ? "R" : "-", drag->scaleLocked ? "S" : "-");
        FramedShape::dragHandle(drag, point);
    }

    QVector<QPointF> points;
    QVector<double> widths;
    QVector<QPointF> taps;
    QVector<double> wheels;
    QStringList drops;
    QStringList handleLocks;
    QRectF fixedOuter;
    int finishes = 0;
    int pinnedTaps = 0;
    int activations = 0;
    int doubleTaps = 0;
    bool keptAfterTap = false;
    bool stroke = false;
    bool tapAnswer = false;
    bool pinnedTapAnswer = false;
    bool accepting = false;
    bool dropAnswer = false;
    bool scaleFixed = false;
    bool rotationFixed = false;
    QWidget *widgetOnHold = nullptr;
    QWidget *menuOnHold = nullptr;
    ShapePtr child;
    ShapePtr owner;
};

/// One touch of a script: id, state and position.
struct Touch
{
    int id;
    Qt::TouchPointState state;
    QPointF pos;
};

struct PointerFixture
{
    PointerFixture()
    {
        canvas.resize(1000, 800);
        document.insertPage(0, page);
        canvas.setDocument(&document);
        canvas.setPage(page);
    }

    std::shared_ptr<RecordingShape> box(QRectF frame)
    {
        auto shape = std::make_shared<RecordingShape>(frame, &canvas);
        page->addShape(shape);
        return shape;
    }

    /// One touch event: the positions of each touch are kept, so that the
    /// points carry their start and last positions as Qt gives them.
    void touch(QEvent::Type type, const QList<Touch> &touches)
    {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (const Touch &t : touches) {
            QTouchEvent::TouchPoint p(t.id);
            p.setState(t.state);
            if (t.state == Qt::TouchPointPressed) {
                starts[t.id] = t.pos;
                lasts[t.id] = t.pos;
            }
            p.setStartPos(starts.value(t.id, t.pos));
            p.setLastPos(lasts.value(t.id, t.pos));
            p.setPos(t.pos);
            p.setScreenPos(t.pos);
            lasts[t.id] = t.pos;
            states |= t.state;
            points << p;
        }
        QTouchEvent e(type, device, Qt::NoModifier, states, points);
        canvas.deliverEvent(&e);
    }
    void press(int id, QPointF pos) { touch(QEvent::TouchBegin, {{id, Qt::TouchPointPressed, pos}}); }
    void move(int id, QPointF pos) { touch(QEvent::TouchUpdate, {{id, Qt::TouchPointMoved, pos}}); }
    void release(int id, QPointF pos) { touch(QEvent::TouchEnd, {{id, Qt::TouchPointReleased, pos}}); }

    /// A one-finger drag in `steps` moves, `msPerStep` apart.
    void drag(QPointF from, QPointF to, int steps = 10, qint64 msPerStep = 16)
    {
        press(1, from);
        for (int i = 1; i <= steps; ++i) {
            clock.advance(msPerStep);
            move(1, from + (to - from) * (double(i) / steps));
        }
        release(1, to);
    }

    /// One mouse event with the left button, as the widget base delivers it
    /// (mouse input shortly after a touch counts as the touch's echo).
    void mouse(QEvent::Type type, QPointF pos)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, pos, pos, Qt::LeftButton, buttons, Qt::NoModifier);
        canvas.deliverEvent(&e);
    }

    /// A drag from `from` to `to`, released there, in moves of at most
    /// `stepPx` px (`msPerStep` apart), by touch or with the mouse.
    void dragBy(bool withMouse, QPointF from, QPointF to, double stepPx, qint64 msPerStep = 10)
    {
        const QLineF way(from, to);
        const int steps = qMax(1, int(std::ceil(way.length() / stepPx)));
        if (withMouse)
            lastTouchTimestamp = 0; // no touch came just before
        withMouse ? mouse(QEvent::MouseButtonPress, from) : press(1, from);
        for (int i = 1; i <= steps; ++i) {
            clock.advance(msPerStep);
            const QPointF at = way.pointAt(double(i) / steps);
            withMouse ? mouse(QEvent::MouseMove, at) : move(1, at);
        }
        withMouse ? mouse(QEvent::MouseButtonRelease, to) : release(1, to);
    }

    void tap(QPointF at)
    {
        press(1, at);
        clock.advance(50);
        release(1, at);
    }

    ManualClock clock;
    QTouchDevice *device = QTest::createTouchDevice();
    Document document;
    PagePtr page = std::make_shared<Page>();
    Canvas canvas;
    QMap<int, QPointF> starts;
    QMap<int, QPointF> lasts;
};
