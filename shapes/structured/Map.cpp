#include "shapes/structured/Map.h"

Map::Map(QObject *parent)
    : FramedShape(parent)
{
}

Map::Map(const Map &other)
    : FramedShape(other)
{
}

ShapePtr Map::clone(bool)
{
    return std::make_shared<Map>(*this);
}

QString Map::typeName() const
{
    return QStringLiteral("map");
}
