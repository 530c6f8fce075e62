#include "hl7/HL7Object.h"

#include <stdexcept>

namespace HL7 {

HL7Object::HL7Object(HL7ObjectKind objectKind, Storage *objectOwner)
    : kind(objectKind), owner(objectOwner)
{
    if (kind == DataElement)
        storages.push_back(new Storage);
}

HL7Object::~HL7Object()
{
    clearStorages();
}

void HL7Object::resolveType(HL7Object *)
{
}

HL7Object::Storage *HL7Object::addNewStorage()
{
    if (kind != DataElement && definitions.empty())
        throw HL7Exception("HL7Object::addNewStorage(): the object can't have sub-objects.");
    if (!storages.empty() && !definition.repeating)
        throw HL7Exception("HL7Object::addNewStorage(): the object is not a repetition object.");
    auto *storage = new Storage;
    if (kind != DataElement)
        storage->items.assign(definitions.size(), nullptr);
    storages.push_back(storage);
    return storage;
}

HL7Object::Storage *HL7Object::at_safe(std::uint64_t repetition)
{
    if (repetition == storages.size())
        return addNewStorage();
    if (repetition > storages.size())
        throw HL7Exception("HL7Object::at_safe() index out of range");
    return storages[repetition];
}

HL7Object *HL7Object::createObject(Storage *storage, std::uint64_t index)
{
    const HL7ObjectDefinition &def = definitions.at(index);
    HL7Object *child = def.factory();
    child->definition = def;
    child->owner = storage;
    child->link = nullptr;
    HL7Object *&slot = storage->items.at(index);
    delete slot;
    slot = child;
    return child;
}

HL7Object *HL7Object::getObjectSafe(std::uint64_t repetition, std::uint64_t position)
{
    if (kind == DataElement)
        throw HL7Exception("HL7Object::getObjectSafe: DataElement can't have sub-object.");
    Storage *storage = at_safe(repetition);
    if (HL7Object *existing = storage->items.at(position))
        return existing;
    return createObject(storage, position);
}

HL7Object *HL7Object::getObject(std::uint64_t repetition, std::uint64_t position) const
{
    return storages.at(repetition)->items.at(position);
}

void HL7Object::initByDefault()
{
    if (kind == DataElement)
        return;
    if (!storages.empty())
        throw HL7Exception("HL7Object::initByDefault: the object is initialized.");
    Storage *storage = addNewStorage();
    if (!storage)
        throw HL7Exception("HL7Object::initAllObject: can't create storage.");
    for (std::uint64_t i = 0; i < definitions.size(); ++i)
        createObject(storage, definitions[i].index);
}

QString HL7Object::getData() const
{
    if (kind != DataElement)
        throw HL7Exception("HL7Object::getData: Invalid object type.");
    if (storages.empty())
        throw HL7Exception("getData is forbidden for empty objects.");
    return storages.front()->value;
}

void HL7Object::setData(const QString &text)
{
    if (kind != DataElement)
        throw HL7Exception("HL7Object::setData: Invalid object type.");
    if (storages.empty())
        throw HL7Exception("HL7Object::setData: dataelement can't be empty.");
    storages.front()->value = text;
    storages.front()->verbatim = false;
}

HL7Object *HL7Object::linkObjects(std::uint64_t sourcePosition, std::uint64_t destinationPosition)
{
    HL7Object *source = getObjectSafe(0, sourcePosition);
    HL7Object *destination = getObjectSafe(0, destinationPosition);
    if (source->kind != DataElement)
        throw HL7Exception("HL7Object::linkObjects() invalid source object type.");
    if (destination->kind != DataElement)
        throw HL7Exception("HL7Object::linkObjects() invalid destination object type.");
    source->link = destination;
    return destination;
}

void HL7Object::clearStorages()
{
    for (Storage *storage : storages)
        delete storage;
    storages.clear();
}

HL7Object *findSegment(HL7Object *object, const QString &typeName)
{
    if (!object || object->kind == DataElement)
        return nullptr;
    // Only messages and groups hold segments: fields and components are never
    // segments, so walking into them could only make and destroy objects.
    if (object->kind != Message && object->kind != Group)
        return nullptr;
    const bool hadStorage = !object->isEmpty();
    if (!hadStorage)
        object->addNewStorage();
    HL7Object::Storage *storage = object->storages.front();
    for (std::uint64_t i = 0; i < storage->items.size(); ++i) {
        const bool madeForSearch = storage->items[i] == nullptr;
        HL7Object *child = object->getObjectSafe(0, i);
        if (child->typeName() == typeName)
            return child;
        if (HL7Object *found = findSegment(child, typeName))
            return found;
        if (madeForSearch) {
            delete child;
            storage->items[i] = nullptr;
        }
    }
    if (!hadStorage)
        object->clearStorages();
    return nullptr;
}

} // namespace HL7
