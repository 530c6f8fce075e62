#pragma once

#include "document/FramedShape.h"

/// The ball of a sports field.
/// Made empty by the shape factory and filled by load().
class SportBall : public FramedShape
{
    Q_OBJECT

public:
    SportBall(int sport, QObject *parent = nullptr);
    SportBall(const SportBall &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isScaleFixed() const override;
    bool isRotationFixed() const override;
    bool hasNoHoldMenu() const override;

private:
    int m_sport = 0;
};
