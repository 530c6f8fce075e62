/*
 * Builds, paints, drags, clips and closes a panel that holds either a grid of buttons or one
 * content widget. Pointer events on the panel itself run through the three pointer handlers, while
 * events of watched children arrive in eventFilter and are split into touch and mouse drags. A
 * nested event filter observes the parent, the siblings and the clipping widgets, and calls back
 * into the stacking and mask code when one of them changes. The insets are shared by layout and
 * painting, so the children land on the painted panel. Pointer and touch drags set m_detached,
 * which suppresses the arrow until closing clears it.
 */
#include "mainwindow/CommandBarPopup.h"

#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "ui/Animations.h"
#include "ui/ColorSpectrum.h"
#include "ui/Dialog.h"
#include "ui/EventDispatcher.h"
#include "ui/InputMethodActivator.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int extraTop = 16;
// These give the centre of the drawn close circle from the panel's top-right corner: this much to
// the right and closeOffsetY up. The radius is then subtracted to get the circle's box.
constexpr double closeOffsetX = 7.5;
constexpr double closeOffsetY = 4.9;
constexpr double closeRadius = 9.1;
// A lambda builds the colour because the alpha is given as a fraction, which the QColor
// constructor does not take.
const QColor fillColor = [] {
    QColor c(0x38, 0x38, 0x38);
    c.setAlphaF(0.85);
    return c;
}();

QHBoxLayout *newRow()
{
    // The row has no parent yet; the addLayout call that follows at each use hands it to the
    // popup's layout.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

QComboBox *comboBoxAt(QWidget *child)
{
    // Walks up the parents because childAt can return an inner part of a combo box, such as its
    // line edit. The walk does not stop at the popup.
    for (QWidget *w = child; w; w = w->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo;
    }
    return nullptr;
}

void fillActiveGradient(QPainter &painter, const QRect &rect)
{
    QLinearGradient gradient(rect.topRight(), rect.bottomLeft());
    gradient.setColorAt(0, QColor(0x00, 0x8a, 0xb8));
    gradient.setColorAt(1, QColor(0x23, 0xb3, 0xaf));
    painter.fillRect(rect, gradient);
}

// A window that floats over the board inside the lesson window: a dialog or
// an instrument (a sub-window), not one that waits for an answer.
bool isFloatingWindow(const QWidget *widget)
{
    // windowType() leaves out the hint flags, so a sub-window with extra hints still matches.
    return widget->windowType() == Qt::SubWindow && widget->isVisible() && !widget->isModal();
}
} // namespace

// Hears what changes the popup's place in its parent's stack or its clip:
// the popup's own moves, sizes, showing and new parent; its siblings shown or
// raised, and new children of the parent; the bar and area that clip it.
class CommandBarPopup::Watcher : public QObject
{
public:
    explicit Watcher(CommandBarPopup *popup)
        : QObject(popup)
        , m_popup(popup)
    {
        // The popup's own filter is installed once here and kept out of m_watched, so rewatch()
        // does not remove it.
        popup->installEventFilter(this);
        rewatch();
    }

    // Watches the popup's parent and siblings and the clipping widgets anew.
    void rewatch()
    {
        // Old filters go first, or a former parent's children would still trigger restacking.
        // Entries are guarded pointers because a sibling may have been destroyed since it was
        // watched.
        for (const QPointer<QObject> &watched : qAsConst(m_watched)) {
            if (watched)
                watched->removeEventFilter(this);
        }
        m_watched.clear();
        if (QWidget *parent = m_popup->parentWidget()) {
            watch(parent);
            for (QObject *child : parent->children()) {
                if (child != m_popup && child->isWidgetType())
                    watch(child);
            }
        }
        watch(m_popup->m_behindBar);
        watch(m_popup->m_clipArea);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_popup) {
            // The new parent brings new siblings, so they are watched before the stacking and the
            // clip are worked out again.
            if (type == QEvent::ParentChange)
                rewatch();
            if (type == QEvent::ParentChange || type == QEvent::Show)
                m_popup->keepAboveFloatingWindows();
            // A move matters as much as a resize here: the mask is in popup coordinates, so bar
            // and area shift within it when the popup moves.
            if (type == QEvent::ParentChange || type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
                m_popup->updateClip();
            // False in every path: this filter only observes, and the widgets still get their
            // events.
            return false;
        }
        if ((watched == m_popup->m_behindBar || watched == m_popup->m_clipArea)
            && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide))
            m_popup->updateClip();
        QWidget *parent = m_popup->parentWidget();
        if (!parent)
            return false;
        if (watched == parent) {
            if (type == QEvent::ChildAdded) {
                // The child may still be under construction at this point, so nothing beyond its
                // being a widget is asked of it. Whether it floats is decided later, on its Show
                // event.
                QObject *child = static_cast<QChildEvent *>(event)->child();
                if (child != m_popup && child->isWidgetType())
                    watch(child);
            }
        } else if (watched->parent() == parent && (type == QEvent::Show || type == QEvent::ZOrderChange)) {
            // This settles instead of looping: the popup's own order change takes the branch
            // above, and once no floating window lies over it the call changes nothing.
            m_popup->keepAboveFloatingWindows();
        }
        return false;
    }

private:
    void watch(QObject *object)
    {
        if (!object)
            return;
        // A bar or area that is also the parent or a sibling is passed here twice. Qt moves a
        // filter installed again rather than adding it a second time, so each event is still seen
        // once.
        object->installEventFilter(this);
        m_watched.append(object);
    }

    CommandBarPopup *m_popup;
    QList<QPointer<QObject>> m_watched;
};

CommandBarPopup::CommandBarPopup(const QList<CommandBarButton *> &buttons, QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
    , m_buttons(buttons)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A single null entry anywhere switches to stacked rows. Otherwise the row is the main layout
    // itself and the buttons go straight into it.
    const bool rows = buttons.contains(nullptr);
    QBoxLayout *row = nullptr;
    if (rows) {
        m_layout = new QVBoxLayout(this);
        row = newRow();
        m_layout->addLayout(row);
    } else {
        m_layout = new QHBoxLayout(this);
        row = m_layout;
    }
    // Left, top, right and bottom match the insets in panelRect(), so the buttons fill the painted
    // panel.
    m_layout->setContentsMargins(sideInset, topInset, rightInset, sideInset);
    m_layout->setSpacing(0);
    for (CommandBarButton *button : buttons) {
        if (!button) {
            row = newRow();
            m_layout->addLayout(row);
            continue;
        }
        // Lets a touch that begins on a button drag the panel too, by way of touchDrag().
        button->installEventFilter(this);
        row->addWidget(button);
        button->setDetached(true);
        // Layouts reserve no room for hidden widgets, so a button left hidden would be missing
        // from the size hint taken below.
        if (button->isHidden())
            button->show();
        connect(button, &CommandBarButton::highlight, this, &CommandBarPopup::buttonHighlighted);
    }
    // By now row is the last one; the stretch keeps its buttons together when it is shorter than
    // the rows above.
    if (rows)
        row->addStretch();
    resize(m_layout->sizeHint());
    m_watcher = new Watcher(this);
}

// Leaves m_buttons empty, so painting falls back to a width of 60 for the arrow position and draws
// no button gradients.
CommandBarPopup::CommandBarPopup(QWidget *content, QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
    , m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (content && isMouseInput())
        installChildEventFilters(this, content);
    m_layout = new QHBoxLayout(this);
    const QMargins m = m_layout->contentsMargins();
    // Left and bottom keep the style's margins, while the right one is replaced. With a style
    // margin of 11 the top becomes 11 + 16 + 23 = 50.
    m_layout->setContentsMargins(m.left(), m.top() + extraTop + topInset, rightInset, m.bottom());
    if (content)
        m_layout->addWidget(content);
    resize(m_layout->sizeHint());
    m_watcher = new Watcher(this);
}

CommandBarPopup::~CommandBarPopup() = default;

QRect CommandBarPopup::panelRect() const
{
    // A 300 by 200 popup gives a panel at (16, 23) that is 258 wide and 161 high.
    return rect().adjusted(sideInset, topInset, -rightInset, -sideInset);
}

QRect CommandBarPopup::closeButtonRect() const
{
    // Flush with the widget's corner and larger than the 18 pixel circle drawn in it. In a popup
    // 300 wide it covers x 262 to 299 and y 0 to 37, which overlaps the panel's corner.
    return QRect(width() - closeSize, 0, closeSize, closeSize);
}

// Keeps at most one selected button: the previous one loses its highlight before the new one is
// stored. A repeated highlight of the same button returns early, so buttonSelected() reports
// changes only.
void CommandBarPopup::buttonHighlighted(CommandBarButton *button)
{
    if (button == m_selectedButton)
        return;
    if (m_selectedButton)
        m_selectedButton->setHighlighted(false);
    m_selectedButton = button;
    emit buttonSelected();
}

bool CommandBarPopup::isDragHandleAt(QPoint pos) const
{
    // No child means bare panel, which drags. A child also drags, such as a plain label, unless it
    // is one of the kinds ruled out below.
    QWidget *child = childAt(pos);
    if (!child)
        return true;
    if (qobject_cast<ColorSpectrum *>(child) || qobject_cast<QSlider *>(child)
        || qobject_cast<QAbstractButton *>(child))
        return false;
    if (itemViewAt(const_cast<CommandBarPopup *>(this), pos))
        return false;
    return comboBoxAt(child) == nullptr;
}

void CommandBarPopup::pointerPressEvent(PointerEvent *event)
{
    if (event->contactPoints().isEmpty())
        return;
    const PointerEvent::ContactPoint *point = event->contactPoints().first();
    const QPoint p = point->pos().toPoint();
    // Noted before the drag test, because the close square usually lies on bare panel and would
    // otherwise start a drag.
    m_pressedOnClose = closeButtonRect().contains(p);
    if (isDragHandleAt(p)) {
        m_dragging = true;
        m_pressValid = true;
        m_pressScreenPos = point->screenPos().toPoint();
        // Moves are computed from this starting geometry and the screen position of the press, not
        // from the previous move.
        m_pressGeometry = geometry();
        return;
    }
    if (auto *touch = event->touchEvent()) {
        QWidget *child = childAt(p);
        if (child && !child->testAttribute(Qt::WA_AcceptTouchEvents)) {
            // Drops a dispatcher left from a press whose release did not arrive, so at most one
            // exists.
            delete m_dispatcher;
            m_dispatcher = new EventDispatcher(child, this);
            m_dispatcher->setParent(this);
            m_dispatcher->dispatch(touch);
            return;
        }
    }
    event->ignore();
}

void CommandBarPopup::pointerMoveEvent(PointerEvent *event)
{
    if (m_dispatcher) {
        if (auto *touch = event->touchEvent())
            m_dispatcher->dispatch(touch);
    }
    // A press on the close square does not drag, so a slightly unsteady finger can still close the
    // panel.
    if (!m_dragging || m_pressedOnClose)
        return;
    for (const auto &point : event->contactPoints()) {
        if (point->state() != Qt::TouchPointMoved || !m_pressValid)
            continue;
        // Screen coordinates are needed because the popup moves under the finger. With the popup
        // at (100, 50), a press at (400, 300) and the finger now at (430, 290), it goes to (130,
        // 40).
        move(m_pressGeometry.topLeft() + (point->screenPos().toPoint() - m_pressScreenPos));
        m_detached = true;
        update();
    }
}

void CommandBarPopup::pointerReleaseEvent(PointerEvent *event)
{
    // Cleared ahead of the early returns, so a release away from the close square also ends the
    // drag.
    m_dragging = false;
    if (m_dispatcher) {
        if (auto *touch = event->touchEvent())
            m_dispatcher->dispatch(touch);
        // Deletion waits for the event loop, but the pointer is cleared now so that later moves
        // are no longer forwarded.
        m_dispatcher->deleteLater();
        m_dispatcher = nullptr;
    }
    if (event->contactPoints().size() != 1)
        return;
    const PointerEvent::ContactPoint *point = event->contactPoints().first();
    if (!closeButtonRect().contains(point->pos().toPoint()))
        return;
    // Closing needs the release inside the square and under 4 pixels from the press: an offset of
    // (3, 2), about 3.6, closes, and (3, 3), about 4.2, does not.
    const QPointF d = point->screenPos() - QPointF(m_pressScreenPos);
    if (std::hypot(d.x(), d.y()) < 4.0)
        closeAnimated();
}

void CommandBarPopup::setBehind(QWidget *bar, QWidget *area)
{
    if (m_behindBar == bar && m_clipArea == area)
        return;
    // Both members are set before rewatch(), which reads them to choose what to observe.
    m_behindBar = bar;
    m_clipArea = area;
    m_watcher->rewatch();
    updateClip();
}

void CommandBarPopup::updateClip()
{
    // A popup that is not clipped leaves its mask to its owner (the desktop
    // tool bar shapes its style popup's window).
    if (!m_behindBar && !m_clipArea) {
        // Clears the mask only when this class had set one, on the step from clipped to unclipped.
        if (m_clipped)
            clearMask();
        m_clipped = false;
        return;
    }
    m_clipped = true;
    // Where the widget shows in the popup's own coordinates (the three
    // need not share a parent).
    const auto inPopup = [this](const QWidget *widget) {
        // Going through global coordinates makes this work for widgets in different branches of
        // the widget tree.
        return QRect(mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
    };
    // Starts from the whole popup, keeps what lies in the area, then cuts out a visible bar. A 300
    // by 200 popup whose lowest 40 rows lie over the bar keeps a 300 by 160 region.
    QRegion shown(rect());
    if (m_clipArea)
        shown &= inPopup(m_clipArea);
    if (m_behindBar && m_behindBar->isVisible())
        shown -= inPopup(m_behindBar);
    if (shown == QRegion(rect()))
        clearMask();
    else if (shown.isEmpty())
        setMask(QRegion(-1, -1, 1, 1)); // an empty mask would be none: one pixel outside shows nothing
    else
        setMask(shown);
}

void CommandBarPopup::keepAboveFloatingWindows()
{
    QWidget *parent = parentWidget();
    // A hidden popup is left alone; the watcher calls again on its Show event. A top-level
    // window's place is not decided by its parent's child list.
    if (!parent || isWindow() || !isVisible())
        return;
    const QObjectList &stack = parent->children(); // bottom first
    const int self = stack.indexOf(this);
    int topmost = -1;
    // Searches from the top down to just above the popup, so the first hit is the highest floating
    // window and those below the popup are ignored.
    for (int i = stack.size() - 1; i > self && topmost < 0; --i) {
        if (stack.at(i)->isWidgetType() && isFloatingWindow(static_cast<QWidget *>(stack.at(i))))
            topmost = i;
    }
    if (topmost < 0)
        return;
    // Right above it: under whatever lay above it (a curtain, the page bar).
    for (int i = topmost + 1; i < stack.size(); ++i) {
        if (stack.at(i)->isWidgetType()) {
            // With the order bar, popup, dialog, curtain, the popup goes under the curtain: bar,
            // dialog, popup, curtain. The return must follow at once, because stackUnder reorders
            // the list being walked.
            stackUnder(static_cast<QWidget *>(stack.at(i)));
            return;
        }
    }
    raise();
}

void CommandBarPopup::closeAnimated()
{
    // The arrow is wanted again the next time the popup shows.
    m_detached = false;
    const QRect g = geometry();
    QRect target = g;
    // The edge picks the direction: 0 left, 1 up, 2 right, others down, by twice the popup's size.
    // At y 50 and 200 high, edge 1 ends at y -350.
    switch (CommandBar::currentEdge()) {
    case 0:
        target.translate(-2 * width(), 0);
        break;
    case 1:
        target.translate(0, -2 * height());
        break;
    case 2:
        target.translate(2 * width(), 0);
        break;
    default:
        target.translate(0, 2 * height());
        break;
    }
    QPropertyAnimation *animation = animateRect(this, "geometry", g, target, closeDurationMs, QEasingCurve::InCubic);
    // Hiding comes before the geometry is restored, so the jump back is not seen. closed() comes
    // last, when the popup is hidden and in its old place. With the popup as context, nothing runs
    // if it is destroyed during the slide.
    connect(animation, &QPropertyAnimation::finished, this, [this, g] {
        hide();
        setGeometry(g);
        emit closed();
    });
}

bool CommandBarPopup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (isMouseInput()) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Genuine mouse events may drag. Those the system or Qt derived from touch are
            // swallowed, since the touch events are handled below. Those the application made pass
            // on to the child.
            if (mouse->source() == Qt::MouseEventNotSynthesized)
                mouseDrag(watched, mouse);
            else if (mouse->source() != Qt::MouseEventSynthesizedByApplication)
                return true;
        }
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchDrag(watched, static_cast<QTouchEvent *>(event));
        break;
    default:
        break;
    }
    // The base filter does not consume the event, so the child also receives what may have dragged
    // the panel.
    return QWidget::eventFilter(watched, event);
}

void CommandBarPopup::touchDrag(QObject *watched, QTouchEvent *event)
{
    if (qobject_cast<ColorSpectrum *>(watched))
        return;
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        if (point.state() == Qt::TouchPointPressed) {
            m_pressValid = true;
            m_pressScreenPos = point.screenPos().toPoint();
            m_pressGeometry = geometry();
        } else if (point.state() == Qt::TouchPointMoved && m_pressValid) {
            const QPoint d = point.screenPos().toPoint() - m_pressScreenPos;
            // The threshold is per axis and exclusive: (5, 5) from the press leaves the popup
            // still, (6, 0) moves it by the full 6.
            if (std::abs(d.x()) > 5 || std::abs(d.y()) > 5) {
                move(m_pressGeometry.topLeft() + d);
                m_detached = true;
                update();
            }
        }
    }
}

void CommandBarPopup::mouseDrag(QObject *watched, QMouseEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // While the popup's own pointer handlers drag, moving here as well would shift it twice.
    if (m_dragging || !widget)
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_mouseDragArmed = false;
        // Arms the drag only over a handle; the position is mapped from the child into popup
        // coordinates for the test.
        if (isDragHandleAt(widget->mapTo(this, event->pos()))) {
            m_mousePressGlobal = m_mouseLastGlobal = event->globalPos();
            m_mouseDragArmed = true;
        }
        break;
    case QEvent::MouseMove:
        if (!m_mouseDragArmed)
            break;
        // Steps from the last position, which is updated below the threshold too, so the popup
        // does not jump when it starts. After a press at x 100, a move to 104 does nothing and one
        // to 108 shifts it by 4.
        if (QLineF(m_mousePressGlobal, event->globalPos()).length() > 6.0)
            move(pos() + (event->globalPos() - m_mouseLastGlobal));
        m_mouseLastGlobal = event->globalPos();
        break;
    case QEvent::MouseButtonRelease:
        if (m_mouseDragArmed) {
            m_mousePressGlobal = QPoint();
            m_mouseDragArmed = false;
        }
        break;
    default:
        break;
    }
}

void CommandBarPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::HighQualityAntialiasing);
    const QRect r = rect();
    const QRect panel = panelRect();
    QPainterPath outline;
    outline.addRoundedRect(panel, 8, 8);

    if (!m_detached) {
        const int s = arrowSize;
        CommandBarButton *first = nullptr;
        for (CommandBarButton *button : m_buttons) {
            if (button) {
                first = button;
                break;
            }
        }
        // The middle of the first button: half its width plus the left inset of 16. A width of 60
        // gives 46. Used for edges above and below; the side arrows sit at half height.
        const int ax = (first ? first->width() : 60) / 2 + 16;
        const int my = r.height() / 2;
        QPolygon arrow;
        switch (CommandBar::currentEdge()) {
        case 0:
            arrow << QPoint(s, my - s) << QPoint(0, my) << QPoint(s, my + s);
            break;
        case 1:
            arrow << QPoint(ax - s / 2, r.top() + s) << QPoint(ax, r.top()) << QPoint(ax + s / 2, r.top() + s);
            break;
        case 2:
            arrow << QPoint(r.right() - s, my - s) << QPoint(r.right(), my) << QPoint(r.right() - s, my + s);
            break;
        default:
            arrow << QPoint(ax - s / 2, r.bottom() - s) << QPoint(ax, r.bottom()) << QPoint(ax + s / 2, r.bottom() - s);
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColor);
        painter.drawPolygon(arrow);
    }

    // With the panel's right edge at 273, the left side is int(273 + 7.5 - 9.1) = 271.
    const QRect closeBox(int(panel.right() + closeOffsetX - closeRadius), int(panel.top() - closeOffsetY - closeRadius),
                         18, 18);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::gray, 2));
    painter.drawEllipse(closeBox);
    painter.setPen(QPen(Qt::black, 2));
    const QRect cross = closeBox.adjusted(6, 6, -5, -5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());

    // Set only after the arrow and close mark, which reach outside the outline and would be cut
    // off. It rounds the corners of the rectangular fills below.
    painter.setClipPath(outline);
    QLinearGradient gradient(panel.topLeft(), panel.bottomLeft());
    gradient.setColorAt(0, fillColor);
    gradient.setColorAt(1, fillColor);
    painter.fillRect(panel, gradient);
    if (!m_flat) {
        for (CommandBarButton *button : m_buttons) {
            // Button geometry is already in popup coordinates, also for nested rows, because
            // layouts parent their widgets to the popup. Children paint after it, so the gradient
            // lies behind them.
            if (button && (button->isActive() || button->isChecked()))
                fillActiveGradient(painter, button->geometry());
        }
    }
}
