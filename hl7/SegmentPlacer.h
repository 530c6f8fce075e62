#pragma once

#include <cstdint>
#include <vector>

#include <QStringView>

#include "hl7/HL7Object.h"

namespace HL7 {

/// Finds, for each received segment line in turn, the segment object of a
/// message structure that the line belongs to, following the order of the
/// structure as the lines arrive.
///
/// The placer keeps a cursor (the current position in the message and in each
/// group occurrence that it has entered). For a line it tries, in order:
/// 1. the segment just filled, when it repeats (a second OBX after an OBX);
/// 2. the positions after the cursor, innermost occurrence first and then
///    outwards, entering a group at any position when the group holds the
///    segment (so the second patient of ADT_A17 lands in the second PID);
/// 3. a new occurrence of a repeating group that holds the segment (a second
///    IN1 starts a second INSURANCE occurrence);
/// 4. when the line is out of order, the first position of that segment type in
///    the structure, depth first, in the last occurrence of each group.
/// A segment type that the structure lacks gives null; the codec skips it.
///
/// The message must have its first storage (initByDefault). Thread: one placer
/// per parse, on the parsing thread.
class SegmentPlacer
{
public:
    explicit SegmentPlacer(HL7Object *message);

    /// The segment object for a line of this segment type, or null.
    HL7Object *place(QStringView segmentName);

private:
    struct Frame
    {
        HL7Object *object;
        std::uint64_t repetition;
        std::int64_t index; // last filled child of this occurrence, -1 for none
    };

    HL7Object *forward(std::size_t level, std::int64_t from, QStringView name, bool reuseLast);

    std::vector<Frame> m_stack;
};

} // namespace HL7
