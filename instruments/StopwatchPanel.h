#pragma once

#include <QString>

class QFrame;
class QPushButton;
class QQuickItem;
class QQuickWidget;
class QToolButton;
class QWidget;

/// The parts of the stopwatch forms that the digital and the analog stopwatch
/// share: their icon buttons, the count-down configuration frame with the
/// minute and second wheels ("qrc:/AlarmTumbler.qml") and the wheel access.
class StopwatchPanel
{
public:
    /// An icon-only tool button ("...", 20 x 20 icon, no border).
    static QToolButton *toolButton(QWidget *parent, const QString &name, const QString &icon);
    /// The alarm switch: unchecked and checked icons.
    static QToolButton *alarmButton(QWidget *parent);
    /// The frame `countDownConfig` with `qml` (the wheels) and `doneBtn`.
    static QFrame *configFrame(QWidget *parent, QQuickWidget *&qml, QPushButton *&doneBtn);
    /// Loads the wheels into `qml`; their root item, or null when they did not load.
    static QQuickItem *loadWheels(QQuickWidget *qml);
    /// Turns the wheels (QML setTumbler).
    static void setWheels(QQuickItem *root, int minutes, int seconds);
    /// Reads the current indices of "minutesTumbler" and "secondsTumbler".
    static void readWheels(QQuickItem *root, int &minutes, int &seconds);
};
