/*
 * A dialog that counts time up or down and shows it as text, with wheels for the countdown's
 * starting value. m_count works out the times while this class drives it: m_timer ticks every 10
 * ms and timerTick() asks m_count what to show. startCounting() and stopCounting() keep m_count,
 * m_timer and the start button's text in step. The configuration frame opens with the countdown
 * mode, and the window widens or narrows with it.
 */
#include "instruments/Stopwatch.h"

#include "app/WallClock.h"
#include "instruments/AlarmPlayer.h"
#include "instruments/StopwatchDisplay.h"
#include "instruments/StopwatchPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QToolButton>
#include <QVBoxLayout>

Stopwatch::Stopwatch(QWidget *parent)
    : Dialog(parent)
{
    // Comes first: the buttons, the frame and qml used below are set up here.
    buildForm();
    setupDialog();
    alarmSoundBtn->setCheckable(true);

    m_tumbler = StopwatchPanel::loadWheels(qml);
    // Set before the signal is connected, so this first change does not run tumblerChanged().
    setTumblerTime(15, 0);
    // SIGNAL() looks valueChanged() up by name at run time; a null m_tumbler stays unconnected.
    if (m_tumbler)
        connect(m_tumbler, SIGNAL(valueChanged()), this, SLOT(tumblerChanged()));

    connect(&m_timer, &QTimer::timeout, this, &Stopwatch::timerTick);
    connect(resetBtn, &QPushButton::clicked, this, &Stopwatch::reset);
    connect(startBtn, &QPushButton::clicked, this, &Stopwatch::startOrStop);
    connect(countUpBtn, &QToolButton::clicked, this, &Stopwatch::countUpMode);
    connect(digitalCountDownBtn, &QToolButton::clicked, this, &Stopwatch::countDownMode);
    connect(alarmSoundBtn, &QToolButton::toggled, this, &Stopwatch::alarmSoundToggled);
    connect(doneBtn, &QPushButton::clicked, this, &Stopwatch::configDone);

    // One tick per hundredth of a second, the smallest unit in the label's 00:00.00.
    m_timer.setInterval(10);
    m_timer.setSingleShot(false);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The form is built with the frame in place, so hiding it also takes its width off the window.
    hideConfig();
}

Stopwatch::~Stopwatch()
{
    disconnect(&m_timer, &QTimer::timeout, this, &Stopwatch::timerTick);
    m_timer.stop();
}

void Stopwatch::buildForm()
{
    setObjectName(QStringLiteral("Stopwatch"));
    setWindowTitle(tr("Stopwatch"));
    resize(662, 225);
    setMinimumSize(592, 225);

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
    countUpBtn = StopwatchPanel::toolButton(this, QStringLiteral("countUpBtn"),
                                            QStringLiteral(":/icons/svg/stopwatch_countup.svg"));
    digitalCountDownBtn = StopwatchPanel::toolButton(this, QStringLiteral("digitalCountDownBtn"),
                                                     QStringLiteral(":/icons/svg/stopwatch_countdown.svg"));
    alarmSoundBtn = StopwatchPanel::alarmButton(this);
    tools->addWidget(countUpBtn);
    tools->addWidget(digitalCountDownBtn);
    tools->addWidget(alarmSoundBtn);
    tools->addStretch();
    left->addLayout(tools);

    timeLbl = new StopwatchDisplay(QStringLiteral("00:00.00"), this);
    timeLbl->setObjectName(QStringLiteral("timeLbl"));
    timeLbl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    left->addWidget(timeLbl);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    resetBtn = new QPushButton(tr("Reset"), this);
    resetBtn->setObjectName(QStringLiteral("resetBtn"));
    startBtn = new QPushButton(tr("Start"), this);
    startBtn->setObjectName(QStringLiteral("startBtn"));
    buttons->addWidget(resetBtn);
    buttons->addWidget(startBtn);
    left->addLayout(buttons);

    countDownConfig = StopwatchPanel::configFrame(this, qml, doneBtn);
    row->addWidget(countDownConfig);
}

QString Stopwatch::displayText() const
{
    return timeLbl->text();
}

void Stopwatch::tumblerChanged()
{
    int minutes = 0;
    int seconds = 0;
    StopwatchPanel::readWheels(m_tumbler, minutes, seconds);
    // Only the starting value changes here; the label follows when configDone() runs.
    m_count.countFrom = QTime(0, minutes, seconds);
}

void Stopwatch::timerTick()
{
    const StopwatchCount::Tick tick = m_count.tick(WallClock::now(), isRunning());
    if (tick.ranOut) {
        // A countdown that ran out stops the timer before the alarm, so later ticks do not ring it
        // again; the final time in tick is still shown below.
        if (isRunning())
            stopCounting();
        if (m_alarmEnabled) {
            // Created at the first alarm and reused after that.
            if (!m_alarmSound)
                m_alarmSound = new AlarmPlayer(this);
            m_alarmSound->play();
        }
    }
    showTime(tick.shownMs);
}

void Stopwatch::reset()
{
    if (isRunning())
        stopCounting();
    m_count.reset();
    showTime(m_count.resetMs());
}

void Stopwatch::startOrStop()
{
    if (isRunning())
        stopCounting();
    else
        startCounting();
}

void Stopwatch::countUpMode()
{
    // The mode changes before reset(), so the time shown belongs to the new mode.
    m_count.countDown = false;
    reset();
    // Without this test a second click would take configWidth off the window again. isVisibleTo()
    // also answers correctly while the dialog itself is hidden.
    if (countDownConfig->isVisibleTo(this))
        hideConfig();
}

void Stopwatch::countDownMode()
{
    m_count.countDown = true;
    reset();
    if (!countDownConfig->isVisibleTo(this))
        showConfig();
}

void Stopwatch::alarmSoundToggled(bool checked)
{
    m_alarmEnabled = checked;
}

void Stopwatch::configDone()
{
    hideConfig();
    showTime(m_count.countFromMs());
}

void Stopwatch::startCounting()
{
    m_count.start(WallClock::now());
    m_timer.start();
    startBtn->setText(tr("Stop"));
}

void Stopwatch::stopCounting()
{
    m_count.stop(WallClock::now());
    m_timer.stop();
    startBtn->setText(tr("Start"));
}

void Stopwatch::showTime(qint64 ms)
{
    timeLbl->setText(StopwatchCount::format(ms, QLatin1Char('.')));
}

void Stopwatch::showConfig()
{
    resize(width() + configWidth, height());
    setMinimumWidth(minimumWidth() + configWidth);
    countDownConfig->show();
}

void Stopwatch::hideConfig()
{
    countDownConfig->hide();
    // The minimum must drop before the resize, because Qt will not shrink a window below its
    // minimum width.
    setMinimumWidth(minimumWidth() - configWidth);
    resize(width() - configWidth, height());
}

void Stopwatch::setTumblerTime(int minutes, int seconds)
{
    StopwatchPanel::setWheels(m_tumbler, minutes, seconds);
}

void Stopwatch::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    // 309 x 225 gives 50 points and 618 x 450 gives 100; 618 x 225 stays at 50 because the tighter
    // side decides.
    const double scale = qMin(width() / 309.0, height() / 225.0);
    const int size = int(scale * 50);
    // Resizes that end on the same whole point size leave the label untouched.
    if (size == m_labelPointSize)
        return;
    m_labelPointSize = size;
    timeLbl->setPointSize(size);
}

void Stopwatch::save(QJsonObject &json)
{
    const QRect box = geometry();
    json.insert(QStringLiteral("x"), box.x());
    json.insert(QStringLiteral("y"), box.y());
    json.insert(QStringLiteral("width"), box.width());
    json.insert(QStringLiteral("height"), box.height());
    // The text itself is stored, so a stopped watch comes back showing what it showed.
    json.insert(QStringLiteral("display"), timeLbl->text());
    m_count.save(json, isRunning());
}

void Stopwatch::load(const QJsonObject &json)
{
    // Missing keys read as 0; Qt then raises the size to the dialog's minimum.
    setGeometry(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
                json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
    timeLbl->setText(json.value(QStringLiteral("display")).toString());
    const bool running = m_count.load(json);
    // Copied now, because startCounting() starts m_count afresh at the current time.
    const QDateTime start = m_count.startTime;
    if (running) {
        startCounting();
        // The saved start replaces the moment of loading; without a readable
        // one the run counts from now.
        if (start.isValid())
            m_count.startTime = start;
    }
}
