#include "mainwindow/DesktopToolbar.h"

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "instruments/ResourceSound.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/ScreenshotDialog.h"
#include "shapes/ink/Scribble.h"
#include "ui/TouchTimestamp.h"
#include "ui/Utilities.h"

#include <QApplication>
#include <QClipboard>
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

void DesktopToolbar::makeOverlay()
{
    if (m_overlay)
        return;
    m_overlayPage = std::make_shared<Page>();
    auto *canvas = new Canvas(nullptr);
    // Its style button opens the lesson window's style popup.
    canvas->setServices(&LessonCanvasServices::instance());
    // Before anything makes its native window: an alpha visual is chosen then.
    canvas->setAttribute(Qt::WA_TranslucentBackground);
    canvas->setWindowFlag(Qt::FramelessWindowHint);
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
    canvas->show();
    m_overlay = canvas;
    // The tool bar stays above its overlay, also once the window manager has
    // placed the overlay (a window as large as the screen may go to a
    // higher layer there).
    raise();
    QTimer::singleShot(200, this, [this] { raise(); });
}

void DesktopToolbar::removeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->setPage(nullptr);
    delete m_overlay.data(); // the style popup, its child, goes with it
    m_overlay = nullptr;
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
    if (popupShown)
        m_stylePopup->hide();
    hide();
    if (m_overlay) {
        m_overlay->setFrameVisible(false);
        m_overlay->repaint();
    }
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
