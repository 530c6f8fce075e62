/*
 * Wraps one clock face in a dialog and stores only the window's position and size. The face keeps
 * its default mode, so it shows the current time without any restored state.
 */
#include "instruments/AnalogClockTool.h"

#include "instruments/AnalogClock.h"

#include <QJsonObject>
#include <QVBoxLayout>

AnalogClockTool::AnalogClockTool(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("AnalogClockTool"));
    setWindowTitle(tr("Clock"));
    resize(350, 350);
    setMinimumSize(350, 350);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    clock = new AnalogClock(this);
    clock->setObjectName(QStringLiteral("clock"));
    layout->addWidget(clock);
    setupDialog();
}

AnalogClockTool::~AnalogClockTool() = default;

void AnalogClockTool::save(QJsonObject &json)
{
    const QRect box = geometry();
    json.insert(QStringLiteral("x"), box.x());
    json.insert(QStringLiteral("y"), box.y());
    json.insert(QStringLiteral("width"), box.width());
    json.insert(QStringLiteral("height"), box.height());
}

void AnalogClockTool::load(const QJsonObject &json)
{
    // A missing or non-numeric entry reads as 0; the widget's minimum size still bounds the width
    // and height applied here.
    setGeometry(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
                json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
}
