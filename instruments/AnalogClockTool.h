#pragma once

#include "document/Instrument.h"
#include "ui/Dialog.h"

class AnalogClock;

/// The analog clock instrument: a dialog holding one AnalogClock that shows
/// the current time. Lesson-wide, type name "analogClock"; its entry holds
/// only the geometry.
class AnalogClockTool : public Dialog, public Instrument
{
    Q_OBJECT

public:
    explicit AnalogClockTool(QWidget *parent = nullptr);
    ~AnalogClockTool() override;

    QString typeName() const override { return QStringLiteral("analogClock"); }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    AnalogClock *clock = nullptr;
};
