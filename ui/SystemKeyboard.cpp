/*
 * Puts the tablet-mode and settings rules in front of the platform layer's keyboard calls. Callers
 * ask useSystemKeyboard() which keyboard applies, then show, position and hide it through the
 * other functions.
 */
#include "ui/SystemKeyboard.h"

#include "app/Platform.h"
#include "app/Settings.h"
#include "ui/Notification.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

bool missingKeyboardNoticed = false;

} // namespace

void showSystemKeyboard()
{
    if (Platform::isTabletMode())
        return;
    // The application object is the timer's context, so the start is dropped if that object is
    // destroyed first.
    QTimer::singleShot(10, QCoreApplication::instance(), [] { Platform::startSystemKeyboard(); });
}

void hideSystemKeyboard()
{
    if (Platform::isTabletMode())
        return;
    Platform::closeSystemKeyboard();
}

void positionSystemKeyboard(QWidget *, int)
{
}

bool isSystemKeyboardVisible()
{
    return Platform::isTabletMode() || Platform::systemKeyboardRunning();
}

bool useSystemKeyboard(QWidget *noticeParent)
{
    if (!systemKeyboard())
        return false;
    if (Platform::systemKeyboardInstalled())
        return true;
    if (!missingKeyboardNoticed) {
        // Set before the parent is checked: a first call without a parent uses up the notification
        // too, and later calls just return false.
        missingKeyboardNoticed = true;
        qWarning("The system on-screen keyboard is not installed; the built-in keyboard is used instead");
        if (noticeParent) {
            (new Notification(QCoreApplication::translate(
                                  "VirtualKeyboard",
                                  "The system keyboard is not installed. The built-in keyboard is used."),
                              noticeParent))
                ->showFor(2000);
        }
    }
    return false;
}
