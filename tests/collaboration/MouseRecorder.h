#pragma once

// A Qt Quick item that writes down the mouse events that reach it, standing
// in for the web view's input item.

#include <QMouseEvent>
#include <QQuickItem>
#include <QVector>

class MouseRecorder : public QQuickItem
{
    Q_OBJECT

public:
    struct Received {
        QEvent::Type type;
        QPointF pos;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };

    explicit MouseRecorder(QQuickItem *parent = nullptr)
        : QQuickItem(parent)
    {
        setAcceptedMouseButtons(Qt::AllButtons);
    }

    QVector<Received> received;

protected:
    void mousePressEvent(QMouseEvent *e) override { record(e); }
    void mouseMoveEvent(QMouseEvent *e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record(e); }

private:
    void record(QMouseEvent *e)
    {
        received.append({e->type(), e->localPos(), e->button(), e->buttons(), e->modifiers()});
        e->accept();
    }
};
