#include "ui/Dialog.h"

#include "app/Platform.h"
#include "app/Settings.h"
#include "app/StyleConstants.h"
#include "ui/Animations.h"
#include "ui/Compositing.h"
#include "ui/DraggableListView.h"
#include "ui/EventDispatcher.h"
#include "ui/FileViewDelegate.h"
#include "ui/InputMethodActivator.h"
#include "ui/SystemKeyboard.h"
#include "ui/TouchTimestamp.h"
#include "ui/VirtualKeyboard.h"
#include "ui/WidgetRoles.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QQuickWidget>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QVector2D>

#include <cmath>

namespace {

bool slideSuppressed = false;

// Radius of the panel's rounded corners, px.
constexpr int panelCornerRadius = 10;

// One saved default beep for all muting dialogs: the sound from before the
// first of them returns when the last one is gone, whatever their order.
int mutingDialogs = 0;
QString soundBeforeMuting;

// Mouse events that Qt or the window system made from a touch.
bool isSynthesizedFromTouch(const QMouseEvent *event)
{
    return event->source() == Qt::MouseEventSynthesizedBySystem
        || event->source() == Qt::MouseEventSynthesizedByQt;
}

// Whether the touches that reached the dialog over `child` must be turned into
// mouse events for it. Item views and text areas mark their viewports as
// touch-capable yet ignore the touches, which then arrive here: without a
// translation a tap on a list item or a calendar day would do nothing.
bool needsTouchTranslation(const QWidget *child)
{
    if (!child->testAttribute(Qt::WA_AcceptTouchEvents))
        return true;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(child->parentWidget());
    return area && area->viewport() == child;
}

} // namespace

bool dialogSlideSuppressed()
{
    return slideSuppressed;
}

void setDialogSlideSuppressed(bool suppressed)
{
    slideSuppressed = suppressed;
}

Dialog::Dialog(QWidget *parent)
    : MixedInputWidgetBase<QDialog>(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::SubWindow | Qt::WindowStaysOnTopHint);
    init();
}

Dialog::Dialog(QWidget *parent, bool)
    : MixedInputWidgetBase<QDialog>(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    init();
}

void Dialog::init()
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    watchCompositing(this, [this] { updateWindowShape(); });
    dropEarlyShadows(this);
}

Dialog::~Dialog()
{
    // A subclass that muted restores first thing in its own destructor; this
    // only keeps the shared count right when one forgot.
    if (m_mutesSound)
        restoreDefaultSound();
}

// --- Subclass protocol ---------------------------------------------------------------

void Dialog::setupDialog()
{
    enableContentDrag();
    reserveCloseButtonSpace();
    if (QLayout *dialogLayout = layout()) {
        auto *hiddenDefault = new QPushButton(this);
        dialogLayout->addWidget(hiddenDefault);
        hiddenDefault->setDefault(true);
        hiddenDefault->hide();
    }
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void Dialog::reserveTitleBarSpace()
{
    QLayout *dialogLayout = layout();
    if (!dialogLayout)
        return;
    QMargins margins = dialogLayout->contentsMargins();
    margins.setTop(margins.top() + titleBarHeight);
    dialogLayout->setContentsMargins(margins);
}

void Dialog::reserveCloseButtonSpace()
{
    QLayout *dialogLayout = layout();
    if (!dialogLayout)
        return;
    QMargins margins = dialogLayout->contentsMargins();
    margins.setTop(int(margins.top() + closeMarginTop));
    margins.setRight(int(margins.right() + closeMarginRight));
    dialogLayout->setContentsMargins(margins);
}

void Dialog::enableContentDrag()
{
    installChildEventFilters(this, this);
    contentDragEnabled = true;
}

void Dialog::muteDefaultSound()
{
    if (m_mutesSound)
        return;
    m_mutesSound = true;
    if (mutingDialogs++ == 0) {
        soundBeforeMuting = Platform::defaultBeepSound();
        Platform::setDefaultBeepSound(QString());
    }
    savedDefaultSound = soundBeforeMuting;
}

void Dialog::restoreDefaultSound()
{
    if (!m_mutesSound)
        return;
    m_mutesSound = false;
    if (--mutingDialogs == 0)
        Platform::setDefaultBeepSound(soundBeforeMuting);
}

QRect Dialog::closeButtonRect() const
{
    // hasCloseButton() is virtual and not const; the look never changes
    // while the dialog lives.
    if (const_cast<Dialog *>(this)->hasCloseButton())
        return QRect(rect().right() - closeButtonSize, 0, closeButtonSize, closeButtonSize);
    return QRect(width() - titleBarHeight, 0, titleBarHeight, titleBarHeight);
}

bool Dialog::isFocusFromSystemKeyboard(QWidget *old)
{
    return keyboardShown && !old && Clock::nowMs() - activationTime() < touchEchoMs
        && useSystemKeyboard();
}

void Dialog::hideKeyboard()
{
    showKeyboardFor(nullptr, 3);
}

void Dialog::showKeyboardFor(QWidget *widget, int placement)
{
    if (placement == 3 || !widget) {
        if (useSystemKeyboard())
            hideSystemKeyboard();
        else if (keyboard)
            keyboard->hide();
        return;
    }
    if (useSystemKeyboard(this)) {
        showSystemKeyboard();
        positionSystemKeyboard(widget, placement);
    } else if (keyboard) {
        keyboard->placeNear(widget, placement);
        keyboard->show();
    }
}

void Dialog::hideLayoutWidgets(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *widget = layout->itemAt(i)->widget())
            widget->hide();
    }
}

void Dialog::initFileView(QListView *view)
{
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(120, 80));
    view->setGridSize(QSize(140, 110));
    view->setMovement(QListView::Static);
    view->setItemDelegate(new FileViewDelegate(view));
}

// --- Default behaviour ------------------------------------------------------------------

void Dialog::closeClicked()
{
    reject();
}

void Dialog::widgetFocused(QWidget *old, QWidget *now)
{
    if (isFocusFromSystemKeyboard(old))
        return;
    const int placement = keyboardPlacement(now);
    if (placement == 3) {
        hideKeyboard();
        return;
    }
    keyboardShown = true;
    showKeyboardFor(now, placement);
}

int Dialog::keyboardPlacement(QWidget *)
{
    return 3;
}

bool Dialog::isResizable()
{
    return true;
}

bool Dialog::canDragAt(QPoint pos)
{
    if (QWidget *child = childAt(pos)) {
        if (child->objectName() == QLatin1String("qt_spinbox_lineedit"))
            return false;
        if (qobject_cast<QScrollBar *>(child) || qobject_cast<QQuickWidget *>(child)
            || qobject_cast<QSizeGrip *>(child) || WidgetRoles::followsOwnDrags(child) || qobject_cast<QSlider *>(child)
            || qobject_cast<QPushButton *>(child))
            return false;
    }
    QAbstractItemView *view = itemViewAt(this, pos);
    if (!view)
        return true;
    if (qobject_cast<DraggableListView *>(view))
        return false;
    if (view->selectionMode() > QAbstractItemView::SingleSelection) {
        const QPoint inView = view->viewport()->mapFrom(this, pos);
        if (view->indexAt(inView).isValid())
            return false;
    }
    return true;
}

bool Dialog::canPinchResize()
{
    return true;
}

bool Dialog::hasCloseButton()
{
    return true;
}

bool Dialog::hasTitleBar()
{
    return false;
}

int Dialog::secondaryPaneOffset()
{
    return 0;
}

bool Dialog::secondaryPaneOnRight()
{
    return false;
}

QColor Dialog::secondaryPaneColor()
{
    return secondaryPanelColor;
}

QColor Dialog::backgroundColor()
{
    return panelColor;
}

void Dialog::paintContents(QPainter *, const QRect &)
{
}

double Dialog::backgroundOpacity()
{
    return 0.85;
}

bool Dialog::slidesInOnShow()
{
    return true;
}

void Dialog::sizeGripMoved()
{
}

void Dialog::sizeGripReleased()
{
}

// --- Painting, size grip, slide-in -----------------------------------------------------------

QRect Dialog::panelRect()
{
    QRect panel = rect();
    if (hasCloseButton()) {
        panel.setTop(panel.top() + int(closeMarginTop));
        panel.setRight(panel.right() - int(closeMarginRight));
    }
    return panel;
}

QRect Dialog::closeCircleRect() const
{
    const int d = int(closeCircleDiameter);
    const int innerRight = rect().right() - int(closeMarginRight);
    const int innerTop = rect().top() + int(closeMarginTop);
    const int x = int(innerRight + closeCircleOffsetX - closeCircleDiameter / 2);
    const int y = int(innerTop - closeCircleOffsetY - closeCircleDiameter / 2);
    return QRect(x, y, d, d);
}

QRegion Dialog::panelRegion()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(panelRect()), panelCornerRadius, panelCornerRadius, Qt::AbsoluteSize);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QRegion Dialog::uncomposedShape()
{
    QRegion shape = panelRegion();
    if (hasCloseButton()) {
        // The button's whole square, which takes its taps: outside the shape
        // a tap would go to the window beneath (it holds the circle on a
        // light ground, which reads as a button where the board is dark).
        shape += closeButtonRect();
    }
    return shape;
}

void Dialog::updateWindowShape()
{
    const bool shaped = isWindow() && !compositingActive(this);
    if (shaped) {
        const QRegion shape = uncomposedShape();
        if (!m_shaped || mask() != shape)
            setMask(shape);
    } else if (m_shaped) {
        clearMask();
    }
    if (shaped != m_shaped) {
        m_shaped = shaped;
        update();
    }
}

bool Dialog::event(QEvent *event)
{
    const bool handled = MixedInputWidgetBase<QDialog>::event(event);
    switch (event->type()) {
    // (Subclasses keep their own resize handling; the shape follows every
    // size, whichever handler ran.)
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ParentChange:
        updateWindowShape();
        break;
    default:
        break;
    }
    return handled;
}

void Dialog::paintEvent(QPaintEvent *event)
{
    const QRect dirty = event->rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A window of its own that nothing composes would show its clear pixels
    // black: it carries the shape of its panel and close button instead, and
    // what the shape holds is painted opaque, the panel over the board's
    // colour as a compositor would show it over a blank board.
    if (m_shaped) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(dirty, uncomposedBackdrop());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    const QRect panel = panelRect();
    const bool closeButton = hasCloseButton();
    if (closeButton) {
        QRect circle = closeCircleRect();
        if (dirty.intersects(circle.adjusted(-2, -2, 2, 2))) {
            painter.setPen(QPen(Qt::gray, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
            circle.adjust(6, 6, -5, -5);
            painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(circle.topLeft(), circle.bottomRight());
            painter.drawLine(circle.bottomLeft(), circle.topRight());
        }
    }

    // A child that repaints often (a running stopwatch's time) dirties a
    // small rectangle well inside the panel: there the rounded clip changes
    // no pixel, and rasterising it for the whole panel on every repaint
    // would cost more than the rest of the paint.
    const int cornerRadius = panelCornerRadius;
    const QRect clearOfCorners = panel.adjusted(cornerRadius, cornerRadius, -cornerRadius, -cornerRadius);
    if (clearOfCorners.contains(dirty)) {
        painter.setClipRect(panel);
    } else if (m_shaped) {
        // The window's own edge: the panel fills every pixel of its part of
        // the shape, so no board colour shows through an antialiased rim.
        painter.setClipRegion(panelRegion());
    } else {
        QPainterPath path;
        path.addRoundedRect(panel, cornerRadius, cornerRadius, Qt::AbsoluteSize);
        path.closeSubpath();
        painter.setClipPath(path);
    }

    QColor colour = backgroundColor();
    colour.setAlphaF(backgroundOpacity());
    painter.fillRect(panel, colour);
    paintContents(&painter, panel);

    if (hasTitleBar()) {
        QRect title(panel.topLeft(), QSize(panel.width(), titleBarHeight));
        painter.fillRect(title, colour);
        title.setLeft(16);
        QFont font(uiFontFamily, 10, 75, false);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
        if (!closeButton) {
            QRect cross = title.adjusted(title.width() + titleCrossInset - titleBarHeight,
                                         titleCrossInset, -titleCrossInset, -titleCrossInset);
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap));
            painter.drawLine(cross.topLeft(), cross.bottomRight());
            painter.drawLine(cross.bottomLeft(), cross.topRight());
        }
    }

    const int n = secondaryPaneOffset();
    if (n > 0) {
        QRect pane = panel;
        if (secondaryPaneOnRight())
            pane.setLeft(n);
        else
            pane.setTop(panel.top() + n);
        painter.fillRect(pane, secondaryPaneColor());
    }
}

void Dialog::resizeEvent(QResizeEvent *)
{
    if (!isResizable())
        return;
    if (!sizeGrip) {
        sizeGrip = new QSizeGrip(this);
        sizeGrip->installEventFilter(this);
    }
    int x = rect().right() - 32;
    if (hasCloseButton())
        x = int(x - closeMarginRight);
    const int y = rect().bottom() - 32;
    sizeGrip->setGeometry(x, y, 32, 32);
}

void Dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QWidget *parent = parentWidget();
    if (!slidesInOnShow() || !parent || slideSuppressed)
        return;
    if (auto *parentDialog = dynamic_cast<Dialog *>(parent); parentDialog && parentDialog->sliding)
        return;
    sliding = true;
    const QRect end = geometry();
    move(end.x(), parent->height());
    const QRect start = geometry();
    QPropertyAnimation *animation =
        animateRect(this, "geometry", start, end, slideInMs, QEasingCurve::OutCubic);
    m_slide = animation;
    connect(animation, &QAbstractAnimation::finished, this, [this]() { sliding = false; });
}

// --- Pointer drag and pinch --------------------------------------------------------------------

void Dialog::pointerPressEvent(PointerEvent *event)
{
    const QList<PointerEvent::ContactPoint *> &points = event->contactPoints();
    if (points.isEmpty()) {
        event->ignore();
        return;
    }
    const PointerEvent::ContactPoint *first = points.first();
    const QPoint pos = first->pos().toPoint();

    bool started = false;
    if (canDragAt(pos)) {
        dragging = true;
        started = true;
        pressSize = geometry().size();
        pressCentre = geometry().center();
        pressPos = this->pos();
        pressScreenPos = first->screenPos().toPoint();
        m_mouseDrag = event->mouseEvent() != nullptr;
    }
    // Qt names the dialog as the target of every touch it receives, also of
    // one over a child that takes no touches, so the background is told by
    // what lies under the press.
    m_pressOnBackground = !childAt(pos);
    m_closePressed = points.size() == 1 && closeButtonRect().contains(pos);

    bool dispatched = false;
    if (QTouchEvent *touch = event->touchEvent()) {
        QWidget *child = childAt(pos);
        if (child && needsTouchTranslation(child)) {
            // A sequence that lost its end (a cancelled grab) leaves its translator behind.
            if (eventDispatcher)
                eventDispatcher->deleteLater();
            eventDispatcher = new EventDispatcher(child, this);
            eventDispatcher->dispatch(touch);
            dispatched = true;
        }
    }
    if (!started && !dispatched && !m_closePressed)
        event->ignore();
}

void Dialog::pointerMoveEvent(PointerEvent *event)
{
    QTouchEvent *touch = event->touchEvent();
    if (touch && touch->type() == QEvent::TouchUpdate && eventDispatcher)
        eventDispatcher->dispatch(touch);
    if (!dragging)
        return;
    // A mouse press on a child that propagated here also armed the drag by
    // contents, which sees every move even when the child keeps the moves
    // to itself (rich-text labels do): that one moves the dialog.
    if (event->mouseEvent() && mouseDragArmed)
        return;

    const QList<PointerEvent::ContactPoint *> &points = event->contactPoints();
    const int n = points.size();
    for (const PointerEvent::ContactPoint *point : points) {
        if (n == 1) {
            const QPointF delta = point->screenPos() - point->startScreenPos();
            const bool far = QVector2D(delta).length() > dragThreshold;
            const bool onBackground = m_pressOnBackground && (event->target() == this || !event->touchEvent());
            if (point->state() == Qt::TouchPointMoved && (far || onBackground))
                move(pressPos + (point->screenPos() - QPointF(pressScreenPos)).toPoint());
        } else if (n == 2 && canPinchResize() && point->state() == Qt::TouchPointMoved) {
            const PointerEvent::ContactPoint *a = points.at(0);
            const PointerEvent::ContactPoint *b = points.at(1);
            const float d0 = QVector2D(b->startScreenPos() - a->startScreenPos()).length();
            const float d1 = QVector2D(b->screenPos() - a->screenPos()).length();
            if (d0 > 5) {
                const double s = d1 / d0;
                const double w = pressSize.width() * s;
                const double h = pressSize.height() * s;
                if (w > 100 && w < 1600) {
                    resize(int(w), int(h));
                    move(pressCentre.x() - width() / 2, pressCentre.y() - height() / 2);
                }
            }
            break;
        }
    }
}

void Dialog::pointerReleaseEvent(PointerEvent *event)
{
    dragging = false;
    m_mouseDrag = false;
    if (eventDispatcher && event->touchEvent()) {
        eventDispatcher->dispatch(event->touchEvent());
        eventDispatcher->deleteLater();
        eventDispatcher = nullptr;
    }
    const bool pressedOnClose = m_closePressed;
    m_closePressed = false;
    const QList<PointerEvent::ContactPoint *> &points = event->contactPoints();
    // A cancelled touch (the system took it over) closes nothing.
    if (pressedOnClose && event->eventType() == PointerRelease && points.size() == 1
        && closeButtonRect().contains(points.first()->pos().toPoint()))
        closeClicked();
}

// --- Drag by contents (real mouse) ------------------------------------------------------------

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    const bool recent = wasTouchedRecently();
    if (sizeGrip && watched == sizeGrip) {
        if (event->type() == QEvent::MouseMove)
            sizeGripMoved();
        else if (event->type() == QEvent::MouseButtonRelease)
            sizeGripReleased();
        return false;
    }
    if (isMouseInput() && contentDragEnabled) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (isSynthesizedFromTouch(mouse))
                return true;
            if (mouse->source() == Qt::MouseEventSynthesizedByApplication)
                return false;
            handleChildMouseDrag(qobject_cast<QWidget *>(watched), mouse);
            if (recent) {
                mouse->accept();
                return true;
            }
            return false;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool Dialog::handleChildMouseDrag(QWidget *child, QMouseEvent *event)
{
    if ((dragging && !m_mouseDrag) || !child) {
        mouseDragArmed = false;
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mouseDragArmed = false;
        if (canDragAt(child->mapTo(this, event->pos()))) {
            pressScreenPos = lastMouseGlobalPos = event->globalPos();
            mouseDragArmed = true;
        }
        break;
    case QEvent::MouseMove:
        if (mouseDragArmed) {
            if (QVector2D(event->globalPos() - pressScreenPos).length() > dragThreshold) {
                move(pos() + (event->globalPos() - lastMouseGlobalPos));
                movedByUser = true;
            }
            lastMouseGlobalPos = event->globalPos();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouseDragArmed) {
            pressScreenPos = QPoint();
            mouseDragArmed = false;
        }
        break;
    default:
        break;
    }
    return false;
}

// --- Free helpers -------------------------------------------------------------------------------

void centerOnParent(QWidget *widget, QWidget *parent)
{
    if (!parent)
        parent = topLevelMainWindow();
    if (!parent)
        return;
    QPoint centre = parent->rect().center();
    if (!widget->parentWidget())
        centre = parent->mapToGlobal(centre);
    widget->move(centre.x() - widget->width() / 2, centre.y() - widget->height() / 2);
}

QWidget *topLevelMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
    }
    return nullptr;
}

void installChildEventFilters(QObject *filter, QObject *root)
{
    if (!isMouseInput())
        return;
    for (QWidget *child : root->findChildren<QWidget *>())
        installViewportEventFilter(filter, child);
}

void installViewportEventFilter(QObject *filter, QWidget *widget)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->installEventFilter(filter);
    else
        widget->installEventFilter(filter);
}

QAbstractItemView *itemViewAt(QWidget *widget, QPoint pos)
{
    for (QWidget *child = widget->childAt(pos); child; child = child->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(child))
            return view;
        if (child == widget)
            break;
    }
    return nullptr;
}
