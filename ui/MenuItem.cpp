/*
 * Reduces touch and mouse input to a single fire(), which emits clicked() and then runs the stored
 * action. Touches are caught in event() and mouse input arrives through the usual handlers. The
 * two paths meet in the touch timestamp helpers: each touch event is noted, and a mouse release is
 * checked before it may fire.
 */
#include "ui/MenuItem.h"

#include "ui/TouchTimestamp.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTouchEvent>
#include <QVBoxLayout>

#include <utility>

MenuItem::MenuItem(const QString &text, Action action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    // Without this attribute Qt sends the widget no touch events, only the mouse events made from
    // them.
    setAttribute(Qt::WA_AcceptTouchEvents);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label);
    adjustSize();
}

MenuItem::MenuItem(QSvgRenderer *icon, Action action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
    , m_icon(icon)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool MenuItem::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchEvent(static_cast<QTouchEvent *>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void MenuItem::touchEvent(QTouchEvent *event)
{
    // Noted before the cancel check, so that a cancelled touch counts as recent touch input as
    // well.
    noteTouchNow();
    if (event->type() == QEvent::TouchBegin)
        m_firedThisTouch = false;
    // A cancelled touch was taken by the system (a gesture, a window change):
    // it is no tap.
    if (event->type() == QEvent::TouchCancel)
        return;
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        // A finger can lift in a TouchUpdate while another stays down. The item fires at that
        // point, and the later TouchEnd finds m_firedThisTouch set and does nothing more.
        if (point.state() != Qt::TouchPointReleased)
            continue;
        event->accept();
        // Two fingers lifting together are one tap: the action runs once.
        if (!m_firedThisTouch) {
            m_firedThisTouch = true;
            fire();
        }
        return;
    }
}

void MenuItem::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler would ignore the press and let it travel on to the menu; accepting it
    // keeps the click, including its release, with this item.
    event->accept();
}

void MenuItem::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void MenuItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (shouldIgnoreMouseEvent(event)) {
        event->ignore();
        return;
    }
    event->accept();
    fire();
}

void MenuItem::fire()
{
    // Menu::itemClicked() runs within this emit and only schedules the deletion, so m_action is
    // still there to be called.
    emit clicked();
    if (m_action)
        m_action();
}

void MenuItem::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_icon)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(rect());
    // One sixth of the width is left free on each side: a 60 px disc gets an inset of 10 and an
    // icon 40 px wide.
    const int inset = width() / 6;
    m_icon->render(&painter, QRectF(rect().adjusted(inset, inset, -inset, -inset)));
}
