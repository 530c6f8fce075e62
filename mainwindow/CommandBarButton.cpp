/*
 * Turns touches on a button into taps and holds, which run a command or slide out a popup. A press
 * starts a timer that opens the popup if the finger stays down; an earlier release either opens
 * the popup or emits the signals of the button that effectiveButton() picks. Painting asks
 * isActive() and effectiveButton() afresh each time, so a change of state needs no more than an
 * update(). Popup placement, the popup's tap zone and the icon's shift all follow
 * CommandBar::currentEdge(). Static initialization here also hands ShapeHooks the functions that
 * build buttons for shapes.
 */
#include "mainwindow/CommandBarButton.h"

#include "app/Clock.h"
#include "document/ShapeHooks.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/MainWindow.h"
#include "ui/Animations.h"
#include "ui/SvgPainting.h"
#include "ui/SvgRecolorer.h"
#include "ui/WidgetRoles.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

namespace {

// Shapes make their context buttons through this maker (document/ makes no widget).
[[maybe_unused]] const bool contextButtonsRegistered = [] {
    ShapeHooks::setContextButtonMaker([](const QString &name, QWidget *parent, std::function<void()> clicked) {
        auto *button = new CommandBarButton(name, parent);
        button->setIcon(QStringLiteral(":/icons/svg/%1.svg").arg(name));
        // The button is also the connection's context, so the callback goes away together with it.
        QObject::connect(button, &CommandBarButton::clicked, button, std::move(clicked));
        return button;
    });
    ShapeHooks::setToggleButtonMaker([](const QString &name, QWidget *parent, std::function<void()> clicked,
                                        const QString &activeColour, std::function<bool()> active) {
        auto *button = new CommandBarButton(name, parent);
        const QString path = QStringLiteral(":/icons/svg/%1.svg").arg(name);
        button->setIcon(path);
        button->setActiveIcon(path, activeColour);
        button->setActivePredicate(std::move(active));
        QObject::connect(button, &CommandBarButton::clicked, button, std::move(clicked));
        return button;
    });
    return true;
}();

QSvgRenderer *recoloredRenderer(const QString &path, const QString &color, QObject *parent)
{
    SvgRecolorer recolorer(path);
    return recolorer.createRenderer(color, parent);
}

} // namespace

CommandBarButton::CommandBarButton(const QString &name, QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
    , m_name(name)
{
    setObjectName(name);
    WidgetRoles::setCommandButton(this);
}

CommandBarButton::~CommandBarButton()
{
    // Runs before the QWidget and QObject destructors delete the children, so the renderer
    // pointers are still valid here.
    for (QSvgRenderer *renderer : {m_iconRenderer, m_recordingRenderer, m_activeIconRenderer}) {
        if (renderer)
            releaseSvgCache(renderer);
    }
}

QString CommandBarButton::activeCommand()
{
    return MainWindow::current ? MainWindow::current->activeCommand() : QString();
}

void CommandBarButton::setActiveCommand(const QString &id)
{
    if (MainWindow::current)
        MainWindow::current->setActiveCommand(id);
}

void CommandBarButton::clearActiveCommand()
{
    setActiveCommand(QString());
}

void CommandBarButton::setIcon(const QString &svgPath)
{
    m_iconPath = svgPath;
    delete m_iconRenderer;
    m_iconRenderer = recoloredRenderer(svgPath, QStringLiteral("white"), this);
    // Dropped first, so a button whose icon changes from a recording one to another keeps no red
    // copy.
    delete m_recordingRenderer;
    m_recordingRenderer = nullptr;
    if (svgPath.contains(QLatin1String("screen_video")))
        m_recordingRenderer = recoloredRenderer(svgPath, QStringLiteral("red"), this);
    update();
}

void CommandBarButton::setIcon(const QString &svgPath, const QString &color, const QString &secondColor)
{
    Q_UNUSED(color)
    m_iconPath = svgPath;
    delete m_iconRenderer;
    m_iconRenderer = recoloredRenderer(svgPath, secondColor, this);
    delete m_recordingRenderer;
    m_recordingRenderer = nullptr;
    update();
}

void CommandBarButton::setActiveIcon(const QString &svgPath)
{
    setActiveIcon(svgPath, QStringLiteral("white"));
}

void CommandBarButton::setActiveIcon(const QString &svgPath, const QString &color)
{
    m_activeIconPath = svgPath;
    delete m_activeIconRenderer;
    m_activeIconRenderer = recoloredRenderer(svgPath, color, this);
    update();
}

QSize CommandBarButton::sizeHint() const
{
    return QSize(m_buttonSize, m_buttonSize);
}

void CommandBarButton::setIconAngle(int degrees)
{
    if (m_iconAngle == degrees)
        return;
    m_iconAngle = degrees;
    update();
}

void CommandBarButton::setOpacity(double opacity)
{
    // The comparison is relative: against 0 it holds only for an exact 0, so a fade's last step
    // from 0.000001 to 0 is still stored.
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void CommandBarButton::setChecked(bool value)
{
    m_checked = value;
    update();
}

void CommandBarButton::setRecording(bool on)
{
    m_recording = on;
    update();
}

void CommandBarButton::setActive(bool active)
{
    m_forcedActive = active;
    update();
}

bool CommandBarButton::isActive() const
{
    // Asked again on each call, paintEvent() included, so the predicate should be cheap. While one
    // is set, neither the active command nor setActive() counts.
    if (m_activePredicate)
        return m_activePredicate();
    return m_name == activeCommand() || m_forcedActive;
}

bool CommandBarButton::isCategoryActive() const
{
    // The underscore keeps similar names apart: for the name "pen", "pen_red" matches, while
    // "pencil_red" and plain "pen" do not.
    return activeCommand().startsWith(m_name + QLatin1Char('_'));
}

void CommandBarButton::setHighlighted(bool on)
{
    if (!on) {
        if (m_highlighted) {
            m_highlighted = false;
            update();
        }
        return;
    }
    if (m_highlighted)
        return;
    // Set before the signal, so a slot already sees isHighlighted() as true, and a nested
    // setHighlighted(true) returns without emitting again.
    m_highlighted = true;
    emit highlight(this);
    update();
}

void CommandBarButton::setPopupParent(QWidget *parent)
{
    if (!m_popup || !parent)
        return;
    // Visibility and place are read before setParent(), because Qt hides a widget and moves it to
    // (0, 0) when it gets a new parent.
    const bool visible = m_popup->isVisible();
    // It keeps its place on the screen.
    const QPoint place = m_popup->mapToGlobal(QPoint(0, 0));
    m_popup->setParent(parent);
    m_popup->move(parent->mapFromGlobal(place));
    if (visible) {
        m_popup->show();
        m_popup->raise();
    }
}

void CommandBarButton::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool CommandBarButton::hasPopup() const
{
    // Tells that a popup is configured, not that it exists: true before the first showPopup(), and
    // also when the factory then returns an empty list.
    return m_buttonsFactory || m_popupWidget;
}

CommandBarButton *CommandBarButton::effectiveButton() const
{
    auto *self = const_cast<CommandBarButton *>(this);
    if (m_popupOnTap || !m_popup || !m_popup->selectedButton())
        return self;
    return m_popup->selectedButton();
}

QRect CommandBarButton::popupZone() const
{
    // With a 60 x 60 button the zone is QRect(45, 0, 15, 60) for a bar docked left and QRect(0, 0,
    // 60, 15) for one docked at the bottom.
    const int w = width();
    const int h = height();
    switch (CommandBar::currentEdge()) {
    case 0:
        return QRect(3 * w / 4, 0, w / 4, h);
    case 1:
        return QRect(0, 3 * h / 4, w, h / 4);
    case 2:
        return QRect(0, 0, w / 4, h);
    default:
        return QRect(0, 0, w, h / 4);
    }
}

// Finds the host and the layer, reuses or builds the popup, then animates it from the docking side
// to its open place. It also returns false when the popup is already open inside the host, which
// lets pointerReleaseEvent() go on to run the command.
bool CommandBarButton::showPopup()
{
    QWidget *bar = parentWidget();
    auto *commandBar = qobject_cast<CommandBar *>(bar);
    if (commandBar) {
        for (CommandBarPopup *other : commandBar->visiblePopups()) {
            if (other != m_popup && !other->isDetached())
                other->hide();
        }
    }
    QWidget *host = bar ? bar->parentWidget() : nullptr;
    if (!host)
        host = bar;
    if (!host)
        return false; // a popup without a host would become a window of its own
    // The popup opens over host as if it lay there, under the bar; it lives
    // where the bar keeps its popups (in a lesson window above the
    // instruments, which lie over the bar).
    QWidget *layer = commandBar && commandBar->popupsParent() ? commandBar->popupsParent() : host;
    // Places below are worked out in host coordinates, and offset turns them into layer
    // coordinates. With the host at (0, 40) on the screen and the layer at (0, 0), offset is (0,
    // 40), so (100, 500) in the host becomes (100, 540).
    const QPoint offset = layer == host ? QPoint() : layer->mapFromGlobal(host->mapToGlobal(QPoint(0, 0)));
    const QPoint origin = mapTo(host, QPoint(0, 0));

    if (m_popup) {
        // Changing the parent hides the popup, so the visibility test below fails and it slides in
        // again.
        if (m_popup->parentWidget() != layer)
            m_popup->setParent(layer);
        const bool inside = host->rect().contains(m_popup->geometry().translated(-offset));
        if (m_popup->isVisible() && inside)
            return false;
    } else if (m_popupWidget) {
        m_popup = new CommandBarPopup(m_popupWidget, layer);
    } else {
        // The factory's list is kept for later openings; an empty one is not, so the factory is
        // asked again next time.
        if (m_buttons.isEmpty() && m_buttonsFactory)
            m_buttons = m_buttonsFactory();
        if (m_buttons.isEmpty())
            return false;
        m_popup = new CommandBarPopup(m_buttons, layer);
        // A choice in the popup can change effectiveButton(), and with it the icon drawn here.
        connect(m_popup, &CommandBarPopup::buttonSelected, this, qOverload<>(&QWidget::update));
    }

    const int pw = m_popup->width();
    const int ph = m_popup->height();
    QPoint start;
    QPoint target;
    // Each start lies on the docking side of the button, each target on the opposite side. At the
    // bottom, a 60 pixel button at (100, 500) with a popup 80 high gives start (100, 560) and
    // target (100, 420).
    switch (CommandBar::currentEdge()) {
    case 0:
        start = QPoint(origin.x() - pw, origin.y());
        target = QPoint(origin.x() + width(), origin.y());
        break;
    case 1:
        start = QPoint(origin.x(), origin.y() - ph);
        target = QPoint(origin.x(), origin.y() + height());
        break;
    case 2:
        start = QPoint(origin.x() + width(), origin.y());
        target = QPoint(origin.x() - pw, origin.y());
        break;
    default:
        start = QPoint(origin.x(), origin.y() + height());
        target = QPoint(origin.x(), origin.y() - ph);
        break;
    }
    m_popup->move(start + offset);
    if (bar != host) {
        m_popup->setBehind(bar, host);
        // stackUnder() works only between siblings, so it is left out when the popup lives in
        // another layer.
        if (m_popup->parentWidget() == host)
            m_popup->stackUnder(bar);
    }
    m_popup->show();

    QRect targetRect(target, m_popup->size());
    if (targetRect.right() > host->width())
        targetRect.translate(host->width() - targetRect.right(), 0);
    animateRect(m_popup, "geometry", QRect(start + offset, m_popup->size()), targetRect.translated(offset), 500,
                QEasingCurve::OutCubic);
    return true;
}

bool CommandBarButton::deliverEvent(QEvent *e)
{
    // QWidget::event() is protected; this is the public way in that EventTarget offers.
    return event(e);
}

void CommandBarButton::otherButtonActivated(CommandBarButton *button)
{
    // A null button, sent when a checkable button is switched off, repaints too.
    if (button != this)
        update();
}

void CommandBarButton::pointerPressEvent(PointerEvent *event)
{
    for (const auto &point : event->contactPoints()) {
        if (point->state() != Qt::TouchPointPressed)
            continue;
        if (!m_detached && !m_highlightOnRelease)
            setHighlighted(true);
        m_released = false;
        m_pressTime = Clock::nowMs();
        // The timer opens the popup while the finger is still down, without waiting for the
        // release. With this as context, the call is dropped if the button is destroyed first.
        QTimer::singleShot(longPressTime, this, [this] {
            if (m_released)
                return;
            emit longPress();
            showPopup();
        });
    }
}

void CommandBarButton::pointerReleaseEvent(PointerEvent *event)
{
    for (const auto &point : event->contactPoints()) {
        if (point->state() != Qt::TouchPointReleased)
            continue;
        m_released = true;
        // The timer handles holds, so they run no command: 224 ms is still a tap, 225 ms is a
        // hold.
        if (Clock::nowMs() - m_pressTime >= longPressTime)
            continue;
        // The press skipped the highlight for these buttons, so a hold never shows it.
        if (m_detached || m_highlightOnRelease)
            setHighlighted(true);
        if (m_highlightOnRelease && !m_detached)
            setHighlighted(false); // the feedback of one tap; it does not stay
        const bool zoneHit = m_popupOnTap || popupZone().contains(point->pos().toPoint());
        // If showPopup() shows nothing, the tap runs the command. Buttons without any popup come
        // this way too, since m_popupOnTap starts as true.
        if (zoneHit && showPopup())
            return;
        CommandBarButton *target = effectiveButton();
        // Nothing has been chosen in the popup yet, so its first sub-button stands in. The list
        // built here is the one showPopup() uses later.
        if (target == this && !m_popupOnTap) {
            if (m_buttons.isEmpty() && m_buttonsFactory)
                m_buttons = m_buttonsFactory();
            if (!m_buttons.isEmpty() && m_buttons.first())
                target = m_buttons.first();
        }
        // Sent by the tapped button but carrying the target's name; the signals below are sent by
        // the target itself.
        emit releasingTouch(target->name());
        if (target->isCheckable()) {
            // isActive() is read before any slot can change the command, so null means the button
            // was on and is being switched off.
            emit target->activated(target->isActive() ? nullptr : target);
            target->update();
            emit target->toggled(target->name());
        } else {
            emit target->clicked();
        }
        if (m_activeIconRenderer || m_activePredicate)
            update();
    }
}

QRect CommandBarButton::iconRect() const
{
    // With size 60 the icon side is 36 and pad is 12, giving (12, 12, 36, 36) in a 60 x 60 widget.
    // Docked at the bottom it moves down by 6, towards the edge and away from the popup zone.
    const int iconSide = m_buttonSize * 3 / 5;
    const int pad = (m_buttonSize - iconSide) / 2;
    QRect r = rect().adjusted(pad, pad, -pad, -pad);
    if (!m_detached) {
        switch (CommandBar::currentEdge()) {
        case 0:
            r.translate(-pad / 2, 0);
            break;
        case 1:
            r.translate(0, -pad / 2);
            break;
        case 2:
            r.translate(pad / 2, 0);
            break;
        default:
            r.translate(0, pad / 2);
            break;
        }
    }
    return r;
}

void CommandBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const bool active = isActive();
    if (m_activeBackground && active) {
        QLinearGradient gradient(rect().topRight(), rect().bottomLeft());
        gradient.setColorAt(0, QColor(0x00, 0x8a, 0xb8));
        gradient.setColorAt(1, QColor(0x23, 0xb3, 0xaf));
        painter.fillRect(rect(), gradient);
    }
    CommandBarButton *effective = effectiveButton();
    // Later choices win: the recording icon over the active icon, and that over the normal one.
    // The active icon is this button's own, while the other two come from the effective button.
    QSvgRenderer *renderer = effective->m_iconRenderer;
    if (m_activeIconRenderer && active)
        renderer = m_activeIconRenderer;
    if (effective->m_recording && effective->m_recordingRenderer)
        renderer = effective->m_recordingRenderer;
    if (!renderer)
        return;
    const QRect icon = iconRect();
    if (m_iconAngle != 0) {
        // Rotates about the icon's centre. QRectF gives the exact one: for x 12 and width 36 it is
        // 30, where QRect::center() would give 29 and shift the turned icon.
        painter.translate(QRectF(icon).center());
        painter.rotate(m_iconAngle);
        painter.translate(-QRectF(icon).center());
    }
    drawSvg(&painter, renderer, icon);
}

CommandBarPopup *CommandBarButton::popup() const
{
    return m_popup;
}
