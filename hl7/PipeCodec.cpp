/*
 * Reads pipe-delimited HL7 text into the message object tree and writes the tree back as text.
 * Reading takes the separators from the first MSH line, cuts lines and fields as views, lets a
 * SegmentPlacer choose the segment object and fills fields, components and sub-components level by
 * level; writing walks the tree down the same levels. Both directions share the verbatim flag,
 * which marks a leaf stored with its separators uncut. The views point into the source text, which
 * must stay alive and unchanged until the parse ends. Wrong object kinds and unusable text end in
 * an HL7Exception.
 */
#include "hl7/PipeCodec.h"

#include <cstdint>
#include <optional>

#include <QVarLengthArray>

#include "hl7/EscapeSequences.h"
#include "hl7/MessageText.h"
#include "hl7/SegmentPlacer.h"

namespace HL7 {
namespace {

// Which separator and escape characters a text holds, as bits.
enum SpecialBits : unsigned {
    kFieldBit = 1,
    kComponentBit = 2,
    kSubComponentBit = 4,
    kRepetitionBit = 8,
    kEscapeBit = 16,
    // The field and escape bits are left out: this mask asks whether a field has structure below
    // the field level.
    kSeparatorBits = kComponentBit | kSubComponentBit | kRepetitionBit,
};

// The special characters of one message, looked up by character. Made once
// per parse, so the parts of a text are cut and classified in one pass instead
// of searching them again for each kind of separator.
class SpecialCharacters
{
public:
    explicit SpecialCharacters(const Delimiter &d) : m_d(d)
    {
        const QChar specials[] = {d.characters[1], d.characters[2], d.characters[3],
                                  d.repetition, d.escape};
        const unsigned bits[] = {kFieldBit, kComponentBit, kSubComponentBit, kRepetitionBit,
                                 kEscapeBit};
        // A special character in ASCII gets a table entry; one outside clears m_allAscii, so that
        // characters from 128 up are compared one by one. The bits are ORed, which keeps both
        // roles when a message declares one character for two.
        for (int i = 0; i < 5; ++i) {
            if (specials[i].unicode() < 128)
                m_ascii[specials[i].unicode()] |= std::uint8_t(bits[i]);
            else
                m_allAscii = false;
        }
    }

    unsigned of(QChar c) const
    {
        const char16_t u = c.unicode();
        if (u < 128)
            return m_ascii[u];
        // When the specials are all ASCII, a character such as é cannot be one of them and needs
        // no comparison.
        return m_allAscii ? 0 : slowOf(c);
    }

    unsigned of(QStringView text) const
    {
        unsigned bits = 0;
        for (QChar c : text)
            bits |= of(c);
        return bits;
    }

private:
    unsigned slowOf(QChar c) const
    {
        unsigned bits = 0;
        if (c == m_d.characters[1])
            bits |= kFieldBit;
        if (c == m_d.characters[2])
            bits |= kComponentBit;
        if (c == m_d.characters[3])
            bits |= kSubComponentBit;
        if (c == m_d.repetition)
            bits |= kRepetitionBit;
        if (c == m_d.escape)
            bits |= kEscapeBit;
        return bits;
    }

    Delimiter m_d;
    std::uint8_t m_ascii[128] = {};
    bool m_allAscii = true;
};

// A part of a text and the special characters it holds.
struct Part
{
    QStringView text;
    unsigned specials = 0;
};

// Walks the parts of a text cut at one character, with the clean-up rules of
// splitString (leading LF dropped, enclosing quotes stripped when asked). With
// a table of special characters, each part also tells which it holds.
class PartCursor
{
public:
    PartCursor(QStringView text, QChar separator, const ParseOptions &options,
               const SpecialCharacters *specials = nullptr)
        : m_text(text), m_specials(specials), m_separator(separator), m_done(text.isEmpty()),
          m_strip(options.stripEnclosingQuotes)
    {
    }

    bool next(QStringView &part)
    {
        unsigned ignored;
        return next(part, ignored);
    }

    // Gives the next part, or false once the last one has been given. An empty text has no parts
    // at all, while A^^B has three and A^ has two, the second empty.
    bool next(QStringView &part, unsigned &specials)
    {
        if (m_done)
            return false;
        qsizetype end;
        specials = 0;
        // With a table, one walk both finds the separator and gathers the bits of the characters
        // before it. Reaching the end is turned into -1, the value indexOf gives, so both branches
        // meet in the same test below.
        if (m_specials) {
            const QChar *data = m_text.data();
            const qsizetype n = m_text.size();
            end = m_pos;
            while (end < n && data[end] != m_separator)
                specials |= m_specials->of(data[end++]);
            if (end == n)
                end = -1;
        } else {
            end = m_text.indexOf(m_separator, m_pos);
        }
        if (end < 0) {
            part = m_text.mid(m_pos);
            m_done = true;
        } else {
            part = m_text.mid(m_pos, end - m_pos);
            m_pos = end + 1;
        }
        const qsizetype before = part.size();
        part = cleanedUp(part, m_strip);
        // Only a message that makes a line feed or a quote special needs the
        // bits again once they are cut off.
        if (m_specials && part.size() != before
            && (m_specials->of(QChar(u'\n')) | m_specials->of(QChar(u'"'))))
            specials = m_specials->of(part);
        return true;
    }

    /// The part without a leading LF and, when asked, without enclosing quotes.
    static QStringView cleanedUp(QStringView part, bool strip)
    {
        // Lines are cut at CR, so with CR LF line ends each later line begins with the LF; left in
        // place it would become part of the segment name. One LF is removed, and before the quotes
        // are looked at, since it would hide an opening quote.
        if (!part.isEmpty() && part.front() == QChar(u'\n'))
            part = part.mid(1);
        // The size test keeps a lone quote from counting as both the opening and the closing one;
        // two quotes alone become the empty text.
        if (strip && part.size() >= 2 && part.front() == QChar(u'"')
            && part.back() == QChar(u'"'))
            part = part.mid(1, part.size() - 2);
        return part;
    }

private:
    QStringView m_text;
    const SpecialCharacters *m_specials;
    QChar m_separator;
    qsizetype m_pos = 0;
    bool m_done;
    bool m_strip;
};

void splitView(QStringView text, QChar separator, std::vector<QStringView> &parts,
               const ParseOptions &options)
{
    parts.clear();
    PartCursor cursor(text, separator, options);
    QStringView part;
    while (cursor.next(part))
        parts.push_back(part);
}

// The fields of one line; segments hold fewer than 64 fields, so the list of a
// whole parse lives on the stack.
using FieldList = QVarLengthArray<Part, 64>;

void splitParts(QStringView text, QChar separator, FieldList &parts,
                const ParseOptions &options, const SpecialCharacters &specials)
{
    // The caller reuses one list for all lines; resize(0) drops the old parts and keeps the
    // storage.
    parts.resize(0);
    PartCursor cursor(text, separator, options, &specials);
    Part part;
    while (cursor.next(part.text, part.specials))
        parts.push_back(part);
}

// The plain text of a part: escape sequences decoded when it holds any.
QString plainText(const Part &part, const Delimiter &d)
{
    // Decoding comes after cutting, so a separator that was sent escaped becomes plain content
    // here and can no longer split the value.
    return (part.specials & kEscapeBit) ? decodeEscapes(part.text, d) : part.text.toString();
}

// True when cutting `text` at a separator that it does not hold would give the
// text itself: it is not empty and the clean-up would leave it as it is.
bool cutGivesItself(const Part &text, const ParseOptions &options)
{
    // Comparing sizes is enough, because the clean-up does nothing but cut characters off the
    // ends. An empty text is excluded because a cursor gives no part for it.
    return !text.text.isEmpty()
        && PartCursor::cleanedUp(text.text, options.stripEnclosingQuotes).size()
        == text.text.size();
}

// What one parse needs at every level.
struct ParseContext
{
    // The first two members are references, so a context must not outlive the parse call that made
    // it.
    const ParseOptions &options;
    const SpecialCharacters &specials;
    bool lenient;
};

void setLeaf(HL7Object *element, const Part &part, const Delimiter &d)
{
    HL7StorageData *data = element->storages.front();
    // A primitive component given sub-components keeps them as received.
    if (d.level == 2 && (part.specials & kSubComponentBit)) {
        // The text is stored raw, with its escape sequences undecoded, and verbatim makes
        // writeValue send it as it is: A&B goes out again as A&B and not with the & escaped.
        data->value = part.text.toString();
        data->verbatim = true;
    } else {
        data->value = plainText(part, d);
    }
}

// A composite below the sub-component level: the text is the value of its first
// component (and of that one's first, should it be composite as well).
void fillFirstComponent(HL7Object *data, const Part &part, const Delimiter &d)
{
    data->clearStorages();
    HL7Object::Storage *storage = data->addNewStorage();
    // The recursion ends at the first component that is a data element. d is handed on unchanged:
    // fillData comes here only from level 3 on, so setLeaf takes its decoding branch.
    HL7Object *first = data->createObject(storage, 0);
    if (first->kind == DataElement)
        setLeaf(first, part, d);
    else if (first->kind == Data)
        fillFirstComponent(first, part, d);
    else
        throw HL7Exception("pipeToData: invalid object");
}

// Fills a composite from its text. A call with repetitionPart false empties the object first; if
// the definition repeats, it then calls itself once per repetition with the flag set. Those inner
// calls add one storage each and must not clear, or A~B would end with B alone instead of two
// storages. After that the text is cut at the separator of d's level and nested composites are
// filled one level further down.
void fillData(HL7Object *object, const Part &text, const Delimiter &d, bool repetitionPart,
              const ParseContext &context)
{
    if (!object)
        throw HL7Exception("pipeToData: invalid pointer.");
    if (!repetitionPart)
        object->clearStorages();
    if (object->definition.repeating && !repetitionPart) {
        if (!(text.specials & kRepetitionBit) && cutGivesItself(text, context.options)) {
            // One repetition, the text itself: no second pass over it.
            fillData(object, text, d, true, context);
            return;
        }
        PartCursor repetitions(text.text, d.repetition, context.options, &context.specials);
        Part part;
        while (repetitions.next(part.text, part.specials))
            fillData(object, part, d, true, context);
        return;
    }
    if (text.text.isEmpty()) {
        // An empty repetition between two others keeps its place.
        if (repetitionPart)
            object->addNewStorage();
        return;
    }
    HL7Object::Storage *storage = object->addNewStorage();
    const QChar separator = d.character();
    unsigned separatorBit = 0;
    // Levels 1 to 3 have a bit in the table. At another level separatorBit stays 0, which rules
    // out the shortcut below and leaves the cutting to the cursor.
    switch (d.level) {
    case 1: separatorBit = kFieldBit; break;
    case 2: separatorBit = kComponentBit; break;
    case 3: separatorBit = kSubComponentBit; break;
    default: break;
    }
    // A text without this level's separator, such as 12345, is its own single component. The loop
    // then runs exactly once on the text with its known bits, and the cursor never scans it.
    const bool whole = separatorBit != 0 && !(text.specials & separatorBit)
        && cutGivesItself(text, context.options);
    PartCursor cursor(text.text, separator, context.options, &context.specials);
    Part part;
    std::size_t position = 0;
    for (bool more = whole || cursor.next(part.text, part.specials); more;
         more = !whole && cursor.next(part.text, part.specials)) {
        if (whole)
            part = text;
        // More components than the type defines. The test comes before the one for an empty part,
        // so an empty surplus counts too: for a type with two components, A^B^ throws when strict,
        // and loses its third part when lenient or when the type is listed in the options.
        if (position >= storage->items.size()) {
            if (context.lenient || context.options.isLenientType(QString(object->typeName())))
                break;
            throw HL7Exception("pipeToData: can't parse string, invalid object.");
        }
        // An empty component makes no object but still uses up its position, so in A^^B the B
        // lands at position 2.
        if (!part.text.isEmpty()) {
            HL7Object *component = object->createObject(storage, position);
            if (component->kind == DataElement) {
                setLeaf(component, part, d);
            } else if (component->kind == Data) {
                // At level 2 a composite component is cut again at the sub-component separator. At
                // level 3 the notation has no finer separator, so the whole part goes into the
                // first leaf.
                if (d.level >= 3)
                    fillFirstComponent(component, part, d);
                else
                    fillData(component, part, d.next(), false, context);
            } else {
                throw HL7Exception("pipeToData: invalid object");
            }
        }
        ++position;
    }
}

bool isMsh(const HL7Object *segment)
{
    return segment->typeName() == QLatin1String("MSH");
}

void fillSegment(HL7Object *segment, const Part *fields, std::size_t count, bool lenient,
                 const Delimiter &d, const ParseOptions &options,
                 const SpecialCharacters &specials)
{
    if (!segment)
        throw HL7Exception("pipeToSegment: invalid pointer.");
    if (segment->kind != Segment)
        throw HL7Exception("pipeToSegment: invalid parameter type.");
    // A repeating segment keeps its earlier storages, so that each further line of the same type
    // adds an occurrence; for any other segment the last line replaces what was there.
    if (!segment->definition.repeating)
        segment->clearStorages();
    HL7Object::Storage *storage = segment->addNewStorage();
    if (!storage)
        throw HL7Exception("pipeToSegment: Can't add new fields.");
    // fields[0] must be the segment's own name. This guards callers that pick the segment object
    // themselves against filling it from another type's line.
    if (count == 0 || fields[0].text != segment->typeName())
        throw HL7Exception("pipeToSegment: invalid name.");
    std::size_t first = 0;
    const bool msh = isMsh(segment);
    // The character after the name MSH is MSH-1 itself and was used up by the cutting, so it is
    // put back from the delimiters. The header is then read leniently whatever the caller asked,
    // and first shifts the received fields by one position.
    if (msh) {
        segment->createObject(storage, 0)->storages.front()->value = QString(d.characters[1]);
        lenient = true;
        first = 1;
    }
    // The fields are already cut, so filling goes on at level 2, where the text is cut at the
    // component separator.
    const Delimiter componentLevel = [&] {
        Delimiter c = d;
        c.level = 2;
        return c;
    }();
    const ParseContext context{options, specials, lenient};
    for (std::size_t i = 1; i < count; ++i) {
        // In a PID line fields[3] goes to position 2, which is PID-3; in an MSH line fields[8]
        // goes to position 8, which is MSH-9.
        const std::size_t position = first + i - 1;
        if (position >= storage->items.size()) {
            if (lenient)
                break;
            throw HL7Exception("pipeToSegment: invalid pipe or object.");
        }
        const Part &text = fields[i];
        if (text.text.isEmpty())
            continue;
        HL7Object *field = segment->createObject(storage, position);
        if (field->kind == DataElement) {
            HL7StorageData *data = field->storages.front();
            // MSH-2 declares the separators, so its characters are content and must not be decoded
            // as escapes. Another primitive field that holds component, sub-component or
            // repetition separators is kept whole, as the model has no place for its parts, and is
            // later written back unescaped.
            if ((msh && position == 1) || (text.specials & kSeparatorBits)) {
                data->value = text.text.toString();
                data->verbatim = true;
            } else {
                data->value = plainText(text, d);
            }
        } else if (field->kind == Data) {
            fillData(field, text, componentLevel, false, context);
        }
    }
}

// The separators that the first MSH line of a text declares.
Delimiter delimiterOfText(QStringView text)
{
    // Line ends before the header are skipped. A text that does not begin with MSH and a separator
    // is read with the default delimiters.
    qsizetype start = 0;
    while (start < text.size() && (text[start] == QChar(u'\r') || text[start] == QChar(u'\n')))
        ++start;
    const QStringView line = text.mid(start);
    if (line.size() < 4 || !line.startsWith(QLatin1String("MSH")))
        return Delimiter();
    const QChar separator = line[3];
    // MSH-2 runs from the fifth character to the next field separator or CR: in MSH|^~\&|LAB the
    // separator is | and the encoding text ^~\&.
    qsizetype end = 4;
    while (end < line.size() && line[end] != separator && line[end] != QChar(u'\r'))
        ++end;
    return Delimiter::fromEncoding(separator, line.mid(4, end - 4));
}

// The separators that an MSH occurrence carries in MSH-1 and MSH-2.
Delimiter delimiterOfMsh(const HL7Object::Storage *storage, const Delimiter &fallback)
{
    // Either field may be absent when the header was not filled completely, so both the item and
    // its content are checked before front() is taken.
    const HL7Object *msh1 = storage->items.size() > 0 ? storage->items[0] : nullptr;
    const HL7Object *msh2 = storage->items.size() > 1 ? storage->items[1] : nullptr;
    const QString sep = msh1 && !msh1->isEmpty() ? msh1->storages.front()->value : QString();
    const QString enc = msh2 && !msh2->isEmpty() ? msh2->storages.front()->value : QString();
    if (sep.isEmpty() && enc.isEmpty())
        return fallback;
    // If MSH-1 alone is missing, the fallback supplies the field separator while the other
    // characters still come from the header's MSH-2.
    return Delimiter::fromEncoding(sep.isEmpty() ? fallback.characters[1] : sep[0], enc);
}

void writeValue(const HL7StorageData *data, QString &out, const Delimiter &d)
{
    // A verbatim value still has its separators and escape sequences as received; escaping it
    // again would turn structure into content.
    if (data->verbatim)
        out += data->value;
    else
        appendEscaped(out, data->value, d);
}

void writeFirstLeaf(const HL7Object *object, QString &out, const Delimiter &d)
{
    // The counterpart of fillFirstComponent: just the first component of the first occurrence is
    // written, since no separator is left to set others apart.
    if (object->isEmpty() || object->storages.front()->items.empty())
        return;
    const HL7Object *first = object->storages.front()->items.front();
    if (!first || first->isEmpty())
        return;
    if (first->kind == DataElement)
        writeValue(first->storages.front(), out, d);
    else if (first->kind == Data)
        writeFirstLeaf(first, out, d);
}

std::size_t lastPresent(const HL7Object::Storage *storage)
{
    // The result is one past the last item present, so absent items at the end cost no separators:
    // with A, null, B, null it is 3 and the text becomes A^^B.
    std::size_t end = storage->items.size();
    while (end > 0 && !storage->items[end - 1])
        --end;
    return end;
}

void writeComponents(const HL7Object::Storage *storage, QString &out, const Delimiter &inner)
{
    const std::size_t end = lastPresent(storage);
    const QChar separator = inner.character();
    for (std::size_t position = 0; position < end; ++position) {
        if (position > 0)
            out += separator;
        const HL7Object *component = storage->items[position];
        if (!component)
            continue;
        if (component->kind == Data) {
            // inner is the level whose separator joins these components. At level 2 a nested
            // composite can step down once more through dataToPipe; from level 3 on, only its
            // first leaf can be written.
            if (inner.level >= 3)
                writeFirstLeaf(component, out, inner);
            else
                dataToPipe(component, out, inner);
        } else if (component->kind == DataElement) {
            dataelementToPipe(component, out, inner);
        } else {
            throw HL7Exception("segToPipe: invalid type in segment.");
        }
    }
}

void writeSegmentLike(const HL7Object *child, QString &out, const Delimiter &d, bool inGroup)
{
    // groupToPipe calls back here for its children, so groups may nest to any depth. inGroup does
    // no more than choose the exception text.
    if (child->kind == Group)
        groupToPipe(child, out, d);
    else if (child->kind == Segment)
        segToPipe(child, out, d);
    else
        throw HL7Exception(inGroup ? "groupToPipe: invalid type in group."
                                   : "msgToPipe: invalid object type.");
}

} // namespace

int splitString(const QString &text, QChar c, QStringList &parts, const ParseOptions &options)
{
    // An empty text returns 0 and leaves parts as it was passed in, so callers must go by the
    // returned count. Otherwise the list is replaced.
    if (text.isEmpty())
        return 0;
    std::vector<QStringView> views;
    splitView(text, c, views, options);
    parts.clear();
    for (QStringView v : views)
        parts.append(v.toString());
    return parts.size();
}

void msgToPipe(const HL7Object *message, QString &out)
{
    if (!message)
        throw HL7Exception("msgToPipe: invalid pointer");
    if (message->kind != Message)
        throw HL7Exception("msgToPipe: invalid type");
    if (message->storageCount() != 1)
        throw HL7Exception("msgToPipe: invalid message.");
    out.resize(0); // keeps the capacity of a reused output text
    Delimiter d;
    // The separators must be known before the first segment is written, so a filled MSH is looked
    // for among the message's direct children first. Without one the default delimiters are used.
    for (const HL7Object *child : message->storages.front()->items) {
        if (child && child->kind == Segment && isMsh(child) && !child->isEmpty()) {
            d = delimiterOfMsh(child->storages.front(), d);
            break;
        }
    }
    for (const HL7Object *child : message->storages.front()->items) {
        if (child)
            writeSegmentLike(child, out, d, false);
    }
}

void groupToPipe(const HL7Object *group, QString &out, const Delimiter &d)
{
    if (!group)
        throw HL7Exception("groupToPipe: invalid pointer");
    if (group->kind != Group)
        throw HL7Exception("groupToPipe: invalid type");
    // One occurrence of the group is written completely before the next begins, which keeps the
    // segments that belong together side by side.
    for (const HL7Object::Storage *storage : group->storages) {
        for (const HL7Object *child : storage->items) {
            if (child)
                writeSegmentLike(child, out, d, true);
        }
    }
}

void segToPipe(const HL7Object *segment, QString &out, const Delimiter &given)
{
    if (!segment)
        throw HL7Exception("segToPipe: invalid pointer");
    if (segment->kind != Segment)
        throw HL7Exception("segToPipe: invalid type");
    const bool msh = isMsh(segment);
    const QLatin1String name = segment->typeName();
    for (const HL7Object::Storage *storage : segment->storages) {
        // A header is written with the separators it carries itself, so its declaration and its
        // text agree even when segToPipe is called directly with other delimiters.
        Delimiter d = msh ? delimiterOfMsh(storage, given) : given;
        d.config(segment);
        const QChar separator = d.character();
        // CR goes between segments, not after them: the output ends without one, and appending to
        // a text that already ends in CR adds no second.
        if (!out.isEmpty() && !out.endsWith(QChar(u'\r')))
            out += QChar(u'\r');
        out += name;
        out += separator;
        // MSH-1 is the separator just written after the name. Starting at position 1, with no
        // separator before it, gives MSH|^~\& instead of repeating the |.
        const std::size_t first = msh ? 1 : 0;
        const std::size_t end = lastPresent(storage);
        for (std::size_t position = first; position < end; ++position) {
            if (position > first)
                out += separator;
            const HL7Object *field = storage->items[position];
            if (!field)
                continue;
            if (field->kind == Data) {
                dataToPipe(field, out, d);
            } else if (field->kind == DataElement) {
                // Escaping MSH-2 would replace the very characters that tell the reader how to cut
                // the message.
                if (msh && position == 1) {
                    for (const HL7StorageData *data : field->storages)
                        out += data->value;
                } else {
                    dataelementToPipe(field, out, d);
                }
            } else {
                throw HL7Exception("segToPipe: invalid type in segment.");
            }
        }
    }
}

void dataToPipe(const HL7Object *data, QString &out, Delimiter d)
{
    if (!data)
        throw HL7Exception("dataToPipe: invalid pointer");
    if (data->kind != Data)
        throw HL7Exception("dataToPipe: invalid type");
    if (data->isEmpty())
        return;
    // d is the level at which the composite itself stands; its components are joined with the
    // separator one level further down.
    const Delimiter inner = d.next();
    bool firstOccurrence = true;
    for (const HL7Object::Storage *storage : data->storages) {
        // The separator is written even when an occurrence has no components, so A~~B, read into
        // three storages, comes out with its empty middle.
        if (!firstOccurrence)
            out += d.repetition;
        firstOccurrence = false;
        writeComponents(storage, out, inner);
    }
}

void dataelementToPipe(const HL7Object *element, QString &out, const Delimiter &d)
{
    if (!element)
        throw HL7Exception("dataelementToPipe: invalid pointer");
    if (element->kind != DataElement)
        throw HL7Exception("dataelementToPipe: invalid type");
    bool firstOccurrence = true;
    for (const HL7StorageData *data : element->storages) {
        if (!firstOccurrence)
            out += d.repetition;
        firstOccurrence = false;
        writeValue(data, out, d);
    }
}

std::unique_ptr<HL7_24::MSH> pipeToMSH(const QString &text, const ParseOptions &options)
{
    if (text.isEmpty())
        throw HL7Exception("pipeToMsg: invalid pipe value.");
    std::vector<QStringView> fields;
    PartCursor lines(text, QChar(u'\r'), options);
    QStringView line;
    while (lines.next(line)) {
        // A line that is not a header is cut at | merely to get its name for the checks below,
        // which then refuse it.
        const QChar separator = line.size() >= 4 && line.startsWith(QLatin1String("MSH"))
            ? line[3]
            : QChar(u'|');
        splitView(line, separator, fields, options);
        if (fields.empty())
            continue;
        if (fields[0].isEmpty())
            throw HL7Exception("pipeToMsg: can't find empty segment name.");
        if (fields[0] != QLatin1String("MSH"))
            throw HL7Exception("pipeToMsg: can't find MSH.");
        auto msh = std::make_unique<HL7_24::MSH>();
        msh->clearStorages();
        const Delimiter d = delimiterOfText(line);
        const SpecialCharacters specials(d);
        std::vector<Part> parts;
        parts.reserve(fields.size());
        // The fields were cut without a table, so their special characters are gathered now that
        // the line's delimiters are known.
        for (QStringView field : fields)
            parts.push_back({field, specials.of(field)});
        fillSegment(msh.get(), parts.data(), parts.size(), true, d, options, specials);
        return msh;
    }
    // Reached when the text holds nothing but blank lines. Null therefore means that no segment
    // was found, whereas a first segment other than MSH throws.
    return nullptr;
}

std::unique_ptr<HL7_24::MSH> pipeToMSH(const QByteArray &bytes, const ParseOptions &options)
{
    if (bytes.isEmpty())
        throw HL7Exception("pipeToMsg: invalid pipe value.");
    return pipeToMSH(decodeMessageText(bytes), options);
}

void pipeToMsg(HL7Object *message, const QString &text, const ParseOptions &options)
{
    if (!message)
        throw HL7Exception("pipeToMsg: invalid pointer.");
    if (message->kind != Message)
        throw HL7Exception("pipeToMsg: invalid parameter type.");
    if (text.isEmpty())
        throw HL7Exception("pipeToMsg: invalid pipe value.");
    message->clearStorages();
    const Delimiter d = delimiterOfText(text);
    // One table serves all lines, so a later MSH line in the same text does not change how the
    // text is cut.
    const SpecialCharacters specials(d);
    std::optional<SegmentPlacer> placer;
    FieldList fields;
    PartCursor lines(text, d.characters[0], options);
    QStringView line;
    while (lines.next(line)) {
        splitParts(line, d.characters[1], fields, options, specials);
        if (fields.isEmpty())
            continue;
        if (fields[0].text.isEmpty())
            throw HL7Exception("pipeToMsg: can't find empty segment name.");
        // The storage is added at the first line that has fields. A text of blank lines alone thus
        // leaves the message without one, and msgToPipe refuses such a message.
        if (!placer) {
            // Only what is received is made; getObjectSafe makes the rest on demand.
            message->addNewStorage();
            placer.emplace(message);
        }
        HL7Object *segment = placer->place(fields[0].text);
        if (!segment)
            continue; // a segment type the structure does not know
        // Lenient for all segments: fields and components beyond the definition are dropped, so a
        // sender with longer segments does not make the whole message fail.
        fillSegment(segment, fields.data(), fields.size(), true, d, options, specials);
    }
}

void pipeToMsg(HL7Object *message, const QByteArray &bytes, const ParseOptions &options)
{
    // Empty bytes go through the text overload as well, so the pointer and type checks come first
    // and the same exceptions are thrown.
    if (bytes.isEmpty()) {
        pipeToMsg(message, QString(), options);
        return;
    }
    pipeToMsg(message, decodeMessageText(bytes), options);
}

void pipeToSegment(HL7Object *segment, const QStringList &fields, bool lenient, const Delimiter &d,
                   const ParseOptions &options)
{
    const SpecialCharacters specials(d);
    std::vector<Part> parts;
    parts.reserve(std::size_t(fields.size()));
    // The list is taken as already cut: fields[0] must be the segment name, and whole fields get
    // no clean-up here. The parts are views of the caller's strings.
    for (const QString &field : fields)
        parts.push_back({field, specials.of(field)});
    fillSegment(segment, parts.data(), parts.size(), lenient, d, options, specials);
}

void pipeToData(HL7Object *object, const QString &text, Delimiter d, bool repetitionPart,
                bool lenient, const ParseOptions &options)
{
    const SpecialCharacters specials(d);
    // d.level must match the text, 2 for a field that is to be cut into components. With
    // repetitionPart true the call adds one occurrence to those present instead of replacing them.
    fillData(object, {text, specials.of(text)}, d, repetitionPart, {options, specials, lenient});
}

} // namespace HL7
