#pragma once

#include "document/FramedShape.h"
#include "ui/PointerEventTarget.h"

#include <QTouchEvent>

#include <optional>

class QMouseEvent;

/// The video chat page (VideoChatPage's QML item) put on a board page as a
/// framed shape: moved, scaled and rotated like others, type name
/// "videoChat", saved and loaded with the framed shape's keys only. Made by
/// the lesson window (Ctrl+W) and by the shape factory when a lesson is read;
/// the page loads when the shape is first shown.
///
/// Fingers on the page reach it as mouse input (the first finger only);
/// mouse input is not forwarded. The page's "connect" becomes the canvas's
/// requestContactList. The shape never logs the page in and its page never
/// gets camera or microphone (no call runs on it). Without a canvas
/// parent it has no item, forwards nothing and ignores the page. GUI thread.
class VideoChat : public FramedShape, public PointerEventTarget
{
    Q_OBJECT
    Q_INTERFACES(PointerEventTarget)

public:
    explicit VideoChat(QObject *parent = nullptr);
    VideoChat(const VideoChat &other);

    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void paintDecorations(QPainter *painter) override;
    QQuickItem *quickItem() override;
    bool tap(QPointF point, ShapePtr self) override;
    bool handlesTouchAt(QPointF point) const override;
    bool needsOwnItem() const override;

    bool pointerEvent(PointerEvent *event) override;

    /// The mouse event that stands for `touch` on the page (position of the
    /// first touch point in the item's coordinates), or null when there is
    /// no touch point, no canvas or no item. The caller owns it.
    QMouseEvent *mouseEventFor(const QTouchEvent &touch);

private slots:
    void notifiedByHtml(const QString &message);

private:
    /// The touch event last handed to the page, to know it when it comes again.
    struct ForwardedTouch
    {
        const QTouchEvent *event;
        QEvent::Type type;
        ulong timestamp;
        QList<QTouchEvent::TouchPoint> points;
        bool operator==(const ForwardedTouch &other) const;
    };
    std::optional<ForwardedTouch> m_lastForwarded;
};
