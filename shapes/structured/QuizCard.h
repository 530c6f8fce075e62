#pragma once

#include "document/FramedShape.h"

/// A quiz card that turns over during the page activity.
/// Made empty by the shape factory and filled by load().
class QuizCard : public FramedShape
{
    Q_OBJECT
    Q_PROPERTY(bool correctAnswer READ isCorrectAnswer WRITE setCorrectAnswer)

public:
    explicit QuizCard(QObject *parent = nullptr);
    QuizCard(const QuizCard &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool creatableByTap() const override;
    bool isActivityShape() const override;

    /// Whether this card shows a right answer.
    bool isCorrectAnswer() const { return m_correctAnswer; }
    void setCorrectAnswer(bool correct) { m_correctAnswer = correct; }
    /// True once the card was tapped and its answer shown.
    bool isAnswered() const { return m_answered; }
    void setAnswered(bool answered) { m_answered = answered; }

private:
    bool m_correctAnswer = false;
    bool m_answered = false;
};
