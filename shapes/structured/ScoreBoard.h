#pragma once

#include "document/FramedShape.h"

/// The score board of the page activity.
/// Made empty by the shape factory and filled by load().
class ScoreBoard : public FramedShape
{
    Q_OBJECT

public:
    explicit ScoreBoard(QObject *parent = nullptr);
    ScoreBoard(const ScoreBoard &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool creatableByTap() const override;
};
