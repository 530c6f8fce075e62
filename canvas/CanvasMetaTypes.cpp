// The gesture recognizer's records in queued signals.
#include "app/MetaTypeRegistry.h"
#include "canvas/TouchState.h"
#include "document/ShapePtr.h"

#include <QMetaType>

namespace {

void registerCanvasTypes()
{
    qRegisterMetaType<TouchState *>("TouchState*");
    qRegisterMetaType<GestureState>("GestureState");
    qRegisterMetaType<ContainerPtr>("ContainerPtr");
}

const MetaTypeRegistration registration(registerCanvasTypes);

} // namespace
