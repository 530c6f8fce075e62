#pragma once

#include "document/Instrument.h"
#include "ui/Dialog.h"

#include <QDateTime>
#include <QTimer>

class AnalogClock;
class QPushButton;
class QQuickItem;
class QQuickWidget;
class StopwatchDisplay;
class QToolButton;
class QVBoxLayout;

/// The clock (type name "clock"; named DigitalClock beside the program-wide
/// monotonic Clock): the time of day in large digits, or on an AnalogClock face.
/// A custom time set on two wheels (hours, minutes) runs from then on instead
/// of the real time, optionally 5 or 10 times faster; reset brings back the
/// real time. Lesson-wide, type name "clock".
///
/// A custom time is anchored to a wall-clock moment (`customTimeStart`), so
/// it runs on while the lesson is closed: custom time at `now` =
/// customTimeStart + accumulated + (now - customTimeStart) x speedMultiplier.
/// Every "now" reads WallClock. GUI thread only; save() only reads.
class DigitalClock : public Dialog, public Instrument
{
    Q_OBJECT

public:
    explicit DigitalClock(QWidget *parent = nullptr);
    ~DigitalClock() override;

    QString typeName() const override { return QStringLiteral("clock"); }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    /// The shown time as "HH:mm:ss" (the three labels joined).
    QString shownText() const;
    int timerInterval() const { return m_timer.interval(); }
    int speedMultiplier() const { return m_speedMultiplier; }
    bool isCustomTime() const { return m_customTime; }
    bool isDigital() const { return m_digital; }
    bool isSettingCustomTime() const { return m_settingCustomTime; }
    QQuickItem *tumblerItem() const { return m_tumbler; }
    /// The custom time at the current wall-clock moment.
    QDateTime customDateTime() const;

    QToolButton *digitalBtn = nullptr;
    QToolButton *analogBtn = nullptr;
    QToolButton *customBtn = nullptr;
    QToolButton *resetBtn = nullptr;
    QToolButton *slowDownBtn = nullptr;
    QToolButton *speedUpBtn = nullptr;
    StopwatchDisplay *hoursLbl = nullptr;
    StopwatchDisplay *minutesLbl = nullptr;
    StopwatchDisplay *secondsLbl = nullptr;
    AnalogClock *analogClock = nullptr;
    QQuickWidget *qml = nullptr;
    QPushButton *doneBtn = nullptr;

public slots:
    void timerTick();
    void digitalMode();
    void analogMode();
    void customizeTime();
    void slowDown();
    void speedUp();
    void setCustomTime();
    void resetTime();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void showTime();
    /// Goes on from the shown time at `speed` (the shown time does not jump).
    void restartCustomTime(int speed);
    void startCustomTime(const QDateTime &target);
    /// Custom time showing `shown` at `now` and running at `speed` from then on.
    void anchorCustomTime(const QDateTime &now, const QDateTime &shown, int speed);
    void adjustWidth();
    void applySpeed();

    QQuickItem *m_tumbler = nullptr;
    QTimer m_timer;
    bool m_digital = true;
    bool m_customTime = false;
    QDateTime m_customTimeStart;
    int m_speedMultiplier = 1;
    qint64 m_accumulated = 0;
    bool m_settingCustomTime = false;
};
