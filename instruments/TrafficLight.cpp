/*
 * Shows three lamps stacked in a painted housing and keeps at most one lit when they are tapped.
 * Each lamp is a checkable button whose toggled signal leads to leaveOnly(), which switches the
 * other two off; m_updating marks changes made by code, so that the signals they cause do nothing.
 * The dialog's geometry and the three lamp states are what save() and load() carry.
 */
#include "instruments/TrafficLight.h"

#include <QIcon>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

TrafficLight::TrafficLight(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("TrafficLight"));
    setWindowTitle(tr("Dialog"));
    resize(225, 376);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(225, 360);
    // Installed before the lamps are made, because lamp() adds each button to layout(); the order
    // of those calls is the order from top to bottom.
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    QMargins margins = layout->contentsMargins();
    margins.setTop(9);
    layout->setContentsMargins(margins);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    redBtn = lamp(QStringLiteral("redBtn"), QStringLiteral("red"));
    yellowBtn = lamp(QStringLiteral("yellowBtn"), QStringLiteral("orange"));
    greenBtn = lamp(QStringLiteral("greenBtn"), QStringLiteral("green"));
    setupDialog();

    connect(redBtn, &QToolButton::toggled, this, &TrafficLight::redToggled);
    connect(yellowBtn, &QToolButton::toggled, this, &TrafficLight::yellowToggled);
    connect(greenBtn, &QToolButton::toggled, this, &TrafficLight::greenToggled);
    for (QToolButton *button : {redBtn, yellowBtn, greenBtn})
        this->layout()->setAlignment(button, Qt::AlignHCenter);
    m_housing = std::make_unique<QSvgRenderer>(QStringLiteral(":/icons/svg/traffic_bg.svg"));
}

// Defined here, where QSvgRenderer is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TrafficLight::~TrafficLight() = default;

QToolButton *TrafficLight::lamp(const QString &name, const QString &colour)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setSizeIncrement(1, 1);
    button->setStyleSheet(QStringLiteral("border: none;"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/svg/traffic_%1_off.svg").arg(colour), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/icons/svg/traffic_%1_on.svg").arg(colour), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(500, 500));
    button->setCheckable(true);
    layout()->addWidget(button);
    return button;
}

// With red lit, a tap on green calls leaveOnly(greenBtn), and putting red out emits toggled again.
// Without m_updating the nested leaveOnly(redBtn) would put green out as well. A tap on the lit
// lamp also comes here and finds the others dark already, so none stays lit.
void TrafficLight::leaveOnly(QToolButton *lit)
{
    if (m_updating)
        return;
    m_updating = true;
    for (QToolButton *button : {redBtn, yellowBtn, greenBtn}) {
        if (button != lit)
            button->setChecked(false);
    }
    m_updating = false;
}

void TrafficLight::redToggled(bool)
{
    leaveOnly(redBtn);
}

void TrafficLight::yellowToggled(bool)
{
    leaveOnly(yellowBtn);
}

void TrafficLight::greenToggled(bool)
{
    leaveOnly(greenBtn);
}

void TrafficLight::paintContents(QPainter *painter, const QRect &panel)
{
    m_housing->render(painter, QRectF(panel));
}

void TrafficLight::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    // Top-level windows, dialogs included, carry the Qt::Window bit; the lamps are sized here only
    // while this is a child widget.
    if (windowFlags() & Qt::Window)
        return;
    // 26.5 and 23.9: the close button's right and top margins.
    const int side = int(qMin(width() - 18 - 26.5, (height() - 18 - 23.9) / 3));
    // At 225 x 376 the width allows 180.5 and the height 334.1 / 3 = 111.4, so each lamp becomes
    // 111 px square.
    for (QToolButton *button : {redBtn, yellowBtn, greenBtn}) {
        if (button)
            button->setFixedSize(side, side);
    }
}

void TrafficLight::save(QJsonObject &json)
{
    const QRect box = geometry();
    json.insert(QStringLiteral("x"), box.x());
    json.insert(QStringLiteral("y"), box.y());
    json.insert(QStringLiteral("width"), box.width());
    json.insert(QStringLiteral("height"), box.height());
    json.insert(QStringLiteral("red"), redBtn->isChecked());
    json.insert(QStringLiteral("yellow"), yellowBtn->isChecked());
    json.insert(QStringLiteral("green"), greenBtn->isChecked());
}

void TrafficLight::load(const QJsonObject &json)
{
    // A missing number reads as 0; Qt raises a width or height below the minimum size to that
    // minimum.
    setGeometry(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
                json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
    // Holds leaveOnly() off, so each lamp takes its stored state exactly, even if the entry has
    // several lit.
    m_updating = true;
    redBtn->setChecked(json.value(QStringLiteral("red")).toBool(false));
    yellowBtn->setChecked(json.value(QStringLiteral("yellow")).toBool(false));
    greenBtn->setChecked(json.value(QStringLiteral("green")).toBool(false));
    m_updating = false;
}
