#include "splash/SpinnerWidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cmath>

namespace {

constexpr int dotCount = 12;
const QColor dotColor(0x00, 0xa7, 0xc9);

// Whether the window system composes the translucent window over what lies
// under it. On X the platform plug-in follows the owner of the screen's
// compositing-manager selection (a cached answer, cheap to ask each frame);
// other platforms always compose.
bool composed(const QWidget *widget)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QScreen *screen = widget->windowHandle() ? widget->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!screen || !native)
        return true;
    return native->nativeResourceForScreen(QByteArrayLiteral("compositingenabled"), screen) != nullptr;
}

} // namespace

SpinnerWidget::SpinnerWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.start(frameMs, this);
}

QSize SpinnerWidget::sizeHint() const
{
    return {edge, edge};
}

QRectF SpinnerWidget::dotRect(int i) const
{
    const double side = std::min(width(), height());
    const double ringRadius = side * 0.36;
    const double dotRadius = side * 0.055;
    const double angle = 2.0 * M_PI * i / dotCount;
    const QPointF centre(width() / 2.0 + ringRadius * std::sin(angle), height() / 2.0 - ringRadius * std::cos(angle));
    return QRectF(centre.x() - dotRadius, centre.y() - dotRadius, 2 * dotRadius, 2 * dotRadius);
}

QRegion SpinnerWidget::uncomposedShape() const
{
    QRegion shape;
    for (int i = 0; i < dotCount; ++i)
        shape += QRegion(dotRect(i).toRect(), QRegion::Ellipse);
    return shape;
}

void SpinnerWidget::updateShape()
{
    const bool shaped = isWindow() && !composed(this);
    if (shaped == m_shaped && (!shaped || mask() == uncomposedShape()))
        return;
    if (shaped)
        setMask(uncomposedShape());
    else
        clearMask();
    m_shaped = shaped;
    update();
}

bool SpinnerWidget::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        updateShape();
    if (event->type() == QEvent::Show)
        m_earlyShadow = isWindow() && QGuiApplication::platformName() == QLatin1String("xcb") && composed(this);
    else if (event->type() == QEvent::Hide)
        m_earlyShadow = false;
    return handled;
}

void SpinnerWidget::dropEarlyShadow()
{
    // xcompmgr with shadows makes one for a window configured before its
    // first map (as Qt configures this one), before it knows that the window
    // is translucent, and keeps it until the window's size changes: a dark
    // square behind the dots. Once the window is exposed, after the
    // compositor saw it mapped, its height changes by one pixel and back (the
    // dots follow the shorter side). No window manager places the window, so
    // the position Qt sends along with the sizes is where it is.
    if (!m_earlyShadow || !windowHandle() || !windowHandle()->isExposed())
        return;
    m_earlyShadow = false;
    const QSize size = this->size();
    resize(size.width(), size.height() + 1);
    resize(size);
}

void SpinnerWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_frame = (m_frame + 1) % frameCount;
    dropEarlyShadow();
    updateShape();
    update();
}

void SpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The head turns continuously; each dot fades by how far it trails the head.
    const double head = 2.0 * M_PI * m_frame / frameCount;
    for (int i = 0; i < dotCount; ++i) {
        const double angle = 2.0 * M_PI * i / dotCount;
        const double behind = std::fmod(head - angle + 4.0 * M_PI, 2.0 * M_PI) / (2.0 * M_PI);
        const double alpha = 0.15 + 0.85 * (1.0 - behind);
        if (m_shaped) {
            // Each pixel of the dot's shape, opaque: the fade goes to white.
            const QColor color = QColor::fromRgbF(1.0 - alpha * (1.0 - dotColor.redF()),
                                                  1.0 - alpha * (1.0 - dotColor.greenF()),
                                                  1.0 - alpha * (1.0 - dotColor.blueF()));
            for (const QRect &rect : QRegion(dotRect(i).toRect(), QRegion::Ellipse))
                painter.fillRect(rect, color);
            continue;
        }
        QColor color = dotColor;
        color.setAlphaF(alpha);
        painter.setBrush(color);
        painter.drawEllipse(dotRect(i));
    }
}
