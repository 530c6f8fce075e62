/*
 * Shows a running time of day as three digit labels or on an analog face, refreshed by one
 * repeating timer. Each tick works the time out afresh from WallClock instead of counting, so a
 * late tick leaves no lasting error. While the custom flag is set, the time comes from an anchor,
 * an offset and a speed factor, and changes of time or speed go through one function that rewrites
 * anchor and offset together. The digital flag and the flag for the open wheels decide the window
 * width, so they are set before the width is adjusted. Loading restores the stored anchor instead
 * of making a new one.
 */
#include "instruments/DigitalClock.h"

#include "app/WallClock.h"
#include "instruments/AnalogClock.h"
#include "instruments/StopwatchDisplay.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QJsonObject>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *iconButton(QWidget *parent, const QString &name, const QString &icon, bool borderless)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    if (borderless)
        button->setStyleSheet(QStringLiteral("border: none;"));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(20, 20));
    return button;
}

/// White "Lato Light" digits on the translucent dialog, painted by hand: at
/// speed 10 the seconds change ten times a second, and a style-sheet label
/// would ask the layout again and re-render its outline glyphs each time.
StopwatchDisplay *digits(QWidget *parent, const QString &name, const QString &text, int pointSize)
{
    auto *label = new StopwatchDisplay(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    label->setPointSize(pointSize);
    return label;
}

/// A speed other than 1, 5 or 10 (a damaged or foreign entry) runs at 1.
int validSpeed(int speed)
{
    // The tick period and the speed steps rely on this set: a stored 0 would divide by zero in
    // applySpeed(), and a stored 3 becomes 1.
    return (speed == 1 || speed == 5 || speed == 10) ? speed : 1;
}

} // namespace

DigitalClock::DigitalClock(QWidget *parent)
    : Dialog(parent)
{
    // The form comes first because the connections and showTime() below use the buttons and labels
    // it creates.
    buildForm();
    setupDialog();
    m_timer.setInterval(1000);
    m_timer.setSingleShot(false);
    // At speed 10 the period is only 100 ms. A coarse timer may stray by 5 percent, which would
    // make the shown seconds step unevenly.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start();

    connect(&m_timer, &QTimer::timeout, this, &DigitalClock::timerTick);
    connect(digitalBtn, &QToolButton::clicked, this, &DigitalClock::digitalMode);
    connect(analogBtn, &QToolButton::clicked, this, &DigitalClock::analogMode);
    connect(customBtn, &QToolButton::clicked, this, &DigitalClock::customizeTime);
    connect(resetBtn, &QToolButton::clicked, this, &DigitalClock::resetTime);
    connect(slowDownBtn, &QToolButton::clicked, this, &DigitalClock::slowDown);
    connect(speedUpBtn, &QToolButton::clicked, this, &DigitalClock::speedUp);
    connect(doneBtn, &QPushButton::clicked, this, &DigitalClock::setCustomTime);

    showTime();
    for (QWidget *hidden : std::initializer_list<QWidget *>{analogClock, qml, doneBtn, digitalBtn, analogBtn,
                                                           slowDownBtn, speedUpBtn})
        hidden->hide();
    adjustWidth();
}

DigitalClock::~DigitalClock()
{
    disconnect(&m_timer, &QTimer::timeout, this, &DigitalClock::timerTick);
    m_timer.stop();
}

void DigitalClock::buildForm()
{
    setObjectName(QStringLiteral("Clock"));
    setWindowTitle(tr("Clock"));
    resize(750, 212);
    setMinimumSize(621, 183);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);

    auto *tools = new QHBoxLayout;
    tools->setObjectName(QStringLiteral("horizontalLayout_2"));
    digitalBtn = iconButton(this, QStringLiteral("digitalBtn"), QStringLiteral(":/icons/svg/clock_digital.svg"), false);
    analogBtn = iconButton(this, QStringLiteral("analogBtn"), QStringLiteral(":/icons/svg/clock_analog.svg"), false);
    customBtn = iconButton(this, QStringLiteral("customBtn"), QStringLiteral(":/icons/svg/clock_custom.svg"), true);
    resetBtn = iconButton(this, QStringLiteral("resetBtn"), QStringLiteral(":/icons/svg/clock_reset.svg"), true);
    slowDownBtn = iconButton(this, QStringLiteral("slowDownBtn"), QStringLiteral(":/icons/svg/clock_slowdown.svg"), false);
    speedUpBtn = iconButton(this, QStringLiteral("speedUpBtn"), QStringLiteral(":/icons/svg/clock_speedup.svg"), false);
    for (QToolButton *button : {digitalBtn, analogBtn, customBtn, resetBtn, slowDownBtn, speedUpBtn})
        tools->addWidget(button);
    tools->addStretch();
    outer->addLayout(tools);

    auto *face = new QHBoxLayout;
    face->setObjectName(QStringLiteral("horizontalLayout"));
    face->addStretch();
    hoursLbl = digits(this, QStringLiteral("hoursLbl"), QStringLiteral("HH"), 80);
    minutesLbl = digits(this, QStringLiteral("minutesLbl"), QStringLiteral("MM"), 80);
    face->addWidget(hoursLbl);
    face->addWidget(minutesLbl);
    auto *secondsColumn = new QVBoxLayout;
    secondsColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    QMargins margins = secondsColumn->contentsMargins();
    // Lifts the smaller seconds off the bottom edge to which the labels align their text; the
    // other three margins stay as the layout gave them.
    margins.setBottom(9);
    secondsColumn->setContentsMargins(margins);
    secondsLbl = digits(this, QStringLiteral("secondsLbl"), QStringLiteral("SS"), 40);
    secondsColumn->addWidget(secondsLbl);
    face->addLayout(secondsColumn);
    face->addStretch();
    // The face shares one row with the digits. Hidden widgets take no room in a layout, so
    // switching modes needs only show and hide calls and a new width.
    analogClock = new AnalogClock(this);
    analogClock->setObjectName(QStringLiteral("analogClock"));
    analogClock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    analogClock->setMinimumSize(0, 0);
    face->addWidget(analogClock);

    auto *wheels = new QVBoxLayout;
    wheels->setObjectName(QStringLiteral("verticalLayout_2"));
    margins = wheels->contentsMargins();
    margins.setTop(0);
    wheels->setContentsMargins(margins);
    qml = new QQuickWidget(this);
    qml->setObjectName(QStringLiteral("qml"));
    qml->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    qml->setMinimumSize(222, 0);
    qml->setResizeMode(QQuickWidget::SizeRootObjectToView);
    wheels->addWidget(qml);
    wheels->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Minimum));
    doneBtn = new QPushButton(tr("Done"), this);
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    doneBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    wheels->addWidget(doneBtn, 0, Qt::AlignHCenter);
    face->addLayout(wheels);
    outer->addLayout(face);
}

// The colons belong to the minutes and seconds labels: showTime() fills in "14", ":30" and ":05",
// so plain joining gives "14:30:05".
QString DigitalClock::shownText() const
{
    return hoursLbl->text() + minutesLbl->text() + secondsLbl->text();
}

void DigitalClock::timerTick()
{
    showTime();
}

// Only the time since the anchor is multiplied; the offset is added as it is. With the anchor at
// 10:00:00, an offset of 0 and speed 5, a wall clock at 10:00:12 gives 12 s x 5 = 60 s, so
// 10:01:00 is returned.
QDateTime DigitalClock::customDateTime() const
{
    const QDateTime now = WallClock::now();
    // A custom time read without a readable start shows the real time.
    if (!m_customTimeStart.isValid())
        return now;
    const qint64 run = m_customTimeStart.msecsTo(now) * qint64(m_speedMultiplier);
    return m_customTimeStart.addMSecs(m_accumulated + run);
}

void DigitalClock::showTime()
{
    const QDateTime shown = m_customTime ? customDateTime() : WallClock::now();
    const QString text = shown.toString(QStringLiteral("HH:mm:ss"));
    // An invalid date-time formats to an empty string; the labels then keep their last text
    // instead of being cut from nothing.
    if (text.size() == 8) {
        hoursLbl->setText(text.left(2));
        minutesLbl->setText(text.mid(2, 3));
        secondsLbl->setText(text.mid(5, 3));
    }
    // The face is handed a time only in custom mode; setUsesCustomTime() tells it which mode
    // applies.
    if (m_customTime)
        analogClock->setTime(shown.time());
}

// The speed in force is kept: a time set while the clock runs at 5 goes on from there at 5.
void DigitalClock::startCustomTime(const QDateTime &target)
{
    anchorCustomTime(WallClock::now(), target, m_speedMultiplier);
}

void DigitalClock::restartCustomTime(int speed)
{
    // One reading of the clock serves as both the anchor moment and, coming from real time, the
    // shown time. The new speed is stored last, because customDateTime() still has to multiply the
    // elapsed run by the old one.
    const QDateTime now = WallClock::now();
    anchorCustomTime(now, m_customTime ? customDateTime() : now, speed);
    m_speedMultiplier = speed;
}

void DigitalClock::anchorCustomTime(const QDateTime &now, const QDateTime &shown, int speed)
{
    // Lesson files keep the anchor to the second. Anchored on a whole second,
    // a reopened clock shows what it showed; otherwise the lost milliseconds,
    // multiplied by the speed, would put it up to 10 s off.
    const QDateTime anchor = now.addMSecs(-now.time().msec());
    m_customTime = true;
    m_customTimeStart = anchor;
    // The second term takes back what customDateTime() will add for the part of a second cut off
    // the anchor. For now = 10:00:00.400, shown = 14:30:00 and speed 5, the anchor is 10:00:00 and
    // the offset 16200000 - 400 x 5 = 16198000 ms; reading at once adds the 2000 ms again and
    // gives 14:30:00.
    m_accumulated = anchor.msecsTo(shown) - anchor.msecsTo(now) * qint64(speed);
    analogClock->setUsesCustomTime(true);
}

void DigitalClock::applySpeed()
{
    // One tick per shown second: 1000, 200 or 100 ms for speeds 1, 5 and 10. Call it after each
    // change of the multiplier, since the timer does not follow by itself.
    m_timer.setInterval(1000 / m_speedMultiplier);
}

void DigitalClock::speedUp()
{
    if (m_speedMultiplier == 10)
        return;
    // From real time, the first step also turns custom time on, starting at the present moment.
    restartCustomTime(m_speedMultiplier == 1 ? 5 : 10);
    applySpeed();
}

void DigitalClock::slowDown()
{
    if (m_speedMultiplier == 1)
        return;
    // Back at speed 1 the clock stays in custom time and keeps the lead it has gained; resetTime()
    // is the way back to real time.
    restartCustomTime(m_speedMultiplier == 10 ? 5 : 1);
    applySpeed();
}

void DigitalClock::customizeTime()
{
    // Asks whether the wheels would show with the dialog, so the test also holds while the dialog
    // itself is still hidden, as it may be during load().
    if (qml->isVisibleTo(this))
        return;
    // The QML scene is loaded on first use and then kept, so the wheels reopen where they were
    // left. If no root object results, the pointer stays null and the next call tries again.
    if (!m_tumbler) {
        qml->setSource(QUrl(QStringLiteral("qrc:/Tumbler.qml")));
        qml->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_tumbler = qml->rootObject();
    }
    m_settingCustomTime = true;
    adjustWidth();
    qml->show();
    doneBtn->show();
}

void DigitalClock::setCustomTime()
{
    if (!m_tumbler)
        return;
    int h = 0;
    int m = 0;
    if (QObject *column = m_tumbler->findChild<QObject *>(QStringLiteral("hoursTumbler")))
        h = column->property("currentIndex").toInt();
    if (QObject *column = m_tumbler->findChild<QObject *>(QStringLiteral("minutesTumbler")))
        m = column->property("currentIndex").toInt();
    // Must come before the clamp, which would turn 24 into 23: wheels at 24 and 15 mean 00:15:00.
    // A column that is not found counts as 0.
    if (h == 24)
        h = 0;
    h = qBound(0, h, 23);
    m = qBound(0, m, 59);
    // Today's date is only a carrier, as just the time of day is shown; seconds start at zero.
    QDateTime target = WallClock::now();
    target.setTime(QTime(h, m, 0, 0));
    startCustomTime(target);
    qml->hide();
    doneBtn->hide();
    m_settingCustomTime = false;
    adjustWidth();
    showTime();
}

// Anchor, offset and speed keep their values but have no effect on the shown time while the custom
// flag is off. Open wheels are closed without being read.
void DigitalClock::resetTime()
{
    analogClock->setUsesCustomTime(false);
    m_customTime = false;
    qml->hide();
    doneBtn->hide();
    m_settingCustomTime = false;
    adjustWidth();
    showTime();
}

void DigitalClock::digitalMode()
{
    // In the current mode nothing happens, not even a resize, so a width chosen by the user
    // survives a repeated click.
    if (m_digital)
        return;
    m_digital = true;
    hoursLbl->show();
    minutesLbl->show();
    secondsLbl->show();
    analogClock->hide();
    adjustWidth();
}

void DigitalClock::analogMode()
{
    if (!m_digital)
        return;
    m_digital = false;
    hoursLbl->hide();
    minutesLbl->hide();
    secondsLbl->hide();
    analogClock->show();
    adjustWidth();
}

void DigitalClock::adjustWidth()
{
    // Digits need 570 px, the face 212, and open wheels add 240: digits with wheels make 810.
    const int w = (m_digital ? 570 : 212) + (m_settingCustomTime ? 240 : 0);
    // The minimum goes first because resize() cannot go below it: shrinking from 810 to 570 would
    // otherwise stop at the old minimum.
    setMinimumWidth(w);
    resize(w, height());
}

void DigitalClock::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    // The tighter side sets the scale, so the digits fit both ways. At 570 x 212 the ratios are
    // 1.357 and 1.158, giving point sizes 92 and 46, cut to whole numbers.
    const double f = qMin(width() / 420.0, height() / 183.0);
    const int big = int(80 * f);
    const int small = int(40 * f);
    // The digits are measured and drawn anew only when a point size changes,
    // so a size-grip drag does not stutter.
    hoursLbl->setPointSize(big);
    minutesLbl->setPointSize(big);
    secondsLbl->setPointSize(small);
}

// The anchor is stored rather than the shown time. A clock closed for one minute at speed 5
// therefore reopens five minutes further on.
void DigitalClock::save(QJsonObject &json)
{
    const QRect box = geometry();
    json.insert(QStringLiteral("x"), box.x());
    json.insert(QStringLiteral("y"), box.y());
    json.insert(QStringLiteral("width"), box.width());
    json.insert(QStringLiteral("height"), box.height());
    json.insert(QStringLiteral("digital"), m_digital);
    json.insert(QStringLiteral("customTime"), m_customTime);
    json.insert(QStringLiteral("customTimeStart"), WallClock::toStored(m_customTimeStart));
    json.insert(QStringLiteral("speedMultiplier"), m_speedMultiplier);
    // A JSON number holds every offset up to 2^53 ms exactly.
    json.insert(QStringLiteral("accumulated"), double(m_accumulated));
    json.insert(QStringLiteral("settingCustomTime"), m_settingCustomTime);
}

void DigitalClock::load(const QJsonObject &json)
{
    // Geometry goes first, since a mode switch or open wheels below replace the width through
    // adjustWidth() and keep only the height from here.
    setGeometry(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
                json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
    if (json.value(QStringLiteral("digital")).toBool(false))
        digitalMode();
    else
        analogMode();
    // The fields are set directly, not through anchorCustomTime(), which would tie the clock to
    // the moment of loading and lose the time passed since saving.
    m_customTime = json.value(QStringLiteral("customTime")).toBool(false);
    m_customTimeStart = WallClock::withFixedOffset(
        QDateTime::fromString(json.value(QStringLiteral("customTimeStart")).toString(), Qt::ISODate));
    m_speedMultiplier = validSpeed(json.value(QStringLiteral("speedMultiplier")).toInt(1));
    m_accumulated = qint64(json.value(QStringLiteral("accumulated")).toDouble(0));
    // Comes after the mode is set, because the width for the open wheels depends on it.
    if (json.value(QStringLiteral("settingCustomTime")).toBool(false))
        customizeTime();
    if (m_customTime)
        analogClock->setUsesCustomTime(true);
    // Needs the multiplier read above; showTime() then replaces the old digits without waiting for
    // the first tick.
    applySpeed();
    showTime();
}
