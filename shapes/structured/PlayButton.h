#pragma once

#include "document/FramedShape.h"

/// The button that starts and stops the page activity.
/// Made empty by the shape factory and filled by load().
class PlayButton : public FramedShape
{
    Q_OBJECT

public:
    explicit PlayButton(QObject *parent = nullptr);
    PlayButton(const PlayButton &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool creatableByTap() const override;
    bool canArrange() const override;
};
