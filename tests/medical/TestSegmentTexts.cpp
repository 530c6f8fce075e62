// The readable texts of received HL7 segments: one row per line kind of the
// describers, the walk over repeated segments, and the seventeen texts a
// received message fills into a record. Runs with LC_ALL=C: date lines use
// the text form of the system locale.

#include <QtTest>

#include <memory>

#include "hl7/HL7_24.h"
#include "hl7/MessageFactory.h"
#include "hl7/PipeCodec.h"
#include "medical/MedicalRecord.h"
#include "medical/SegmentTexts.h"

namespace {

/// One segment line; `fields` maps HL7 field numbers (1-based) to their text.
QString line(const QString &name, const QMap<int, QString> &fields)
{
    QStringList parts{name};
    const int last = fields.isEmpty() ? 0 : fields.lastKey();
    for (int n = 1; n <= last; ++n)
        parts << fields.value(n);
    return parts.join(QLatin1Char('|'));
}

QString message(const QString &structure, const QStringList &lines)
{
    QStringList all{QStringLiteral("MSH|^~\\&|REG|FRONT|kelpa|WARD|20240111090000||ADT^A01^%1|MSG1|P|2.4")
                        .arg(structure),
                    QStringLiteral("EVN|A01|20240111085900")};
    return (all + lines).join(QLatin1Char('\r'));
}

/// The text of the first segment of `category` in an ADT_A01 message made of
/// MSH, EVN, a PID and a PV1 (unless `lines` brings its own) and `lines`.
QString describedIn(int category, QStringList lines)
{
    if (!lines.join(QLatin1Char('\r')).contains(QLatin1String("PID|")))
        lines.prepend(QStringLiteral("PID|1||42"));
    bool hasPv1 = false;
    for (const QString &l : lines)
        hasPv1 = hasPv1 || l.startsWith(QLatin1String("PV1|"));
    if (!hasPv1) {
        // PV1 follows PID (and NK1) in the structure's order.
        int at = 0;
        while (at < lines.size() && (lines[at].startsWith(QLatin1String("PID|")) || lines[at].startsWith(QLatin1String("PD1|"))
                                     || lines[at].startsWith(QLatin1String("NK1|"))))
            ++at;
        lines.insert(at, QStringLiteral("PV1|1|O"));
    }
    std::unique_ptr<HL7Message> parsed(HL7::createMessage(QStringLiteral("ADT_A01")));
    HL7::pipeToMsg(parsed.get(), message(QStringLiteral("ADT_A01"), lines));
    HL7::HL7Object *segment = HL7::findSegment(parsed.get(), SegmentTexts::segmentName(category));
    QString text;
    if (!SegmentTexts::describe(category, segment, text))
        return QStringLiteral("<no segment>");
    return text;
}

} // namespace

class TestSegmentTexts : public QObject
{
    Q_OBJECT

private slots:
    void describers_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");

        // Plain lines, in table order; one PL field gives four of them.
        QTest::newRow("plain: point of care, room, bed, floor")
            << 3 << QStringList{line("PV1", {{1, "1"}, {2, "I"}, {3, "ICU^12^B^^^^^3"}})}
            << "Patient class: Inpatient\nPoint of care: ICU\nRoom: 12\nBed: B\nFloor: 3\n";
        QTest::newRow("plain: ID from PID-3, first repetition, first component")
            << 1 << QStringList{line("PID", {{1, "1"}, {3, "12345^^^HOSP~678"}, {5, "Smith^John"}, {8, "M"}})}
            << "Patient name: John Smith\nPatient ID: 12345\nPatient sex: Male\n";
        QTest::newRow("plain: PID-2 wins over PID-3")
            << 1 << QStringList{line("PID", {{1, "1"}, {2, "77"}, {3, "12345"}})} << "Patient ID: 77\n";
        // Coded lines: each field reads its own table.
        QTest::newRow("coded: same code, different fields")
            << 3 << QStringList{line("PV1", {{1, "1"}, {2, "C"}, {4, "C"}})}
            << "Patient class: Commercial Account\nAdmission type: Elective\n";
        QTest::newRow("coded: race from the first component")
            << 1 << QStringList{line("PID", {{1, "1"}, {3, "5"}, {10, "2106-3^White^HL70005"}})}
            << "Patient ID: 5\nPatient race: White\n";
        // Unknown codes: the label alone, except where the code or "Other" is written.
        QTest::newRow("unknown code: label only, lower case is unknown")
            << 1 << QStringList{line("PID", {{1, "1"}, {3, "5"}, {8, "f"}})} << "Patient ID: 5\nPatient sex: \n";
        QTest::newRow("unknown code: hospital service and admit source write it, repeated field matches nothing")
            << 3 << QStringList{line("PV1", {{1, "1"}, {2, "O"}, {10, "ORT"}, {14, "10"}, {15, "A1~B2"}})}
            << "Patient class: Outpatient\nHospital service: ORT\nAdmit source: 10\nAmbulatory status: \n";
        QTest::newRow("known hospital service and ambulatory status")
            << 3 << QStringList{line("PV1", {{1, "1"}, {2, "O"}, {10, "CAR"}, {14, "7"}, {15, "B6"}})}
            << "Patient class: Outpatient\nHospital service: Cardiac Service\nAdmit source: Emergency room\n"
               "Ambulatory status: Pregnant\n";
        QTest::newRow("unknown code: relationship is Other, empty gives no line")
            << 5 << QStringList{line("NK1", {{1, "1"}, {2, "Doe^Jane"}, {3, "OTH"}}), line("NK1", {{1, "2"}, {5, "^^^^^^5550101"}})}
            << "Name: Jane Doe\nRelationship: Other\nPhone: 5550101\n";
        // Person names always keep the one blank.
        QTest::newRow("name: family only leaves a leading blank")
            << 1 << QStringList{line("PID", {{1, "1"}, {3, "5"}, {5, "Smith"}})} << "Patient name:  Smith\nPatient ID: 5\n";
        QTest::newRow("name: given only leaves a trailing blank")
            << 1 << QStringList{line("PID", {{1, "1"}, {3, "5"}, {5, "^John"}})} << "Patient name: John \nPatient ID: 5\n";
        QTest::newRow("name: doctor from XCN, family name's surname")
            << 3 << QStringList{line("PV1", {{1, "1"}, {2, "E"}, {7, "D7^House&van^Greg"}})}
            << "Patient class: Emergency\nAttending doctor: Greg House\n";
        // Dates in the text form; four and six digits, month 13, a timestamp.
        QTest::newRow("date: yyyy, bad month, coded disability")
            << 6 << QStringList{line("DB1", {{1, "1"}, {4, "Y"}, {5, "2024"}, {6, "20241301"}})}
            << "Disability: A disability visit\nDisability start date: Mon Jan 1 2024\nDisability end date: \n";
        QTest::newRow("date: yyyyMM and a timestamp")
            << 14 << QStringList{line("ACC", {{1, "20240315123000+0100"}, {8, "Fell off a ladder"}})}
            << "Accident description: Fell off a ladder\nAccident date: Fri Mar 15 2024\n";
        QTest::newRow("date: six digits")
            << 6 << QStringList{line("DB1", {{1, "1"}, {5, "202402"}})} << "Disability start date: Thu Feb 1 2024\n";
        // Flags, and the living will and organ donor lines.
        QTest::newRow("flag: newborn and DNR, other PV2 lines")
            << 4
            << QStringList{line("PV2", {{3, "^Chest pain"}, {10, "4"}, {25, "2"}, {36, "Y"}, {38, "H"}, {41, "N"},
                                        {43, "Y"}, {44, "R"}, {45, "DNR^Do not resuscitate"}})}
            << "Admit reason: Chest pain\nEstimated length of stay: 4\nVisit priority: Urgent\nNewborn baby: Yes\n"
               "Mode of arrival: Helicopter\nPrecaution: 'No-code' (i.e. Do not resuscitate)\n"
               "Living will: Yes, patient has a living will\n"
               "Organ donor: Patient leaves organ donation decision to relatives\n"
               "Advance directive: Do not resuscitate\n";
        QTest::newRow("flag: other codes give nothing")
            << 4 << QStringList{line("PV2", {{36, "N"}, {45, "dnr"}})} << "";
        QTest::newRow("living will: unknown code gives the label")
            << 2 << QStringList{line("PD1", {{1, "S"}, {3, "St Mary^^7"}, {4, "P1^Grey^Meredith"}, {7, "X"}, {21, "RET"}})}
            << "Living dependency: Spouse Dependent\nPrimary facility: St Mary\nPrimary care provider: Meredith Grey\n"
               "Living will: \nMilitary status: Retired\n";
        // Bare lines: OBX writes even an empty value, with its separators.
        QTest::newRow("bare: OBX values as received, also empty")
            << 7 << QStringList{line("OBX", {{1, "1"}, {2, "NM"}, {3, "BP"}, {5, "120^mmHg"}}), line("OBX", {{1, "2"}, {3, "X"}})}
            << "120^mmHg\n\n";
        QTest::newRow("bare: diagnosis texts of every DG1")
            << 9 << QStringList{line("DG1", {{1, "1"}, {3, "I10^Hypertension"}}), line("DG1", {{1, "2"}, {3, "E11"}}),
                                line("DG1", {{1, "3"}, {3, "J45^Asthma"}})}
            << "Hypertension\nAsthma\n";
        // The walk: every repetition's lines in turn, no separator.
        QTest::newRow("repetitions: two allergies")
            << 8 << QStringList{line("AL1", {{1, "1"}, {2, "DA"}, {3, "^Penicillin"}, {4, "SV"}}),
                                line("AL1", {{1, "2"}, {2, "XX"}, {3, "^Pollen"}})}
            << "Allergen type: Drug allergy\nAllergen description: Penicillin\nAllergy severity: Severe\n"
               "Allergen type: \nAllergen description: Pollen\n";
        QTest::newRow("repetitions: insurance in its group, first repetition")
            << 13 << QStringList{line("IN1", {{1, "1"}, {2, "P1"}, {3, "X1"}, {4, "Ward Mutual"}, {7, "^^^^^^5550199"}})}
            << "Insurance company: Ward Mutual\nPhone: 5550199\n";
        QTest::newRow("procedure and group text")
            << 11 << QStringList{line("PR1", {{1, "1"}, {2, "C4"}, {3, "47.0^Appendectomy"}, {5, "20240111"}})}
            << "Appendectomy\n";
        QTest::newRow("bill days")
            << 15 << QStringList{line("UB1", {{3, "2"}, {4, "1"}, {6, "3"}, {8, "9"}})}
            << "Blood furnished: 2\nBlood replaced: 1\nCo-insurance days: 3\nCovered days: 9\n";
        // PDA: room and bed joined by a slash, either side may be empty.
        QTest::newRow("PDA room only") << 17 << QStringList{line("PDA", {{1, "^Stroke"}, {2, "^12"}})}
                                      << "Death cause: Stroke\nDeath location: 12/\n";
        QTest::newRow("PDA bed only") << 17 << QStringList{line("PDA", {{2, "^^B"}, {5, "D1^Quincy^Ann"}})}
                                      << "Death location: /B\nDeath certified by: Ann Quincy\n";
        // Absent segments: the empty text, walking or not.
        QTest::newRow("absent walking segment") << 5 << QStringList{} << "";
        QTest::newRow("absent single segment") << 17 << QStringList{} << "";
        QTest::newRow("non-ASCII kept") << 1 << QStringList{line("PID", {{1, "1"}, {3, "5"}, {5, "Żółć^Zoë"}})}
                                        << "Patient name: Zoë Żółć\nPatient ID: 5\n";
    }

    void describers()
    {
        QFETCH(int, category);
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        QCOMPARE(describedIn(category, lines), text);
    }

    void codeLines()
    {
        QCOMPARE(livingWillText("F"), QStringLiteral("Living will: Yes, patient has a living will but it is not on file"));
        QCOMPARE(livingWillText("f"), QStringLiteral("Living will: "));
        QCOMPARE(organDonorText("I"),
                 QStringLiteral("Organ donor: No, patient is not a documented donor, but information was provided"));
        QCOMPARE(organDonorText(""), QStringLiteral("Organ donor: "));
    }

    // Only an object of the category's own segment class is described; the
    // typed entry points read what the walker reads.
    void segmentClassChecked()
    {
        HL7_24::PDA pda;
        QString text = QStringLiteral("kept");
        QVERIFY(!SegmentTexts::describe(1, &pda, text));
        QVERIFY(!SegmentTexts::describe(0, &pda, text));
        QVERIFY(!SegmentTexts::describe(17, nullptr, text));
        QCOMPARE(text, QStringLiteral("kept"));
        QVERIFY(SegmentTexts::describe(17, &pda, text));
        QCOMPARE(text, QString());
        QCOMPARE(describePDA(&pda), QString());
        // Reading made nothing in the segment.
        QVERIFY(pda.isEmpty());
        QCOMPARE(SegmentTexts::segmentName(9), QStringLiteral("DG1"));
        QCOMPARE(SegmentTexts::segmentName(18), QString());
    }

    // A received message fills one text per category its structure holds:
    // absent segments give empty texts, missing slots give no entry.
    void recordFill_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("pv1Text");

        QStringList all;
        for (int category = 1; category <= 17; ++category)
            all << QString::number(category);
        QTest::newRow("A01 with PID and PV1 only")
            << "ADT_A01" << QStringList{"PID|1||42||Doe^John", "PV1|1|I|W^101^2"} << all
            << "Patient class: Inpatient\nPoint of care: W\nRoom: 101\nBed: 2\n";
        QTest::newRow("A02 has seven slots")
            << "ADT_A02" << QStringList{"PID|1||42", "PV1|1|O"}
            << QStringList{"1", "2", "3", "4", "6", "7", "17"} << "Patient class: Outpatient\n";
        QTest::newRow("A20 has none") << "ADT_A20" << QStringList{"NPU|101"} << QStringList{} << "";
    }

    void recordFill()
    {
        QFETCH(QString, structure);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, categories);
        QFETCH(QString, pv1Text);
        const MedicalRecordPtr record = MedicalRecord::fromHL7Message(message(structure, lines));
        QVERIFY(record);
        QCOMPARE(record->importedFieldValues.keys().size(), categories.size());
        for (const QString &category : categories)
            QVERIFY2(record->importedFieldValues.contains(category), qPrintable(category));
        QCOMPARE(record->importedFieldValues.value("3"), pv1Text);
        for (const QString &category : categories) {
            if (category != QLatin1String("1") && category != QLatin1String("3"))
                QCOMPARE(record->importedFieldValues.value(category), QString());
        }
    }

    // A segment inside a repeating group is read in the group's first
    // repetition; the record's text equals the describer's.
    void recordFillReadsGroups()
    {
        const QString text = message(QStringLiteral("ADT_A01"),
                                     {"PID|1||42", "PV1|1|I|W^1^1", "DG1|1||I10^Hypertension",
                                      "PR1|1|C4|47.0^Appendectomy|||", "PR1|2|C4|99^Second||", "IN1|1|P|X|Ward Mutual"});
        const MedicalRecordPtr record = MedicalRecord::fromHL7Message(text);
        QVERIFY(record);
        QCOMPARE(record->importedFieldValues.value("9"), QStringLiteral("Hypertension\n"));
        QCOMPARE(record->importedFieldValues.value("11"), QStringLiteral("Appendectomy\n"));
        QCOMPARE(record->importedFieldValues.value("13"), QStringLiteral("Insurance company: Ward Mutual\n"));
    }
};

QTEST_GUILESS_MAIN(TestSegmentTexts)
#include "TestSegmentTexts.moc"
