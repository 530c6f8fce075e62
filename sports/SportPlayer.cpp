#include "sports/SportPlayer.h"

SportPlayer::SportPlayer(QObject *parent)
    : FramedShape(parent)
{
}

SportPlayer::SportPlayer(const SportPlayer &other)
    : FramedShape(other)
{
}

ShapePtr SportPlayer::clone(bool)
{
    return std::make_shared<SportPlayer>(*this);
}

QString SportPlayer::typeName() const
{
    return QStringLiteral("sportPlayer");
}

bool SportPlayer::isScaleFixed() const
{
    return true;
}

bool SportPlayer::isRotationFixed() const
{
    return true;
}

bool SportPlayer::hasNoHoldMenu() const
{
    return true;
}
