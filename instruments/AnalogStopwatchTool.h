#pragma once

#include "document/Instrument.h"
#include "instruments/StopwatchCount.h"
#include "ui/Dialog.h"

#include <QTimer>

class AlarmPlayer;
class AnalogStopwatch;
class QFrame;
class QPushButton;
class QQuickItem;
class QQuickWidget;
class QToolButton;

/// The analog stopwatch: a count-down shown on a round face whose ring
/// closes as the time runs down; the count rules, the wheels and the entry
/// keys are the digital Stopwatch's (StopwatchCount), the entry without
/// "display". Lesson-wide, type name "analogStopwatch". GUI thread only;
/// save() only reads.
class AnalogStopwatchTool : public Dialog, public Instrument
{
    Q_OBJECT

public:
    /// Width the dialog gains while the configuration panel shows, px.
    static constexpr int configWidth = 260;

    explicit AnalogStopwatchTool(QWidget *parent = nullptr);
    ~AnalogStopwatchTool() override;

    QString typeName() const override { return QStringLiteral("analogStopwatch"); }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    bool isRunning() const { return m_timer.isActive(); }
    const StopwatchCount &count() const { return m_count; }
    QQuickItem *tumblerItem() const { return m_tumbler; }

    QToolButton *configureBtn = nullptr;
    QToolButton *alarmSoundBtn = nullptr;
    AnalogStopwatch *analogStopwatch = nullptr;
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
    void configure();
    void alarmSoundToggled(bool checked);
    void configDone();

private:
    void buildForm();
    void startCounting();
    void stopCounting();
    void showTime(qint64 ms);
    void showConfig();
    void hideConfig();

    QQuickItem *m_tumbler = nullptr;
    QTimer m_timer;
    StopwatchCount m_count;
    bool m_alarmEnabled = false;
    AlarmPlayer *m_alarmSound = nullptr;
};
