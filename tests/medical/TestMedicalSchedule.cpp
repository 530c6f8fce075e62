// The ward schedule applying received records by their trigger event, and
// its JSON with the patient map.

#include <QtTest>

#include <QJsonArray>
#include <QSignalSpy>

#include "medical/MedicalSchedule.h"

namespace {

MedicalRecordPtr received(const QString &event, const QString &id, const QString &name = QString(),
                          const QString &room = QString(), const QString &bed = QString())
{
    auto record = std::make_shared<MedicalRecord>();
    record->triggerEvent = event;
    record->patientId = id;
    record->patientName = name;
    record->roomNumber = room;
    record->bedNumber = bed;
    return record;
}

QStringList rowNames(const MedicalSchedule &schedule)
{
    QStringList names;
    for (int row = 0; row < schedule.rowCount(); ++row)
        names << schedule.recordAt(row)->patientName;
    return names;
}

} // namespace

class TestMedicalSchedule : public QObject
{
    Q_OBJECT

private slots:
    // Given a patient known only from registration, when admitted, updated
    // and discharged, then the row follows the admission and the patient
    // stays known with the merged data.
    void patientEventsFollowAdmission()
    {
        MedicalSchedule schedule;
        schedule.receive(received("A04", "P1", "Ann Lee"));
        QCOMPARE(schedule.rowCount(), 0);
        QCOMPARE(schedule.patientCount(), 1);
        const MedicalRecordPtr known = schedule.patient("P1");
        QVERIFY(known && !known->patientIsAdmitted);

        schedule.receive(received("A01", "P1", QString(), "12", "3"));
        QCOMPARE(schedule.rowCount(), 1);
        QCOMPARE(schedule.recordAt(0), known);
        QVERIFY(known->patientIsAdmitted);
        QCOMPARE(known->patientName, QStringLiteral("Ann Lee"));
        QCOMPARE(known->roomNumber, QStringLiteral("12"));

        QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
        schedule.receive(received("A08", "P1", "Ann Smith"));
        QCOMPARE(schedule.rowCount(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(known->patientName, QStringLiteral("Ann Smith"));

        schedule.receive(received("A03", "P1"));
        QCOMPARE(schedule.rowCount(), 0);
        QCOMPARE(schedule.patient("P1"), known);
        QVERIFY(!known->patientIsAdmitted);
        // Transfer readmits.
        schedule.receive(received("A02", "P1", QString(), "14", "1"));
        QCOMPARE(schedule.rowCount(), 1);
        QCOMPARE(known->roomNumber, QStringLiteral("14"));
    }

    // Records without patient id are placed by room and bed, and never
    // become known patients (saved as an id they would be lost).
    void bedEvents()
    {
        MedicalSchedule schedule;
        schedule.receive(received("A01", QString(), "first", "1", "1"));
        schedule.receive(received("A01", QString(), "second", "1", "2"));
        schedule.receive(received("A01", QString(), "replaces first", "1", "1"));
        QCOMPARE(rowNames(schedule), (QStringList{"replaces first", "second"}));
        schedule.receive(received("A08", QString(), "renamed"));
        QCOMPARE(rowNames(schedule), (QStringList{"renamed", "second"}));
        schedule.receive(received("A03", QString(), QString(), "1", "2"));
        QCOMPARE(rowNames(schedule), QStringList{"renamed"});
        schedule.receive(received("A03", QString(), QString(), "9", "9"));
        QCOMPARE(schedule.rowCount(), 0);
        schedule.receive(received("A05", QString(), "ignored"));
        QCOMPARE(schedule.rowCount(), 0);
        QCOMPARE(schedule.patientCount(), 0);
    }

    // A row that is a known patient is stored as the id; loading makes row
    // and patient one object again, and discharged patients come back too.
    void jsonKeepsPatientMap()
    {
        MedicalSchedule schedule;
        schedule.receive(received("A01", "P1", "Ann Lee"));
        schedule.receive(received("A01", "P2", "Bo Roe"));
        schedule.receive(received("A03", "P2"));
        schedule.receive(received("A01", QString(), "bed only", "4", "4"));
        QJsonObject json;
        schedule.save(json);
        const QJsonArray records = json.value("records").toArray();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).toString(), QStringLiteral("P1"));
        QVERIFY(records.at(1).isObject());
        QCOMPARE(json.value("patients").toArray().size(), 2);

        MedicalSchedule loaded;
        QVERIFY(loaded.load(json));
        QCOMPARE(rowNames(loaded), (QStringList{"Ann Lee", "bed only"}));
        QCOMPARE(loaded.recordAt(0), loaded.patient("P1"));
        QVERIFY(loaded.patient("P1")->patientIsAdmitted);
        QVERIFY(loaded.patient("P2") && !loaded.patient("P2")->patientIsAdmitted);

        // An id that no patient holds is skipped.
        json.insert("records", QJsonArray{"nobody", "P1"});
        QVERIFY(loaded.load(json));
        QCOMPARE(rowNames(loaded), QStringList{"Ann Lee"});
    }
};

QTEST_GUILESS_MAIN(TestMedicalSchedule)
#include "TestMedicalSchedule.moc"
