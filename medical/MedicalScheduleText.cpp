// The ward schedule's stored form as JSON text, written and read directly:
// MedicalSchedule::saveText and loadText, MedicalRecord::saveText, and
// storedCopy(), the copy that a save and load of that form amounts to.
//
// The writer gives byte for byte what QJsonDocument writes in compact form for
// the objects of save() (keys in their sorted order). The reader takes the
// form the writer gives (unknown keys passed over); anything else (keys of
// earlier versions, values of another type, a key twice) it leaves to load()
// through QJsonDocument, so that every schedule reads as it always did.

#include "medical/MedicalSchedule.h"

#include "app/JsonText.h"
#include "document/Shape.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <limits>

// The helpers have names of their own: the folder compiles in unity batches.
namespace ScheduleForm {

using JsonText::appendString;
using JsonKind = JsonText::Reader::Kind;

void appendUuids(QByteArray &out, const QList<QUuid> &ids)
{
    out += '[';
    for (int i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"';
        out += ids.at(i).toByteArray(QUuid::WithoutBraces);
        out += '"';
    }
    out += ']';
}

// The key of an imported text as the stored form keeps it: its category
// number, 0 for a key that is none.
int importedType(const QString &key)
{
    return key.toInt();
}

// Whether `key` is a category number as the stored form writes it (digits,
// no leading zero, of an int): its text is then the number's.
bool canonicalType(const QString &key)
{
    if (key.isEmpty() || key.size() > 9 || (key.size() > 1 && key.at(0) == QLatin1Char('0')))
        return false;
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Appends the number that `key` stands for.
void appendType(QByteArray &out, const QString &key)
{
    if (!canonicalType(key)) {
        out += QByteArray::number(importedType(key));
        return;
    }
    const int size = out.size();
    out.resize(size + key.size());
    char *d = out.data() + size;
    for (const QChar c : key)
        *d++ = char(c.unicode());
}

// Appends a text that needs no escape, such as a key with its quotes.
template <int N>
void put(QByteArray &out, const char (&text)[N])
{
    out.append(text, N - 1);
}

QString importedKey(double type)
{
    const bool whole = type >= 0 && type <= std::numeric_limits<int>::max() && type == double(int(type));
    // The keys of the categories, shared by every record.
    static const QVector<QString> categories = [] {
        QVector<QString> keys;
        for (int category = 0; category <= MedicalSchedule::lastColumnType; ++category)
            keys.append(QString::number(category));
        return keys;
    }();
    const int key = whole ? int(type) : 0;
    return key < categories.size() ? categories.at(key) : QString::number(key);
}

// A record as the reader makes it, and the attachments it is to read once
// the whole schedule proved readable (reading one may touch the package).
struct ReadRecord
{
    MedicalRecordPtr record;
    QVector<QJsonObject> attachments;

    void readAttachments(ArchiveContext *archive) const
    {
        for (const QJsonObject &object : attachments) {
            Attachment attachment;
            if (attachment.read(object, archive))
                record->attachments.append(attachment);
        }
    }
};

bool readText(JsonText::Reader &reader, QString *text)
{
    return reader.readString(text);
}

bool readUuids(JsonText::Reader &reader, QList<QUuid> *ids)
{
    if (!reader.enterArray())
        return false;
    JsonText::Key text;
    while (reader.nextElement()) {
        if (!reader.readStringBytes(&text))
            return false;
        // An id is ASCII: any other byte makes it no id, read as Latin-1 too.
        ids->append(QUuid::fromString(QLatin1String(text.data, text.size)));
    }
    return !reader.failed();
}

// The admission dates of a ward are few: each text is converted once.
struct DateTexts
{
    QByteArray text;
    QDate date;
    bool read = false;

    QDate dateOf(const JsonText::Key &bytes)
    {
        if (!read || text.size() != bytes.size || std::memcmp(text.constData(), bytes.data, size_t(bytes.size)) != 0) {
            text = QByteArray(bytes.data, bytes.size);
            date = QDate::fromString(QString::fromUtf8(text), Qt::ISODate);
            read = true;
        }
        return date;
    }
};

// An array of {"name" or "type": ..., "value": text} objects.
template <typename Entry>
bool readEntries(JsonText::Reader &reader, Entry entry)
{
    if (!reader.enterArray())
        return false;
    while (reader.nextElement()) {
        if (!reader.enterObject() || !entry())
            return false;
    }
    return !reader.failed();
}

enum class RecordKey {
    AdmissionDate,
    Assistants,
    Attachments,
    BedNumber,
    CustomFieldValues,
    Doctors,
    Equipment,
    ImportedFieldValues,
    NotesFormatted,
    NotesPlain,
    PatientId,
    PatientIsAdmitted,
    PatientName,
    PatientSex,
    RoomNumber,
    EarlierKey,
    OtherKey,
};

RecordKey recordKey(const JsonText::Key &key)
{
    static const struct {
        const char *name;
        RecordKey key;
    } keys[] = {
        {"admissionDate", RecordKey::AdmissionDate},
        {"assistants", RecordKey::Assistants},
        {"attachments", RecordKey::Attachments},
        {"bedNumber", RecordKey::BedNumber},
        {"customFieldValues", RecordKey::CustomFieldValues},
        {"doctors", RecordKey::Doctors},
        {"equipment", RecordKey::Equipment},
        {"importedFieldValues", RecordKey::ImportedFieldValues},
        {"notesFormatted", RecordKey::NotesFormatted},
        {"notesPlain", RecordKey::NotesPlain},
        {"patientId", RecordKey::PatientId},
        {"patientIsAdmitted", RecordKey::PatientIsAdmitted},
        {"patientName", RecordKey::PatientName},
        {"patientSex", RecordKey::PatientSex},
        {"roomNumber", RecordKey::RoomNumber},
        // Read by load() from lessons of earlier versions.
        {"name", RecordKey::EarlierKey},
        {"sex", RecordKey::EarlierKey},
        {"customFields", RecordKey::EarlierKey},
        {"importedFields", RecordKey::EarlierKey},
    };
    static const struct Lengths {
        int of[sizeof keys / sizeof keys[0]];
        Lengths()
        {
            for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k)
                of[k] = int(std::strlen(keys[k].name));
        }
    } lengths;
    for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) {
        if (key.size == lengths.of[k] && std::memcmp(key.data, keys[k].name, size_t(key.size)) == 0)
            return keys[k].key;
    }
    return RecordKey::OtherKey;
}

// What the records of one schedule share as they are read: the admission
// dates, and the texts that repeat from record to record (room and bed
// numbers, the values of the custom columns, the texts of a category), each
// kept once.
struct SharedTexts
{
    DateTexts dates;
    JsonText::Strings strings;
};

bool readRecord(JsonText::Reader &reader, ReadRecord *read, SharedTexts &shared)
{
    if (!reader.enterObject())
        return false;
    // A record without date has none, as load() leaves it.
    auto record = std::make_shared<MedicalRecord>(QDate());
    quint32 seen = 0;
    JsonText::Key key;
    JsonText::Key bytes;
    while (reader.nextKey(&key)) {
        const RecordKey which = recordKey(key);
        if (which == RecordKey::OtherKey) {
            reader.skipValue();
            continue;
        }
        if (which == RecordKey::EarlierKey || (seen & (1u << int(which)))) {
            reader.fail();
            return false;
        }
        seen |= 1u << int(which);
        bool ok = true;
        switch (which) {
        case RecordKey::AdmissionDate:
            ok = reader.readStringBytes(&bytes);
            record->admissionDate = shared.dates.dateOf(bytes);
            break;
        case RecordKey::Assistants:
            ok = readUuids(reader, &record->assistants);
            break;
        case RecordKey::Attachments:
            ok = reader.enterArray();
            while (ok && reader.nextElement()) {
                const char *start = reader.position();
                ok = reader.peek() == JsonKind::Object && reader.skipValue();
                if (ok) {
                    const QByteArray object = QByteArray::fromRawData(start, int(reader.position() - start));
                    read->attachments.append(QJsonDocument::fromJson(object).object());
                }
            }
            break;
        case RecordKey::BedNumber:
            ok = reader.readString(&record->bedNumber, &shared.strings);
            break;
        case RecordKey::CustomFieldValues:
            ok = readEntries(reader, [&] {
                QString name, value;
                quint32 fields = 0;
                JsonText::Key entryKey;
                while (reader.nextKey(&entryKey)) {
                    const quint32 field = entryKey.is("name") ? 1 : entryKey.is("value") ? 2 : 0;
                    if (field & fields)
                        return false;
                    fields |= field;
                    if (!(field == 1   ? reader.readString(&name, &shared.strings)
                          : field == 2 ? reader.readString(&value, &shared.strings)
                                       : reader.skipValue()))
                        return false;
                }
                // The stored form lists them in the map's order: each goes
                // in at the end without a search.
                record->customFieldValues.insert(record->customFieldValues.cend(), name, value);
                return !reader.failed();
            });
            break;
        case RecordKey::Doctors:
            ok = readUuids(reader, &record->doctors);
            break;
        case RecordKey::Equipment:
            ok = readUuids(reader, &record->equipment);
            break;
        case RecordKey::ImportedFieldValues:
            ok = readEntries(reader, [&] {
                double type = -1;
                QString value;
                quint32 fields = 0;
                JsonText::Key entryKey;
                while (reader.nextKey(&entryKey)) {
                    const quint32 field = entryKey.is("type") ? 1 : entryKey.is("value") ? 2 : 0;
                    if (field & fields)
                        return false;
                    fields |= field;
                    if (!(field == 1   ? reader.readNumber(&type)
                          : field == 2 ? reader.readString(&value, &shared.strings)
                                       : reader.skipValue()))
                        return false;
                }
                if (!(fields & 1) || reader.failed())
                    return false;
                record->importedFieldValues.insert(record->importedFieldValues.cend(), importedKey(type), value);
                return true;
            });
            break;
        case RecordKey::NotesFormatted:
            ok = readText(reader, &record->notesFormatted);
            break;
        case RecordKey::NotesPlain:
            ok = readText(reader, &record->notesPlain);
            break;
        case RecordKey::PatientId:
            ok = readText(reader, &record->patientId);
            break;
        case RecordKey::PatientIsAdmitted:
            ok = reader.readBool(&record->patientIsAdmitted);
            break;
        case RecordKey::PatientName:
            ok = readText(reader, &record->patientName);
            break;
        case RecordKey::PatientSex:
            ok = reader.readStringBytes(&bytes);
            record->patientSex = bytes.is("female") ? 0 : bytes.is("male") ? 1 : 2;
            break;
        case RecordKey::RoomNumber:
            ok = reader.readString(&record->roomNumber, &shared.strings);
            break;
        case RecordKey::EarlierKey:
        case RecordKey::OtherKey:
            break;
        }
        if (!ok) {
            reader.fail();
            return false;
        }
    }
    if (reader.failed())
        return false;
    read->record = std::move(record);
    return true;
}

// What a record holds after a save and load of its stored form.
MedicalRecordPtr storedCopyOf(const MedicalRecord &from)
{
    // A date of the years 1 to 9999 goes through its ISO text unchanged.
    const QDate date = from.admissionDate;
    auto to = std::make_shared<MedicalRecord>(
        !date.isValid()                              ? QDate()
        : date.year() >= 1 && date.year() <= 9999    ? date
                                                     : QDate::fromString(date.toString(Qt::ISODate), Qt::ISODate));
    to->patientIsAdmitted = from.patientIsAdmitted;
    to->patientId = from.patientId;
    to->patientName = from.patientName;
    to->patientSex = from.patientSex == 0 || from.patientSex == 1 ? from.patientSex : 2;
    to->roomNumber = from.roomNumber;
    to->bedNumber = from.bedNumber;
    to->doctors = from.doctors;
    to->assistants = from.assistants;
    to->notesPlain = from.notesPlain;
    to->notesFormatted = from.notesFormatted;
    to->equipment = from.equipment;
    to->customFieldValues = from.customFieldValues;
    // Keys that are category numbers as the stored form writes them stay:
    // the map is shared, not rebuilt.
    if (std::all_of(from.importedFieldValues.keyBegin(), from.importedFieldValues.keyEnd(), canonicalType)) {
        to->importedFieldValues = from.importedFieldValues;
    } else {
        for (auto it = from.importedFieldValues.cbegin(); it != from.importedFieldValues.cend(); ++it)
            to->importedFieldValues.insert(importedKey(importedType(it.key())), it.value());
    }
    // The stored form holds an attachment's media only inside a lesson file:
    // the copy gets copies of the attached shapes.
    to->attachments = from.attachments;
    for (Attachment &attachment : to->attachments) {
        if (attachment.image)
            attachment.image = attachment.image->clone(true);
    }
    return to;
}

// About how many bytes the stored form of `record` takes: its texts a byte
// a unit (as a ward's mostly are) and its keys, ids and brackets.
qint64 textSizeOf(const MedicalRecord &record)
{
    qint64 size = 400 + record.patientId.size() + record.patientName.size() + record.roomNumber.size()
                  + record.bedNumber.size() + record.notesPlain.size() + record.notesFormatted.size()
                  + 40 * qint64(record.doctors.size() + record.assistants.size() + record.equipment.size())
                  + 512 * qint64(record.attachments.size());
    for (auto it = record.customFieldValues.cbegin(); it != record.customFieldValues.cend(); ++it)
        size += 24 + it.key().size() + it.value().size();
    for (auto it = record.importedFieldValues.cbegin(); it != record.importedFieldValues.cend(); ++it)
        size += 24 + it.key().size() + it.value().size();
    return size;
}

} // namespace ScheduleForm

void MedicalRecord::saveText(QByteArray &out, ArchiveContext *archive) const
{
    ScheduleForm::put(out, "{\"admissionDate\":");
    JsonText::appendString(out, admissionDate.isValid() ? admissionDate.toString(Qt::ISODate) : QString());
    ScheduleForm::put(out, ",\"assistants\":");
    ScheduleForm::appendUuids(out, assistants);
    ScheduleForm::put(out, ",\"attachments\":");
    out += '[';
    for (int i = 0; i < attachments.size(); ++i) {
        if (i > 0)
            out += ',';
        QJsonObject object;
        attachments.at(i).write(object, archive);
        out += QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    out += ']';
    ScheduleForm::put(out, ",\"bedNumber\":");
    JsonText::appendString(out, bedNumber);
    ScheduleForm::put(out, ",\"customFieldValues\":");
    out += '[';
    for (auto it = customFieldValues.cbegin(); it != customFieldValues.cend(); ++it) {
        if (it != customFieldValues.cbegin())
            out += ',';
        ScheduleForm::put(out, "{\"name\":");
        JsonText::appendString(out, it.key());
        ScheduleForm::put(out, ",\"value\":");
        JsonText::appendString(out, it.value());
        out += '}';
    }
    out += ']';
    ScheduleForm::put(out, ",\"doctors\":");
    ScheduleForm::appendUuids(out, doctors);
    ScheduleForm::put(out, ",\"equipment\":");
    ScheduleForm::appendUuids(out, equipment);
    ScheduleForm::put(out, ",\"importedFieldValues\":");
    out += '[';
    for (auto it = importedFieldValues.cbegin(); it != importedFieldValues.cend(); ++it) {
        if (it != importedFieldValues.cbegin())
            out += ',';
        ScheduleForm::put(out, "{\"type\":");
        ScheduleForm::appendType(out, it.key());
        ScheduleForm::put(out, ",\"value\":");
        JsonText::appendString(out, it.value());
        out += '}';
    }
    out += ']';
    ScheduleForm::put(out, ",\"notesFormatted\":");
    JsonText::appendString(out, notesFormatted);
    ScheduleForm::put(out, ",\"notesPlain\":");
    JsonText::appendString(out, notesPlain);
    ScheduleForm::put(out, ",\"patientId\":");
    JsonText::appendString(out, patientId);
    ScheduleForm::put(out, ",\"patientIsAdmitted\":");
    if (patientIsAdmitted)
        ScheduleForm::put(out, "true");
    else
        ScheduleForm::put(out, "false");
    ScheduleForm::put(out, ",\"patientName\":");
    JsonText::appendString(out, patientName);
    if (patientSex == 0 || patientSex == 1) {
        ScheduleForm::put(out, ",\"patientSex\":");
        if (patientSex == 0)
            ScheduleForm::put(out, "\"female\"");
        else
            ScheduleForm::put(out, "\"male\"");
    }
    ScheduleForm::put(out, ",\"roomNumber\":");
    JsonText::appendString(out, roomNumber);
    out += '}';
}

QByteArray MedicalSchedule::saveText(ArchiveContext *archive) const
{
    // The rows first, as save() writes them: a record's attachments go into
    // the package in the same order.
    QByteArray records = "[";
    for (int i = 0; i < m_records.size(); ++i) {
        const MedicalRecordPtr &record = m_records.at(i);
        if (i > 0)
            records += ',';
        if (!record->patientId.isEmpty() && m_patients.value(record->patientId) == record)
            JsonText::appendString(records, record->patientId);
        else
            record->saveText(records, archive);
    }
    records += ']';

    // Room for all of the text at once, with some to spare for escapes and
    // characters beyond ASCII: a text of megabytes that grows is copied, into
    // memory taken anew each time; room left unwritten costs no new pages.
    qint64 size = 256 + records.size();
    for (auto it = m_patients.cbegin(); it != m_patients.cend(); ++it)
        size += 32 + it.key().size() + ScheduleForm::textSizeOf(*it.value());
    QByteArray out;
    out.reserve(int(std::min<qint64>(size + size / 4, std::numeric_limits<int>::max() / 2)));
    ScheduleForm::put(out, "{\"customColumns\":");
    out += '[';
    for (int i = 0; i < m_customColumns.size(); ++i) {
        if (i > 0)
            out += ',';
        ScheduleForm::put(out, "{\"name\":");
        JsonText::appendString(out, m_customColumns.at(i).name);
        ScheduleForm::put(out, ",\"type\":");
        out += QByteArray::number(m_customColumns.at(i).type);
        out += '}';
    }
    out += ']';
    ScheduleForm::put(out, ",\"patients\":");
    out += '[';
    for (auto it = m_patients.cbegin(); it != m_patients.cend(); ++it) {
        if (it != m_patients.cbegin())
            out += ',';
        ScheduleForm::put(out, "{\"patientId\":");
        JsonText::appendString(out, it.key());
        ScheduleForm::put(out, ",\"record\":");
        it.value()->saveText(out, archive);
        out += '}';
    }
    out += ']';
    ScheduleForm::put(out, ",\"records\":");
    out += records;
    out += '}';
    return out;
}

bool MedicalSchedule::loadText(const QByteArray &text, ArchiveContext *archive)
{
    JsonText::Reader reader(text);
    QVector<CustomColumn> columns;
    int columnEntries = 0;
    ScheduleForm::SharedTexts shared;
    QVector<QPair<QString, ScheduleForm::ReadRecord>> patients;
    // A row: a patient's id, or a record of its own.
    QVector<QPair<QString, ScheduleForm::ReadRecord>> rows;
    quint32 seen = 0;
    bool ok = reader.enterObject();
    JsonText::Key key;
    while (ok && reader.nextKey(&key)) {
        const quint32 which = key.is("customColumns") ? 1 : key.is("patients") ? 2 : key.is("records") ? 4 : 0;
        if (which & seen) {
            ok = false;
            break;
        }
        seen |= which;
        if (which == 1) {
            ok = ScheduleForm::readEntries(reader, [&] {
                QString name;
                double type = -1;
                quint32 fields = 0;
                JsonText::Key entryKey;
                while (reader.nextKey(&entryKey)) {
                    // "category" is the type's key of earlier versions.
                    if (entryKey.is("category"))
                        return false;
                    const quint32 field = entryKey.is("name") ? 1 : entryKey.is("type") ? 2 : 0;
                    if (field & fields)
                        return false;
                    fields |= field;
                    if (!(field == 1   ? reader.readString(&name)
                          : field == 2 ? reader.readNumber(&type)
                                       : reader.skipValue()))
                        return false;
                }
                if (!(fields & 2) || reader.failed())
                    return false;
                ++columnEntries;
                const bool known = type >= 0 && type <= lastColumnType && type == double(int(type));
                if (!name.isEmpty())
                    columns.append({name, known ? int(type) : 0});
                return true;
            });
        } else if (which == 2) {
            ok = ScheduleForm::readEntries(reader, [&] {
                QString id;
                ScheduleForm::ReadRecord record;
                quint32 fields = 0;
                JsonText::Key entryKey;
                while (reader.nextKey(&entryKey)) {
                    const quint32 field = entryKey.is("patientId") ? 1 : entryKey.is("record") ? 2 : 0;
                    if (field & fields)
                        return false;
                    fields |= field;
                    if (!(field == 1   ? reader.readString(&id)
                          : field == 2 ? ScheduleForm::readRecord(reader, &record, shared)
                                       : reader.skipValue()))
                        return false;
                }
                if (!(fields & 2) || reader.failed())
                    return false;
                patients.append({id, record});
                return true;
            });
        } else if (which == 4) {
            ok = reader.enterArray();
            while (ok && reader.nextElement()) {
                QPair<QString, ScheduleForm::ReadRecord> row;
                const JsonText::Reader::Kind kind = reader.peek();
                ok = kind == JsonText::Reader::Kind::String ? reader.readString(&row.first)
                     : kind == JsonText::Reader::Kind::Object ? ScheduleForm::readRecord(reader, &row.second, shared)
                                            : false;
                rows.append(row);
            }
            ok = ok && !reader.failed();
        } else {
            ok = reader.skipValue();
        }
    }
    if (!ok || !reader.atEnd())
        return load(QJsonDocument::fromJson(text).object(), archive);

    beginResetModel();
    m_records.clear();
    m_patients.clear();
    m_customColumns = columns;
    for (const auto &patient : qAsConst(patients)) {
        if (patient.first.isEmpty())
            continue;
        patient.second.readAttachments(archive);
        // The stored form lists the patients in the map's order.
        m_patients.insert(m_patients.cend(), patient.first, patient.second.record);
    }
    for (const auto &row : qAsConst(rows)) {
        if (const MedicalRecordPtr &record = row.second.record) {
            row.second.readAttachments(archive);
            if (!record->patientId.isEmpty() && !m_patients.contains(record->patientId))
                m_patients.insert(record->patientId, record);
            m_records.append(record);
        } else if (const MedicalRecordPtr known = m_patients.value(row.first)) {
            m_records.append(known);
        }
    }
    m_columnsUntyped = columnEntries == 0;
    endResetModel();
    return true;
}

MedicalSchedule *MedicalSchedule::storedCopy() const
{
    // As save() and load() would take it apart and put it together: a row
    // that is a known patient shares the patient's copy, any other row gets
    // a copy of its own (entered as a patient when its id is new).
    Contents copy;
    for (auto it = m_patients.cbegin(); it != m_patients.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        copy.patients.insert(copy.patients.cend(), it.key(), ScheduleForm::storedCopyOf(*it.value()));
    }
    for (const MedicalRecordPtr &record : m_records) {
        if (!record->patientId.isEmpty() && m_patients.value(record->patientId) == record) {
            if (const MedicalRecordPtr known = copy.patients.value(record->patientId))
                copy.records.append(known);
            continue;
        }
        MedicalRecordPtr own = ScheduleForm::storedCopyOf(*record);
        if (!own->patientId.isEmpty() && !copy.patients.contains(own->patientId))
            copy.patients.insert(own->patientId, own);
        copy.records.append(own);
    }
    for (const CustomColumn &column : m_customColumns) {
        if (!column.name.isEmpty())
            copy.customColumns.append({column.name, column.type >= 0 && column.type <= lastColumnType ? column.type : 0});
    }
    auto *schedule = new MedicalSchedule;
    schedule->setContents(copy);
    return schedule;
}
