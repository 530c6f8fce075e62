#pragma once

#include "document/FramedShape.h"

/// One of the automatic shapes (rectangle, ellipse, triangle, ...) chosen by its shape kind.
/// Made empty by the shape factory and filled by load().
class AutoShape : public FramedShape
{
    Q_OBJECT

public:
    AutoShape(int shapeType, QObject *parent = nullptr);
    AutoShape(const AutoShape &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool snapsToSquare() const override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    bool canFlip() const override;
    bool acceptsStyle(bool) const override;

private:
    int m_shapeType = 0;
};
