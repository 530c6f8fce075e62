#include "shapes/structured/ScoreBoard.h"

#include "canvas/ActivityShapes.h"
#include "document/ShapeFactory.h"

ScoreBoard::ScoreBoard(QObject *parent)
    : FramedShape(parent)
{
}

ScoreBoard::ScoreBoard(const ScoreBoard &other)
    : FramedShape(other)
{
}

ShapePtr ScoreBoard::clone(bool)
{
    return std::make_shared<ScoreBoard>(*this);
}

void ScoreBoard::setCounts(int total, int correct, int wrong)
{
    m_total = total;
    m_correct = correct;
    m_wrong = wrong;
    repaint();
}

QString ScoreBoard::typeName() const
{
    return QStringLiteral("scoreBoard");
}

bool ScoreBoard::creatableByTap() const
{
    return true;
}

namespace {
[[maybe_unused]] const bool scoreSetterInstalled = [] {
    ActivityShapes::setScoreSetter([](Shape &shape, int total, int correct, int wrong) {
        static_cast<ScoreBoard &>(shape).setCounts(total, correct, wrong);
    });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("scoreBoard"), [](QObject *p) -> ShapePtr {
    return std::make_shared<ScoreBoard>(p);
});
} // namespace
