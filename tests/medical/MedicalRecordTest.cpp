// MedicalRecord: the message structure a record is read as, the parse
// options of the caller, what a received message fills in, the JSON form
// stored in lessons, merging newer records and the personnel groups.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalRecord.h"
#include "medical/MedicalSchedule.h"

namespace {

// The EVN segment says A04 whatever `messageType` holds, so a test that expects another trigger
// event proves that it was read from MSH-9. Both values go in through one `arg` call, which fills
// the two places in a single pass, so a percent sign inside `sender` is not taken for a place to
// fill.
QString messageOfType(const QString &messageType, const QString &sender = QStringLiteral("REG"))
{
    return QStringLiteral("MSH|^~\\&|%1|FRONT|kelpa|SCHOOL|20240111090000||%2|MSG0004|P|2.3\r"
                          "EVN|A04|20240111085900\r"
                          "PID|1||300222^^^HOSP^MR||Nowak^Zofia||20010704|F\r"
                          "PV1|1|O|CLINIC^^^HOSP")
        .arg(sender, messageType);
}

/// An ADT_A01 message with the given PID and PV1 segments (and more lines).
QString admission(const QString &pid, const QString &pv1, const QString &more = QString())
{
    // The text ends without a separator, and each further segment brings its own "\r" in front. A
    // segment left empty therefore leaves no blank line behind.
    QString text = QStringLiteral("MSH|^~\\&|REG|FRONT|kelpa|SCHOOL|20240111090000||ADT^A01^ADT_A01|MSG0007|P|2.4\r"
                                  "EVN|A01|20240111085900");
    if (!pid.isEmpty())
        text += QLatin1Char('\r') + pid;
    if (!pv1.isEmpty())
        text += QLatin1Char('\r') + pv1;
    if (!more.isEmpty())
        text += QLatin1Char('\r') + more;
    return text;
}

// Doctor ids unique to this run: schedules save the groups they add.
QString runId(const char *id)
{
    // Made once per process, so every call with the same `id` gives the same text: "D-4711"
    // becomes "D-4711-" and eight hex digits. A test can thus name a doctor in a message and look
    // the same doctor up later, without meeting one saved by another run.
    static const QString run = QUuid::createUuid().toString(QUuid::Id128).left(8);
    return QLatin1String(id) + QLatin1Char('-') + run;
}

// Gathers all matches instead of stopping at the first, so that callers can tell a doctor who is
// missing (size 0) from one filed once (size 1) or filed twice. The comparison uses the external
// id, because the displayed name may differ between messages.
QVector<GroupMember> doctorsNamed(const QString &externalId)
{
    QVector<GroupMember> found;
    for (const GroupMember &member : MedicalGroups::doctors()) {
        if (member.externalId == externalId)
            found.append(member);
    }
    return found;
}

} // namespace

// Most tests build a message or a JSON object, turn it into a record with `fromHL7Message` or
// `fromJson`, and compare its fields. The doctor and assistant groups and the `doctorsImported`
// flag are shared by the whole process, and Qt Test runs the slots in the order they are declared.
// A test that files a doctor therefore needs ids from `runId`, and one that checks the flag for
// false has to reset it first.
class MedicalRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in `_data` before the slot of the same name, then calls that one
    // once per row. The pair must keep matching names, and the `QFETCH` names and types must match
    // the columns.
    void structureFromHeader_data();
    void structureFromHeader();
    void parseOptionsAreTheCallers();
    void patientFromMessage_data();
    void patientFromMessage();
    void visitFromMessage_data();
    void visitFromMessage();
    void twoPatientsGiveTheFirst();
    void attendingDoctorJoinsTheDoctorsGroup();
    void attendingDoctorFiledOnGuiThread();
    void unparsableTextGivesNoRecord();
    void hl7Dates_data();
    void hl7Dates();
    void jsonRoundTrip();
    void jsonDefaultsAndOddValues();
    void jsonOfEarlierVersionsLoads();
    void mergeFromNewerRecord();
    void findOrAddDoctorKeys();
    void personnelAndSetPersonnel();
};

// `made` tells whether a record is expected at all. Where it is false the trigger event stays
// empty, as there is no record to compare it with.
void MedicalRecordTest::structureFromHeader_data()
{
    QTest::addColumn<QString>("messageType");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("triggerEvent");

    QTest::newRow("named structure") << "ADT^A04^ADT_A01" << true << "A04";
    // Regression: without MSH-9.3 the record was lost.
    QTest::newRow("A04 without structure") << "ADT^A04" << true << "A04";
    // The message's EVN segment still says A04 here, so "A03" can come from MSH-9 alone.
    QTest::newRow("A03 without structure") << "ADT^A03" << true << "A03";
    QTest::newRow("query event") << "ADT^A19" << false << "";
    // A structure name that is given has to match in case. The event A01 beside it does not serve
    // as a fallback.
    QTest::newRow("structure in lower case") << "ADT^A01^adt_a01" << false << "";
    QTest::newRow("not ADT") << "ORU^R01" << false << "";
}

void MedicalRecordTest::structureFromHeader()
{
    QFETCH(QString, messageType);
    QFETCH(bool, made);
    QFETCH(QString, triggerEvent);
    const MedicalRecordPtr record = MedicalRecord::fromHL7Message(messageOfType(messageType));
    QCOMPARE(bool(record), made);
    // A null record gets this far in the rows that expect none, because the comparison above
    // leaves the test on a mismatch. The guard keeps those rows from dereferencing it.
    if (record) {
        QCOMPARE(record->triggerEvent, triggerEvent);
        QCOMPARE(record->messageControlId, QStringLiteral("MSG0004"));
        QCOMPARE(record->sendingApplication, QStringLiteral("REG"));
    }
}

// One text is read twice, with and without the option, so the difference in MSH-3 can come from
// the caller's options alone: `REG` when quotes are stripped, `"REG"` with its quotes by default.
void MedicalRecordTest::parseOptionsAreTheCallers()
{
    const QString text = messageOfType(QStringLiteral("ADT^A04"), QStringLiteral("\"REG\""));
    HL7::ParseOptions listenerLike;
    listenerLike.stripEnclosingQuotes = true;
    const MedicalRecordPtr stripped = MedicalRecord::fromHL7Message(text, listenerLike);
    QVERIFY(stripped);
    QCOMPARE(stripped->sendingApplication, QStringLiteral("REG"));
    const MedicalRecordPtr plain = MedicalRecord::fromHL7Message(text);
    QVERIFY(plain);
    QCOMPARE(plain->sendingApplication, QStringLiteral("\"REG\""));
}

// The sex column holds the record's numbers: 0 for F, 1 for M and 2 for anything else, a missing
// value included.
void MedicalRecordTest::patientFromMessage_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sex");

    // PID-2 and PID-3 both carry an id here, and PID-2 wins: 77, not 300222. The components after
    // the first "^" are dropped.
    QTest::newRow("full") << "PID|1|77^^^HOSP|300222^^^HOSP^MR||Doe^John||19800101|M" << "77" << "John Doe" << 1;
    // With PID-2 empty the id comes from PID-3, up to the "~" that starts the second repetition.
    // Of the family name "Doe&Vander" just the first subcomponent, "Doe", is used.
    QTest::newRow("id from PID-3, first repetition") << "PID|1||300222^^^H~999^^^H||Doe&Vander^Jane||19800101|F"
                                                     << "300222" << "Jane Doe" << 0;
    // Two quote characters are the HL7 null value and count as an empty given name. The space that
    // joins the two names stays, hence " Doe".
    QTest::newRow("null given name") << "PID|1||5||Doe^\"\"||19800101|F" << "5" << " Doe" << 0;
    // A PID without a name gives a single space, not an empty string. Code that asks whether a
    // name is known has to allow for that, as `mergeFromNewerRecord` checks.
    QTest::newRow("no name") << "PID|1||5" << "5" << " " << 2;
    QTest::newRow("lower-case sex") << "PID|1||5||Doe^Ann|||f" << "5" << "Ann Doe" << 2;
    QTest::newRow("not ASCII") << QStringLiteral("PID|1||5||Łukasiewicz^Zoë|||F") << "5"
                               << QStringLiteral("Zoë Łukasiewicz") << 0;
}

void MedicalRecordTest::patientFromMessage()
{
    QFETCH(QString, pid);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(int, sex);
    const MedicalRecordPtr record = MedicalRecord::fromHL7Message(admission(pid, QStringLiteral("PV1|1|O")));
    QVERIFY(record);
    QCOMPARE(record->patientId, id);
    QCOMPARE(record->patientName, name);
    QCOMPARE(record->patientSex, sex);
    // Each row is sent with patient class O in PV1-2, which must not count as admitted.
    QVERIFY(!record->patientIsAdmitted);
}

// Room and bed are the second and third components of PV1-3, so "WARD^12^3^HOSP" gives room 12 and
// bed 3.
void MedicalRecordTest::visitFromMessage_data()
{
    QTest::addColumn<QString>("pv1");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("bed");
    QTest::addColumn<QDate>("date");

    // A PV1 without an admit time leaves the date invalid; today's date is not put in its place.
    QTest::newRow("inpatient") << "PV1|1|I|WARD^12^3^HOSP" << "12" << "3" << QDate();
    QTest::newRow("outpatient keeps no room") << "PV1|1|O|WARD^12^3^HOSP" << "" << "" << QDate();
    // The text before the separators ends in PV1-3, so 41 more of them lead to PV1-44, the admit
    // time. Of "202401110930+0100" the date part alone is kept.
    QTest::newRow("admit time") << QStringLiteral("PV1|1|I|W^1^2") + QString(41, QLatin1Char('|')) + "202401110930+0100"
                                << "1" << "2" << QDate(2024, 1, 11);
}

void MedicalRecordTest::visitFromMessage()
{
    QFETCH(QString, pv1);
    QFETCH(QString, room);
    QFETCH(QString, bed);
    QFETCH(QDate, date);
    const MedicalRecordPtr record =
        MedicalRecord::fromHL7Message(admission(QStringLiteral("PID|1||5||Doe^Ann"), pv1));
    QVERIFY(record);
    QCOMPARE(record->roomNumber, room);
    QCOMPARE(record->bedNumber, bed);
    QCOMPARE(record->admissionDate, date);

    // Without a PV1 slot (ADT_A20) the date stays today's and nothing is filled.
    const MedicalRecordPtr bedStatus = MedicalRecord::fromHL7Message(
        QStringLiteral("MSH|^~\\&|REG|F|K|S|20240111||ADT^A20^ADT_A20|M9|P|2.4\rEVN|A20|20240111"));
    // This part does not depend on the row. With no PID either, the name stays empty, unlike the
    // single space that a PID without a name gives.
    QVERIFY(bedStatus);
    QCOMPARE(bedStatus->admissionDate, QDate::currentDate());
    QCOMPARE(bedStatus->patientName, QString());
    QCOMPARE(bedStatus->patientSex, 2);
    QVERIFY(bedStatus->doctors.isEmpty());
}

void MedicalRecordTest::twoPatientsGiveTheFirst()
{
    const QString text = QStringLiteral("MSH|^~\\&|REG|F|K|S|20240111||ADT^A17^ADT_A17|M8|P|2.4\r"
                                        "EVN|A17|20240111\r"
                                        "PID|1||111||First^Pat\rPV1|1|I|W^1^1\r"
                                        "PID|1||222||Second^Pat\rPV1|1|I|W^2^5");
    const MedicalRecordPtr record = MedicalRecord::fromHL7Message(text);
    QVERIFY(record);
    // The codec files each patient in its own group; the record is the
    // first patient's, with that patient's own visit.
    QCOMPARE(record->patientId, QStringLiteral("111"));
    QCOMPARE(record->patientName, QStringLiteral("Pat First"));
    // The second patient lies in bed 5, so this fails if the first patient is paired with the
    // wrong PV1.
    QCOMPARE(record->bedNumber, QStringLiteral("1"));
}

void MedicalRecordTest::attendingDoctorJoinsTheDoctorsGroup()
{
    const QString pid = QStringLiteral("PID|1||5||Doe^Ann");
    // Four separators after PV1-3 put the doctor in PV1-7, as id, family name, given name and
    // middle name. The record is parsed on the test's own thread, where the doctor is filed at
    // once.
    const MedicalRecordPtr first = MedicalRecord::fromHL7Message(
        admission(pid, QStringLiteral("PV1|1|I|W^1^2||||%1^House^Gregory^M").arg(runId("D-4711"))));
    QVERIFY(first);
    QCOMPARE(first->doctors.size(), 1);
    const QVector<GroupMember> added = doctorsNamed(runId("D-4711"));
    QCOMPARE(added.size(), 1);
    // The record refers to the doctor by the group member's own id, not by the external id from
    // the message.
    QCOMPARE(added.first().id, first->doctors.first());
    // The name is put together as given, middle, family, so "House^Gregory^M" reads "Gregory M
    // House".
    QCOMPARE(added.first().name, QStringLiteral("Gregory M House"));
    QVERIFY(MedicalGroups::doctorsImported);

    // The id alone is the key: other names find the same doctor.
    const MedicalRecordPtr second =
        MedicalRecord::fromHL7Message(admission(pid, QStringLiteral("PV1|1|I|W^1^2||||%1^Haus^G").arg(runId("D-4711"))));
    QVERIFY(second);
    QCOMPARE(second->doctors, first->doctors);
    QCOMPARE(doctorsNamed(runId("D-4711")).size(), 1);

    // No attending doctor: no member, no id.
    const MedicalRecordPtr none = MedicalRecord::fromHL7Message(admission(pid, QStringLiteral("PV1|1|I")));
    QVERIFY(none);
    QVERIFY(none->doctors.isEmpty());
}

void MedicalRecordTest::attendingDoctorFiledOnGuiThread()
{
    // The listener thread never touches the group lists: the schedule files
    // the doctor when the record arrives.
    const QString text = admission(QStringLiteral("PID|1||6||Roe^Bo"), QStringLiteral("PV1|1|I|W^1^2||||%1^Quinn^Ann").arg(runId("D-900")));
    MedicalRecordPtr record;
    // The lambda writes `record` on the worker thread. Reading it below is sound because `wait`
    // has returned true by then, so the worker has finished; a timeout would leave the test at
    // that check.
    QThread *worker = QThread::create([&] { record = MedicalRecord::fromHL7Message(text); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(record);
    // Parsing away from the GUI thread leaves both the record's list and the shared group
    // untouched. The doctor's details have to travel inside the record, since `receive` below is
    // given nothing else.
    QVERIFY(record->doctors.isEmpty());
    QVERIFY(doctorsNamed(runId("D-900")).isEmpty());

    MedicalSchedule schedule;
    schedule.receive(record);
    QCOMPARE(schedule.rowCount(), 1);
    const QVector<GroupMember> filed = doctorsNamed(runId("D-900"));
    QCOMPARE(filed.size(), 1);
    // Once received, the row's record holds the id of the newly filed member, just as if it had
    // been parsed on this thread.
    QCOMPARE(schedule.recordAt(0)->doctors, QList<QUuid>{filed.first().id});
}

void MedicalRecordTest::unparsableTextGivesNoRecord()
{
    // Has to come before the parse that logs the message. It also makes the log line part of the
    // test: Qt Test reports a failure if an announced message never appears. The text is
    // unreadable because PID stands before MSH.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^could not parse hl7 message: ")));
    QVERIFY(!MedicalRecord::fromHL7Message(QStringLiteral("PID|1||5\rMSH|^~\\&|A")));
}

// A missing month or day counts as 1, so "202306" is 1 June 2023. Malformed text gives an invalid
// date as a whole, without falling back to the part that could be read.
void MedicalRecordTest::hl7Dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("year") << "2023" << QDate(2023, 1, 1);
    QTest::newRow("month") << "202306" << QDate(2023, 6, 1);
    QTest::newRow("day") << "20230615" << QDate(2023, 6, 15);
    // The zone is not applied. 23:45 at -0500 is already 04:45 on 16 June in UTC, yet the date
    // stays the 15th as written.
    QTest::newRow("timestamp with zone") << "20230615234500.0000-0500" << QDate(2023, 6, 15);
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("not a date") << "2023AB15" << QDate();
    QTest::newRow("bad month") << "202313" << QDate();
}

void MedicalRecordTest::hl7Dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(parseHL7Date(text), date);
}

void MedicalRecordTest::jsonRoundTrip()
{
    MedicalRecord record;
    record.patientIsAdmitted = true;
    record.patientId = QStringLiteral("p-1");
    record.patientName = QStringLiteral("Ann Lee");
    record.patientSex = 0;
    record.roomNumber = QStringLiteral("12");
    record.bedNumber = QStringLiteral("3");
    record.admissionDate = QDate(2024, 2, 29);
    record.notesPlain = QStringLiteral("Fasting");
    record.notesFormatted = QStringLiteral("<b>Fasting</b>");
    record.doctors = {QUuid::createUuid(), QUuid::createUuid()};
    record.assistants = {QUuid::createUuid()};
    record.equipment = {QUuid::createUuid()};
    // The empty values matter: a field that is present but empty must survive the round trip and
    // not vanish. The same holds for the imported field "17" below.
    record.customFieldValues = {{QStringLiteral("Ward"), QStringLiteral("B")}, {QStringLiteral("Diet"), QString()}};
    record.importedFieldValues = {{QStringLiteral("1"), QStringLiteral("PID text")}, {QStringLiteral("17"), QString()}};
    record.triggerEvent = QStringLiteral("A01");
    record.messageControlId = QStringLiteral("M1");
    record.sendingApplication = QStringLiteral("REG");

    QJsonObject json;
    record.save(json);
    // The file holds the sex as a word, while the record holds a number.
    QCOMPARE(json.value("patientSex").toString(), QStringLiteral("female"));
    QCOMPARE(json.value("admissionDate").toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(json.value("doctors").toArray().first().toString(), record.doctors.first().toString(QUuid::WithoutBraces));
    // The map is written in key order, so "Diet" comes before "Ward" although it was put in
    // second.
    QCOMPARE(json.value("customFieldValues").toArray().first().toObject(),
             (QJsonObject{{"name", "Diet"}, {"value", ""}}));
    // Imported fields have text keys in memory but a numeric "type" in the file: key "17" is
    // written as 17. It is the last entry because "17" sorts after "1".
    QCOMPARE(json.value("importedFieldValues").toArray().last().toObject(),
             (QJsonObject{{"type", 17}, {"value", ""}}));
    // The message header values describe how a record arrived and are not stored, so they must be
    // empty after loading.
    QVERIFY(!json.contains("triggerEvent"));

    const MedicalRecordPtr loaded = MedicalRecord::fromJson(json);
    QCOMPARE(loaded->patientIsAdmitted, true);
    QCOMPARE(loaded->patientId, record.patientId);
    QCOMPARE(loaded->patientName, record.patientName);
    QCOMPARE(loaded->patientSex, 0);
    QCOMPARE(loaded->roomNumber, record.roomNumber);
    QCOMPARE(loaded->bedNumber, record.bedNumber);
    QCOMPARE(loaded->admissionDate, record.admissionDate);
    QCOMPARE(loaded->notesPlain, record.notesPlain);
    QCOMPARE(loaded->notesFormatted, record.notesFormatted);
    QCOMPARE(loaded->doctors, record.doctors);
    QCOMPARE(loaded->assistants, record.assistants);
    QCOMPARE(loaded->equipment, record.equipment);
    QCOMPARE(loaded->customFieldValues, record.customFieldValues);
    QCOMPARE(loaded->importedFieldValues, record.importedFieldValues);
    QVERIFY(loaded->triggerEvent.isEmpty() && loaded->messageControlId.isEmpty()
            && loaded->sendingApplication.isEmpty());

    // Unknown sex is not written; an invalid date is written empty and
    // comes back invalid.
    MedicalRecord unknown;
    // Set by hand so that the save meets an invalid date, whatever date a new record starts with.
    unknown.admissionDate = QDate();
    QJsonObject unknownJson;
    unknown.save(unknownJson);
    QVERIFY(!unknownJson.contains("patientSex"));
    QCOMPARE(unknownJson.value("admissionDate").toString(), QString());
    const MedicalRecordPtr reloaded = MedicalRecord::fromJson(unknownJson);
    QCOMPARE(reloaded->patientSex, 2);
    QVERIFY(!reloaded->admissionDate.isValid());
}

void MedicalRecordTest::jsonDefaultsAndOddValues()
{
    // Each value here has a wrong type, an unknown spelling or a missing part. Loading must still
    // give a record, with a default in place of what cannot be read.
    const QJsonObject json = QJsonDocument::fromJson(R"({
        "patientName": 7, "patientSex": "Female", "patientIsAdmitted": "yes",
        "doctors": ["{6f1c3d2e-0b5a-4c3e-9d2f-1a2b3c4d5e6f}", "nonsense"], "assistants": "x",
        "customFieldValues": [{"name": "A", "value": "1"}, {"name": "A", "value": "2"}, 5],
        "importedFieldValues": [{"value": "no type"}, {"type": 2.5, "value": "fraction"}, {"type": 3, "value": "three"}]
    })").object();
    const MedicalRecordPtr record = MedicalRecord::fromJson(json);
    QCOMPARE(record->patientName, QString());
    // The words for the sex are matched by case, so "Female" is unknown (2) where "female" would
    // be 0.
    QCOMPARE(record->patientSex, 2);
    QCOMPARE(record->patientIsAdmitted, false);
    QVERIFY(!record->admissionDate.isValid());
    // An unreadable id becomes a null id and keeps its place in the list, so code that walks
    // `doctors` can meet null ids after loading.
    QCOMPARE(record->doctors, (QList<QUuid>{QUuid("{6f1c3d2e-0b5a-4c3e-9d2f-1a2b3c4d5e6f}"), QUuid()}));
    QVERIFY(record->assistants.isEmpty());
    // Of two entries with the same name the later one wins, giving "2". The bare 5 is not an
    // object, so it is read as an entry with an empty name and an empty value.
    QCOMPARE(record->customFieldValues, (QMap<QString, QString>{{"A", "2"}, {"", ""}}));
    // A missing type and the fraction 2.5 both end up under key "0". The fraction comes later in
    // the array and replaces "no type".
    QCOMPARE(record->importedFieldValues.value("0"), QStringLiteral("fraction"));
    QCOMPARE(record->importedFieldValues.value("3"), QStringLiteral("three"));
}

void MedicalRecordTest::jsonOfEarlierVersionsLoads()
{
    // The older form uses the keys "name" and "sex", with the sex as a number, and keeps custom
    // and imported fields as plain objects keyed by name or type instead of arrays of entries.
    const QJsonObject json{{"patientId", "old"}, {"name", "Bo Roe"}, {"sex", 1},
                           {"customFields", QJsonObject{{"Ward", "C"}}}, {"importedFields", QJsonObject{{"1", "PID"}}}};
    const MedicalRecordPtr record = MedicalRecord::fromJson(json);
    QCOMPARE(record->patientName, QStringLiteral("Bo Roe"));
    QCOMPARE(record->patientSex, 1);
    QCOMPARE(record->customFieldValues.value("Ward"), QStringLiteral("C"));
    QCOMPARE(record->importedFieldValues.value("1"), QStringLiteral("PID"));
}

// `known` is filled completely, while `newer` mixes real values with blanks: a name of one space,
// sex 2, no room, an invalid date and an empty imported value. Real values must replace the known
// ones and blanks must not erase them; the patient id stays in either case.
void MedicalRecordTest::mergeFromNewerRecord()
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    MedicalRecord known;
    known.patientId = QStringLiteral("p");
    known.patientName = QStringLiteral("Ann Lee");
    known.patientSex = 0;
    known.roomNumber = QStringLiteral("12");
    known.bedNumber = QStringLiteral("3");
    known.admissionDate = QDate(2024, 1, 1);
    known.doctors = {a, b};
    known.notesPlain = QStringLiteral("kept");
    known.importedFieldValues = {{QStringLiteral("1"), QStringLiteral("old PID")}, {QStringLiteral("3"), QStringLiteral("old PV1")}};

    MedicalRecord newer;
    newer.patientId = QStringLiteral("other");
    newer.patientName = QStringLiteral(" ");
    newer.patientSex = 2;
    newer.bedNumber = QStringLiteral("7");
    newer.admissionDate = QDate();
    newer.doctors = {c, a};
    newer.importedFieldValues = {{QStringLiteral("1"), QString()}, {QStringLiteral("3"), QStringLiteral("new PV1")}};
    known.mergeFrom(newer);

    QCOMPARE(known.patientId, QStringLiteral("p"));
    QCOMPARE(known.roomNumber, QStringLiteral("12"));
    QCOMPARE(known.bedNumber, QStringLiteral("7"));
    QCOMPARE(known.admissionDate, QDate(2024, 1, 1));
    // The two lists are united with `a` listed once. The order is pinned as well: `c` lands
    // between `a` and `b`, where plain appending would give a, b, c.
    QCOMPARE(known.doctors, (QList<QUuid>{a, c, b}));
    QCOMPARE(known.importedFieldValues.value("1"), QStringLiteral("old PID"));
    QCOMPARE(known.importedFieldValues.value("3"), QStringLiteral("new PV1"));
    // A message without name (" ") keeps the known one.
    QCOMPARE(known.patientName, QStringLiteral("Ann Lee"));
    QCOMPARE(known.patientSex, 0);
    QCOMPARE(known.notesPlain, QStringLiteral("kept"));
    newer.patientName = QStringLiteral("Ann Smith");
    // The name is now a real one, so it replaces "Ann Lee".
    known.updatePatientFrom(newer);
    QCOMPARE(known.patientName, QStringLiteral("Ann Smith"));
}

void MedicalRecordTest::findOrAddDoctorKeys()
{
    // Earlier tests file doctors and thereby set this flag, so it has to be cleared before the
    // check that a call without any id or name leaves it alone.
    MedicalGroups::doctorsImported = false;
    QCOMPARE(MedicalGroups::findOrAddDoctor(QString(), QString(), QString(), QString()), QUuid());
    QVERIFY(!MedicalGroups::doctorsImported);

    const QString john = runId("John");
    const QUuid smith = MedicalGroups::findOrAddDoctor(QString(), john, QString(), "Smith");
    QVERIFY(!smith.isNull());
    QVERIFY(MedicalGroups::doctorsImported);
    // Without an id the key is made from given, middle and family name joined by "_". The empty
    // middle name leaves two in a row, as in "John-<run>__Smith". The names form the key, so the
    // given name has to be unique to the run.
    QCOMPARE(MedicalGroups::doctor(smith).externalId, john + QStringLiteral("__Smith"));
    QCOMPARE(MedicalGroups::doctor(smith).name, john + QStringLiteral(" Smith"));
    QCOMPARE(MedicalGroups::findOrAddDoctor(QString(), john, QString(), "Smith"), smith);

    const QString annName = runId("Ann");
    const QUuid ann = MedicalGroups::findOrAddDoctor(QString(), annName, QString(), QString());
    QCOMPARE(MedicalGroups::doctor(ann).externalId, annName + QStringLiteral("__"));
    // The displayed name keeps the joining space even when the family name is empty. An empty
    // middle name, in contrast, adds no second space to the name of `smith` above.
    QCOMPARE(MedicalGroups::doctor(ann).name, annName + QStringLiteral(" "));
    QVERIFY(MedicalGroups::isDoctor(ann));
    // A lookup in the wrong group gives a member without an id, which callers can test with
    // `hasId`.
    QVERIFY(!MedicalGroups::assistant(ann).hasId());
}

void MedicalRecordTest::personnelAndSetPersonnel()
{
    const QUuid doctorId = MedicalGroups::findOrAddDoctor(runId("D-pers"), "Lee", QString(), "Kim");
    GroupMember assistant;
    assistant.name = QStringLiteral("Sam");
    groupList().addMember(MedicalGroups::assistantsGroupIndex(), assistant);
    GroupMember stranger; // in no group: filed as an assistant

    MedicalRecord record;
    // A null member (a deleted one, nobody picked) stands for nobody.
    const QVector<GroupMember> picked{MedicalGroups::doctor(doctorId), assistant, GroupMember::nullMember(), stranger};
    record.setPersonnel(picked);
    // Repeating the call must not list anyone twice. The call after it names nobody, and the
    // checks below show that it neither adds an entry nor clears the people already set.
    record.setPersonnel(picked);
    record.setPersonnel({GroupMember::nullMember()});
    QCOMPARE(record.doctors, QList<QUuid>{doctorId});
    QCOMPARE(record.assistants, (QList<QUuid>{assistant.id, stranger.id}));

    const QVector<GroupMember> shown = MedicalGroups::personnel(record);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0).id, doctorId);
    QCOMPARE(shown.at(1).name, QStringLiteral("Sam"));
    // The record stores ids alone, and names are looked up in the groups. `stranger` belongs to no
    // group, so its place in the result is kept but filled with a member without an id.
    QVERIFY(!shown.at(2).hasId());
}

// Supplies a `main` with a QCoreApplication, so no display is needed. The moc output is included
// below because the `Q_OBJECT` class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MedicalRecordTest)
#include "MedicalRecordTest.moc"
