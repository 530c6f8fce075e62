#include "medical/MedicalRecord.h"

#include <exception>
#include <limits>
#include <memory>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QJsonArray>
#include <QStringList>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7_24.h"
#include "hl7/MessageFactory.h"
#include "hl7/PipeCodec.h"
#include "medical/MedicalGroups.h"
#include "medical/SegmentTexts.h"

MedicalRecord::MedicalRecord() : admissionDate(QDate::currentDate()) {}

MedicalRecord::MedicalRecord(QDate admission) : admissionDate(admission) {}

MedicalRecord::~MedicalRecord() = default;

namespace {

QJsonArray uuidArray(const QList<QUuid> &ids)
{
    QJsonArray array;
    for (const QUuid &id : ids)
        array.append(id.toString(QUuid::WithoutBraces));
    return array;
}

// Every element becomes an id; a text that is not one gives the null id, so
// the list keeps its length and order.
void appendUuids(QList<QUuid> &ids, const QJsonValue &value)
{
    for (const QJsonValue &entry : value.toArray())
        ids.append(QUuid::fromString(entry.toString()));
}

QJsonArray namedValues(const QMap<QString, QString> &map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonObject{{QStringLiteral("name"), it.key()}, {QStringLiteral("value"), it.value()}});
    return array;
}

// The form of earlier versions: one object whose keys are the map's keys.
void readTextObject(QMap<QString, QString> &map, const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), it.value().toString());
}

// The text at (field, component, sub-component) of the segment's first
// repetition; makes nothing in the tree.
QString fieldText(const HL7::HL7Object *segment, int field, int component = 0, int sub = 0)
{
    return HL7::fieldText(segment, 0, field, component, sub);
}

bool onGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

void MedicalRecord::save(QJsonObject &json, ArchiveContext *archive) const
{
    json.insert(QStringLiteral("patientId"), patientId);
    json.insert(QStringLiteral("patientName"), patientName);
    if (patientSex == 0)
        json.insert(QStringLiteral("patientSex"), QStringLiteral("female"));
    else if (patientSex == 1)
        json.insert(QStringLiteral("patientSex"), QStringLiteral("male"));
    json.insert(QStringLiteral("roomNumber"), roomNumber);
    json.insert(QStringLiteral("bedNumber"), bedNumber);
    json.insert(QStringLiteral("admissionDate"),
                admissionDate.isValid() ? admissionDate.toString(Qt::ISODate) : QString());
    json.insert(QStringLiteral("patientIsAdmitted"), patientIsAdmitted);
    json.insert(QStringLiteral("notesPlain"), notesPlain);
    json.insert(QStringLiteral("notesFormatted"), notesFormatted);
    json.insert(QStringLiteral("doctors"), uuidArray(doctors));
    json.insert(QStringLiteral("assistants"), uuidArray(assistants));
    json.insert(QStringLiteral("equipment"), uuidArray(equipment));
    QJsonArray attached;
    for (const Attachment &attachment : attachments) {
        QJsonObject object;
        attachment.write(object, archive);
        attached.append(object);
    }
    json.insert(QStringLiteral("attachments"), attached);
    json.insert(QStringLiteral("customFieldValues"), namedValues(customFieldValues));
    // Imported texts are keyed by their category number.
    QJsonArray imported;
    for (auto it = importedFieldValues.cbegin(); it != importedFieldValues.cend(); ++it)
        imported.append(QJsonObject{{QStringLiteral("type"), it.key().toInt()}, {QStringLiteral("value"), it.value()}});
    json.insert(QStringLiteral("importedFieldValues"), imported);
}

void MedicalRecord::load(const QJsonObject &json, ArchiveContext *archive)
{
    patientId = json.value(QStringLiteral("patientId")).toString();
    patientName = json.value(QStringLiteral("patientName")).toString();
    if (!json.contains(QStringLiteral("patientName")))
        patientName = json.value(QStringLiteral("name")).toString();
    const QJsonValue sex = json.value(QStringLiteral("patientSex"));
    if (sex.isString()) {
        patientSex = sex.toString() == QLatin1String("female") ? 0 : sex.toString() == QLatin1String("male") ? 1 : 2;
    } else {
        const int oldSex = json.value(QStringLiteral("sex")).toInt(-1);
        patientSex = (oldSex == 0 || oldSex == 1) ? oldSex : 2;
    }
    roomNumber = json.value(QStringLiteral("roomNumber")).toString();
    bedNumber = json.value(QStringLiteral("bedNumber")).toString();
    admissionDate = QDate::fromString(json.value(QStringLiteral("admissionDate")).toString(), Qt::ISODate);
    patientIsAdmitted = json.value(QStringLiteral("patientIsAdmitted")).toBool(false);
    notesPlain = json.value(QStringLiteral("notesPlain")).toString();
    notesFormatted = json.value(QStringLiteral("notesFormatted")).toString();
    appendUuids(doctors, json.value(QStringLiteral("doctors")));
    appendUuids(assistants, json.value(QStringLiteral("assistants")));
    appendUuids(equipment, json.value(QStringLiteral("equipment")));
    for (const QJsonValue &entry : json.value(QStringLiteral("attachments")).toArray()) {
        Attachment attachment;
        if (attachment.read(entry.toObject(), archive))
            attachments.append(attachment);
    }
    for (const QJsonValue &entry : json.value(QStringLiteral("customFieldValues")).toArray()) {
        const QJsonObject object = entry.toObject();
        customFieldValues.insert(object.value(QStringLiteral("name")).toString(),
                                 object.value(QStringLiteral("value")).toString());
    }
    for (const QJsonValue &entry : json.value(QStringLiteral("importedFieldValues")).toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue type = object.value(QStringLiteral("type"));
        const double number = type.toDouble(-1);
        const bool whole = type.isDouble() && number >= 0 && number <= std::numeric_limits<int>::max()
                           && number == double(int(number));
        const QString key = QString::number(whole ? int(number) : 0);
        importedFieldValues.insert(key, object.value(QStringLiteral("value")).toString());
    }
    readTextObject(customFieldValues, json.value(QStringLiteral("customFields")));
    readTextObject(importedFieldValues, json.value(QStringLiteral("importedFields")));
}

MedicalRecordPtr MedicalRecord::fromJson(const QJsonObject &json, ArchiveContext *archive)
{
    // load() reads the admission date, also when there is none: today's
    // would cost a look at the time zone for every record read.
    auto record = std::make_shared<MedicalRecord>(QDate());
    record->load(json, archive);
    return record;
}

void MedicalRecord::mergeFrom(const MedicalRecord &newer)
{
    if (!newer.roomNumber.isEmpty()) {
        roomNumber = newer.roomNumber;
        ++feedWrites.room;
    }
    if (!newer.bedNumber.isEmpty()) {
        bedNumber = newer.bedNumber;
        ++feedWrites.bed;
    }
    if (newer.admissionDate.isValid()) {
        admissionDate = newer.admissionDate;
        ++feedWrites.admissionDate;
    }
    for (const QUuid &id : newer.doctors) {
        doctors.removeAll(id);
        doctors.prepend(id);
        ++feedWrites.doctors[id];
    }
    for (auto it = newer.importedFieldValues.cbegin(); it != newer.importedFieldValues.cend(); ++it) {
        if (!it.value().isEmpty()) {
            importedFieldValues.insert(it.key(), it.value());
            ++feedWrites.importedValues;
        }
    }
    updatePatientFrom(newer);
}

void MedicalRecord::updatePatientFrom(const MedicalRecord &newer)
{
    // A message without PID-5 still makes the name " ": that names nobody
    // and must not blank a known name.
    if (!newer.patientName.trimmed().isEmpty()) {
        patientName = newer.patientName;
        ++feedWrites.name;
    }
    if (newer.patientSex != 2) {
        patientSex = newer.patientSex;
        ++feedWrites.sex;
    }
}

void MedicalRecord::removeAttachment(const ShapePtr &shape)
{
    for (auto it = attachments.begin(); it != attachments.end(); ++it) {
        if (it->image == shape) {
            attachments.erase(it);
            return;
        }
    }
}

void MedicalRecord::setPersonnel(const QVector<GroupMember> &members)
{
    for (const GroupMember &member : members) {
        // A null id is "no member" (a picker closed without choice, a
        // deleted member): filed, it would show as an empty assistant.
        if (member.id.isNull())
            continue;
        QList<QUuid> &list = MedicalGroups::isDoctor(member.id) ? doctors : assistants;
        if (!list.contains(member.id))
            list.append(member.id);
    }
}

void MedicalRecord::resolveAttendingDoctor()
{
    if (pendingDoctor.isEmpty())
        return;
    const PendingDoctor person = pendingDoctor;
    pendingDoctor = PendingDoctor();
    const QUuid id = MedicalGroups::findOrAddDoctor(person.id, person.givenName, person.secondName, person.familyName);
    if (!id.isNull())
        doctors.append(id);
}

QDate parseHL7Date(const QString &text)
{
    if (text.size() == 4)
        return QDate::fromString(text, QStringLiteral("yyyy"));
    if (text.size() == 6)
        return QDate::fromString(text, QStringLiteral("yyyyMM"));
    return QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
}

MedicalRecordPtr MedicalRecord::fromHL7Message(const QString &text, const HL7::ParseOptions &options,
                                               QString *error)
{
    QString controlId;
    try {
        std::unique_ptr<HL7_24::MSH> msh = HL7::pipeToMSH(text, options);
        if (!msh)
            return nullptr;
        std::unique_ptr<HL7Message> message(HL7::createMessage(HL7::messageStructureOf(msh.get())));
        if (!message)
            return nullptr;

        auto record = std::make_shared<MedicalRecord>();
        record->triggerEvent = HL7::componentText(msh.get(), 8, 1);
        record->messageControlId = HL7::componentText(msh.get(), 9, 0);
        record->sendingApplication = HL7::componentText(msh.get(), 2, 0);
        controlId = record->messageControlId;

        HL7::pipeToMsg(message.get(), text, options);
        // The message parsed: its patient identification fills the record.
        // Repeated PID and PV1 lines (ADT_A17) leave the last one in the slot.
        if (const HL7::HL7Object *pid = HL7::findSegment(message.get(), QStringLiteral("PID"))) {
            const QString family = fieldText(pid, 4, 0, 0);
            const QString given = fieldText(pid, 4, 1);
            record->patientName = QStringLiteral("%1 %2").arg(given, family);
            record->patientId = fieldText(pid, 1, 0);
            if (record->patientId.isEmpty())
                record->patientId = fieldText(pid, 2, 0);
            const QString sex = fieldText(pid, 7);
            record->patientSex = sex == QLatin1String("F") ? 0 : sex == QLatin1String("M") ? 1 : 2;
        }
        if (const HL7::HL7Object *pv1 = HL7::findSegment(message.get(), QStringLiteral("PV1"))) {
            record->admissionDate = parseHL7Date(fieldText(pv1, 43, 0));
            if (fieldText(pv1, 1) == QLatin1String("I")) {
                record->roomNumber = fieldText(pv1, 2, 1);
                record->bedNumber = fieldText(pv1, 2, 2);
            }
            record->pendingDoctor.id = fieldText(pv1, 6, 0);
            record->pendingDoctor.givenName = fieldText(pv1, 6, 2);
            record->pendingDoctor.secondName = fieldText(pv1, 6, 3);
            record->pendingDoctor.familyName = fieldText(pv1, 6, 1, 0);
            // The shared group lists belong to the GUI thread: elsewhere the
            // schedule files the doctor when the record arrives.
            if (onGuiThread())
                record->resolveAttendingDoctor();
        }
        // Readable texts: the first segment of each category's name; a slot
        // the message left empty gives an empty text, a structure without
        // the slot gives no entry.
        for (int category = 1; category <= SegmentTexts::lastCategory; ++category) {
            const HL7::HL7Object *segment =
                HL7::findSegment(message.get(), SegmentTexts::segmentName(category));
            QString text;
            if (SegmentTexts::describe(category, segment, text))
                record->importedFieldValues.insert(QString::number(category), text);
        }
        return record;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        qInfo().noquote() << "could not parse hl7 message: control ID" << HL7::loggableField(controlId)
                          << "-" << QString::fromUtf8(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown error");
        qInfo().noquote() << "could not parse hl7 message: control ID" << HL7::loggableField(controlId);
    }
    return nullptr;
}
