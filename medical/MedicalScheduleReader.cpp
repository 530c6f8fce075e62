// The ward schedule's stored form as JSON text, read directly:
// MedicalSchedule::loadText.
//
// The reader takes the form the writer gives (MedicalScheduleText.cpp; unknown
// keys passed over); anything else (keys of earlier versions, values of
// another type, a key twice) it leaves to load() through QJsonDocument, so
// that every schedule reads as it always did. What it reads and what load()
// makes of QJsonDocument's object are the same for every text, the bounds of
// what a ward holds included; a strict JSON text beyond them is refused
// without QJsonDocument, which would first build all of it.

#include "medical/MedicalSchedule.h"

#include "app/JsonText.h"
#include "document/Attachment.h"
#include "medical/MedicalScheduleForm.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

// The helpers have names of their own: the folder compiles in unity batches.
namespace ScheduleReading {

using JsonKind = JsonText::Reader::Kind;
using ScheduleForm::importedKey;

// An attachment of a record to read once the whole schedule proved readable
// (reading one may touch the package): its object's text, a view of the
// schedule's.
struct PendingAttachment
{
    MedicalRecordPtr record;
    const char *text;
    int size;

    void read(ArchiveContext *archive) const
    {
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromRawData(text, size)).object();
        Attachment attachment;
        if (attachment.read(object, archive))
            record->attachments.append(attachment);
    }
};

// A record as the reader makes it, with the texts of its attachments.
struct ReadRecord
{
    MedicalRecordPtr record;
    QVector<PendingAttachment> attachments;
};

bool readText(JsonText::Reader &reader, QString *text)
{
    return reader.readString(text);
}

bool readUuids(JsonText::Reader &reader, QList<QUuid> *ids, qint64 *entries)
{
    if (!reader.enterArray())
        return false;
    JsonText::Key text;
    while (reader.nextElement()) {
        if (++*entries > MedicalSchedule::maxRecordEntries || !reader.readStringBytes(&text))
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
            // The string's characters (QString::fromUtf8 would drop a
            // U+FEFF that begins them).
            date = QDate::fromString(bytes.toString(), Qt::ISODate);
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
// kept once; and how many entries their lists hold so far.
struct SharedTexts
{
    DateTexts dates;
    JsonText::Strings strings;
    qint64 entries = 0;

    // Counts one more entry of a record's list: false beyond the bound.
    bool countEntry() { return ++entries <= MedicalSchedule::maxRecordEntries; }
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
            // The bytes only when they were read: after a failed read they
            // may name a buffer that is gone.
            ok = reader.readStringBytes(&bytes);
            if (ok)
                record->admissionDate = shared.dates.dateOf(bytes);
            break;
        case RecordKey::Assistants:
            ok = readUuids(reader, &record->assistants, &shared.entries);
            break;
        case RecordKey::Attachments:
            ok = reader.enterArray();
            while (ok && reader.nextElement()) {
                const char *start = reader.position();
                ok = shared.countEntry() && reader.peek() == JsonKind::Object && reader.skipValue();
                if (ok)
                    read->attachments.append({record, start, int(reader.position() - start)});
            }
            break;
        case RecordKey::BedNumber:
            ok = reader.readString(&record->bedNumber, &shared.strings);
            break;
        case RecordKey::CustomFieldValues:
            ok = readEntries(reader, [&] {
                if (!shared.countEntry())
                    return false;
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
            ok = readUuids(reader, &record->doctors, &shared.entries);
            break;
        case RecordKey::Equipment:
            ok = readUuids(reader, &record->equipment, &shared.entries);
            break;
        case RecordKey::ImportedFieldValues:
            ok = readEntries(reader, [&] {
                if (!shared.countEntry())
                    return false;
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
            if (ok)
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

// A schedule as the direct reader makes it. Rows are resolved as they are
// read: a row that names a known patient holds that patient's record, one
// that names nobody is left out. Only when "records" comes before "patients"
// (never so in the writer's form) are the rows' ids kept, as views of the
// text, to be resolved at the end.
struct ReadSchedule
{
    QVector<MedicalSchedule::CustomColumn> columns;
    int columnEntries = 0;
    QMap<QString, MedicalRecordPtr> patients;
    QVector<MedicalRecordPtr> rows;
    // A row read before the patients: its own record, or the JSON string of
    // the id it names (with its quotes).
    struct Deferred
    {
        MedicalRecordPtr record;
        const char *id = nullptr;
        int idSize = 0;
    };
    QVector<Deferred> deferredRows;
    // The attachments of the patients, then of the rows, as load() reads them.
    QVector<PendingAttachment> patientAttachments;
    QVector<PendingAttachment> rowAttachments;

    void enterPatient(const QString &id, const MedicalRecordPtr &record)
    {
        // The stored form lists the patients in the map's order: each goes
        // in at the end without a search.
        if (patients.isEmpty() || (patients.cend() - 1).key() < id)
            patients.insert(patients.cend(), id, record);
        else
            patients.insert(id, record);
    }

    // A row of its own record, as load() takes it: a new id makes it a
    // known patient.
    void addOwnRow(const MedicalRecordPtr &record)
    {
        if (!record->patientId.isEmpty() && !patients.contains(record->patientId))
            patients.insert(record->patientId, record);
        rows.append(record);
    }

    void addPatientRow(const QString &id)
    {
        if (const MedicalRecordPtr known = patients.value(id))
            rows.append(known);
    }
};

// `text` made the string that `bytes` are the UTF-8 of, in the room it has
// when that suffices.
void assignText(QString *text, const JsonText::Key &bytes)
{
    const auto *const begin = reinterpret_cast<const uchar *>(bytes.data);
    if (!std::all_of(begin, begin + bytes.size, [](uchar c) { return c < 0x80; })) {
        *text = bytes.toString();
        return;
    }
    text->resize(bytes.size);
    QChar *out = text->data();
    for (int k = 0; k < bytes.size; ++k)
        out[k] = QLatin1Char(char(begin[k]));
}

// Reads `text` in the form saveText() writes into `read`; false for any text
// it leaves to load() (another form, or beyond the bounds: the caller counts
// those again).
bool readSchedule(const QByteArray &text, ReadSchedule *read)
{
    JsonText::Reader reader(text);
    SharedTexts shared;
    quint32 seen = 0;
    // Whether the rows came before the patients, their ids kept to resolve.
    bool deferred = false;
    bool ok = reader.enterObject();
    JsonText::Key key;
    while (ok && reader.nextKey(&key)) {
        const quint32 which = key.is("customColumns") ? 1 : key.is("patients") ? 2 : key.is("records") ? 4 : 0;
        if (which & seen)
            return false;
        seen |= which;
        if (which == 1) {
            ok = readEntries(reader, [&] {
                if (++read->columnEntries > MedicalSchedule::maxCustomColumns)
                    return false;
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
                const bool known = type >= 0 && type <= MedicalSchedule::lastColumnType && type == double(int(type));
                if (!name.isEmpty())
                    read->columns.append({name, known ? int(type) : 0});
                return true;
            });
        } else if (which == 2) {
            int count = 0;
            ok = readEntries(reader, [&] {
                if (++count > MedicalSchedule::maxPatients)
                    return false;
                QString id;
                ReadRecord record;
                quint32 fields = 0;
                JsonText::Key entryKey;
                while (reader.nextKey(&entryKey)) {
                    const quint32 field = entryKey.is("patientId") ? 1 : entryKey.is("record") ? 2 : 0;
                    if (field & fields)
                        return false;
                    fields |= field;
                    if (!(field == 1   ? reader.readString(&id)
                          : field == 2 ? readRecord(reader, &record, shared)
                                       : reader.skipValue()))
                        return false;
                }
                if (!(fields & 2) || reader.failed())
                    return false;
                // A patient without id is none (its attachments are not read).
                if (!id.isEmpty()) {
                    read->enterPatient(id, record.record);
                    read->patientAttachments += record.attachments;
                }
                return true;
            });
        } else if (which == 4) {
            // Whether the patients are known: then each row is resolved now.
            deferred = !(seen & 2);
            int count = 0;
            // The id of a row, one string made again for each (most rows
            // name a patient).
            QString id;
            JsonText::Key bytes;
            ok = reader.enterArray();
            while (ok && reader.nextElement()) {
                if (++count > MedicalSchedule::maxRows)
                    return false;
                const JsonKind kind = reader.peek();
                if (kind == JsonKind::String && !deferred) {
                    ok = reader.readStringBytes(&bytes);
                    if (ok) {
                        assignText(&id, bytes);
                        read->addPatientRow(id);
                    }
                } else if (kind == JsonKind::String) {
                    const char *start = reader.position();
                    ok = reader.skipValue();
                    read->deferredRows.append({nullptr, start, int(reader.position() - start)});
                } else if (kind == JsonKind::Object) {
                    ReadRecord record;
                    ok = readRecord(reader, &record, shared);
                    if (ok) {
                        if (deferred)
                            read->deferredRows.append({record.record});
                        else
                            read->addOwnRow(record.record);
                        read->rowAttachments += record.attachments;
                    }
                } else {
                    ok = false;
                }
            }
            ok = ok && !reader.failed();
        } else {
            ok = reader.skipValue();
        }
    }
    if (!ok || !reader.atEnd())
        return false;
    if (deferred) {
        // Rows read before the patients: resolved now, in their order, as
        // load() does once it has read the patients.
        QVector<ReadSchedule::Deferred> rows;
        rows.swap(read->deferredRows);
        for (const ReadSchedule::Deferred &row : qAsConst(rows)) {
            if (row.record) {
                read->addOwnRow(row.record);
                continue;
            }
            JsonText::Reader idReader(row.id, row.id + row.idSize);
            QString id;
            if (idReader.readString(&id))
                read->addPatientRow(id);
        }
    }
    return true;
}

// What load() counts of a stored schedule against the bounds, counted on its
// text as QJsonDocument would read it (of a key given twice, the last value).
struct StoredCounts
{
    qint64 rows = 0;
    qint64 patients = 0;
    qint64 columns = 0;
    qint64 entries = 0;
};

// The entries of the array at the reader (0 for another value), passed over.
bool countElements(JsonText::Reader &reader, qint64 *count)
{
    *count = 0;
    if (reader.peek() != JsonKind::Array)
        return reader.skipValue();
    reader.enterArray();
    while (reader.nextElement()) {
        if (!reader.skipValue())
            return false;
        ++*count;
    }
    return !reader.failed();
}

// The entries of the lists of the record object at the reader (0 for another
// value), passed over.
bool countRecordEntries(JsonText::Reader &reader, qint64 *entries)
{
    *entries = 0;
    if (reader.peek() != JsonKind::Object)
        return reader.skipValue();
    reader.enterObject();
    // Of each list key, its last value's entries.
    qint64 lists[6] = {};
    JsonText::Key key;
    while (reader.nextKey(&key)) {
        const int list = key.is("assistants")            ? 0
                         : key.is("attachments")         ? 1
                         : key.is("customFieldValues")   ? 2
                         : key.is("doctors")             ? 3
                         : key.is("equipment")           ? 4
                         : key.is("importedFieldValues") ? 5
                                                         : -1;
        if (!(list >= 0 ? countElements(reader, &lists[list]) : reader.skipValue()))
            return false;
    }
    for (const qint64 count : lists)
        *entries += count;
    return !reader.failed();
}

// False when `text` is no strict JSON object (QJsonDocument may still read it).
bool countStored(const QByteArray &text, StoredCounts *counts)
{
    JsonText::Reader reader(text);
    if (!reader.enterObject())
        return false;
    StoredCounts counted;
    // The entries of the records of the last "patients" and the last "records".
    qint64 patientEntries = 0;
    qint64 rowEntries = 0;
    JsonText::Key key;
    while (reader.nextKey(&key)) {
        bool ok = true;
        if (key.is("customColumns")) {
            ok = countElements(reader, &counted.columns);
        } else if (key.is("patients") || key.is("records")) {
            const bool patients = key.is("patients");
            qint64 &entries = patients ? patientEntries : rowEntries;
            qint64 &count = patients ? counted.patients : counted.rows;
            entries = 0;
            count = 0;
            if (reader.peek() != JsonKind::Array) {
                ok = reader.skipValue();
            } else {
                reader.enterArray();
                while (ok && reader.nextElement()) {
                    ++count;
                    qint64 recordEntries = 0;
                    if (!patients) {
                        ok = countRecordEntries(reader, &recordEntries);
                    } else if (reader.peek() != JsonKind::Object) {
                        ok = reader.skipValue();
                    } else {
                        reader.enterObject();
                        JsonText::Key entryKey;
                        while (ok && reader.nextKey(&entryKey))
                            ok = entryKey.is("record") ? countRecordEntries(reader, &recordEntries)
                                                       : reader.skipValue();
                    }
                    entries += recordEntries;
                }
            }
        } else {
            ok = reader.skipValue();
        }
        if (!ok || reader.failed())
            return false;
    }
    if (reader.failed() || !reader.atEnd())
        return false;
    counted.entries = patientEntries + rowEntries;
    *counts = counted;
    return true;
}

} // namespace ScheduleReading

bool MedicalSchedule::loadText(const QByteArray &text, ArchiveContext *archive)
{
    {
        ScheduleReading::ReadSchedule read;
        if (ScheduleReading::readSchedule(text, &read)) {
            for (const ScheduleReading::PendingAttachment &attachment : qAsConst(read.patientAttachments))
                attachment.read(archive);
            for (const ScheduleReading::PendingAttachment &attachment : qAsConst(read.rowAttachments))
                attachment.read(archive);
            beginResetModel();
            forgetKept();
            m_customColumns = read.columns;
            m_patients.swap(read.patients);
            m_records.swap(read.rows);
            m_columnsUntyped = read.columnEntries == 0;
            endResetModel();
            return true;
        }
        // What was read is freed before the text is read again.
    }
    // A text of another form: beyond the bounds it is refused without
    // QJsonDocument, which would build all of it first.
    ScheduleReading::StoredCounts counts;
    if (ScheduleReading::countStored(text, &counts)
        && !withinBounds(counts.rows, counts.patients, counts.columns, counts.entries))
        return refuseBeyondBounds(QByteArray(text.constData(), text.size()), archive);
    return load(QJsonDocument::fromJson(text).object(), archive);
}