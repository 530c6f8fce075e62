#pragma once

#include <QChar>
#include <QStringView>

namespace HL7 {

struct HL7Object;

/// The separator characters of one message and the depth at which the codec
/// currently works. Passed by value.
///
/// `characters` holds, in level order, the segment terminator (CR), the field,
/// component and sub-component separators; `level` names the one that applies
/// at the current depth: 0 segments, 1 fields, 2 components, 3 sub-components.
/// The repetition separator and the escape character complete the set. The
/// defaults are the standard "|^~\&"; fromEncoding() takes the set a message
/// declares in MSH-1 and MSH-2.
struct Delimiter
{
    QChar characters[4] = {QChar(u'\r'), QChar(u'|'), QChar(u'^'), QChar(u'&')};
    int level = 0;
    QChar repetition = QChar(u'~');
    QChar escape = QChar(u'\\');

    /// Level from the object's kind: Message 0, Segment 1, Data 2; other kinds
    /// keep the level. Throws on a null object.
    void config(const HL7Object *object);
    /// The same characters one level deeper; throws below the sub-component level.
    Delimiter next() const;
    /// The separator of the current level; throws for a level outside 0-3.
    QChar character() const;

    /// The set declared by a message: field separator from MSH-1 and component,
    /// repetition, escape and sub-component characters from MSH-2, each falling
    /// back to its standard character when missing.
    static Delimiter fromEncoding(QChar fieldSeparator, QStringView encodingCharacters);
    /// True when the character is one of the separators or the escape character.
    bool isSpecial(QChar c) const
    {
        return c == characters[1] || c == characters[2] || c == characters[3] || c == repetition
            || c == escape;
    }
};

} // namespace HL7
