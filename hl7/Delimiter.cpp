/*
 * Keeps track of which separator applies as the codec goes down from message to sub-component.
 * config() sets the level from an object's kind, next() hands a deeper copy to the nested step and
 * leaves the caller's own level alone, and character() looks the separator up.
 */
#include "hl7/Delimiter.h"

#include "hl7/HL7Object.h"

namespace HL7 {

void Delimiter::config(const HL7Object *object)
{
    if (!object)
        throw HL7Exception("Delimiter::config() invalid parameter.");
    switch (object->kind) {
    case Message: level = 0; break;
    case Segment: level = 1; break;
    case Data: level = 2; break;
    // The level reached through next() survives here.
    default: break;
    }
}

Delimiter Delimiter::next() const
{
    // Level 2 may still step to 3, the last index of characters.
    if (level >= 3)
        throw HL7Exception("Delimiter::next() invalid object structure.");
    Delimiter deeper = *this;
    ++deeper.level;
    return deeper;
}

QChar Delimiter::character() const
{
    if (level < 0 || level > 3)
        throw HL7Exception("Delimiter: invalid index.");
    return characters[level];
}

Delimiter Delimiter::fromEncoding(QChar fieldSeparator, QStringView encodingCharacters)
{
    Delimiter d;
    if (!fieldSeparator.isNull())
        d.characters[1] = fieldSeparator;
    // Each position is tested by itself, so a short declaration such as "^~" sets component and
    // repetition and leaves the escape and sub-component defaults.
    if (encodingCharacters.size() > 0)
        d.characters[2] = encodingCharacters[0];
    if (encodingCharacters.size() > 1)
        d.repetition = encodingCharacters[1];
    if (encodingCharacters.size() > 2)
        d.escape = encodingCharacters[2];
    if (encodingCharacters.size() > 3)
        d.characters[3] = encodingCharacters[3];
    return d;
}

} // namespace HL7
