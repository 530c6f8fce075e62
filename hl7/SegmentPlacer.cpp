/*
 * Walks a message structure to find where a segment line goes, keeping its position in m_stack:
 * frame 0 is the message, and each further frame is a group occurrence inside the one before.
 * place() chooses where to search; forward() searches and moves the cursor only once it has a
 * match. Both consult the cached type information first, so groups are created only on the path to
 * a segment.
 */
#include "hl7/SegmentPlacer.h"

#include <unordered_map>

namespace HL7 {
namespace {

// What the placer needs to know about a child type without making the child:
// its type name and kind and, for a group, the types of its children. Learnt
// once per thread by making one object of the type.
struct TypeInfo
{
    QLatin1String typeName;
    HL7ObjectKind kind = DataElement;
    std::vector<HL7ObjectFactory> children;
};

const TypeInfo &typeInfo(HL7ObjectFactory factory)
{
    thread_local std::unordered_map<HL7ObjectFactory, TypeInfo> cache;
    auto it = cache.find(factory);
    if (it != cache.end())
        return it->second;
    std::unique_ptr<HL7Object> sample(factory());
    TypeInfo info;
    info.typeName = sample->typeName();
    info.kind = sample->kind;
    if (info.kind == Group || info.kind == Message) {
        for (const HL7ObjectDefinition &def : sample->definitions)
            info.children.push_back(def.factory);
    }
    // References to map elements survive rehashing, so holdsSegment() can keep one while its
    // recursion adds more types.
    return cache.emplace(factory, std::move(info)).first->second;
}

bool holdsSegment(const TypeInfo &group, QStringView name)
{
    for (HL7ObjectFactory child : group.children) {
        const TypeInfo &info = typeInfo(child);
        if (info.kind == Segment ? info.typeName == name
                                 : (info.kind == Group && holdsSegment(info, name)))
            return true;
    }
    return false;
}

} // namespace

SegmentPlacer::SegmentPlacer(HL7Object *message)
{
    m_stack.push_back({message, 0, -1});
}

HL7Object *SegmentPlacer::forward(std::size_t level, std::int64_t from, QStringView name,
                                  bool reuseLast)
{
    // A copy, because the push_back below may reallocate m_stack.
    const Frame frame = m_stack[level];
    const HL7DefinitionList &defs = frame.object->definitions;
    for (std::size_t j = std::size_t(from); j < defs.size(); ++j) {
        const TypeInfo &info = typeInfo(defs[j].factory);
        if (info.kind == Segment) {
            if (info.typeName != name)
                continue;
            m_stack.resize(level + 1);
            m_stack[level].index = std::int64_t(j);
            return frame.object->getObjectSafe(frame.repetition, j);
        }
        if (info.kind != Group || !holdsSegment(info, name))
            continue;
        HL7Object *group = frame.object->getObjectSafe(frame.repetition, j);
        // Coming to a group from before it starts a new occurrence; only an
        // out-of-order line goes back into the last one.
        if (group->isEmpty() || (group->definition.repeating && !reuseLast))
            group->addNewStorage();
        m_stack.resize(level + 1);
        m_stack[level].index = std::int64_t(j);
        m_stack.push_back({group, group->storageCount() - 1, -1});
        // Cannot fail: holdsSegment() has just found the name below this group.
        return forward(level + 1, 0, name, reuseLast);
    }
    return nullptr;
}

HL7Object *SegmentPlacer::place(QStringView name)
{
    const Frame &top = m_stack.back();
    if (top.index >= 0) {
        HL7Object *current = top.object->getObject(top.repetition, std::uint64_t(top.index));
        if (current && current->definition.repeating && current->typeName() == name)
            return current;
    }
    // Each level tries its later positions, then a new occurrence of its own group, before moving
    // outwards; a repeating inner group therefore wins over a later match outside it. With
    // INSURANCE holding IN1 at 0 and the cursor at repetition 0, index 0, a second IN1 finds
    // nothing from 1 on, so repetition 1 is added and searched from 0.
    for (std::size_t level = m_stack.size(); level-- > 0;) {
        if (HL7Object *segment = forward(level, m_stack[level].index + 1, name, false))
            return segment;
        Frame &frame = m_stack[level];
        if (level > 0 && frame.object->definition.repeating
            && holdsSegment(typeInfo(frame.object->definition.factory), name)) {
            // Deeper frames belong to the occurrence being left.
            m_stack.resize(level + 1);
            m_stack[level].object->addNewStorage();
            m_stack[level].repetition = m_stack[level].object->storageCount() - 1;
            m_stack[level].index = -1;
            return forward(level, 0, name, false);
        }
    }
    const std::vector<Frame> saved = m_stack;
    m_stack.resize(1);
    if (HL7Object *segment = forward(0, 0, name, true))
        return segment;
    // An unknown segment must not move the cursor, or the next line would be placed from the
    // message level instead of the current group.
    m_stack = saved;
    return nullptr;
}

} // namespace HL7
