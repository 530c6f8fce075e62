#include "shapes/structured/ScoreBoard.h"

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

QString ScoreBoard::typeName() const
{
    return QStringLiteral("scoreBoard");
}

bool ScoreBoard::creatableByTap() const
{
    return true;
}
