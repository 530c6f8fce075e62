#pragma once

#include "document/FramedShape.h"

/// A table shape over an optional table model (not owned).
/// Made empty by the shape factory and filled by load().
class Grid : public FramedShape
{
    Q_OBJECT

public:
    Grid(QObject *model, QObject *parent = nullptr);
    Grid(const Grid &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool creatableByTap() const override;
    bool forceTextureAfterScale() const override;

private:
    QObject *m_model = nullptr;
};
