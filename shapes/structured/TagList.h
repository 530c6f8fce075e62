#pragma once

#include "document/FramedShape.h"

/// The list of the tags of a page.
/// Made empty by the shape factory and filled by load().
class TagList : public FramedShape
{
    Q_OBJECT

public:
    explicit TagList(QObject *parent = nullptr);
    TagList(const TagList &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;

};
