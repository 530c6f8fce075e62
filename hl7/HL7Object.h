#pragma once

// The HL7 object tree.
//
// A message holds segments and groups, a group holds segments and groups, a
// segment holds fields, a composite data type holds components and a data
// element holds text. Every object keeps one Storage per occurrence; a storage
// holds the children of that occurrence in items (one per child definition) or,
// for a data element, its text. Objects own their storages and storages own
// the objects in their items, so destroying a top-level object frees the tree.
//
// The classes of the HL7 v2.4 family (namespace HL7_24, generated at build
// time from hl7/HL7v24Types.txt) describe themselves by child definitions:
// one table per class, made once and read by every object of the class (see
// HL7DefinitionList); children are made lazily from those definitions. Every misuse throws HL7Exception with a fixed text; a position
// out of range inside an existing storage throws std::out_of_range.
//
// Thread: a tree is used by one thread at a time; nothing here is locked.

#include <cstdint>
#include <memory>
#include <vector>

#include <QLatin1String>
#include <QString>
#include <QVarLengthArray>

#include "hl7/HL7Exception.h"

namespace HL7 {

struct HL7Object;

/// Kind of an object, fixed by its base class.
enum HL7ObjectKind : int {
    DataElement = 0, ///< text only (a primitive type or varies)
    Data = 1,        ///< components (a composite data type)
    Segment = 2,     ///< fields
    Group = 3,       ///< segments and groups
    Message = 4,     ///< segments and groups
};

/// Makes a new default object of one class; the caller owns it.
using HL7ObjectFactory = HL7Object *(*)();

/// One child definition; every object also carries a copy of the definition it
/// was made from.
struct HL7ObjectDefinition
{
    std::uint64_t index = 0;   ///< position among the parent's children, from 0
    QString name;              ///< e.g. "PID.5" or "ADT_A01.INSURANCE"
    int optionality = 0;       ///< 0 required, 1 optional, 2 conditional (never enforced)
    bool repeating = false;    ///< the child may occur more than once
    HL7ObjectFactory factory = nullptr;
};

/// The child definitions of an object. Every object of a generated class reads
/// the one table that its class makes once (share()); the first change made
/// through the list (push_back, clear) gives the object a copy of its own, so a
/// changed object never changes its class.
class HL7DefinitionList
{
public:
    using value_type = HL7ObjectDefinition;
    using const_iterator = const HL7ObjectDefinition *;
    using iterator = const_iterator;

    HL7DefinitionList() = default;
    HL7DefinitionList(const HL7DefinitionList &) = delete;
    HL7DefinitionList &operator=(const HL7DefinitionList &) = delete;

    /// Reads `table` from now on; the table must outlive the list and never change.
    void share(const HL7ObjectDefinition *table, std::size_t count)
    {
        m_own.reset();
        m_data = table;
        m_size = count;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const HL7ObjectDefinition &operator[](std::size_t i) const { return m_data[i]; }
    /// Throws std::out_of_range beyond the end.
    const HL7ObjectDefinition &at(std::size_t i) const;
    const HL7ObjectDefinition &front() const { return m_data[0]; }
    const HL7ObjectDefinition &back() const { return m_data[m_size - 1]; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    void reserve(std::size_t count) { own().reserve(count); refresh(); }
    void push_back(HL7ObjectDefinition definition)
    {
        own().push_back(std::move(definition));
        refresh();
    }
    void clear()
    {
        own().clear();
        refresh();
    }

private:
    std::vector<HL7ObjectDefinition> &own();
    void refresh()
    {
        m_data = m_own->data();
        m_size = m_own->size();
    }

    const HL7ObjectDefinition *m_data = nullptr;
    std::size_t m_size = 0;
    std::unique_ptr<std::vector<HL7ObjectDefinition>> m_own;
};

/// The text of one occurrence of a data element.
struct HL7StorageData
{
    QString value;
    /// Set by the codec when a field-level element received text that holds
    /// component, repetition or sub-component separators: the text is then kept
    /// exactly as received (escape sequences included) and written back as it
    /// stands. setData clears it: a value set by code is plain text and gets
    /// escaped on writing.
    bool verbatim = false;
};

/// Blocks for the item lists of storages. A parse makes and frees them by the
/// dozen, of a few sizes only, so they are recycled through small per-thread
/// lists by size (see HL7Object::operator new for the objects themselves).
void *allocateItemBlock(std::size_t bytes);
void releaseItemBlock(void *block, std::size_t bytes) noexcept;

/// The allocator of item lists; every instance is interchangeable.
template<class T>
struct ItemAllocator
{
    using value_type = T;
    ItemAllocator() noexcept = default;
    template<class U>
    ItemAllocator(const ItemAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(allocateItemBlock(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { releaseItemBlock(p, n * sizeof(T)); }
    template<class U>
    bool operator==(const ItemAllocator<U> &) const noexcept
    {
        return true;
    }
    template<class U>
    bool operator!=(const ItemAllocator<U> &) const noexcept
    {
        return false;
    }
};

/// The owned child objects of one occurrence ("items", as Qt reserves the word
/// "slots"); item i holds the child made from
/// definition i, or null while that child is absent.
template<class T>
struct ObjectListT
{
    ObjectListT() = default;
    ObjectListT(const ObjectListT &) = delete;
    ObjectListT &operator=(const ObjectListT &) = delete;
    ~ObjectListT() { destroyItems(); }
    /// Destroys every child and leaves no item.
    void destroyItems()
    {
        for (T *object : items)
            delete object;
        items.clear();
    }
    std::vector<T *, ItemAllocator<T *>> items;
};

/// Makes a default T as an HL7Object; the factory kept in definitions.
template<class T>
HL7Object *makeObject()
{
    return new T;
}

struct HL7Object
{
    /// One occurrence of an object.
    struct Storage : HL7StorageData, ObjectListT<HL7Object>
    {
    };

    HL7Object(HL7ObjectKind kind, Storage *owner);
    HL7Object(const HL7Object &) = delete;
    HL7Object &operator=(const HL7Object &) = delete;
    virtual ~HL7Object();

    // Objects of the family all have this one size and come and go by the
    // hundred per message: they are recycled through a small per-thread list.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size) noexcept;

    /// The HL7 type name of the class ("MSH", "XPN", "CE_0357", "varies").
    virtual QLatin1String typeName() const = 0;
    /// A new default object of the same class, owned by the caller.
    virtual HL7Object *create() const = 0;
    /// Does nothing except in HL7_24::varies, which replaces itself by an object
    /// of the type that the source element's text names.
    virtual void resolveType(HL7Object *source);

    /// Appends a child definition whose factory makes a T. The index must equal
    /// the current number of definitions.
    template<class T>
    void addObject(std::uint64_t index, const QString &name, int optionality, bool repeating)
    {
        if (index != definitions.size())
            throw HL7Exception("HL7Object::addObject - invalid object index.");
        definitions.push_back({index, name, optionality, repeating, &makeObject<T>});
    }

    /// Appends one occurrence and returns it.
    Storage *addNewStorage();
    /// The storage of a repetition; repetition == storageCount() appends one.
    Storage *at_safe(std::uint64_t repetition);
    /// The child at (repetition, position), made from its definition when absent.
    HL7Object *getObjectSafe(std::uint64_t repetition, std::uint64_t position);
    /// The child at (repetition, position) or null; makes nothing.
    HL7Object *getObject(std::uint64_t repetition, std::uint64_t position) const;
    /// Gives an object without storage its first storage and every child of it.
    void initByDefault();
    /// Text of a data element's first occurrence.
    QString getData() const;
    /// Replaces the text of a data element's first occurrence.
    void setData(const QString &text);
    /// Links the source child (a data element) to the destination child (a data
    /// element) of repetition 0, making both if needed; returns the destination.
    HL7Object *linkObjects(std::uint64_t sourcePosition, std::uint64_t destinationPosition);

    std::uint64_t storageCount() const { return std::uint64_t(storages.size()); }
    bool isEmpty() const { return storages.empty(); }
    void clearStorages();

    // Fixed-position readers: getObjectN(r) == getObjectSafe(r, N).
    HL7Object *getObject0(std::uint64_t r = 0) { return getObjectSafe(r, 0); }
    HL7Object *getObject1(std::uint64_t r = 0) { return getObjectSafe(r, 1); }
    HL7Object *getObject2(std::uint64_t r = 0) { return getObjectSafe(r, 2); }
    HL7Object *getObject3(std::uint64_t r = 0) { return getObjectSafe(r, 3); }
    HL7Object *getObject4(std::uint64_t r = 0) { return getObjectSafe(r, 4); }
    HL7Object *getObject5(std::uint64_t r = 0) { return getObjectSafe(r, 5); }
    HL7Object *getObject6(std::uint64_t r = 0) { return getObjectSafe(r, 6); }
    HL7Object *getObject7(std::uint64_t r = 0) { return getObjectSafe(r, 7); }
    HL7Object *getObject8(std::uint64_t r = 0) { return getObjectSafe(r, 8); }
    HL7Object *getObject9(std::uint64_t r = 0) { return getObjectSafe(r, 9); }
    HL7Object *getObject10(std::uint64_t r = 0) { return getObjectSafe(r, 10); }
    HL7Object *getObject11(std::uint64_t r = 0) { return getObjectSafe(r, 11); }
    HL7Object *getObject17(std::uint64_t r = 0) { return getObjectSafe(r, 17); }

    /// Makes the child of definition `index` into slot `index` of `storage`.
    HL7Object *createObject(Storage *storage, std::uint64_t index);

    /// Owned occurrences in order (room for one without a heap allocation).
    using StorageList = QVarLengthArray<Storage *, 1>;

    HL7ObjectDefinition definition;
    StorageList storages;
    HL7ObjectKind kind;
    Storage *owner = nullptr;
    HL7Object *link = nullptr;
    HL7DefinitionList definitions;

private:
    // Most objects occur once: their first storage lives inside the object.
    Storage m_firstStorage;
    bool m_firstStorageInUse = false;
};

/// The first object below `object`, depth first in index order, whose typeName
/// equals `typeName`, or null. Children made only for the search are destroyed
/// again, so a miss leaves the tree as it was; a hit keeps the path to it.
HL7Object *findSegment(HL7Object *object, const QString &typeName);

/// The text at field `field`, component `component`, sub-component `sub` (all
/// 0-based) of repetition `repetition` of `segment`, read from the first
/// repetition of the field and of each component; empty when absent. A
/// primitive field or component is its whole text, read only where the path
/// asks for its first part. The HL7 null value (two double quotes) reads as
/// empty. Makes nothing in the tree, so it is safe on any parsed message.
QString fieldText(const HL7Object *segment, std::uint64_t repetition, int field, int component = 0, int sub = 0);

} // namespace HL7

/// Base of the primitive data elements (kind DataElement, one empty storage).
struct HL7DataElement : HL7::HL7Object
{
    HL7DataElement() : HL7Object(HL7::DataElement, nullptr) {}
};

/// Base of the composite data types.
struct HL7Data : HL7::HL7Object
{
    HL7Data() : HL7Object(HL7::Data, nullptr) {}
};

/// Base of the segments.
struct HL7Segment : HL7::HL7Object
{
    HL7Segment() : HL7Object(HL7::Segment, nullptr) {}
};

/// Base of the segment groups.
struct HL7Group : HL7::HL7Object
{
    HL7Group() : HL7Object(HL7::Group, nullptr) {}
};

/// Base of the message structures.
struct HL7Message : HL7::HL7Object
{
    HL7Message() : HL7Object(HL7::Message, nullptr) {}
};
