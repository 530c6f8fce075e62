#include "mainwindow/DesktopToolbar.h"

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "instruments/ResourceSound.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/DesktopToolbarStacking.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/ScreenshotDialog.h"
#include "shapes/ink/Scribble.h"
#include "ui/Compositing.h"
#include "ui/Dialog.h"
#include "ui/TouchTimestamp.h"
#include "ui/Utilities.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kButtonSize = 39;

/// The screen that shows a point of the desktop (global coordinates), or the
/// primary screen.
QScreen *screenShowing(QPoint global)
{
    QScreen *screen = QGuiApplication::screenAt(global);
    return screen ? screen : QGuiApplication::primaryScreen();
}

/// What the screens show at points of the desktop. A screen's grab takes
/// coordinates on that screen, which on a second monitor are not the
/// desktop's.
QList<QColor> screenColours(const QList<QPoint> &places)
{
    QList<QColor> colours;
    for (const QPoint &place : places) {
        QScreen *screen = screenShowing(place);
        const QPoint onScreen = screen ? place - screen->geometry().topLeft() : place;
        colours << (screen ? screen->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1).toImage().pixelColor(0, 0)
                           : QColor());
    }
    return colours;
}

/// What the screens show of an area of the desktop (global coordinates), in
/// the pixel ratio of the screen at its centre; where no screen shows it, it
/// stays transparent.
QPixmap grabDesktop(const QRect &area)
{
    QScreen *central = screenShowing(area.center());
    const qreal ratio = central ? central->devicePixelRatio() : 1.0;
    QPixmap picture(area.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect part = area.intersected(screen->geometry());
        if (part.isEmpty())
            continue;
        const QRect onScreen = part.translated(-screen->geometry().topLeft());
        const QPixmap shown = screen->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height());
        painter.drawPixmap(QRect(part.topLeft() - area.topLeft(), part.size()), shown);
    }
    return picture;
}

/// Runs the events until the screen shows other colours at every place than
/// it did, for half a second at most (the desktop there may be the same).
void waitUntilScreenChanges(const QList<QPoint> &places, const QList<QColor> &before)
{
    QElapsedTimer waited;
    waited.start();
    const auto changed = [&] {
        const QList<QColor> now = screenColours(places);
        for (int i = 0; i < now.size(); ++i) {
            if (now.at(i) == before.at(i))
                return false;
        }
        return true;
    };
    while (!changed() && waited.elapsed() < 500) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

/// A point inside the widget's window, away from its edges (global).
QPoint insideOf(const QWidget *window)
{
    return window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
}

/// Paints the desktop as it was when the drawing surface came under the
/// surface's own paint (its ink, its frame), for a surface that is not
/// translucent: where nothing composes the windows, a translucent one shows
/// black instead of what lies under it.
class DesktopBackdrop : public QObject
{
public:
    DesktopBackdrop(QWidget *surface, const QPixmap &desktop)
        : QObject(surface)
        , m_desktop(desktop)
    {
        surface->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Clipped to the area being painted; the surface paints over it.
            QPainter painter(static_cast<QWidget *>(watched));
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawPixmap(0, 0, m_desktop);
        }
        return false;
    }

private:
    QPixmap m_desktop;
};

DesktopToolbar::Grabber &grabHook()
{
    static DesktopToolbar::Grabber hook;
    return hook;
}

DesktopToolbar::Chooser &chooseHook()
{
    static DesktopToolbar::Chooser hook;
    return hook;
}

} // namespace

void DesktopToolbar::setCaptureHooks(Grabber grab, Chooser choose)
{
    grabHook() = std::move(grab);
    chooseHook() = std::move(choose);
}

DesktopToolbar::DesktopToolbar(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                           | Qt::X11BypassWindowManagerHint)
    , m_mainWindow(mainWindow)
    , m_mainGeometry(mainWindow ? mainWindow->geometry() : QRect())
{
    setObjectName(QStringLiteral("DesktopToolbar"));
    setWindowTitle(tr("Toolbar"));
    resize(52, 391);
    setAttribute(Qt::WA_AcceptTouchEvents);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(5);
    outer->setContentsMargins(4, 30, 4, 30);
    m_buttonLayout = new QVBoxLayout;
    m_buttonLayout->setObjectName(QStringLiteral("buttons"));
    m_buttonLayout->setSpacing(5);
    outer->addLayout(m_buttonLayout);

    m_penButton = addButton(QStringLiteral("draw_pencil"), &DesktopToolbar::annotate);
    addButton(QStringLiteral("style"), &DesktopToolbar::style);
    m_eraserButton = addButton(QStringLiteral("draw_eraser"), &DesktopToolbar::eraser);
    addButton(QStringLiteral("crop_cancel"), &DesktopToolbar::clear);
    m_buttonLayout->addSpacing(16);
    addButton(QStringLiteral("camera_still"), &DesktopToolbar::capture);
    addButton(QStringLiteral("screen"), &DesktopToolbar::backToMain);
    m_buttonLayout->addStretch();
    m_ownShutter = new ResourceSound(QStringLiteral(":/wav/cameraShutter.wav"), QStringLiteral("shutter"), this);
    m_shutter = m_ownShutter;
}

DesktopToolbar::~DesktopToolbar()
{
    removeOverlay();
}

Canvas *DesktopToolbar::overlay() const
{
    return m_overlay;
}

CommandBarPopup *DesktopToolbar::stylePopup() const
{
    return m_stylePopup;
}

CommandBarButton *DesktopToolbar::addButton(const QString &name, void (DesktopToolbar::*slot)())
{
    auto *button = new CommandBarButton(name, this);
    button->setIcon(QStringLiteral(":/icons/svg/%1.svg").arg(name));
    button->setButtonSize(kButtonSize);
    button->setDetached(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_buttonLayout->addWidget(button);
    m_buttons << button;
    connect(button, &CommandBarButton::clicked, this, slot);
    return button;
}

void DesktopToolbar::setFreeWindows(std::function<QList<QWidget *>()> windows)
{
    m_freeWindows = std::move(windows);
}

QPixmap DesktopToolbar::desktopPicture()
{
    // The tool bar and the free windows over the area leave the screen for
    // the picture (the drawing surface too, where it shows): lying above the
    // surface, they show themselves, and one moved later would leave its old
    // picture behind on the surface.
    QList<QWidget *> hidden;
    const auto leave = [&hidden](QWidget *window) {
        if (window && window->isVisible()) {
            hidden << window;
        }
    };
    leave(this);
    if (m_freeWindows) {
        for (QWidget *window : m_freeWindows()) {
            if (window && window->isWindow() && window->frameGeometry().intersects(m_mainGeometry))
                leave(window);
        }
    }
    leave(m_overlay);
    QList<QPoint> places;
    for (QWidget *window : qAsConst(hidden))
        places << insideOf(window);
    const QList<QColor> before = screenColours(places);
    for (QWidget *window : qAsConst(hidden))
        window->hide();
    waitUntilScreenChanges(places, before);
    // What lay under them, or everything once a compositor has gone, shows
    // when the programs there have painted it again: the picture is the one
    // that holds still (for a second at most: a film may play there).
    QPixmap desktop = grabDesktop(m_mainGeometry);
    QImage shown = desktop.toImage();
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        const QPixmap again = grabDesktop(m_mainGeometry);
        QImage now = again.toImage();
        if (now == shown)
            break;
        desktop = again;
        shown = std::move(now);
    }
    const bool suppressed = dialogSlideSuppressed();
    setDialogSlideSuppressed(true);
    for (QWidget *window : qAsConst(hidden)) {
        if (window != m_overlay)
            window->show();
    }
    setDialogSlideSuppressed(suppressed);
    return desktop;
}

void DesktopToolbar::setSurfaceKind(bool composed, const QPixmap &desktop)
{
    Canvas *canvas = m_overlay ? m_overlay.data() : nullptr;
    if (!canvas)
        return;
    m_overlayComposed = composed;
    delete m_backdrop.data();
    m_backdrop = nullptr;
    // A window that no window manager takes: a managed one as large as a
    // monitor goes to openbox's full-screen layer above the instruments
    // whenever nothing has the focus, and compositors that draw soft shadows
    // (xcompmgr -c) draw one under the frame of a managed window, which
    // showed through the transparent surface as a dark layer over the whole
    // desktop. SurfaceStacking keeps it under the windows that belong above it.
    canvas->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // Chosen before the native window is made: the visual depends on it.
    canvas->setAttribute(Qt::WA_TranslucentBackground, composed);
    // Nothing composes a translucent window over what lies under it: the
    // surface shows the desktop as it was.
    if (!composed)
        m_backdrop = new DesktopBackdrop(canvas, desktop);
}

void DesktopToolbar::makeOverlay()
{
    if (m_overlay)
        return;
    m_overlayPage = std::make_shared<Page>();
    auto *canvas = new Canvas(nullptr);
    // Its style button opens the lesson window's style popup.
    canvas->setServices(&LessonCanvasServices::instance());
    m_overlay = canvas;
    const bool composed = compositingActive(this);
    setSurfaceKind(composed, composed ? QPixmap() : desktopPicture());
    canvas->setStyleSheet(QStringLiteral("background:transparent;"));
    canvas->setFrameVisible(true);
    canvas->setDesktopMode(true);
    canvas->setPage(m_overlayPage);
    canvas->setGeometry(m_mainGeometry);
    // Without a scene of its own the overlay shows a finished stroke only when
    // it is painted whole: repaint it once each change of its page has settled.
    const auto repaint = [canvas] { QTimer::singleShot(0, canvas, [canvas] { canvas->update(); }); };
    connect(m_overlayPage.get(), &Page::shapeAdded, canvas, repaint);
    connect(m_overlayPage.get(), &Page::shapeRemoved, canvas, repaint);
    m_stacking = new SurfaceStacking(canvas);
    canvas->show();
    m_stacking->restack();
    watchCompositing(canvas, [this] { followCompositor(); });
}

void DesktopToolbar::followCompositor()
{
    if (!m_overlay || compositingActive(this) == m_overlayComposed)
        return;
    Canvas *canvas = m_overlay;
    // The surface's window is made anew, of the other kind: a translucent
    // window that nothing composes shows black, an opaque one under a
    // compositor goes on showing the desktop as it was. (The picture for an
    // opaque one is taken with the surface off the screen.)
    const bool composed = compositingActive(this);
    const QPixmap desktop = composed ? QPixmap() : desktopPicture();
    canvas->hide();
    {
        // (a window that becomes a child loses its native window; one that
        // becomes a window again gets a new one when shown)
        QWidget parking;
        canvas->setParent(&parking);
        canvas->setParent(nullptr);
    }
    setSurfaceKind(composed, desktop);
    canvas->setGeometry(m_mainGeometry);
    canvas->show();
    m_stacking->restack();
    canvas->update();
}

void DesktopToolbar::removeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->setPage(nullptr);
    delete m_overlay.data(); // the style popup and the stacking, its children, go with it
    m_overlay = nullptr;
    m_stacking = nullptr;
    m_overlayPage.reset();
}

void DesktopToolbar::annotate()
{
    makeOverlay();
    Canvas *canvas = m_overlay;
    canvas->setToolMode(ToolMode::Draw);
    canvas->setToolFactory([canvas] { return ShapePtr(std::make_shared<Scribble>(canvas)); });
    canvas->setLineStyle(0);
    m_penButton->setActive(true);
    m_eraserButton->setActive(false);
    update();
}

void DesktopToolbar::eraser()
{
    makeOverlay();
    m_overlay->setToolMode(ToolMode::Erase);
    m_penButton->setActive(false);
    m_eraserButton->setActive(true);
    update();
}

void DesktopToolbar::style()
{
    makeOverlay();
    if (!m_stylePopup)
        m_stylePopup = new CommandBarPopup(m_overlay->createStylePopup(), m_overlay);
    const QSize hint = m_stylePopup->sizeHint();
    QPoint position = m_overlay->mapFromGlobal(mapToGlobal(QPoint(0, 0)) - QPoint(hint.width() + 16, 0));
    // No room on the left: open on the right of the bar.
    if (position.x() < m_overlay->rect().left())
        position.rx() += width() + hint.width() + 32;
    position = fitPopupPosition(position, hint, m_overlay->rect(), 0);
    m_stylePopup->move(position);
    m_stylePopup->show();
}

void DesktopToolbar::clear()
{
    if (m_stylePopup) {
        delete m_stylePopup.data();
        m_stylePopup = nullptr;
    }
    removeOverlay();
    m_penButton->setActive(false);
    m_eraserButton->setActive(false);
    update();
}

void DesktopToolbar::capture()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (windowHandle() && windowHandle()->screen())
        screen = windowHandle()->screen();
    if (!screen)
        return;
    const bool popupShown = m_stylePopup && m_stylePopup->isVisible();
    // Under a compositor the screen shows what changed with its next frame:
    // the grab waits until the tool bar and the surface's frame are gone
    // from it (where they were, it shows something else).
    const bool composed = compositingActive(this);
    QList<QPoint> toolPlaces;
    if (composed) {
        toolPlaces << mapToGlobal(QPoint(1, height() / 2));
        if (m_overlay)
            toolPlaces << m_overlay->mapToGlobal(QPoint(m_overlay->width() / 2, m_overlay->height() - 2));
    }
    const QList<QColor> toolColours = screenColours(toolPlaces);
    if (popupShown)
        m_stylePopup->hide();
    hide();
    if (m_overlay) {
        m_overlay->setFrameVisible(false);
        m_overlay->repaint();
    }
    if (composed && !grabHook())
        waitUntilScreenChanges(toolPlaces, toolColours);
    const QPixmap picture = grabHook() ? grabHook()() : screen->grabWindow(0);
    // After the grab, so the sound is never part of what it waits for; the
    // player returns at once and plays on libvlc's threads.
    if (m_shutter)
        m_shutter->play();
    if (popupShown)
        m_stylePopup->show();
    show();
    if (m_overlay) {
        m_overlay->setFrameVisible(true);
        m_overlay->update();
    }
    // The question, and the save it may lead to, show above the surface
    // (SurfaceStacking), with the ink about to be kept in sight.
    int choice = 0;
    if (chooseHook()) {
        choice = chooseHook()(picture);
    } else {
        ScreenshotDialog dialog;
        dialog.exec();
        choice = dialog.choice();
    }
    switch (choice) {
    case ScreenshotDialog::SaveToFile:
        emit saveScreenshot(picture);
        break;
    case ScreenshotDialog::CopyToClipboard:
        QApplication::clipboard()->setImage(picture.toImage());
        break;
    case ScreenshotDialog::SendToKelpa:
        emit imageCaptured(picture);
        break;
    default:
        break;
    }
}

void DesktopToolbar::setShutterSound(SoundPlayer *player)
{
    m_shutter = player ? player : m_ownShutter;
}

void DesktopToolbar::backToMain()
{
    emit closed(this);
}

void DesktopToolbar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(QStringLiteral("#383838")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
    const int step = width() / 4;
    for (int k = 1; k <= 3; ++k) {
        painter.drawRect(QRect(k * step - 4, 8, 8, 8));
        painter.drawRect(QRect(k * step - 4, height() - 16, 8, 8));
    }
    for (CommandBarButton *button : m_buttons) {
        if (!button->isActive() && !button->isChecked())
            continue;
        const QRectF area = button->geometry();
        QLinearGradient gradient(area.topRight(), area.bottomLeft());
        gradient.setColorAt(0, QColor(QStringLiteral("#008ab8")));
        gradient.setColorAt(1, QColor(QStringLiteral("#23b3af")));
        painter.fillRect(area, gradient);
    }
}

bool DesktopToolbar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        noteTouchNow();
        const auto *touch = static_cast<QTouchEvent *>(event);
        for (const QTouchEvent::TouchPoint &point : touch->touchPoints()) {
            if (point.state() == Qt::TouchPointPressed) {
                m_touchPressPos = point.screenPos().toPoint();
                m_touchPressGeometry = geometry();
            } else if (point.state() == Qt::TouchPointMoved) {
                setGeometry(m_touchPressGeometry.translated(point.screenPos().toPoint() - m_touchPressPos));
            }
        }
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}
