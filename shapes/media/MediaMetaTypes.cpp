// Picture shapes in queued signals.
#include "app/MetaTypeRegistry.h"
#include "shapes/media/Image.h"

#include <QMetaType>

namespace {

void registerMediaTypes()
{
    qRegisterMetaType<Image *>("Image*");
}

const MetaTypeRegistration metaTypeRegistration(registerMediaTypes);

} // namespace
