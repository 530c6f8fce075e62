#include "shapes/structured/QuizCard.h"

QuizCard::QuizCard(QObject *parent)
    : FramedShape(parent)
{
}

QuizCard::QuizCard(const QuizCard &other)
    : FramedShape(other)
{
}

ShapePtr QuizCard::clone(bool)
{
    return std::make_shared<QuizCard>(*this);
}

QString QuizCard::typeName() const
{
    return QStringLiteral("quizCard");
}

bool QuizCard::canGoFullScreen() const
{
    return false;
}

bool QuizCard::creatableByTap() const
{
    return true;
}

bool QuizCard::isActivityShape() const
{
    return true;
}
