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
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kButtonSize = 39;
// How often a place of the desktop that came into sight is looked at until
// it holds still, and for how long at most (a film may play there).
constexpr int kSettleStepMs = 50;
constexpr int kSettleLimitMs = 1000;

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

/// What the program's windows that are up cover of the desktop (global
/// coordinates): each one's frame, or the shape it has taken (a window shows
/// only its shape where nothing composes it); `except`'s window left out.
QRegion programWindowsRegion(const QWidget *except)
{
    const QWindow *left = except ? except->windowHandle() : nullptr;
    QRegion covered;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window == left || !window->handle() || !window->isVisible() || window->visibility() == QWindow::Minimized)
            continue;
        const QRegion shape = window->mask();
        covered += shape.isEmpty() ? QRegion(window->frameGeometry()) : shape.translated(window->geometry().topLeft());
    }
    return covered;
}

/// Places spread over an area (global) that no window of the program covers.
QList<QPoint> openPlaces(const QRect &area, const QRegion &covered)
{
    QList<QPoint> places;
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) {
            const QPoint place(area.left() + area.width() * column / 4, area.top() + area.height() * row / 4);
            if (!covered.contains(place))
                places << place;
        }
    }
    return places;
}

/// Runs the events (no input) for `ms` milliseconds.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

/// The colour the style popup's panel is painted opaque in without a compositor.
const QColor kPanelColour(0x38, 0x38, 0x38);

/// Without a compositor a translucent window shows black where it paints
/// nothing: the style popup's window then takes the shape of its panel and of
/// a round plate under its close button (the board's white, as under the
/// dialogs' buttons), both painted opaque. Under a compositor it is its whole
/// translucent rectangle again.
class UncomposedPopupShape : public QObject
{
public:
    explicit UncomposedPopupShape(CommandBarPopup *popup)
        : QObject(popup)
        , m_popup(popup)
    {
        popup->installEventFilter(this);
        watchCompositing(this, [this] { follow(); });
        follow();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            follow();
            break;
        case QEvent::Paint:
            if (m_shaped) {
                // Under the popup's own paint, which is translucent.
                QPainter painter(m_popup);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(m_popup->rect(), kPanelColour);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(uncomposedBackdrop());
                painter.drawEllipse(m_popup->closeButtonRect());
                painter.setBrush(kPanelColour);
                painter.drawRoundedRect(m_popup->panelRect(), 8, 8);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QRegion shape() const
    {
        QPainterPath outline;
        outline.addRoundedRect(m_popup->panelRect(), 8, 8);
        return QRegion(outline.toFillPolygon().toPolygon()) + QRegion(m_popup->closeButtonRect(), QRegion::Ellipse);
    }

    void follow()
    {
        const bool shaped = !compositingActive(m_popup);
        if (shaped) {
            const QRegion region = shape();
            if (!m_shaped || m_popup->mask() != region)
                m_popup->setMask(region);
        } else if (m_shaped) {
            m_popup->clearMask();
        }
        if (shaped != m_shaped) {
            m_shaped = shaped;
            m_popup->update();
        }
    }

    CommandBarPopup *m_popup;
    bool m_shaped = false;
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

/// The desktop that a surface without a compositor paints under its own
/// paint (its ink, its frame): where nothing composes the windows, a
/// translucent one shows black instead of what lies under it. The picture is
/// the desktop as it was when the surface came, taken with the program's
/// windows on the screen (taken off, they would flash): where they were, it
/// shows them, out of sight under them. Once such a place comes into sight (a
/// window moved, went or took another shape, and the surface is exposed
/// there), the surface leaves it out of its shape, so the screen shows what
/// really lies there, until the desktop there has been painted again and holds
/// still (a second at most); that part of the picture is then taken from the
/// screen, and the surface covers the place again. Meanwhile an invisible
/// cover takes the taps there, which would reach the program beneath.
class SurfaceBackdrop : public QObject
{
public:
    /// `covered`: the places (surface coordinates) where `desktop` shows a
    /// window of the program.
    SurfaceBackdrop(QWidget *surface, const QPixmap &desktop, const QRegion &covered)
        : QObject(surface)
        , m_surface(surface)
        , m_desktop(desktop)
        , m_covered(covered)
    {
        surface->installEventFilter(this);
        m_looking.setInterval(kSettleStepMs);
        connect(&m_looking, &QTimer::timeout, this, [this] { look(); });
        if (surface->windowHandle())
            surface->windowHandle()->installEventFilter(this);
    }

    ~SurfaceBackdrop() override
    {
        if (m_surface && !m_hole.isEmpty())
            m_surface->clearMask();
    }

    /// Runs the events until every place of the picture in sight is the
    /// desktop's, for two seconds at most, and paints the surface.
    void settle()
    {
        refresh();
        QElapsedTimer waited;
        waited.start();
        while (!m_hole.isEmpty() && waited.elapsed() < 2 * kSettleLimitMs)
            runEventsFor(10);
        m_surface->repaint();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_surface) {
            if (event->type() == QEvent::Paint) {
                // Clipped to the area being painted; the surface paints over it.
                QPainter painter(m_surface);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawPixmap(0, 0, m_desktop);
            } else if (event->type() == QEvent::Show && m_surface->windowHandle() != m_window) {
                m_window = m_surface->windowHandle();
                if (m_window)
                    m_window->installEventFilter(this);
            }
        } else if (watched == m_surface->windowHandle() && event->type() == QEvent::Expose) {
            // Something over the surface moved, went or changed its shape.
            refreshSoon();
        }
        return false;
    }

private:
    /// The places of the picture that show a window of the program and that
    /// no such window covers now (surface coordinates).
    QRegion inSight() const
    {
        return m_covered - programWindowsRegion(m_surface).translated(-m_surface->geometry().topLeft());
    }

    void refreshSoon()
    {
        if (m_queued)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    }

    /// The surface's shape leaves out the places in sight.
    void refresh()
    {
        m_queued = false;
        if (!m_surface->isVisible())
            return;
        QRegion hole = inSight();
        QRegion kept = QRegion(m_surface->rect()) - hole;
        if (kept.isEmpty()) {
            // (an empty shape is none: the whole window)
            kept = QRegion(0, 0, 1, 1);
            hole -= kept;
        }
        if (hole == m_hole)
            return;
        m_hole = hole;
        m_lastLook = QImage();
        if (m_hole.isEmpty()) {
            m_looking.stop();
            m_surface->clearMask();
            m_cover.uncover();
            return;
        }
        m_surface->setMask(kept);
        m_cover.cover(m_hole.boundingRect().translated(m_surface->geometry().topLeft()), m_surface);
        m_holding.start();
        m_looking.start();
    }

    /// Looks at the places left out; once the screen shows them the same
    /// twice running, they join the picture.
    void look()
    {
        const QPoint origin = m_surface->geometry().topLeft();
        const QRect bounds = m_hole.boundingRect();
        const QImage seen = grabDesktop(bounds.translated(origin)).toImage();
        const bool still = !m_lastLook.isNull() && seen == m_lastLook;
        m_lastLook = seen;
        if (!still && m_holding.elapsed() < kSettleLimitMs)
            return;
        // (not where a window of the program has come meanwhile)
        const QRegion taken = m_hole & inSight();
        {
            QPainter painter(&m_desktop);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setClipRegion(taken);
            painter.drawImage(bounds.topLeft(), seen);
        }
        m_covered -= taken;
        m_lastLook = QImage();
        m_surface->update(taken.boundingRect());
        refresh();
    }

    QWidget *m_surface;
    QPixmap m_desktop;
    QRegion m_covered;
    QRegion m_hole;
    QPointer<QWindow> m_window;
    QTimer m_looking;
    QElapsedTimer m_holding;
    QImage m_lastLook;
    // (takes the taps there meanwhile)
    InputCover m_cover;
    bool m_queued = false;
};

void DesktopToolbar::setCaptureHooks(Grabber grab, Chooser choose)
{
    grabHook() = std::move(grab);
    chooseHook() = std::move(choose);
}

DesktopToolbar::DesktopToolbar(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                           | Qt::X11BypassWindowManagerHint)
    , m_mainWindow(mainWindow)
    , m_area(mainWindow ? mainWindow->geometry() : QRect())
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

    if (!m_area.isEmpty()) {
        watchScreen(QGuiApplication::screenAt(m_area.center()));
        // (a screen that goes is answered at once, while the windows on it
        // are still there: Qt puts those left on it on the main one after)
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &DesktopToolbar::followScreens);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &DesktopToolbar::followScreens);
    }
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

namespace {

/// `rect` moved into `bounds` (as far as it fits).
QRect fitInto(QRect rect, const QRect &bounds)
{
    rect.moveLeft(qBound(bounds.left(), rect.left(), std::max(bounds.left(), bounds.right() + 1 - rect.width())));
    rect.moveTop(qBound(bounds.top(), rect.top(), std::max(bounds.top(), bounds.bottom() + 1 - rect.height())));
    return rect;
}

/// Where `rect`, lying in `from`, lies in `to`: at the same share of the room
/// around it, within `to`.
QRect mapBetween(const QRect &rect, const QRect &from, const QRect &to)
{
    const auto share = [](int offset, int room, int newRoom) {
        return room > 0 ? qRound(double(offset) * newRoom / room) : 0;
    };
    QRect mapped(rect.topLeft(), rect.size().boundedTo(to.size()));
    mapped.moveLeft(to.left()
                    + share(rect.left() - from.left(), from.width() - rect.width(), to.width() - mapped.width()));
    mapped.moveTop(to.top()
                   + share(rect.top() - from.top(), from.height() - rect.height(), to.height() - mapped.height()));
    return fitInto(mapped, to);
}

bool onAnyScreen(QPoint global)
{
    return QGuiApplication::screenAt(global) != nullptr;
}

} // namespace

QPixmap DesktopToolbar::desktopPicture(QRegion *covered)
{
    // The program's windows stay (taken off the screen, they would flash):
    // the surface takes what they cover again once it comes into sight.
    // The surface itself, where it shows, leaves the screen; what it covered
    // shows once the programs there have painted it again, and the picture is
    // the one that then holds still (for a second at most: a film may play
    // there).
    Canvas *surface = m_overlay;
    const bool surfaceShown = surface && surface->isVisible();
    QPixmap desktop;
    if (surfaceShown) {
        const QList<QPoint> places = openPlaces(m_area, programWindowsRegion(surface));
        const QList<QColor> before = screenColours(places);
        surface->hide();
        waitUntilScreenChanges(places, before);
        desktop = grabDesktop(m_area);
        QImage shown = desktop.toImage();
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < kSettleLimitMs) {
            runEventsFor(kSettleStepMs);
            const QPixmap again = grabDesktop(m_area);
            QImage now = again.toImage();
            if (now == shown)
                break;
            desktop = again;
            shown = std::move(now);
        }
    } else {
        desktop = grabDesktop(m_area);
    }
    if (covered)
        *covered = (programWindowsRegion(surface) & m_area).translated(-m_area.topLeft());
    return desktop;
}

void DesktopToolbar::setSurfaceKind(bool composed, const QPixmap &desktop, const QRegion &covered)
{
    Canvas *canvas = m_overlay ? m_overlay.data() : nullptr;
    if (!canvas)
        return;
    m_overlayComposed = composed;
    delete m_backdrop.data();
    m_backdrop = nullptr;
    canvas->clearMask();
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
        m_backdrop = new SurfaceBackdrop(canvas, desktop, covered);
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
    QRegion covered;
    const QPixmap desktop = composed ? QPixmap() : desktopPicture(&covered);
    setSurfaceKind(composed, desktop, covered);
    canvas->setStyleSheet(QStringLiteral("background:transparent;"));
    canvas->setFrameVisible(true);
    canvas->setDesktopMode(true);
    canvas->setPage(m_overlayPage);
    canvas->setGeometry(m_area);
    // Without a scene of its own the overlay shows a finished stroke only when
    // it is painted whole: repaint it once each change of its page has settled.
    const auto repaint = [canvas] { QTimer::singleShot(0, canvas, [canvas] { canvas->update(); }); };
    connect(m_overlayPage.get(), &Page::shapeAdded, canvas, repaint);
    connect(m_overlayPage.get(), &Page::shapeRemoved, canvas, repaint);
    m_stacking = new SurfaceStacking(canvas);
    canvas->show();
    m_stacking->restack();
    // (once the event loop comes round: the dialogs that are up take the
    // shape they have without a compositor first, and the picture sees it)
    watchCompositing(canvas, [this] { QTimer::singleShot(0, this, [this] { followCompositor(); }); });
}

void DesktopToolbar::followCompositor()
{
    if (m_overlay && compositingActive(this) != m_overlayComposed)
        renewSurface();
}

void DesktopToolbar::renewSurface()
{
    Canvas *canvas = m_overlay;
    if (!canvas)
        return;
    // The surface's window is made anew, of the kind the screen needs: a
    // translucent window that nothing composes shows black, an opaque one
    // under a compositor goes on showing the desktop as it was, and one moved
    // to another area would show the picture of the old one. (The picture
    // for an opaque one is taken with the surface off the screen.)
    const bool composed = compositingActive(this);
    QRegion covered;
    const QPixmap desktop = composed ? QPixmap() : desktopPicture(&covered);
    canvas->hide();
    {
        // (a window that becomes a child loses its native window; one that
        // becomes a window again gets a new one when shown)
        QWidget parking;
        canvas->setParent(&parking);
        canvas->setParent(nullptr);
    }
    setSurfaceKind(composed, desktop, covered);
    canvas->setGeometry(m_area);
    canvas->show();
    m_stacking->restack();
    canvas->update();
}

void DesktopToolbar::watchScreen(QScreen *screen)
{
    disconnect(m_screenWatch);
    m_screen = screen;
    m_screenGeometry = screen ? screen->geometry() : QRect();
    if (screen)
        m_screenWatch = connect(screen, &QScreen::geometryChanged, this, &DesktopToolbar::followScreens);
}

void DesktopToolbar::followScreens()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = m_screen;
    if (!screen || !screens.contains(screen)) {
        // The lesson's monitor went: the mode goes on on the main one.
        screen = QGuiApplication::primaryScreen();
        if (!screens.contains(screen))
            screen = screens.isEmpty() ? nullptr : screens.first();
    }
    if (!screen)
        return; // no screen at all: the next one that comes is followed
    const QRect before = m_area;
    const QRect was = m_screenGeometry;
    const bool changed = screen != m_screen || screen->geometry() != was;
    if (screen != m_screen)
        watchScreen(screen);
    m_screenGeometry = screen->geometry();
    // (another monitor that came or went moves the area nowhere: only what
    // lies on no screen now comes back; a lesson that covered its monitor
    // covers the one it is on now)
    if (changed)
        m_area = before == was || !was.isValid() ? m_screenGeometry : mapBetween(before, was, m_screenGeometry);
    const bool moved = m_area != before;
    // The tool bar and the free windows keep their places in the area; one
    // left on no screen comes back into it.
    const auto follow = [&](QWidget *window) {
        if (!window || !window->isWindow())
            return;
        const QRect frame = window->frameGeometry();
        QRect placed = frame;
        if (moved && before.contains(frame.center()))
            placed = mapBetween(frame, before, m_area);
        else if (!onAnyScreen(frame.center()))
            placed = fitInto(frame.translated(m_area.topLeft() - before.topLeft()), m_area);
        if (placed != frame)
            window->move(placed.topLeft() + (window->pos() - frame.topLeft()));
    };
    follow(this);
    if (m_freeWindows) {
        for (QWidget *window : m_freeWindows())
            follow(window);
    }
    if (m_overlay && moved) {
        if (m_overlayComposed) {
            m_overlay->setGeometry(m_area);
            m_stacking->restack();
        } else {
            renewSurface();
        }
    }
    if (m_stylePopup && m_stylePopup->isVisible())
        placeStylePopup();
}

void DesktopToolbar::removeOverlay()
{
    // The popup serves the overlay's canvas.
    delete m_stylePopup.data();
    m_stylePopup = nullptr;
    if (!m_overlay)
        return;
    m_overlay->setPage(nullptr);
    delete m_overlay.data(); // the stacking, its child, goes with it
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
    if (!m_stylePopup) {
        m_stylePopup = new CommandBarPopup(m_overlay->createStylePopup(), this);
        // A window of its own above everything, as the tool bar: as a child
        // of the surface it lay under the instruments, which lie above it.
        m_stylePopup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                     | Qt::X11BypassWindowManagerHint);
        new UncomposedPopupShape(m_stylePopup);
        // (placed before it is first shown: a compositor would give it a shadow)
        dropEarlyShadows(m_stylePopup);
    }
    placeStylePopup();
    m_stylePopup->show();
    m_stylePopup->raise();
}

void DesktopToolbar::placeStylePopup()
{
    const QSize hint = m_stylePopup->sizeHint();
    const QRect area(QPoint(0, 0), m_area.size());
    QPoint position = mapToGlobal(QPoint(0, 0)) - QPoint(hint.width() + 16, 0) - m_area.topLeft();
    // No room on the left: open on the right of the bar.
    if (position.x() < area.left())
        position.rx() += width() + hint.width() + 32;
    position = fitPopupPosition(position, hint, area, 0);
    m_stylePopup->move(m_area.topLeft() + position);
}

void DesktopToolbar::clear()
{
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
        // Without a compositor: the places the tool bar and the popup covered
        // are taken from the screen again first.
        if (m_backdrop && !grabHook())
            m_backdrop->settle();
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
