// python3-hl7 (Debian) as an independent reader of the sample ADT messages:
// what a record takes from a message (patient id, name, sex, room and bed of
// inpatients, admission date, attending doctor) agrees with what the peer
// reads from the same fields.

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/TestFolders.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalRecord.h"

namespace {

// Reads the same sample message twice, once in C++ and once through a Python script in a child
// process, and compares the results field by field. peerRead turns the script's JSON output into
// an array of segments, and peerValue picks one leaf from it, giving an empty string for what is
// absent. initTestCase probes for the Python module first.
QString hl7Folder()
{
    return TestFolders::source(QStringLiteral("../hl7/"));
}

// A timeout or a nonzero exit code gives an empty array and logs the script's error output; the
// caller checks for the empty array before comparing.
QJsonArray peerRead(const QString &path)
{
    QProcess python;
    python.start(PeerCheck::python3(), {hl7Folder() + QStringLiteral("peer_read.py"), path});
    if (!python.waitForFinished(HangLimit::kMs) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

/// The peer's unescaped value at "repetition.component.subcomponent" of
/// field `field` in the first segment named `name`.
QString peerValue(const QJsonArray &segments, const QString &name, int field, const char *leaf = "1.1.1")
{
    for (const QJsonValue &segment : segments) {
        if (segment.toObject().value("name").toString() != name)
            continue;
        // A missing field or leaf turns into an empty object along the chain and so ends as an
        // empty string.
        return segment.toObject()
            .value("fields").toObject()
            .value(QString::number(field)).toObject()
            .value("leaves").toObject()
            .value(QLatin1String(leaf)).toString();
    }
    return QString();
}

} // namespace

class TestMedicalRecordPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QProcess probe;
        probe.start(PeerCheck::python3(), {QStringLiteral("-c"), QStringLiteral("import hl7")});
        KL_REQUIRE_PEER(probe.waitForFinished(HangLimit::kMs) && probe.exitCode() == 0,
                        "python3-hl7 is missing: run scripts/install-deps.sh");
    }

    void recordAgreesWithPeer_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("A01 inpatient with doctor") << "adt_a01.hl7";
        QTest::newRow("A03 with admit date") << "adt_a03.hl7";
        QTest::newRow("A04 outpatient") << "adt_a04.hl7";
        QTest::newRow("A08 escapes") << "adt_a08.hl7";
    }

    void recordAgreesWithPeer()
    {
        QFETCH(QString, file);
        const QString path = hl7Folder() + QStringLiteral("data/") + file;
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const MedicalRecordPtr record = MedicalRecord::fromHL7Message(QString::fromUtf8(in.readAll()));
        QVERIFY(record);
        const QJsonArray peer = peerRead(path);
        QVERIFY(!peer.isEmpty());

        // PID-2 wins, and PID-3 counts when PID-2 is empty.
        QString id = peerValue(peer, "PID", 2);
        if (id.isEmpty())
            id = peerValue(peer, "PID", 3);
        QCOMPARE(record->patientId, id);
        // Given name before family name: PID-5 "Doe^Jane" becomes "Jane Doe".
        QCOMPARE(record->patientName,
                 QStringLiteral("%1 %2").arg(peerValue(peer, "PID", 5, "1.2.1"), peerValue(peer, "PID", 5, "1.1.1")));
        const QString sex = peerValue(peer, "PID", 8);
        // F is 0 and M is 1; any other code, or none, is 2.
        QCOMPARE(record->patientSex, sex == "F" ? 0 : sex == "M" ? 1 : 2);
        const bool inpatient = peerValue(peer, "PV1", 2) == "I";
        // Room and bed are components 2 and 3 of PV1-3, so W3^12^2 is room 12, bed 2. Other
        // patient classes must leave both empty.
        QCOMPARE(record->roomNumber, inpatient ? peerValue(peer, "PV1", 3, "1.2.1") : QString());
        QCOMPARE(record->bedNumber, inpatient ? peerValue(peer, "PV1", 3, "1.3.1") : QString());
        QCOMPARE(record->admissionDate, parseHL7Date(peerValue(peer, "PV1", 44)));
        const QString doctorId = peerValue(peer, "PV1", 7);
        if (doctorId.isEmpty()) {
            QVERIFY(record->doctors.isEmpty());
        } else {
            QCOMPARE(record->doctors.size(), 1);
            const GroupMember doctor = MedicalGroups::doctor(record->doctors.first());
            QCOMPARE(doctor.externalId, doctorId);
            // The name may carry other parts in front, so just its end is held against the second
            // component of PV1-7.
            QVERIFY(doctor.name.endsWith(peerValue(peer, "PV1", 7, "1.2.1")));
        }
    }
};

// No window is needed, but QProcess relies on the application object this main creates.
QTEST_GUILESS_MAIN(TestMedicalRecordPeer)
#include "TestMedicalRecordPeer.moc"
