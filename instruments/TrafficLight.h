#pragma once

#include "document/Instrument.h"
#include "ui/Dialog.h"

#include <memory>

class QSvgRenderer;
class QToolButton;

/// The traffic light: red, yellow and green lamps (checkable buttons) in a
/// housing painted from SVG on a transparent dialog. Lighting one lamp puts
/// the others out; tapping the lit lamp leaves all dark. Lesson-wide, type
/// name "trafficLight". GUI thread only; save() only reads.
class TrafficLight : public Dialog, public Instrument
{
    Q_OBJECT

public:
    explicit TrafficLight(QWidget *parent = nullptr);
    ~TrafficLight() override;

    QString typeName() const override { return QStringLiteral("trafficLight"); }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

    double backgroundOpacity() override { return 0; }
    void paintContents(QPainter *painter, const QRect &panel) override;

    QToolButton *redBtn = nullptr;
    QToolButton *yellowBtn = nullptr;
    QToolButton *greenBtn = nullptr;

public slots:
    void redToggled(bool checked);
    void yellowToggled(bool checked);
    void greenToggled(bool checked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *lamp(const QString &name, const QString &colour);
    void leaveOnly(QToolButton *lit);

    bool m_updating = false;
    std::unique_ptr<QSvgRenderer> m_housing;
};
