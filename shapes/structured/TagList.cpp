#include "shapes/structured/TagList.h"

TagList::TagList(QObject *parent)
    : FramedShape(parent)
{
}

TagList::TagList(const TagList &other)
    : FramedShape(other)
{
}

ShapePtr TagList::clone(bool)
{
    return std::make_shared<TagList>(*this);
}

QString TagList::typeName() const
{
    return QStringLiteral("tagList");
}
