#include "shapes/structured/QuizCard.h"

#include "canvas/ActivityShapes.h"
#include "document/ShapeFactory.h"

QuizCard::QuizCard(QObject *parent)
    : FramedShape(parent)
{
}

QuizCard::QuizCard(const QuizCard &other)
    : FramedShape(other)
    , m_correctAnswer(other.m_correctAnswer)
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

namespace {
// The activity is open while a card with a right answer is not answered.
[[maybe_unused]] const bool answerCheckInstalled = [] {
    ActivityShapes::setAnswerCheck(QStringLiteral("quizCard"), [](const Shape &shape) {
        const auto &card = static_cast<const QuizCard &>(shape);
        return card.isCorrectAnswer() && !card.isAnswered();
    });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("quizCard"), [](QObject *p) -> ShapePtr {
    return std::make_shared<QuizCard>(p);
});
} // namespace
