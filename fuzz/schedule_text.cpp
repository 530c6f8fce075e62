// libFuzzer target: the ward schedule's direct text reader
// (MedicalSchedule::loadText, over app/JsonText) against load() of
// QJsonDocument's object, the old path that stored lessons rely on: for every
// text both answer alike and give the same schedule (its stored form, which
// rows share a known patient, columns, dates, texts that are null). A
// schedule read is written again as QJsonDocument writes its object, and that
// text reads back as through QJsonDocument; one refused for its size is
// written back as it was stored. Built and run by scripts/fuzz.sh.

#include "FuzzSupport.h"
#include "JsonAsValue.h"
#include "app/JsonText.h"

#include "medical/MedicalSchedule.h"

#include <QGuiApplication>

namespace {

QJsonObject stored(const MedicalSchedule &schedule)
{
    QJsonObject json;
    schedule.save(json);
    return json;
}

// Which rows are a known patient's record (shared) and which hold their own.
QStringList structure(const MedicalSchedule &schedule)
{
    QStringList rows;
    for (int row = 0; row < schedule.rowCount(); ++row) {
        const MedicalRecordPtr record = schedule.recordAt(row);
        rows << (schedule.patient(record->patientId) == record ? QStringLiteral("patient ") + record->patientId
                                                                 : QStringLiteral("own"));
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietMessages();
    // Attachments make shapes, and shapes pictures.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "schedule_text";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::ExactInput input(data, size);
    const QByteArray text = input.view();

    MedicalSchedule expected;
    const bool expectedResult =
        expected.load(QJsonDocument::fromJson(QByteArray(text.constData(), text.size())).object());
    MedicalSchedule read;
    const bool result = read.loadText(text);

    // Of a key given many times in one object QJsonDocument does not always
    // keep the last value, so load() is no oracle for a text whose objects
    // give a key more than once (the readers still run on it).
    JsonText::Reader scan(text);
    JsonAsValue::Reading scanned;
    QJsonValue whole;
    JsonAsValue::readValue(scan, &whole, &scanned);
    if (scanned.keysTwice.isEmpty()) {
        if (result != expectedResult)
            Fuzz::differs("loadText() answers otherwise than load()");
        if (stored(read) != stored(expected))
            Fuzz::differs("the schedule read differs from load()'s");
        if (structure(read) != structure(expected) || read.patientCount() != expected.patientCount())
            Fuzz::differs("the rows share other records than load()'s");
        if (!(read.customColumns() == expected.customColumns()) || read.columnsUntyped() != expected.columnsUntyped())
            Fuzz::differs("the columns differ from load()'s");
        for (int row = 0; row < expected.rowCount(); ++row) {
            const MedicalRecord &a = *read.recordAt(row);
            const MedicalRecord &b = *expected.recordAt(row);
            // What the stored form does not show: an invalid date, null texts.
            if (a.admissionDate != b.admissionDate || a.patientName.isNull() != b.patientName.isNull()
                || a.importedFieldValues != b.importedFieldValues)
                Fuzz::differs("a row differs from load()'s where the stored form does not show it");
        }
    }

    const QByteArray again = read.saveText();
    // Refused for its size: kept as it was stored (the text, or the compact
    // form of its object when it went through load()).
    if (!result && read.rowCount() == 0 && read.patientCount() == 0 && read.customColumns().isEmpty()
        && (again == text || again == QJsonDocument(QJsonDocument::fromJson(text).object()).toJson(QJsonDocument::Compact)))
        return 0;
    if (again != QJsonDocument(stored(read)).toJson(QJsonDocument::Compact))
        Fuzz::differs("the schedule is written otherwise than QJsonDocument writes its object");
    // Read again it is what load() makes of it through QJsonDocument (not
    // always the schedule itself: a row whose record another patient's id
    // names is written whole, and read back as a patient of its own).
    MedicalSchedule reread;
    MedicalSchedule reloaded;
    if (reread.loadText(Fuzz::exactCopy(again)->view()) != reloaded.load(QJsonDocument::fromJson(again).object())
        || stored(reread) != stored(reloaded) || structure(reread) != structure(reloaded))
        Fuzz::differs("the schedule written reads back otherwise than through QJsonDocument");
    return 0;
}
