/*
 * Shows a web chat page on a board page as a shape whose QML item is made on first request and fed
 * with mouse events built from touches. Until quickItem() has made the item, pointerEvent() and
 * mouseEventFor() find none and pass nothing on. A touch enters at pointerEvent(), which drops
 * repeats by comparing with m_lastForwarded, lets mouseEventFor() translate it and sends the
 * result to the web view's input child. Words from the page come back through notifiedByHtml().
 */
#include "collaboration/VideoChat.h"

#include "canvas/Canvas.h"
#include "collaboration/VideoChatPage.h"
#include "document/ShapeFactory.h"
#include "document/Tool.h"
#include "ui/PointerEvent.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTouchEvent>

#include <memory>

VideoChat::VideoChat(QObject *parent)
    : FramedShape(parent)
{
}

// m_lastForwarded is left out on purpose of the rules here: a copy starts with no remembered
// touch, so its first touch is not taken for a repeat.
VideoChat::VideoChat(const VideoChat &other)
    : FramedShape(other)
    , PointerEventTarget()
{
}

void VideoChat::paint(QPainter *painter)
{
    // On the screen the page shows through the QML item.
    if (Tool::isExporting())
        paintSnapshot(painter);
}

ShapePtr VideoChat::clone(bool)
{
    return std::make_shared<VideoChat>(*this);
}

QString VideoChat::typeName() const
{
    return QStringLiteral("videoChat");
}

void VideoChat::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    // A frame under 5 units in either direction gets no buttons; 4 by 100 draws none.
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    // Turning the painter about the frame's centre lets the buttons, placed for the unrotated
    // frame, follow the shape.
    if (angle() != 0)
        Tool::rotatePainter(painter, angle(), b.center().x(), b.center().y());
    const QRectF r = controlButtonRect();
    paintControlButtons(painter, int(r.left()), int(r.top()));
    painter->restore();
}

QQuickItem *VideoChat::quickItem()
{
    if (QQuickItem *item = existingQuickItem())
        return item;
    Canvas *c = canvas();
    QQmlContext *context = c ? c->rootContext() : nullptr;
    if (!context)
        return nullptr;
    // A failed creation stores nothing, so the next call tries again.
    QQuickItem *item = VideoChatPage::createItem(context->engine());
    if (!item)
        return nullptr;
    adoptQuickItem(item);
    initQuickItem();
    updateQuickItem(true);
    // Connected by name because notifyQt is declared in QML. The early return above keeps this to
    // one connection per item.
    connect(item, SIGNAL(notifyQt(QString)), this, SLOT(notifiedByHtml(QString)));
    return item;
}

bool VideoChat::needsOwnItem() const
{
    return true;
}

bool VideoChat::tap(QPointF point, ShapePtr)
{
    const int index = controlButtonAt(point, controlButtonCount());
    if (index < 0)
        return false;
    activateControlButton(index);
    return true;
}

bool VideoChat::handlesTouchAt(QPointF point) const
{
    // Touches on the control buttons are declined here so that they do not go to the page.
    if (controlButtonAt(point, controlButtonCount()) != -1)
        return false;
    const QRectF b = boundingRect();
    // Turns the point back by the shape's angle, so it can be compared with the unrotated frame.
    const QPointF local = Tool::rotationTransform(-angle(), b.center().x(), b.center().y()).map(point);
    return local.x() < b.right();
}

QMouseEvent *VideoChat::mouseEventFor(const QTouchEvent &touch)
{
    const QList<QTouchEvent::TouchPoint> &points = touch.touchPoints();
    if (points.isEmpty())
        return nullptr;
    Canvas *c = canvas();
    QQuickItem *item = existingQuickItem();
    if (!c || !item)
        return nullptr;
    const QPoint onCanvas = points.first().pos().toPoint();
    const QPointF global = c->mapToGlobal(onCanvas);
    const QPointF local = item->mapFromGlobal(global).toPoint();
    // Release is the default, so a cancelled touch also lets go of the button on the page.
    QEvent::Type type = QEvent::MouseButtonRelease;
    Qt::MouseButtons buttons = Qt::NoButton;
    if (touch.type() == QEvent::TouchBegin) {
        type = QEvent::MouseButtonPress;
        buttons = Qt::LeftButton;
    } else if (touch.type() == QEvent::TouchUpdate) {
        type = QEvent::MouseMove;
        buttons = Qt::LeftButton;
    }
    return new QMouseEvent(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
}

bool VideoChat::pointerEvent(PointerEvent *event)
{
    QQuickItem *item = existingQuickItem();
    if (!item || !event)
        return false;
    auto *webView = item->findChild<QQuickItem *>(QStringLiteral("webView"));
    QTouchEvent *touch = event->touchEvent();
    if (!touch)
        return false;
    // The canvas hands one touch event over once for every finger on the
    // shape; the page gets it once.
    ForwardedTouch key{touch, touch->type(), touch->timestamp(), touch->touchPoints()};
    if (m_lastForwarded && *m_lastForwarded == key)
        return true;
    std::unique_ptr<QMouseEvent> mouse(mouseEventFor(*touch));
    if (!mouse)
        return false;
    // The view's input item is its first child (made once the view shows a page).
    const QList<QQuickItem *> children = webView ? webView->childItems() : QList<QQuickItem *>();
    if (children.isEmpty())
        return false;
    QCoreApplication::sendEvent(children.first(), mouse.get());
    // Remembered only after sending, so a touch that found no input item is not mistaken for a
    // delivered one.
    m_lastForwarded = std::move(key);
    return true;
}

bool VideoChat::ForwardedTouch::operator==(const ForwardedTouch &other) const
{
    if (event != other.event || type != other.type || timestamp != other.timestamp
        || points.size() != other.points.size())
        return false;
    for (int i = 0; i < points.size(); ++i) {
        if (points[i].id() != other.points[i].id() || points[i].state() != other.points[i].state()
            || points[i].pos() != other.points[i].pos())
            return false;
    }
    return true;
}

void VideoChat::notifiedByHtml(const QString &message)
{
    auto *c = canvas();
    if (c && message == QLatin1String("connect"))
        emit c->requestContactList();
}

namespace {
// A lesson keeps its chat shapes: only the frame is stored, and the page
// loads when the shape is first shown.
[[maybe_unused]] const ShapeFactory::Registration videoChatRegistration(QStringLiteral("videoChat"),
                                                                        [](QObject *p) -> ShapePtr {
                                                                            // The registered name must equal typeName(), or a
                                                                            // stored shape would not find its maker.
                                                                            return std::make_shared<VideoChat>(p);
                                                                        });
} // namespace
