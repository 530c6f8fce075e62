#include "shapes/ink/Text.h"

Text::Text(QObject *parent)
    : FramedShape(parent)
{
}

Text::Text(const Text &other)
    : FramedShape(other)
{
}

ShapePtr Text::clone(bool)
{
    return std::make_shared<Text>(*this);
}

QString Text::typeName() const
{
    return QStringLiteral("text");
}

bool Text::canGoFullScreen() const
{
    return false;
}

bool Text::canCrop() const
{
    return false;
}

bool Text::creatableByTap() const
{
    return true;
}
