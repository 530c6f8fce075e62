/*
 * Holds one maker function for the whole process and builds converters through it.
 */
#include "shapes/media/DocumentConverter.h"

namespace {
DocumentConverter::Maker &maker()
{
    // A function static exists from its first use, so a maker can be installed during static
    // initialisation.
    static DocumentConverter::Maker instance;
    return instance;
}
} // namespace

DocumentConverter::DocumentConverter(ShapePtr target, QObject *parent)
    : QObject(parent)
    , m_target(std::move(target))
{
}

DocumentConverter::~DocumentConverter() = default;

void DocumentConverter::setMaker(Maker m)
{
    maker() = std::move(m);
}

DocumentConverter *DocumentConverter::create(ShapePtr target, QObject *parent)
{
    return maker() ? maker()(std::move(target), parent) : nullptr;
}
