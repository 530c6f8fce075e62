// The document model's pointers in queued signals: the lesson saver hands
// pages and commands between its thread and the GUI thread.
#include "app/MetaTypeRegistry.h"
#include "document/ShapePtr.h"

#include <QMetaType>

namespace {

void registerDocumentTypes()
{
    qRegisterMetaType<PagePtr>("PagePtr");
    qRegisterMetaType<ShapePtr>("ShapePtr");
    qRegisterMetaType<CommandPtr>("CommandPtr");
}

const MetaTypeRegistration metaTypeRegistration(registerDocumentTypes);

} // namespace
