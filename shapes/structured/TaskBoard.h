#pragma once

#include "document/FramedShape.h"

/// A task board with columns of task cards; full screen resizes it to the canvas.
/// Made empty by the shape factory and filled by load().
class TaskBoard : public FramedShape
{
    Q_OBJECT

public:
    explicit TaskBoard(QObject *parent = nullptr);
    TaskBoard(const TaskBoard &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool forceTextureAfterScale() const override;
    bool scalesUniformlyInFullScreen() const override;
    bool usesLightFullScreenIcon() const override;
};
