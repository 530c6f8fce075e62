// MedicalRecord::fromHL7Message: the message structure a record is read as,
// and the parse options of the caller.

#include <QtTest>

#include "medical/MedicalRecord.h"

namespace {

QString messageOfType(const QString &messageType, const QString &sender = QStringLiteral("REG"))
{
    return QStringLiteral("MSH|^~\\&|%1|FRONT|kelpa|SCHOOL|20240111090000||%2|MSG0004|P|2.3\r"
                          "EVN|A04|20240111085900\r"
                          "PID|1||300222^^^HOSP^MR||Nowak^Zofia||20010704|F\r"
                          "PV1|1|O|CLINIC^^^HOSP")
        .arg(sender, messageType);
}

} // namespace

class MedicalRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void structureFromHeader_data();
    void structureFromHeader();
    void parseOptionsAreTheCallers();
};

void MedicalRecordTest::structureFromHeader_data()
{
    QTest::addColumn<QString>("messageType");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("triggerEvent");

    QTest::newRow("named structure") << "ADT^A04^ADT_A01" << true << "A04";
    // Regression: without MSH-9.3 the record was lost.
    QTest::newRow("A04 without structure") << "ADT^A04" << true << "A04";
    QTest::newRow("A03 without structure") << "ADT^A03" << true << "A03";
    QTest::newRow("query event") << "ADT^A19" << false << "";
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
    if (record) {
        QCOMPARE(record->triggerEvent, triggerEvent);
        QCOMPARE(record->messageControlId, QStringLiteral("MSG0004"));
        QCOMPARE(record->sendingApplication, QStringLiteral("REG"));
    }
}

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

QTEST_GUILESS_MAIN(MedicalRecordTest)
#include "MedicalRecordTest.moc"
