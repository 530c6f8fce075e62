/*
 * Turns a QObject's destroyed() signal into a flag that can be polled.
 */
#include "ui/DeletedHandler.h"

DeletedHandler::DeletedHandler(const std::shared_ptr<QObject> &watched)
{
    // Null connects nothing, so markDeleted() never runs for it.
    if (watched)
        connect(watched.get(), &QObject::destroyed, this, &DeletedHandler::markDeleted);
}

void DeletedHandler::markDeleted()
{
    deleted = true;
}
