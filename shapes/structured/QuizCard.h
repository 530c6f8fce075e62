#pragma once

#include "document/FramedShape.h"

/// A quiz card that turns over during the page activity.
/// Made empty by the shape factory and filled by load().
class QuizCard : public FramedShape
{
    Q_OBJECT

public:
    explicit QuizCard(QObject *parent = nullptr);
    QuizCard(const QuizCard &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool creatableByTap() const override;
    bool isActivityShape() const override;
};
