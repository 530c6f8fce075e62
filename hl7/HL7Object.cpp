#include "hl7/HL7Object.h"

#include <algorithm>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define KL_HL7_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KL_HL7_ASAN 1
#endif
#endif

#if defined(KL_HL7_ASAN)
#include <sanitizer/asan_interface.h>
#define KL_POISON(pointer, size) ASAN_POISON_MEMORY_REGION(pointer, size)
#define KL_UNPOISON(pointer, size) ASAN_UNPOISON_MEMORY_REGION(pointer, size)
#else
#define KL_POISON(pointer, size) ((void)(pointer), (void)(size))
#define KL_UNPOISON(pointer, size) ((void)(pointer), (void)(size))
#endif

namespace HL7 {
namespace {

// Free blocks of sizeof(HL7Object), per thread, bounded. The list itself is
// plain thread-local data, valid until the thread ends; a small guard drains it
// when the thread's thread-local objects are destroyed and closes it, so that
// an object freed later during thread or program exit goes straight back to
// the heap and no block outlives its thread.
//
// The list is the same in sanitizer builds, so the tests run the allocator
// that release builds use. There a block on the list is poisoned whole (its
// link included, unpoisoned only while the allocator itself reads or writes
// it): any use of an object after it was freed, while its block waits for
// reuse, is reported as a use after poison.
struct FreeBlock
{
    FreeBlock *next;
};
constexpr std::size_t kMaxFreeBlocks = 4096;
// Initial-exec: the library is linked, never opened at run time, so its
// thread-local data sits at a fixed offset and is read without a call.
#define KL_FAST_TLS __attribute__((tls_model("initial-exec")))
thread_local FreeBlock *t_freeBlocks KL_FAST_TLS = nullptr;
thread_local std::size_t t_freeCount KL_FAST_TLS = 0;
thread_local bool t_listClosed KL_FAST_TLS = false;

// Item lists by size class: class c holds blocks of (c + 1) * kItemClassBytes
// bytes, up to kItemClasses classes (64 items); longer lists use the heap.
constexpr std::size_t kItemClassBytes = 4 * sizeof(void *);
constexpr std::size_t kItemClasses = 16;
constexpr std::size_t kMaxFreeItemBlocks = 256; // per class
thread_local FreeBlock *t_itemBlocks[kItemClasses] KL_FAST_TLS = {};
thread_local std::size_t t_itemCounts[kItemClasses] KL_FAST_TLS = {};

struct FreeListGuard
{
    ~FreeListGuard()
    {
        t_listClosed = true;
        while (FreeBlock *block = t_freeBlocks) {
            KL_UNPOISON(block, sizeof(HL7Object));
            t_freeBlocks = block->next;
            ::operator delete(block);
        }
        t_freeCount = 0;
        for (std::size_t c = 0; c < kItemClasses; ++c) {
            while (FreeBlock *block = t_itemBlocks[c]) {
                KL_UNPOISON(block, (c + 1) * kItemClassBytes);
                t_itemBlocks[c] = block->next;
                ::operator delete(block);
            }
            t_itemCounts[c] = 0;
        }
    }
};
thread_local FreeListGuard t_freeListGuard;

// The class of a block of `bytes`, or kItemClasses when it is too long.
std::size_t itemClass(std::size_t bytes)
{
    return bytes == 0 ? 0 : std::min((bytes - 1) / kItemClassBytes, kItemClasses);
}

} // namespace

void *allocateItemBlock(std::size_t bytes)
{
    const std::size_t c = itemClass(bytes);
    if (c == kItemClasses)
        return ::operator new(bytes);
    if (FreeBlock *block = t_itemBlocks[c]) {
        KL_UNPOISON(block, (c + 1) * kItemClassBytes);
        t_itemBlocks[c] = block->next;
        --t_itemCounts[c];
        return block;
    }
    return ::operator new((c + 1) * kItemClassBytes);
}

void releaseItemBlock(void *pointer, std::size_t bytes) noexcept
{
    if (!pointer)
        return;
    const std::size_t c = itemClass(bytes);
    if (c < kItemClasses && !t_listClosed && t_itemCounts[c] < kMaxFreeItemBlocks) {
        if (t_itemCounts[c] == 0)
            (void)&t_freeListGuard; // makes the guard, once per thread
        auto *block = static_cast<FreeBlock *>(pointer);
        block->next = t_itemBlocks[c];
        KL_POISON(block, (c + 1) * kItemClassBytes);
        t_itemBlocks[c] = block;
        ++t_itemCounts[c];
        return;
    }
    ::operator delete(pointer);
}

void *HL7Object::operator new(std::size_t size)
{
    if (size == sizeof(HL7Object) && t_freeBlocks) {
        FreeBlock *block = t_freeBlocks;
        KL_UNPOISON(block, sizeof(HL7Object));
        t_freeBlocks = block->next;
        --t_freeCount;
        return block;
    }
    return ::operator new(size);
}

void HL7Object::operator delete(void *pointer, std::size_t size) noexcept
{
    if (!pointer)
        return;
    if (size == sizeof(HL7Object) && !t_listClosed && t_freeCount < kMaxFreeBlocks) {
        if (t_freeCount == 0)
            (void)&t_freeListGuard; // makes the guard, once per thread
        auto *block = static_cast<FreeBlock *>(pointer);
        block->next = t_freeBlocks;
        KL_POISON(block, sizeof(HL7Object));
        t_freeBlocks = block;
        ++t_freeCount;
        return;
    }
    ::operator delete(pointer);
}

const HL7ObjectDefinition &HL7DefinitionList::at(std::size_t i) const
{
    if (i >= m_size)
        throw std::out_of_range("HL7DefinitionList::at: index out of range");
    return m_data[i];
}

std::vector<HL7ObjectDefinition> &HL7DefinitionList::own()
{
    if (!m_own)
        m_own = std::make_unique<std::vector<HL7ObjectDefinition>>(m_data, m_data + m_size);
    return *m_own;
}

HL7Object::HL7Object(HL7ObjectKind objectKind, Storage *objectOwner)
    : kind(objectKind), owner(objectOwner)
{
    if (kind == DataElement) {
        m_firstStorageInUse = true;
        storages.push_back(&m_firstStorage);
    }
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
    Storage *storage;
    if (!m_firstStorageInUse) {
        m_firstStorageInUse = true;
        storage = &m_firstStorage;
    } else {
        storage = new Storage;
    }
    if (kind != DataElement)
        storage->items.assign(definitions.size(), nullptr);
    storages.push_back(storage);
    return storage;
}

HL7Object::Storage *HL7Object::at_safe(std::uint64_t repetition)
{
    if (repetition == storageCount())
        return addNewStorage();
    if (repetition > storageCount())
        throw HL7Exception("HL7Object::at_safe() index out of range");
    return storages[int(repetition)];
}

HL7Object *HL7Object::createObject(Storage *storage, std::uint64_t index)
{
    const HL7ObjectDefinition &def = definitions.at(index);
    HL7Object *child = def.factory();
    // Copied, then moved in: QString's copy constructor and move assignment are
    // inline, its copy assignment is a call into Qt for every new object.
    child->definition = HL7ObjectDefinition(def);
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
    if (repetition >= storageCount())
        throw std::out_of_range("HL7Object::getObject: repetition out of range");
    return storages[int(repetition)]->items.at(position);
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
    for (Storage *storage : storages) {
        if (storage == &m_firstStorage) {
            m_firstStorage.destroyItems();
            m_firstStorage.value.clear();
            m_firstStorage.verbatim = false;
            m_firstStorageInUse = false;
        } else {
            delete storage;
        }
    }
    // QVarLengthArray::clear() goes through its general reallocation.
    while (!storages.isEmpty())
        storages.removeLast();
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

namespace {

// The child at (repetition, position) or null; never throws.
const HL7Object *childOf(const HL7Object *object, std::uint64_t repetition, int position)
{
    if (position < 0 || repetition >= object->storageCount())
        return nullptr;
    const auto &items = object->storages[int(repetition)]->items;
    return static_cast<std::size_t>(position) < items.size() ? items[std::size_t(position)] : nullptr;
}

} // namespace

QString fieldText(const HL7Object *segment, std::uint64_t repetition, int field, int component, int sub)
{
    if (!segment)
        return {};
    const HL7Object *object = childOf(segment, repetition, field);
    for (int index : {component, sub}) {
        if (!object || object->isEmpty())
            return {};
        if (object->kind == DataElement) {
            // A primitive has no parts: only its first part is its text.
            if (index != 0)
                return {};
            continue;
        }
        object = childOf(object, 0, index);
    }
    if (!object || object->isEmpty() || object->kind != DataElement)
        return {};
    const QString text = object->getData();
    return text == QLatin1String("\"\"") ? QString() : text;
}

} // namespace HL7
