#include "medical/MedicalRecord.h"

#include <exception>
#include <memory>

#include <QDebug>
#include <QRegularExpression>
#include <QJsonArray>
#include <QStringList>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7_24.h"
#include "hl7/MessageFactory.h"
#include "hl7/PipeCodec.h"

MedicalRecord::MedicalRecord() = default;

MedicalRecord::~MedicalRecord() = default;

namespace {

QJsonArray uuidArray(const QList<QUuid> &ids)
{
    QJsonArray array;
    for (const QUuid &id : ids)
        array.append(id.toString(QUuid::WithoutBraces));
    return array;
}

QList<QUuid> uuidList(const QJsonValue &value)
{
    QList<QUuid> ids;
    for (const QJsonValue &entry : value.toArray()) {
        const QUuid id = QUuid::fromString(entry.toString());
        if (!id.isNull() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QJsonObject textMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QMap<QString, QString> textMap(const QJsonValue &value)
{
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

// Field `index` (1-based, after the segment name) of the first segment named
// `name`, first repetition, component `component`, without HL7 escapes resolved.
QString segmentField(const QString &text, const QString &name, int index, int component = 0)
{
    const QStringList segments = text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (!segment.startsWith(name + QLatin1Char('|')))
            continue;
        const QStringList fields = segment.split(QLatin1Char('|'));
        if (index >= fields.size())
            return QString();
        return fields.at(index).section(QLatin1Char('~'), 0, 0).split(QLatin1Char('^')).value(component);
    }
    return QString();
}

} // namespace

QJsonObject MedicalRecord::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("patientId"), patientId);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("sex"), sex);
    json.insert(QStringLiteral("doctors"), uuidArray(doctors));
    json.insert(QStringLiteral("assistants"), uuidArray(assistants));
    json.insert(QStringLiteral("equipment"), uuidArray(equipmentIds));
    json.insert(QStringLiteral("customFields"), textMap(customFieldValues));
    json.insert(QStringLiteral("importedFields"), textMap(importedFieldValues));
    return json;
}

MedicalRecordPtr MedicalRecord::fromJson(const QJsonObject &json)
{
    auto record = std::make_shared<MedicalRecord>();
    record->patientId = json.value(QStringLiteral("patientId")).toString();
    record->name = json.value(QStringLiteral("name")).toString();
    const int sex = json.value(QStringLiteral("sex")).toInt(-1);
    record->sex = (sex == 0 || sex == 1) ? sex : -1;
    record->doctors = uuidList(json.value(QStringLiteral("doctors")));
    record->assistants = uuidList(json.value(QStringLiteral("assistants")));
    record->equipmentIds = uuidList(json.value(QStringLiteral("equipment")));
    record->customFieldValues = textMap(json.value(QStringLiteral("customFields")));
    record->importedFieldValues = textMap(json.value(QStringLiteral("importedFields")));
    return record;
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
        record->patientId = segmentField(text, QStringLiteral("PID"), 3);
        const QString family = segmentField(text, QStringLiteral("PID"), 5, 0);
        const QString given = segmentField(text, QStringLiteral("PID"), 5, 1);
        record->name = QStringList{given, family}.join(QLatin1Char(' ')).trimmed();
        const QString sex = segmentField(text, QStringLiteral("PID"), 8);
        record->sex = sex == QLatin1String("F") ? 0 : sex == QLatin1String("M") ? 1 : -1;
        return record;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        qInfo().noquote() << "could not parse hl7 message: control ID" << controlId << "-"
                          << QString::fromUtf8(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown error");
        qInfo().noquote() << "could not parse hl7 message: control ID" << controlId;
    }
    return nullptr;
}
