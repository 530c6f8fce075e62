#include "hl7/PipeCodec.h"

#include <optional>

#include "hl7/EscapeSequences.h"
#include "hl7/MessageText.h"
#include "hl7/SegmentPlacer.h"

namespace HL7 {
namespace {

// Walks the parts of a text cut at one character, with the clean-up rules of
// splitString (leading LF dropped, enclosing quotes stripped when asked).
class PartCursor
{
public:
    PartCursor(QStringView text, QChar separator, const ParseOptions &options)
        : m_text(text), m_separator(separator), m_done(text.isEmpty()),
          m_strip(options.stripEnclosingQuotes)
    {
    }

    bool next(QStringView &part)
    {
        if (m_done)
            return false;
        const qsizetype end = m_text.indexOf(m_separator, m_pos);
        if (end < 0) {
            part = m_text.mid(m_pos);
            m_done = true;
        } else {
            part = m_text.mid(m_pos, end - m_pos);
            m_pos = end + 1;
        }
        if (!part.isEmpty() && part.front() == QChar(u'\n'))
            part = part.mid(1);
        if (m_strip && part.size() >= 2 && part.front() == QChar(u'"')
            && part.back() == QChar(u'"'))
            part = part.mid(1, part.size() - 2);
        return true;
    }

private:
    QStringView m_text;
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

bool holdsSeparators(QStringView text, const Delimiter &d)
{
    for (QChar c : text) {
        if (c == d.characters[2] || c == d.characters[3] || c == d.repetition)
            return true;
    }
    return false;
}

void setLeaf(HL7Object *element, QStringView text, const Delimiter &d)
{
    HL7StorageData *data = element->storages.front();
    // A primitive component given sub-components keeps them as received.
    if (d.level == 2 && text.contains(d.characters[3])) {
        data->value = text.toString();
        data->verbatim = true;
    } else {
        data->value = decodeEscapes(text, d);
    }
}

// A composite below the sub-component level: the text is the value of its first
// component (and of that one's first, should it be composite as well).
void fillFirstComponent(HL7Object *data, QStringView text, const Delimiter &d)
{
    data->clearStorages();
    HL7Object::Storage *storage = data->addNewStorage();
    HL7Object *first = data->createObject(storage, 0);
    if (first->kind == DataElement)
        setLeaf(first, text, d);
    else if (first->kind == Data)
        fillFirstComponent(first, text, d);
    else
        throw HL7Exception("pipeToData: invalid object");
}

void fillData(HL7Object *object, QStringView text, const Delimiter &d, bool repetitionPart,
              bool lenient, const ParseOptions &options)
{
    if (!object)
        throw HL7Exception("pipeToData: invalid pointer.");
    if (!repetitionPart)
        object->clearStorages();
    if (object->definition.repeating && !repetitionPart) {
        PartCursor repetitions(text, d.repetition, options);
        QStringView part;
        while (repetitions.next(part))
            fillData(object, part, d, true, lenient, options);
        return;
    }
    if (text.isEmpty()) {
        // An empty repetition between two others keeps its place.
        if (repetitionPart)
            object->addNewStorage();
        return;
    }
    HL7Object::Storage *storage = object->addNewStorage();
    PartCursor cursor(text, d.character(), options);
    QStringView part;
    std::size_t position = 0;
    while (cursor.next(part)) {
        if (position >= storage->items.size()) {
            if (lenient || options.isLenientType(QString(object->typeName())))
                break;
            throw HL7Exception("pipeToData: can't parse string, invalid object.");
        }
        if (!part.isEmpty()) {
            HL7Object *component = object->createObject(storage, position);
            if (component->kind == DataElement) {
                setLeaf(component, part, d);
            } else if (component->kind == Data) {
                if (d.level >= 3)
                    fillFirstComponent(component, part, d);
                else
                    fillData(component, part, d.next(), false, lenient, options);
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

void fillSegment(HL7Object *segment, const QStringView *fields, std::size_t count, bool lenient,
                 const Delimiter &d, const ParseOptions &options)
{
    if (!segment)
        throw HL7Exception("pipeToSegment: invalid pointer.");
    if (segment->kind != Segment)
        throw HL7Exception("pipeToSegment: invalid parameter type.");
    if (!segment->definition.repeating)
        segment->clearStorages();
    HL7Object::Storage *storage = segment->addNewStorage();
    if (!storage)
        throw HL7Exception("pipeToSegment: Can't add new fields.");
    if (count == 0 || fields[0] != segment->typeName())
        throw HL7Exception("pipeToSegment: invalid name.");
    std::size_t first = 0;
    const bool msh = isMsh(segment);
    if (msh) {
        segment->createObject(storage, 0)->storages.front()->value = QString(d.characters[1]);
        lenient = true;
        first = 1;
    }
    const Delimiter componentLevel = [&] {
        Delimiter c = d;
        c.level = 2;
        return c;
    }();
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t position = first + i - 1;
        if (position >= storage->items.size()) {
            if (lenient)
                break;
            throw HL7Exception("pipeToSegment: invalid pipe or object.");
        }
        const QStringView text = fields[i];
        if (text.isEmpty())
            continue;
        HL7Object *field = segment->createObject(storage, position);
        if (field->kind == DataElement) {
            HL7StorageData *data = field->storages.front();
            if ((msh && position == 1) || holdsSeparators(text, d)) {
                data->value = text.toString();
                data->verbatim = true;
            } else {
                data->value = decodeEscapes(text, d);
            }
        } else if (field->kind == Data) {
            fillData(field, text, componentLevel, false, lenient, options);
        }
    }
}

// The separators that the first MSH line of a text declares.
Delimiter delimiterOfText(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && (text[start] == QChar(u'\r') || text[start] == QChar(u'\n')))
        ++start;
    const QStringView line = text.mid(start);
    if (line.size() < 4 || !line.startsWith(QLatin1String("MSH")))
        return Delimiter();
    const QChar separator = line[3];
    qsizetype end = 4;
    while (end < line.size() && line[end] != separator && line[end] != QChar(u'\r'))
        ++end;
    return Delimiter::fromEncoding(separator, line.mid(4, end - 4));
}

// The separators that an MSH occurrence carries in MSH-1 and MSH-2.
Delimiter delimiterOfMsh(const HL7Object::Storage *storage, const Delimiter &fallback)
{
    const HL7Object *msh1 = storage->items.size() > 0 ? storage->items[0] : nullptr;
    const HL7Object *msh2 = storage->items.size() > 1 ? storage->items[1] : nullptr;
    const QString sep = msh1 && !msh1->isEmpty() ? msh1->storages.front()->value : QString();
    const QString enc = msh2 && !msh2->isEmpty() ? msh2->storages.front()->value : QString();
    if (sep.isEmpty() && enc.isEmpty())
        return fallback;
    return Delimiter::fromEncoding(sep.isEmpty() ? fallback.characters[1] : sep[0], enc);
}

void writeValue(const HL7StorageData *data, QString &out, const Delimiter &d)
{
    if (data->verbatim)
        out += data->value;
    else
        appendEscaped(out, data->value, d);
}

void writeFirstLeaf(const HL7Object *object, QString &out, const Delimiter &d)
{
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
        Delimiter d = msh ? delimiterOfMsh(storage, given) : given;
        d.config(segment);
        const QChar separator = d.character();
        if (!out.isEmpty() && !out.endsWith(QChar(u'\r')))
            out += QChar(u'\r');
        out += name;
        out += separator;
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
    const Delimiter inner = d.next();
    bool firstOccurrence = true;
    for (const HL7Object::Storage *storage : data->storages) {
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
        fillSegment(msh.get(), fields.data(), fields.size(), true, delimiterOfText(line), options);
        return msh;
    }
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
    std::optional<SegmentPlacer> placer;
    std::vector<QStringView> fields;
    fields.reserve(64);
    PartCursor lines(text, d.characters[0], options);
    QStringView line;
    while (lines.next(line)) {
        splitView(line, d.characters[1], fields, options);
        if (fields.empty())
            continue;
        if (fields[0].isEmpty())
            throw HL7Exception("pipeToMsg: can't find empty segment name.");
        if (!placer) {
            // Only what is received is made; getObjectSafe makes the rest on demand.
            message->addNewStorage();
            placer.emplace(message);
        }
        HL7Object *segment = placer->place(fields[0]);
        if (!segment)
            continue; // a segment type the structure does not know
        fillSegment(segment, fields.data(), fields.size(), true, d, options);
    }
}

void pipeToMsg(HL7Object *message, const QByteArray &bytes, const ParseOptions &options)
{
    if (bytes.isEmpty()) {
        pipeToMsg(message, QString(), options);
        return;
    }
    pipeToMsg(message, decodeMessageText(bytes), options);
}

void pipeToSegment(HL7Object *segment, const QStringList &fields, bool lenient, const Delimiter &d,
                   const ParseOptions &options)
{
    std::vector<QStringView> views;
    views.reserve(std::size_t(fields.size()));
    for (const QString &field : fields)
        views.push_back(field);
    fillSegment(segment, views.data(), views.size(), lenient, d, options);
}

void pipeToData(HL7Object *object, const QString &text, Delimiter d, bool repetitionPart,
                bool lenient, const ParseOptions &options)
{
    fillData(object, text, d, repetitionPart, lenient, options);
}

} // namespace HL7
