#pragma once

#include "document/FramedShape.h"

/// A map shape.
/// Made empty by the shape factory and filled by load().
class Map : public FramedShape
{
    Q_OBJECT

public:
    explicit Map(QObject *parent = nullptr);
    Map(const Map &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;

};
