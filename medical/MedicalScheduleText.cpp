// The ward schedule's stored form as JSON text, written directly:
// MedicalSchedule::saveText, MedicalRecord::saveText, and storedCopy(), the
// copy that a save and load of that form amounts to. The reader is in
// MedicalScheduleReader.cpp.
//
// The writer gives byte for byte what QJsonDocument writes in compact form for
// the objects of save() (keys in their sorted order).

#include "medical/MedicalSchedule.h"

#include "app/JsonText.h"
#include "document/ArchiveContext.h"
#include "document/Shape.h"
#include "medical/MedicalRecordReceiver.h"
#include "medical/MedicalScheduleForm.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <limits>

// The helpers have names of their own: the folder compiles in unity batches.
namespace ScheduleForm {

using JsonText::appendString;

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

QString MedicalSchedule::keptScheduleReason()
{
    return tr("This ward schedule holds more than a ward schedule can, so it is kept as the lesson file holds it "
              "and saved with the lesson unchanged. It takes no new records, columns or HL7 messages.");
}

QStringList MedicalSchedule::keptEntryNames() const
{
    QStringList names;
    for (const auto &entry : m_keptEntries)
        names << entry.first;
    return names;
}

void MedicalSchedule::forgetKept()
{
    m_keptText.clear();
    m_keptEntries.clear();
}

namespace ScheduleForm {

// Adds to `named` each string value of the JSON text `text` (not a key, no
// escapes) that `candidates` holds.
void collectNamed(const QByteArray &text, const QSet<QByteArray> &candidates, QSet<QByteArray> &named)
{
    // Entry names as a save gives them are short.
    constexpr qint64 longestName = 64;
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        if (*p != '"') {
            ++p;
            continue;
        }
        const char *const start = ++p;
        bool escaped = false;
        while (p < end && *p != '"') {
            if (*p == '\\') {
                escaped = true;
                ++p;
            }
            ++p;
        }
        if (p >= end)
            return;
        const char *const stop = p++;
        const char *next = p;
        while (next < end && (*next == ' ' || *next == '\n' || *next == '\r' || *next == '\t'))
            ++next;
        if (escaped || (next < end && *next == ':') || stop - start > longestName)
            continue;
        const QByteArray value = QByteArray::fromRawData(start, int(stop - start));
        if (candidates.contains(value))
            named.insert(QByteArray(start, int(stop - start)));
    }
}

} // namespace ScheduleForm

void MedicalSchedule::keepNamedEntries(ArchiveContext *archive)
{
    m_keptEntries.clear();
    if (!archive || archive->mode() != ArchiveContext::Mode::Reading)
        return;
    // Only the entries a save numbers can be a record's: pictures,
    // thumbnails and media, never the lesson's description or fonts.
    QSet<QByteArray> candidates;
    for (const QString &name : archive->entryNames()) {
        if (ArchiveContext::isNumberedEntryName(name))
            candidates.insert(name.toUtf8());
    }
    if (candidates.isEmpty())
        return;
    QSet<QByteArray> named;
    ScheduleForm::collectNamed(m_keptText, candidates, named);
    QStringList names;
    for (const QByteArray &name : qAsConst(named))
        names << QString::fromUtf8(name);
    names.sort();
    for (const QString &name : qAsConst(names)) {
        if (KeptEntryPtr entry = archive->keepEntry(name))
            m_keptEntries.append({name, std::move(entry)});
    }
}

QByteArray MedicalSchedule::saveText(ArchiveContext *archive) const
{
    if (holdsKeptSchedule()) {
        // The entries its records name go with it, under their names (the
        // save numbers its own entries past them).
        if (archive && archive->mode() == ArchiveContext::Mode::Writing && archive->currentArchive) {
            for (const auto &entry : m_keptEntries) {
                if (!archive->writeKeptEntryOnce(entry.second, entry.first, tr("The ward schedule")))
                    break;
            }
        }
        return m_keptText;
    }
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
    schedule->m_keptText = m_keptText;
    schedule->m_keptEntries = m_keptEntries;
    return schedule;
}
