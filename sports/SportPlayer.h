#pragma once

#include "document/FramedShape.h"

/// A player on a sports field.
/// Made empty by the shape factory and filled by load().
class SportPlayer : public FramedShape
{
    Q_OBJECT

public:
    explicit SportPlayer(QObject *parent = nullptr);
    SportPlayer(const SportPlayer &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isScaleFixed() const override;
    bool isRotationFixed() const override;
    bool hasNoHoldMenu() const override;
};
