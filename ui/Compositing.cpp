#include "ui/Compositing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace {

int compositingOverride = -1;

} // namespace

bool compositingActive(const QWidget *widget)
{
    if (compositingOverride >= 0)
        return compositingOverride == 1;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QScreen *screen = nullptr;
    if (widget) {
        if (const QWindow *window = widget->window()->windowHandle())
            screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!screen || !native)
        return true;
    // The xcb plug-in answers non-null while the screen's compositing-manager
    // selection has an owner.
    return native->nativeResourceForScreen(QByteArrayLiteral("compositingenabled"), screen) != nullptr;
}

void setCompositingOverride(int active)
{
    compositingOverride = active;
}

QColor uncomposedBackdrop()
{
    return QColor(Qt::white);
}
