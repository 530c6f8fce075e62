#pragma once

#include "document/FramedShape.h"

/// A group of a class list that takes shapes dropped on it during the page activity.
/// Made empty by the shape factory and filled by load().
class Group : public FramedShape
{
    Q_OBJECT

public:
    explicit Group(QObject *parent = nullptr);
    Group(const Group &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool creatableByTap() const override;
    bool canArrange() const override;
    bool isActivityShape() const override;
};
