#pragma once

#include "document/Instrument.h"
#include "instruments/StopwatchCount.h"
#include "ui/Dialog.h"

#include <QTimer>

class AlarmPlayer;
class QFrame;
class QPushButton;
class QQuickItem;
class QQuickWidget;
class QToolButton;
class StopwatchDisplay;

/// The digital stopwatch: counts up, or down from a start set on two wheels
/// (minutes, seconds) in a configuration panel beside the digits, and shows
/// minutes, seconds and hundredths. A count-down that runs out stops and, with
/// the alarm on, plays the alarm once. Lesson-wide, type name "stopwatch".
///
/// The count is always computed from the wall clock (WallClock), so late
/// ticks never drift and a running stopwatch saved with the lesson runs on
/// while the lesson is closed. GUI thread only; save() only reads.
class Stopwatch : public Dialog, public Instrument
{
    Q_OBJECT

public:
    /// Width the dialog gains while the configuration panel shows, px.
    static constexpr int configWidth = 283;

    explicit Stopwatch(QWidget *parent = nullptr);
    ~Stopwatch() override;

    QString typeName() const override { return QStringLiteral("stopwatch"); }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    bool isRunning() const { return m_timer.isActive(); }
    QString displayText() const;
    const StopwatchCount &count() const { return m_count; }
    QQuickItem *tumblerItem() const { return m_tumbler; }

    QToolButton *countUpBtn = nullptr;
    QToolButton *digitalCountDownBtn = nullptr;
    QToolButton *alarmSoundBtn = nullptr;
    StopwatchDisplay *timeLbl = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *startBtn = nullptr;
    QFrame *countDownConfig = nullptr;
    QQuickWidget *qml = nullptr;
    QPushButton *doneBtn = nullptr;

public slots:
    void tumblerChanged();
    void timerTick();
    void reset();
    void startOrStop();
    void countUpMode();
    void countDownMode();
    void alarmSoundToggled(bool checked);
    void configDone();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void startCounting();
    void stopCounting();
    void showTime(qint64 ms);
    void showConfig();
    void hideConfig();
    void setTumblerTime(int minutes, int seconds);

    QQuickItem *m_tumbler = nullptr;
    QTimer m_timer;
    StopwatchCount m_count;
    bool m_alarmEnabled = false;
    AlarmPlayer *m_alarmSound = nullptr;
    int m_labelPointSize = -1;
};
