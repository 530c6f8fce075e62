#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QRect>
#include <QVariant>

class QObject;
class QPropertyAnimation;

/// Property animations with the program's usual settings. GUI thread.

/// A new, unstarted animation of `property` on `target` from `start` to `end`
/// over `durationMs`, without a parent (the caller owns it).
QPropertyAnimation *createPropertyAnimation(QObject *target, const QByteArray &property,
                                            const QVariant &start, const QVariant &end,
                                            int durationMs, const QEasingCurve &easing);

/// Starts an animation of the rectangle `property` and returns it. It deletes
/// itself once finished: the caller may connect to it or stop it, but must
/// not delete it after it has finished.
QPropertyAnimation *animateRect(QObject *target, const QByteArray &property, const QRect &start,
                                const QRect &end, int durationMs, const QEasingCurve &easing);
