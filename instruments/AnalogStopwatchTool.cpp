/*
 * Runs a count-down by polling: a repeating 10 ms timer asks m_count what to show, and showTime()
 * passes the answer to the round face. The buttons start, stop and reset the count. Whether
 * m_timer is active is the only running flag here, so startCounting() and stopCounting() change
 * the timer, the count and the button text together. The wheels set only the starting time, and
 * their panel widens the dialog while it is open. load() resumes a saved count through the same
 * start and tick steps.
 */
#include "instruments/AnalogStopwatchTool.h"

#include "app/WallClock.h"
#include "instruments/AlarmPlayer.h"
#include "instruments/AnalogStopwatch.h"
#include "instruments/StopwatchPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QToolButton>
#include <QVBoxLayout>

AnalogStopwatchTool::AnalogStopwatchTool(QWidget *parent)
    : Dialog(parent)
{
    m_count.countDown = true;
    buildForm();
    setupDialog();
    alarmSoundBtn->setCheckable(true);

    m_tumbler = StopwatchPanel::loadWheels(qml);
    // Set before the signal is connected, so this first position does not reach tumblerChanged()
    // and leaves m_count.countFrom as it is.
    StopwatchPanel::setWheels(m_tumbler, 15, 0);
    // QQuickItem declares no valueChanged(), so the signal is looked up by name at run time; a
    // wrong name fails only then, not in the build.
    if (m_tumbler)
        connect(m_tumbler, SIGNAL(valueChanged()), this, SLOT(tumblerChanged()));

    connect(&m_timer, &QTimer::timeout, this, &AnalogStopwatchTool::timerTick);
    connect(configureBtn, &QToolButton::clicked, this, &AnalogStopwatchTool::configure);
    connect(resetBtn, &QPushButton::clicked, this, &AnalogStopwatchTool::reset);
    connect(startBtn, &QPushButton::clicked, this, &AnalogStopwatchTool::startOrStop);
    connect(alarmSoundBtn, &QToolButton::toggled, this, &AnalogStopwatchTool::alarmSoundToggled);
    connect(doneBtn, &QPushButton::clicked, this, &AnalogStopwatchTool::configDone);

    m_timer.setInterval(10);
    m_timer.setSingleShot(false);
    m_timer.setTimerType(Qt::PreciseTimer);
    // buildForm() sizes the dialog with the panel open; this first call takes the width and its
    // minimum from 562 to 562 - 260 = 302 px.
    hideConfig();
    showTime(m_count.countFromMs());
}

AnalogStopwatchTool::~AnalogStopwatchTool()
{
    disconnect(&m_timer, &QTimer::timeout, this, &AnalogStopwatchTool::timerTick);
    m_timer.stop();
}

void AnalogStopwatchTool::buildForm()
{
    setObjectName(QStringLiteral("AnalogStopwatchTool"));
    setWindowTitle(tr("AnalogStopwatchTool"));
    resize(562, 298);
    setMinimumSize(562, 298);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    outer->addLayout(row);
    auto *left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout"));
    row->addLayout(left);

    auto *tools = new QHBoxLayout;
    tools->setObjectName(QStringLiteral("horizontalLayout"));
    configureBtn = StopwatchPanel::toolButton(this, QStringLiteral("configureBtn"),
                                              QStringLiteral(":/icons/svg/stopwatch_countdown.svg"));
    alarmSoundBtn = StopwatchPanel::alarmButton(this);
    tools->addWidget(configureBtn);
    tools->addWidget(alarmSoundBtn);
    tools->addStretch();
    left->addLayout(tools);

    analogStopwatch = new AnalogStopwatch(this);
    analogStopwatch->setObjectName(QStringLiteral("analogStopwatch"));
    analogStopwatch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    left->addWidget(analogStopwatch);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setContentsMargins(0, 4, 0, 0);
    resetBtn = new QPushButton(tr("Reset"), this);
    resetBtn->setObjectName(QStringLiteral("resetBtn"));
    startBtn = new QPushButton(tr("Start"), this);
    startBtn->setObjectName(QStringLiteral("startBtn"));
    buttons->addWidget(resetBtn);
    buttons->addWidget(startBtn);
    left->addLayout(buttons);

    // configFrame() also fills in qml and doneBtn, which the constructor needs once buildForm()
    // returns.
    countDownConfig = StopwatchPanel::configFrame(this, qml, doneBtn);
    qml->setMaximumWidth(280);
    row->addWidget(countDownConfig);
}

void AnalogStopwatchTool::tumblerChanged()
{
    int minutes = 0;
    int seconds = 0;
    StopwatchPanel::readWheels(m_tumbler, minutes, seconds);
    // Wheels at 15 and 0 give 00:15:00. The face is not refreshed here; configDone() shows the new
    // starting time.
    m_count.countFrom = QTime(0, minutes, seconds);
}

void AnalogStopwatchTool::timerTick()
{
    // The count gets the wall clock's time, not a number of 10 ms steps, so a late or dropped
    // timeout is not itself lost time.
    const StopwatchCount::Tick tick = m_count.tick(WallClock::now(), isRunning());
    if (tick.ranOut) {
        // load() also calls this with the timer stopped, when there is nothing to stop.
        if (isRunning())
            stopCounting();
        if (m_alarmEnabled) {
            if (!m_alarmSound)
                m_alarmSound = new AlarmPlayer(this);
            m_alarmSound->play();
        }
    }
    showTime(tick.shownMs);
}

void AnalogStopwatchTool::reset()
{
    if (isRunning())
        stopCounting();
    m_count.reset();
    showTime(m_count.resetMs());
}

void AnalogStopwatchTool::startOrStop()
{
    if (isRunning())
        stopCounting();
    else
        startCounting();
}

void AnalogStopwatchTool::configure()
{
    m_count.countDown = true;
    reset();
    // Asks relative to the dialog, so the answer holds even while the dialog itself is hidden.
    // Showing the panel twice would widen the dialog twice.
    if (!countDownConfig->isVisibleTo(this))
        showConfig();
}

void AnalogStopwatchTool::alarmSoundToggled(bool checked)
{
    m_alarmEnabled = checked;
}

void AnalogStopwatchTool::configDone()
{
    hideConfig();
    showTime(m_count.countFromMs());
}

void AnalogStopwatchTool::startCounting()
{
    m_count.start(WallClock::now());
    m_timer.start();
    startBtn->setText(tr("Stop"));
}

void AnalogStopwatchTool::stopCounting()
{
    m_count.stop(WallClock::now());
    m_timer.stop();
    startBtn->setText(tr("Start"));
}

void AnalogStopwatchTool::showTime(qint64 ms)
{
    // The text gets ms as it is, the ring at least 0: with a total of 900000, -90000 would give a
    // span of -6336, more than the full turn of -5760.
    analogStopwatch->showState(StopwatchCount::format(ms, QLatin1Char(':')), m_count.countFromMs(), qMax<qint64>(0, ms));
}

void AnalogStopwatchTool::showConfig()
{
    // Widen first: raising the minimum enlarges a narrower dialog by itself, and width() +
    // configWidth would then add the panel a second time.
    resize(width() + configWidth, height());
    setMinimumWidth(minimumWidth() + configWidth);
    countDownConfig->show();
}

void AnalogStopwatchTool::hideConfig()
{
    countDownConfig->hide();
    // The minimum goes down first, since resize() cannot go below it.
    setMinimumWidth(minimumWidth() - configWidth);
    resize(width() - configWidth, height());
}

void AnalogStopwatchTool::save(QJsonObject &json)
{
    const QRect box = geometry();
    json.insert(QStringLiteral("x"), box.x());
    json.insert(QStringLiteral("y"), box.y());
    json.insert(QStringLiteral("width"), box.width());
    json.insert(QStringLiteral("height"), box.height());
    m_count.save(json, isRunning());
}

void AnalogStopwatchTool::load(const QJsonObject &json)
{
    setGeometry(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
                json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
    const bool running = m_count.load(json);
    // Copied before startCounting(), which starts the count at the present time; a valid saved
    // start is put back afterwards.
    const QDateTime start = m_count.startTime;
    if (running) {
        startCounting();
        if (start.isValid())
            m_count.startTime = start;
    }
    // The face shows the loaded state at once, not only from the next tick.
    timerTick();
}
