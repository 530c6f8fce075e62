#pragma once

// Readable texts of the HL7 v2.4 segments that a patient record keeps beside
// its structured fields (MedicalRecord::importedFieldValues, by category 1 to
// 17). Each describer turns one parsed segment into lines "label value\n" in a
// fixed order, with HL7 codes replaced by English phrases; every label and
// phrase goes through QObject::tr. Values are inserted as the message model
// holds them; an absent value drops its line, and a segment that yields no
// line gives the empty text.
//
// NK1, DB1, OBX, AL1, DG1, PR1, GT1 and IN1 write every repetition of the
// segment in turn; the others read its first repetition only. Nothing is
// made in the message tree while reading.
//
// Thread: pure functions on a tree the caller owns; any thread.

#include <QString>

namespace HL7 {
struct HL7Object;
}

namespace HL7_24 {
struct PID;
struct PD1;
struct PV1;
struct PV2;
struct NK1;
struct DB1;
struct OBX;
struct AL1;
struct DG1;
struct DRG;
struct PR1;
struct GT1;
struct IN1;
struct ACC;
struct UB1;
struct UB2;
struct PDA;
} // namespace HL7_24

QString describePID(HL7_24::PID *segment);
QString describePD1(HL7_24::PD1 *segment);
QString describePV1(HL7_24::PV1 *segment);
QString describePV2(HL7_24::PV2 *segment);
QString describeNK1(HL7_24::NK1 *segment);
QString describeDB1(HL7_24::DB1 *segment);
QString describeOBX(HL7_24::OBX *segment);
QString describeAL1(HL7_24::AL1 *segment);
QString describeDG1(HL7_24::DG1 *segment);
QString describeDRG(HL7_24::DRG *segment);
QString describePR1(HL7_24::PR1 *segment);
QString describeGT1(HL7_24::GT1 *segment);
QString describeIN1(HL7_24::IN1 *segment);
QString describeACC(HL7_24::ACC *segment);
QString describeUB1(HL7_24::UB1 *segment);
QString describeUB2(HL7_24::UB2 *segment);
QString describePDA(HL7_24::PDA *segment);

/// "Living will: " and the phrase of the code; the label alone for an
/// unknown code.
QString livingWillText(const QString &code);
/// "Organ donor: " and the phrase of the code; the label alone for an
/// unknown code.
QString organDonorText(const QString &code);

namespace SegmentTexts {

/// Number of the last segment category (1 PID ... 17 PDA).
constexpr int lastCategory = 17;
/// The segment name of a category 1..17 ("PID" ... "PDA"); empty otherwise.
QString segmentName(int category);
/// Sets `text` to the description of `segment` as category 1..17 gives it;
/// false, leaving `text` alone, when the object is no segment of that
/// category's class.
bool describe(int category, const HL7::HL7Object *segment, QString &text);

} // namespace SegmentTexts
