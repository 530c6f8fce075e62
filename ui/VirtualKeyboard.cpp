#include "ui/VirtualKeyboard.h"

#include "app/Settings.h"
#include "ui/TouchTimestamp.h"
#include "ui/Utilities.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QInputMethod>
#include <QLineEdit>
#include <QLocale>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

#include <cmath>

namespace {

// Extra width beside the keys, px: the window is at least root width + 2 x margin + this.
constexpr int keyboardWidthAllowance = 30;
// A one-finger touch moves the keyboard once it travelled farther than this, px.
constexpr double dragThresholdPx = 6.0;
// Fingers closer together than this at the start of a pinch give no usable factor, px.
constexpr double minimumPinchSpan = 5.0;
// Delay before sizes settle after a pinch or a size-grip drag, ms.
constexpr int settleDelayMs = 20;

bool s_inputPanelMade = false;
// The keyboards of the program that show (noteShown).
int s_shownKeyboards = 0;

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Depth first: an item named "keyboardInputArea" below `item` that contains `point`
// (in `item`'s coordinates). The keys live inside such areas.
bool inputAreaContains(QQuickItem *item, const QPointF &point)
{
    for (QQuickItem *child : item->childItems()) {
        const QPointF local = child->mapFromItem(item, point);
        if (child->objectName() == QLatin1String("keyboardInputArea") && child->contains(local))
            return true;
        if (inputAreaContains(child, local))
            return true;
    }
    return false;
}

} // namespace

VirtualKeyboard::VirtualKeyboard(QWidget *parent)
    : Dialog(parent)
{
    s_inputPanelMade = true;
    form.setupUi(this);

    // A floating tool window above its dialog that never takes the focus from the
    // field being edited.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    QQuickWidget *view = form.quickWidget;
    view->setWindowFlags(view->windowFlags() | Qt::WindowDoesNotAcceptFocus);
    view->setFocusPolicy(Qt::NoFocus);

    connect(view, &QQuickWidget::statusChanged, this, &VirtualKeyboard::statusChanged);
    view->engine()->addImportPath(QStringLiteral(":/keyboard_styles"));
    if (!suppressClickSynthesis())
        view->setAttribute(Qt::WA_AcceptTouchEvents);
    view->setAttribute(Qt::WA_AlwaysStackOnTop);
    view->setClearColor(Qt::transparent);

    // The view follows the page, so the page's width stays bound to its
    // "keyboardSize". Loading while the page follows the view would overwrite that
    // binding with the view's width and a pinch would no longer resize the keys.
    view->setResizeMode(QQuickWidget::SizeViewToRootObject);
    view->setSource(QUrl(QStringLiteral("qrc:/Keyboard.qml")));
    view->installEventFilter(this);

    if (view->status() == QQuickWidget::Error)
        logQmlErrors();

    QQuickItem *root = rootItem();
    if (!root) {
        qWarning("Virtual keyboard root object could not be created");
        return;
    }
    const int clearSignal = root->metaObject()->indexOfSignal("clear()");
    const int clearSlot = staticMetaObject.indexOfSlot("clearFocusedEditor()");
    if (clearSignal >= 0)
        connect(root, root->metaObject()->method(clearSignal), this, staticMetaObject.method(clearSlot));
    root->setProperty("language", keyboardLayoutLanguage(QLocale::system().uiLanguages()));
    reserveCloseButtonSpace();
    // On a small screen adjustSize() alone stops at two thirds of the screen width
    // and would cut the keys off; the window is always at least as wide as they are.
    fitWidthToKeys();
}

VirtualKeyboard::~VirtualKeyboard()
{
    noteShown(false);
}

bool VirtualKeyboard::inputPanelMade()
{
    return s_inputPanelMade;
}

void VirtualKeyboard::noteInputPanelMade()
{
    s_inputPanelMade = true;
}

void VirtualKeyboard::setOwnerWindow(QWidget *owner)
{
    m_owner = owner ? owner->window() : nullptr;
    applyOwnerWindow();
}

void VirtualKeyboard::applyOwnerWindow()
{
    if (!m_owner || parentWidget())
        return;
    QWindow *ownerWindow = m_owner->windowHandle();
    if (!ownerWindow)
        return;
    // The native window must exist to carry the hint; made before the first
    // map, the window manager sees it as it manages the keyboard.
    winId();
    if (QWindow *own = windowHandle(); own && own->transientParent() != ownerWindow)
        own->setTransientParent(ownerWindow);
}

void VirtualKeyboard::setVisible(bool visible)
{
    // Placed before it is shown, not from its show event: a window that a
    // window manager frames, moved while it is being shown, lands where asked,
    // but Qt may keep the position the manager first reported (the frame's
    // corner), and every later placement and drag would start from there.
    if (visible && !isVisible())
        keepFieldClear(QApplication::focusWidget());
    Dialog::setVisible(visible);
}

void VirtualKeyboard::showEvent(QShowEvent *event)
{
    applyOwnerWindow();
    Dialog::showEvent(event);
    if (!event->spontaneous())
        noteShown(true);
    // Under a window manager that stacks by itself, come up above the owner.
    if (m_owner)
        raise();
}

void VirtualKeyboard::hideEvent(QHideEvent *event)
{
    Dialog::hideEvent(event);
    if (!event->spontaneous())
        noteShown(false);
}

void VirtualKeyboard::noteShown(bool shown)
{
    if (shown == m_countedShown)
        return;
    m_countedShown = shown;
    s_shownKeyboards += shown ? 1 : -1;
    // The keyboard module sets up its shift key (enabled, and active at the
    // start of a sentence) for the focused field only once the input method
    // counts its panel as shown; until then the key stays disabled and shows
    // blank. The keys are this window's, so the input method hears of them
    // from here (it shows no window of its own).
    if (!qGuiApp)
        return;
    if (!shown) {
        if (s_shownKeyboards == 0)
            QGuiApplication::inputMethod()->hide();
        return;
    }
    QGuiApplication::inputMethod()->show();
    QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    if (QQuickItem *root = rootItem())
        QMetaObject::invokeMethod(root, "shown");
}

QQuickItem *VirtualKeyboard::rootItem() const
{
    return form.quickWidget->rootObject();
}

void VirtualKeyboard::placeNear(QWidget *editor, int placement)
{
    if (movedByUser || !editor)
        return;
    const QRect editorRect = editor->rect();
    QPoint position = editor->mapToGlobal(QPoint(editorRect.center().x(), editorRect.bottom()));
    if (placement == 1) {
        position.ry() -= height() + 30;
    } else if (placement == 2) {
        if (QWidget *editorParent = editor->parentWidget())
            position = editorParent->mapToGlobal(QPoint(0, 0)) - QPoint(0, height());
    }

    QScreen *screen = nullptr;
    QWidget *owner = parentWidget();
    if (owner && dynamic_cast<Dialog *>(owner)) {
        if (QWindow *window = owner->window()->windowHandle())
            screen = window->screen();
    } else if (QWindow *window = windowHandle()) {
        screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        position = fitPopupPosition(position, size(), screen->geometry(), editor->height());
    move(position);
    if (isVisible())
        keepFieldClear(editor);
}

void VirtualKeyboard::keepFieldClear(QWidget *field)
{
    if (movedByUser || !field || !field->isVisible() || field == this || isAncestorOf(field))
        return;
    Dialog *dialog = nullptr;
    for (QWidget *w = field->parentWidget(); w && !dialog; w = w->parentWidget())
        dialog = dynamic_cast<Dialog *>(w);
    if (!dialog)
        return;
    // A dialog still sliding in has not reached its place: the keyboard is
    // placed again by the field once it has. (The animation lives on for a
    // moment after it finished, until its deferred deletion: what counts is
    // whether it still runs.)
    QAbstractAnimation *slide = dialog->slideAnimation();
    if (slide && slide->state() != QAbstractAnimation::Stopped) {
        m_fieldAfterSlide = field;
        if (m_slideWaitedFor != slide) {
            m_slideWaitedFor = slide;
            QPointer<Dialog> owner(dialog);
            connect(slide, &QAbstractAnimation::finished, this, [this, owner] {
                m_slideWaitedFor = nullptr;
                QPointer<QWidget> field = m_fieldAfterSlide;
                m_fieldAfterSlide = nullptr;
                if (!owner || !field || !isVisible() || movedByUser)
                    return;
                const int placement = owner->keyboardPlacement(field);
                if (placement == 3)
                    return;
                placeNear(field, placement);
            });
        }
        return;
    }
    QScreen *screen = nullptr;
    if (QWindow *window = dialog->window()->windowHandle())
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int gap = 4;
    const QRect area = screen->geometry();
    const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    const QRect dialogRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    QRect keys = geometry();
    // Beside the dialog it covers nothing the teacher needs: the fields
    // and the buttons stay reachable.
    if (!keys.intersects(dialogRect.adjusted(-gap, -gap, gap, gap)))
        return;

    // Below the dialog, where the screen has room for it.
    if (dialogRect.bottom() + gap + keys.height() <= area.bottom()) {
        move(keys.x(), dialogRect.bottom() + gap);
        return;
    }
    // Otherwise at the screen's bottom with the dialog moved up above it, or,
    // for a dialog too tall for that, as far as the field needs.
    keys.moveTop(area.bottom() - keys.height() + 1);
    move(keys.topLeft());
    int lift = dialogRect.bottom() + gap - keys.top();
    if (dialogRect.top() - lift < area.top())
        lift = std::max(fieldRect.bottom() + gap - keys.top(), 0);
    lift = std::min(lift, fieldRect.top() - area.top());
    if (lift > 0)
        dialog->move(dialog->pos() - QPoint(0, lift));
}

QString VirtualKeyboard::keyboardLayoutLanguage(const QStringList &uiLanguages)
{
    if (uiLanguages.isEmpty())
        return QStringLiteral("en_GB");
    // The layouts are folders named like "de_DE", while the system names its UI
    // languages as "de-DE"; the locale's own name bridges the two.
    return QLocale(uiLanguages.first()).name();
}

void VirtualKeyboard::sendClick(QObject *target)
{
    const QPointF local(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

bool VirtualKeyboard::canDragAt(QPoint)
{
    return true;
}

bool VirtualKeyboard::canPinchResize()
{
    return false;
}

int VirtualKeyboard::secondaryPaneOffset()
{
    return titleBarHeight;
}

QColor VirtualKeyboard::secondaryPaneColor()
{
    return QColor(QStringLiteral("#6A6A6A"));
}

bool VirtualKeyboard::slidesInOnShow()
{
    // A top-level window placed in screen coordinates: sliding up from the parent's
    // bottom edge (a position in the parent's coordinates) would throw it across
    // the screen.
    return false;
}

void VirtualKeyboard::sizeGripMoved()
{
    setRootKeyboardSize(width() - 2 * layoutMargin() - keyboardWidthAllowance);
    update();
}

void VirtualKeyboard::sizeGripReleased()
{
    QTimer::singleShot(settleDelayMs, this, [this] {
        setRootKeyboardSize(width() - 2 * layoutMargin() - keyboardWidthAllowance);
        fitWidthToKeys();
        update();
    });
}

void VirtualKeyboard::statusChanged(QQuickWidget::Status status)
{
    if (status == QQuickWidget::Ready)
        emit keyboardLoaded();
    else if (status == QQuickWidget::Error)
        logQmlErrors();
}

void VirtualKeyboard::clearFocusedEditor()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *lineEdit = qobject_cast<QLineEdit *>(focus))
        lineEdit->clear();
    else if (auto *textEdit = qobject_cast<QTextEdit *>(focus))
        textEdit->clear();
}

bool VirtualKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Watch only: the view still gets the touch, so the keys work.
        touchEvent(static_cast<QTouchEvent *>(event));
        break;
    default:
        break;
    }
    return Dialog::eventFilter(watched, event);
}

void VirtualKeyboard::touchEvent(QTouchEvent *event)
{
    noteTouchNow();
    if (mouseDragArmed)
        return;
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    const QEvent::Type type = event->type();

    if (type == QEvent::TouchEnd || type == QEvent::TouchCancel) {
        dragging = false;
        if (resizedByPinch)
            QTimer::singleShot(settleDelayMs, this, [this] { fitWidthToKeys(); });
    }

    QQuickItem *root = rootItem();
    QQuickItem *keys = findItem(findItem(root, QStringLiteral("panel")), QStringLiteral("keyboard"));

    if (type == QEvent::TouchBegin && !points.isEmpty()) {
        dragStartPosition = geometry().topLeft();
        touchStartScreenPosition = points.first().screenPos();
        bool onKeys = false;
        if (root && keys) {
            // Positions go through the screen, so a touch on the keyboard's own strip
            // and one on the view are measured alike.
            const QPointF inView = points.first().screenPos() - QPointF(form.quickWidget->mapToGlobal(QPoint(0, 0)));
            onKeys = inputAreaContains(keys, keys->mapFromItem(root, inView));
        }
        dragEnabled = !onKeys;
        resizedByPinch = false;
        dragging = true;
        keyboardSize = root ? root->property("keyboardSize").toDouble() : keyboardSize;
        pressSize = size();
    }

    if (type == QEvent::TouchEnd && points.size() == 1) {
        const QPoint inKeyboard = mapFromGlobal(points.first().screenPos().toPoint());
        if (closeButtonRect().contains(inKeyboard)) {
            reject();
            return;
        }
    }

    for (const QTouchEvent::TouchPoint &point : points) {
        if (points.size() == 1 && dragEnabled) {
            const QPointF offset = point.screenPos() - touchStartScreenPosition;
            const bool moved = point.state() == Qt::TouchPointMoved;
            if ((moved && std::hypot(offset.x(), offset.y()) > dragThresholdPx) || event->target() == this) {
                move(dragStartPosition + offset.toPoint());
                movedByUser = true;
            }
        } else if (points.size() == 2 && point.state() == Qt::TouchPointMoved) {
            const QPointF startSpan = points.at(0).startScreenPos() - points.at(1).startScreenPos();
            const QPointF span = points.at(0).screenPos() - points.at(1).screenPos();
            const double d0 = std::hypot(startSpan.x(), startSpan.y());
            const double d1 = std::hypot(span.x(), span.y());
            if (d0 > minimumPinchSpan) {
                const double factor = d1 / d0;
                const double newSize = keyboardSize * factor;
                if (newSize > minimumKeyboardSize && newSize < maximumKeyboardSize) {
                    setRootKeyboardSize(newSize);
                    resize(pressSize * factor);
                    resizedByPinch = true;
                    update();
                }
            }
            break;
        }
    }
    event->accept();
}

void VirtualKeyboard::logQmlErrors() const
{
    for (const QQmlError &error : form.quickWidget->errors())
        qWarning().noquote() << "Virtual keyboard QML error:" << error.toString();
}

int VirtualKeyboard::layoutMargin() const
{
    return form.verticalLayout->contentsMargins().left();
}

void VirtualKeyboard::setRootKeyboardSize(double size)
{
    if (QQuickItem *root = rootItem())
        root->setProperty("keyboardSize", size);
}

void VirtualKeyboard::fitWidthToKeys()
{
    adjustSize();
    QQuickItem *root = rootItem();
    if (!root)
        return;
    const int minimumWidth = qCeil(root->width()) + 2 * layoutMargin() + keyboardWidthAllowance;
    if (width() < minimumWidth)
        resize(minimumWidth, height());
}
