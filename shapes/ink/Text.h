#pragma once

#include "document/FramedShape.h"

/// A rich text box.
/// Made empty by the shape factory and filled by load().
class Text : public FramedShape
{
    Q_OBJECT

public:
    explicit Text(QObject *parent = nullptr);
    Text(const Text &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    bool creatableByTap() const override;
};
