#pragma once

#include "document/FramedShape.h"

/// A shape drawn from SVG path data, scaled into its frame.
/// Made empty by the shape factory and filled by load().
class Path : public FramedShape
{
    Q_OBJECT

public:
    explicit Path(QObject *parent = nullptr);
    Path(const Path &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canFlip() const override;
    bool acceptsStyle(bool) const override;
};
