#pragma once

#include "document/FramedShape.h"

/// A task card.
/// Made empty by the shape factory and filled by load().
class Task : public FramedShape
{
    Q_OBJECT

public:
    explicit Task(QObject *parent = nullptr);
    Task(const Task &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool creatableByTap() const override;
    bool forceTextureAfterScale() const override;
};
