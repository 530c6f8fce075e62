/*
 * Builds property animations from two end values, a duration and an easing curve. animateRect gets
 * its animation from createPropertyAnimation, then starts it and ties its deletion to the finished
 * signal.
 */
#include "ui/Animations.h"

#include <QPropertyAnimation>

QPropertyAnimation *createPropertyAnimation(QObject *target, const QByteArray &property,
                                            const QVariant &start, const QVariant &end,
                                            int durationMs, const QEasingCurve &easing)
{
    auto *animation = new QPropertyAnimation(target, property);
    animation->setDuration(durationMs);
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setEasingCurve(easing);
    return animation;
}

QPropertyAnimation *animateRect(QObject *target, const QByteArray &property, const QRect &start,
                                const QRect &end, int durationMs, const QEasingCurve &easing)
{
    QPropertyAnimation *animation =
        createPropertyAnimation(target, property, start, end, durationMs, easing);
    animation->start(QAbstractAnimation::KeepWhenStopped);
    // deleteLater waits for the event loop, so other slots connected to finished can still use the
    // pointer.
    QObject::connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    return animation;
}
