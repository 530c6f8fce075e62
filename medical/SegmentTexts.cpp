/*
 * Turns a parsed HL7 segment into readable, translated text, driven by tables instead of one
 * routine per segment type. Each segment type has a list of Line entries giving a label, a way of
 * writing and the position of the value; describeWith() walks that list for the wanted
 * repetitions, and appendLine() writes or skips each entry. Coded values pass through a CodeTable
 * to become phrases. The typed describe functions and SegmentTexts::describe() both end in
 * describeCategory(), so they give the same text for the same segment. A category number is an
 * index into kCategories, so that array's order is part of the contract.
 */
#include "medical/SegmentTexts.h"

#include <iterator>

#include <QCoreApplication>
#include <QDate>

#include "hl7/HL7_24.h"
#include "hl7/HL7Object.h"
#include "medical/MedicalRecord.h"

namespace {

// Texts of the tables below are translated in the generic QObject context.
#define KL_TEXT(text) QT_TRANSLATE_NOOP("QObject", text)

// Translates at the time of the call, so the result follows the translators installed then; the
// tables keep only the marked source strings. The context has to stay the same "QObject" that
// KL_TEXT marks with, or the lookup misses and the source text comes back.
QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// One table row: the code as it appears in the segment and its untranslated phrase. Both are plain
// pointers, which works because the rows are built from string literals that live as long as the
// program.
struct Code
{
    const char *code;
    const char *phrase;
};

// A view of a Code array with its length, so that tables of different sizes share one type and a
// Line can point to any of them. It owns nothing; the array has to outlive it.
struct CodeTable
{
    const Code *codes = nullptr;
    std::size_t count = 0;

    // The length is deduced from the array, so adding a row to a code list needs no count to be
    // kept in step.
    template<std::size_t N>
    constexpr CodeTable(const Code (&table)[N]) : codes(table), count(N)
    {
    }

    /// The translated phrase of `code`, or null when the table lacks it.
    QString phrase(const QString &code) const
    {
        // The comparison is exact and case-sensitive: "F" finds Female in kSex, while "f" or "F "
        // finds nothing.
        for (std::size_t i = 0; i < count; ++i) {
            if (code == QLatin1String(codes[i].code))
                return translated(codes[i].phrase);
        }
        // The null string, as opposed to an empty one, is what appendLine() tests with isNull() to
        // choose a fallback for an unknown code.
        return QString();
    }
};

// Codes have a meaning only within their own table: "M" is Male here, Medical Supervision Required
// in kLivingDependency and Marijuana in kDrugUse. A Line pointed at the wrong table would still
// compile and print a wrong phrase.
const Code kSex[] = {{"F", KL_TEXT("Female")},   {"M", KL_TEXT("Male")},
                     {"O", KL_TEXT("Other")},    {"U", KL_TEXT("Unknown")},
                     {"A", KL_TEXT("Ambiguous")}, {"N", KL_TEXT("Not applicable")}};
// The part after the hyphen belongs to the code, so "2028-9" is found and "2028" is not.
const Code kRace[] = {{"1002-5", KL_TEXT("American Indian or Alaska Native")},
                      {"2028-9", KL_TEXT("Asian")},
                      {"2054-5", KL_TEXT("Black or African American")},
                      {"2076-8", KL_TEXT("Native Hawaiian or Other Pacific Islander")},
                      {"2106-3", KL_TEXT("White")},
                      {"2131-1", KL_TEXT("Other Race")}};
const Code kLivingDependency[] = {{"S", KL_TEXT("Spouse Dependent")},
                                  {"M", KL_TEXT("Medical Supervision Required")},
                                  {"C", KL_TEXT("Small Children Dependent")},
                                  {"O", KL_TEXT("Other")},
                                  {"U", KL_TEXT("Unknown")}};
const Code kLivingArrangement[] = {{"A", KL_TEXT("Alone")},    {"F", KL_TEXT("Family")},
                                   {"I", KL_TEXT("Institution")}, {"R", KL_TEXT("Relative")},
                                   {"S", KL_TEXT("Spouse Only")}, {"U", KL_TEXT("Unknown")}};
const Code kStudentStatus[] = {{"F", KL_TEXT("Full-time student")},
                               {"N", KL_TEXT("Not a student")},
                               {"P", KL_TEXT("Part-time student")}};
const Code kImmunizationRegistry[] = {
    {"A", KL_TEXT("Active")},
    {"I", KL_TEXT("Inactive")},
    {"L", KL_TEXT("Inactive - Lost to follow-up (cancel contract)")},
    {"M", KL_TEXT("Inactive - Moved or gone elsewhere (cancel contract)")},
    {"P", KL_TEXT("Inactive - Permanently inactive (Do not reactivate or add new entries to the record)")},
    {"O", KL_TEXT("Other")},
    {"U", KL_TEXT("Unknown")}};
const Code kMilitaryStatus[] = {
    {"ACT", KL_TEXT("Active duty")}, {"RET", KL_TEXT("Retired")}, {"DEC", KL_TEXT("Deceased")}};
const Code kPatientClass[] = {{"E", KL_TEXT("Emergency")},        {"I", KL_TEXT("Inpatient")},
                              {"O", KL_TEXT("Outpatient")},       {"P", KL_TEXT("Preadmit")},
                              {"R", KL_TEXT("Recurring patient")}, {"B", KL_TEXT("Obstetrics")},
                              {"C", KL_TEXT("Commercial Account")}, {"N", KL_TEXT("Not Applicable")},
                              {"U", KL_TEXT("Unknown")}};
const Code kAdmissionType[] = {{"A", KL_TEXT("Accident")},
                               {"E", KL_TEXT("Emergency")},
                               {"L", KL_TEXT("Labor and Delivery")},
                               {"R", KL_TEXT("Routine")},
                               {"N", KL_TEXT("Newborn (Birth in healthcare facility)")},
                               {"U", KL_TEXT("Urgent")},
                               {"C", KL_TEXT("Elective")}};
// Used with Kind::CodedOrCode: a service outside these five is printed as received, so "ENT" gives
// "Hospital service: ENT".
const Code kHospitalService[] = {{"MED", KL_TEXT("Medical Service")},
                                 {"SUR", KL_TEXT("Surgical Service")},
                                 {"URO", KL_TEXT("Urology Service")},
                                 {"PUL", KL_TEXT("Pulmonary Service")},
                                 {"CAR", KL_TEXT("Cardiac Service")}};
// Also used with Kind::CodedOrCode, so a source that is not listed still shows its code instead of
// a bare label.
const Code kAdmitSource[] = {{"1", KL_TEXT("Physician referral")},
                             {"2", KL_TEXT("Clinic referral")},
                             {"3", KL_TEXT("HMO referral")},
                             {"4", KL_TEXT("Transfer from a hospital")},
                             {"5", KL_TEXT("Transfer from a skilled nursing facility")},
                             {"6", KL_TEXT("Transfer from another health care facility")},
                             {"7", KL_TEXT("Emergency room")},
                             {"8", KL_TEXT("Court/law enforcement")},
                             {"9", KL_TEXT("Information not available")}};
// The codes go from "A9" to "B1" with no "B0". They are compared as strings, so gaps and row order
// do not matter.
const Code kAmbulatoryStatus[] = {{"A0", KL_TEXT("No functional limitations")},
                                  {"A1", KL_TEXT("Ambulates with assistive device")},
                                  {"A2", KL_TEXT("Wheelchair/stretcher bound")},
                                  {"A3", KL_TEXT("Comatose; non-responsive")},
                                  {"A4", KL_TEXT("Disoriented")},
                                  {"A5", KL_TEXT("Vision impaired")},
                                  {"A6", KL_TEXT("Hearing impaired")},
                                  {"A7", KL_TEXT("Speech impaired")},
                                  {"A8", KL_TEXT("Non-English speaking")},
                                  {"A9", KL_TEXT("Functional level unknown")},
                                  {"B1", KL_TEXT("Oxygen therapy")},
                                  {"B2", KL_TEXT("Special equipment (tubes, IVs, catheters)")},
                                  {"B3", KL_TEXT("Amputee")},
                                  {"B4", KL_TEXT("Mastectomy")},
                                  {"B5", KL_TEXT("Paraplegic")},
                                  {"B6", KL_TEXT("Pregnant")}};
const Code kVisitPriority[] = {{"1", KL_TEXT("Emergency")}, {"2", KL_TEXT("Urgent")}, {"3", KL_TEXT("Elective")}};
const Code kModeOfArrival[] = {{"A", KL_TEXT("Ambulance")}, {"C", KL_TEXT("Car")},
                               {"F", KL_TEXT("On foot")},   {"H", KL_TEXT("Helicopter")},
                               {"P", KL_TEXT("Public Transport")}, {"O", KL_TEXT("Other")},
                               {"U", KL_TEXT("Unknown")}};
const Code kDrugUse[] = {{"A", KL_TEXT("Alcohol")},          {"K", KL_TEXT("Kava")},
                         {"M", KL_TEXT("Marijuana")},        {"T", KL_TEXT("Tobacco - smoked")},
                         {"C", KL_TEXT("Tobacco - chewed")}, {"O", KL_TEXT("Other")},
                         {"U", KL_TEXT("Unknown")}};
// Its codes are unlike those of kPatientCondition, although some phrases agree: Critical is "CR"
// here and "C" there. The two tables cannot stand in for each other.
const Code kLevelOfCare[] = {{"AC", KL_TEXT("Acute")},    {"CH", KL_TEXT("Chronic")},
                             {"CO", KL_TEXT("Comatose")}, {"CR", KL_TEXT("Critical")},
                             {"IM", KL_TEXT("Improved")}, {"MO", KL_TEXT("Moribund")}};
const Code kPrecaution[] = {{"A", KL_TEXT("Aggressive")},
                            {"B", KL_TEXT("Blind")},
                            {"C", KL_TEXT("Confused")},
                            {"D", KL_TEXT("Deaf")},
                            {"I", KL_TEXT("On IV")},
                            {"N", KL_TEXT("'No-code' (i.e. Do not resuscitate)")},
                            {"P", KL_TEXT("Paraplegic")},
                            {"O", KL_TEXT("Other")},
                            {"U", KL_TEXT("Unknown")}};
const Code kPatientCondition[] = {{"A", KL_TEXT("Satisfactory")}, {"C", KL_TEXT("Critical")},
                                  {"P", KL_TEXT("Poor")},         {"S", KL_TEXT("Stable")},
                                  {"O", KL_TEXT("Other")},        {"U", KL_TEXT("Unknown")}};
// Has no row for "other": the NK1 line uses Kind::CodedOrOther, which supplies that word for a
// code missing here.
const Code kRelationship[] = {{"SEL", KL_TEXT("Self")},          {"SPO", KL_TEXT("Spouse")},
                              {"DOM", KL_TEXT("Life partner")},  {"CHD", KL_TEXT("Child")},
                              {"GCH", KL_TEXT("Grandchild")},    {"NCH", KL_TEXT("Natural child")},
                              {"SCH", KL_TEXT("Stepchild")},     {"FCH", KL_TEXT("Foster child")},
                              {"DEP", KL_TEXT("Handicapped dependent")}, {"WRD", KL_TEXT("Ward of court")},
                              {"PAR", KL_TEXT("Parent")},        {"MTH", KL_TEXT("Mother")},
                              {"FTH", KL_TEXT("Father")},        {"CGV", KL_TEXT("Care giver")},
                              {"GRD", KL_TEXT("Guardian")},      {"GRP", KL_TEXT("Grandparent")},
                              {"EXF", KL_TEXT("Extended family")}, {"SIB", KL_TEXT("Sibling")},
                              {"BRO", KL_TEXT("Brother")},       {"SIS", KL_TEXT("Sister")},
                              {"FND", KL_TEXT("Friend")}};
const Code kDisability[] = {{"Y", KL_TEXT("A disability visit")}, {"N", KL_TEXT("Not a disability visit")}};
const Code kAllergenType[] = {{"DA", KL_TEXT("Drug allergy")},
                              {"FA", KL_TEXT("Food allergy")},
                              {"MA", KL_TEXT("Miscellaneous allergy")},
                              {"MC", KL_TEXT("Miscellaneous contraindication")},
                              {"EA", KL_TEXT("Environmental Allergy")},
                              {"AA", KL_TEXT("Animal Allergy")},
                              {"PA", KL_TEXT("Plant Allergy")},
                              {"LA", KL_TEXT("Pollen Allergy")}};
const Code kAllergySeverity[] = {
    {"SV", KL_TEXT("Severe")}, {"MO", KL_TEXT("Moderate")}, {"MI", KL_TEXT("Mild")}, {"U", KL_TEXT("Unknown")}};
// Reached only through livingWillText(), which serves both the PD1 and the PV2 line, so a change
// of wording here shows in both.
const Code kLivingWill[] = {
    {"F", KL_TEXT("Yes, patient has a living will but it is not on file")},
    {"I", KL_TEXT("No, patient does not have a living will but information was provided")},
    {"N", KL_TEXT("No, patient does not have a living will and no information was provided")},
    {"U", KL_TEXT("Unknown")},
    {"Y", KL_TEXT("Yes, patient has a living will")}};
// Reached only through organDonorText(), again for PD1 and PV2 alike. The letters resemble those
// of kLivingWill but are answers to a different question.
const Code kOrganDonor[] = {
    {"F", KL_TEXT("Yes, patient is a documented donor, but documentation is not on file")},
    {"I", KL_TEXT("No, patient is not a documented donor, but information was provided")},
    {"N", KL_TEXT("No, patient has not agreed to be a donor")},
    {"P", KL_TEXT("Patient leaves organ donation decision to a specific person")},
    {"R", KL_TEXT("Patient leaves organ donation decision to relatives")},
    {"U", KL_TEXT("Unknown")},
    {"Y", KL_TEXT("Yes, patient is a documented donor and documentation is on file")}};

/// Where a value lies: field, component, sub-component, all 0-based.
struct Path
{
    // A negative field means "no path", which is what an omitted or empty `second` gets. Being
    // 0-based, {7} in the PID list is the eighth field, PID-8, with component and sub-component
    // left at 0.
    int field = -1;
    int component = 0;
    int sub = 0;
};

enum class Kind {
    Plain,        ///< label + value, when present; `second` is read when the first is empty
    Coded,        ///< label + phrase; an unknown code writes the label alone
    CodedOrCode,  ///< label + phrase; an unknown code writes the code itself
    CodedOrOther, ///< label + phrase; an unknown code writes "Other"
    Name,         ///< label + given (first) + " " + family (second), when one is present
    Date,         ///< label + the date in text form, when present
    Flag,         ///< the label alone, when the value equals `flag`
    Bare,         ///< the value alone, when present
    BareAlways,   ///< the value alone, also when empty
    LivingWill,   ///< livingWillText of the value, when present
    OrganDonor,   ///< organDonorText of the value, when present
    Place,        ///< label + first + "/" + second, when one is present
};

// One entry of a segment's description. Which members must be set depends on `kind`, and
// appendLine() uses them without checking, so a wrong combination shows up only at run time.
struct Line
{
    // Null for the kinds that write no label of their own: Bare, BareAlways, and LivingWill and
    // OrganDonor, whose functions add it.
    const char *label;
    Kind kind;
    Path first;
    // The fallback for Plain, where it may be left out; the second half for Name and Place, which
    // read it without testing whether it is set.
    Path second = {};
    // Required for Coded, CodedOrCode and CodedOrOther, which dereference it.
    const CodeTable *codes = nullptr;
    // Required for Flag: the exact value that makes the label appear.
    const char *flag = nullptr;
};

struct Description
{
    const Line *lines;
    std::size_t count;
    /// Writes every repetition of the segment, not just the first.
    bool everyRepetition;
};

// Named objects, because each Line stores the address of its table. They have to be declared
// before the line lists below that refer to them.
const CodeTable kSexTable(kSex), kRaceTable(kRace), kLivingDependencyTable(kLivingDependency),
    kLivingArrangementTable(kLivingArrangement), kStudentStatusTable(kStudentStatus),
    kImmunizationRegistryTable(kImmunizationRegistry), kMilitaryStatusTable(kMilitaryStatus),
    kPatientClassTable(kPatientClass), kAdmissionTypeTable(kAdmissionType), kHospitalServiceTable(kHospitalService),
    kAdmitSourceTable(kAdmitSource), kAmbulatoryStatusTable(kAmbulatoryStatus), kVisitPriorityTable(kVisitPriority),
    kModeOfArrivalTable(kModeOfArrival), kDrugUseTable(kDrugUse), kLevelOfCareTable(kLevelOfCare),
    kPrecautionTable(kPrecaution), kPatientConditionTable(kPatientCondition), kRelationshipTable(kRelationship),
    kDisabilityTable(kDisability), kAllergenTypeTable(kAllergenType), kAllergySeverityTable(kAllergySeverity),
    kLivingWillTable(kLivingWill), kOrganDonorTable(kOrganDonor);

// List order is output order. In the name, {4, 1} is the given name (PID-5, second component) and
// {4, 0, 0} the family name, so it reads given name first. The patient ID comes from PID-2, or
// from PID-3 when PID-2 is empty.
const Line kPID[] = {
    {KL_TEXT("Patient name: "), Kind::Name, {4, 1}, {4, 0, 0}},
    {KL_TEXT("Patient ID: "), Kind::Plain, {1, 0}, {2, 0}},
    {KL_TEXT("Patient sex: "), Kind::Coded, {7}, {}, &kSexTable},
    {KL_TEXT("Patient race: "), Kind::Coded, {9, 0}, {}, &kRaceTable},
};
// A provider field begins with an identifier, so its name parts lie one component further on than
// in PID: given name at 2, family name at 1.
const Line kPD1[] = {
    {KL_TEXT("Living dependency: "), Kind::Coded, {0}, {}, &kLivingDependencyTable},
    {KL_TEXT("Living arrangement: "), Kind::Coded, {1}, {}, &kLivingArrangementTable},
    {KL_TEXT("Primary facility: "), Kind::Plain, {2, 0}},
    {KL_TEXT("Primary care provider: "), Kind::Name, {3, 2}, {3, 1, 0}},
    {KL_TEXT("Student status: "), Kind::Coded, {4}, {}, &kStudentStatusTable},
    {nullptr, Kind::LivingWill, {6}},
    {nullptr, Kind::OrganDonor, {7}},
    {KL_TEXT("Immunization registry: "), Kind::Coded, {15}, {}, &kImmunizationRegistryTable},
    {KL_TEXT("Military status: "), Kind::Coded, {20}, {}, &kMilitaryStatusTable},
};
// Point of care, room, bed and floor are components 0, 1, 2 and 7 of one location field, PV1-3.
// Each has its own line and is skipped separately when empty.
const Line kPV1[] = {
    {KL_TEXT("Patient class: "), Kind::Coded, {1}, {}, &kPatientClassTable},
    {KL_TEXT("Point of care: "), Kind::Plain, {2, 0}},
    {KL_TEXT("Room: "), Kind::Plain, {2, 1}},
    {KL_TEXT("Bed: "), Kind::Plain, {2, 2}},
    {KL_TEXT("Floor: "), Kind::Plain, {2, 7}},
    {KL_TEXT("Admission type: "), Kind::Coded, {3}, {}, &kAdmissionTypeTable},
    {KL_TEXT("Attending doctor: "), Kind::Name, {6, 2}, {6, 1, 0}},
    {KL_TEXT("Hospital service: "), Kind::CodedOrCode, {9}, {}, &kHospitalServiceTable},
    {KL_TEXT("Admit source: "), Kind::CodedOrCode, {13}, {}, &kAdmitSourceTable},
    {KL_TEXT("Ambulatory status: "), Kind::Coded, {14}, {}, &kAmbulatoryStatusTable},
};
// The two Flag lines print only for "Y" and "DNR"; a different or empty value writes nothing, so
// there is never a "No" line. The nullptr in them skips `codes` to reach `flag`.
const Line kPV2[] = {
    {KL_TEXT("Admit reason: "), Kind::Plain, {2, 1}},
    {KL_TEXT("Transfer reason: "), Kind::Plain, {3, 1}},
    {KL_TEXT("Patient valuables: "), Kind::Plain, {4}},
    {KL_TEXT("Estimated length of stay: "), Kind::Plain, {9}},
    {KL_TEXT("Visit priority: "), Kind::Coded, {24}, {}, &kVisitPriorityTable},
    {KL_TEXT("Previous treatment date: "), Kind::Date, {25}},
    {KL_TEXT("First similar illness date: "), Kind::Date, {28}},
    {KL_TEXT("Expected surgery date: "), Kind::Date, {32, 0}},
    {KL_TEXT("Newborn baby: Yes"), Kind::Flag, {35}, {}, nullptr, "Y"},
    {KL_TEXT("Mode of arrival: "), Kind::Coded, {37, 0}, {}, &kModeOfArrivalTable},
    {KL_TEXT("Recreational drug use: "), Kind::Coded, {38, 0}, {}, &kDrugUseTable},
    {KL_TEXT("Admission level of care: "), Kind::Coded, {39, 0}, {}, &kLevelOfCareTable},
    {KL_TEXT("Precaution: "), Kind::Coded, {40, 0}, {}, &kPrecautionTable},
    {KL_TEXT("Patient condition: "), Kind::Coded, {41, 0}, {}, &kPatientConditionTable},
    {nullptr, Kind::LivingWill, {42}},
    {nullptr, Kind::OrganDonor, {43}},
    {KL_TEXT("Advance directive: Do not resuscitate"), Kind::Flag, {44, 0}, {}, nullptr, "DNR"},
};
// {4, 6} is the seventh component of the telephone field. GT1 and IN1 take their phone from the
// same component of their own fields.
const Line kNK1[] = {
    {KL_TEXT("Name: "), Kind::Name, {1, 1}, {1, 0, 0}},
    {KL_TEXT("Phone: "), Kind::Plain, {4, 6}},
    {KL_TEXT("Relationship: "), Kind::CodedOrOther, {2, 0}, {}, &kRelationshipTable},
};
const Line kDB1[] = {
    {KL_TEXT("Disability: "), Kind::Coded, {3}, {}, &kDisabilityTable},
    {KL_TEXT("Disability start date: "), Kind::Date, {4}},
    {KL_TEXT("Disability end date: "), Kind::Date, {5}},
};
// BareAlways keeps an empty observation as a blank line, so the text has an entry for every OBX
// repetition.
const Line kOBX[] = {{nullptr, Kind::BareAlways, {4}}};
const Line kAL1[] = {
    {KL_TEXT("Allergen type: "), Kind::Coded, {1, 0}, {}, &kAllergenTypeTable},
    {KL_TEXT("Allergen description: "), Kind::Plain, {2, 1}},
    {KL_TEXT("Allergy severity: "), Kind::Coded, {3, 0}, {}, &kAllergySeverityTable},
};
// Component 1 is the text that goes with the code in component 0. A diagnosis sent with a code
// alone therefore writes nothing; DRG and PR1 follow the same pattern.
const Line kDG1[] = {{nullptr, Kind::Bare, {2, 1}}};
const Line kDRG[] = {{nullptr, Kind::Bare, {0, 1}}};
const Line kPR1[] = {{nullptr, Kind::Bare, {2, 1}}};
const Line kGT1[] = {
    {KL_TEXT("Name: "), Kind::Name, {2, 1}, {2, 0, 0}},
    {KL_TEXT("Phone: "), Kind::Plain, {6, 6}},
};
const Line kIN1[] = {
    {KL_TEXT("Insurance company: "), Kind::Plain, {3, 0}},
    {KL_TEXT("Phone: "), Kind::Plain, {6, 6}},
};
// The description comes first in the text although its field lies after the date's in the segment:
// the list decides the order, not the field numbers.
const Line kACC[] = {
    {KL_TEXT("Accident description: "), Kind::Plain, {7}},
    {KL_TEXT("Accident date: "), Kind::Date, {0, 0}},
};
const Line kUB1[] = {
    {KL_TEXT("Blood furnished: "), Kind::Plain, {2}},
    {KL_TEXT("Blood replaced: "), Kind::Plain, {3}},
    {KL_TEXT("Co-insurance days: "), Kind::Plain, {5}},
    {KL_TEXT("Covered days: "), Kind::Plain, {7}},
};
const Line kUB2[] = {
    {KL_TEXT("Co-insurance days: "), Kind::Plain, {1}},
    {KL_TEXT("Covered days: "), Kind::Plain, {3}},
};
// The location is written as room and bed: "12" and "3" give "Death location: 12/3".
const Line kPDA[] = {
    {KL_TEXT("Death cause: "), Kind::Plain, {0, 1}},
    {KL_TEXT("Death location: "), Kind::Place, {1, 1}, {1, 2}},
    {KL_TEXT("Death certified by: "), Kind::Name, {4, 2}, {4, 1, 0}},
};

// Deduces the number of lines from the array, so a line added to a list is picked up without
// another change.
template<std::size_t N>
constexpr Description describing(const Line (&lines)[N], bool everyRepetition)
{
    return {lines, N, everyRepetition};
}

// A null object gives false, since dynamic_cast of a null pointer yields null. Each instantiation
// is a plain function whose address fits Category::matches.
template<class T>
bool isSegment(const HL7::HL7Object *object)
{
    return dynamic_cast<const T *>(object) != nullptr;
}

// By category: index 0 is the hand-edited "Custom" type, which has no segment.
struct Category
{
    const char *segment;
    // Null for category 0, so callers have to rule out that index before calling it.
    bool (*matches)(const HL7::HL7Object *);
    Description description;
};
// The position is the category number. The describe functions further down pass it as a literal (1
// for PID up to 17 for PDA), so inserting or moving an entry means renumbering them. The last
// argument of describing() decides whether one repetition or all of them are written.
const Category kCategories[] = {
    {"", nullptr, {nullptr, 0, false}},
    {"PID", &isSegment<HL7_24::PID>, describing(kPID, false)},
    {"PD1", &isSegment<HL7_24::PD1>, describing(kPD1, false)},
    {"PV1", &isSegment<HL7_24::PV1>, describing(kPV1, false)},
    {"PV2", &isSegment<HL7_24::PV2>, describing(kPV2, false)},
    {"NK1", &isSegment<HL7_24::NK1>, describing(kNK1, true)},
    {"DB1", &isSegment<HL7_24::DB1>, describing(kDB1, true)},
    {"OBX", &isSegment<HL7_24::OBX>, describing(kOBX, true)},
    {"AL1", &isSegment<HL7_24::AL1>, describing(kAL1, true)},
    {"DG1", &isSegment<HL7_24::DG1>, describing(kDG1, true)},
    {"DRG", &isSegment<HL7_24::DRG>, describing(kDRG, false)},
    {"PR1", &isSegment<HL7_24::PR1>, describing(kPR1, true)},
    {"GT1", &isSegment<HL7_24::GT1>, describing(kGT1, true)},
    {"IN1", &isSegment<HL7_24::IN1>, describing(kIN1, true)},
    {"ACC", &isSegment<HL7_24::ACC>, describing(kACC, false)},
    {"UB1", &isSegment<HL7_24::UB1>, describing(kUB1, false)},
    {"UB2", &isSegment<HL7_24::UB2>, describing(kUB2, false)},
    {"PDA", &isSegment<HL7_24::PDA>, describing(kPDA, false)},
};
// Catches an entry added without raising lastCategory, or the reverse: 18 entries need a
// lastCategory of 17. It checks the count only, not the order.
static_assert(std::size(kCategories) == SegmentTexts::lastCategory + 1, "one entry per category");

QString read(const HL7::HL7Object *segment, std::uint64_t repetition, const Path &path)
{
    return HL7::fieldText(segment, repetition, path.field, path.component, path.sub);
}

// An unknown code yields a null phrase, which adds nothing, so the label is returned alone.
QString codedText(const char *label, const QString &code, const CodeTable &codes)
{
    return translated(label) + codes.phrase(code);
}

// Appends either nothing or one entry closed by a newline, so callers can join entries without
// handling separators. `value` is read up front for every kind; `second` is read only where the
// kind needs it.
void appendLine(QString &out, const Line &line, const HL7::HL7Object *segment, std::uint64_t repetition)
{
    const QString value = read(segment, repetition, line.first);
    const QLatin1Char end('\n');
    switch (line.kind) {
    case Kind::Plain: {
        // The field test keeps lines without a fallback from reading at field -1. For the patient
        // ID, an empty PID-2 makes this read PID-3, and the line is dropped only if both are
        // empty.
        const QString shown = value.isEmpty() && line.second.field >= 0 ? read(segment, repetition, line.second) : value;
        if (!shown.isEmpty())
            out += translated(line.label) + shown + end;
        return;
    }
    case Kind::Coded:
        // An empty value drops the line, whereas an unknown one keeps the label: no sex writes
        // nothing, "X" writes "Patient sex: " with no phrase.
        if (!value.isEmpty())
            out += codedText(line.label, value, *line.codes) + end;
        return;
    case Kind::CodedOrCode:
    case Kind::CodedOrOther: {
        if (value.isEmpty())
            return;
        QString phrase = line.codes->phrase(value);
        // Only a code the table lacks gets here with a null phrase. The word "Other" is marked
        // with KL_TEXT so that it is translated like the table phrases.
        if (phrase.isNull())
            phrase = line.kind == Kind::CodedOrCode ? value : translated(KL_TEXT("Other"));
        out += translated(line.label) + phrase + end;
        return;
    }
    case Kind::Name:
    case Kind::Place: {
        const QString other = read(segment, repetition, line.second);
        if (value.isEmpty() && other.isEmpty())
            return;
        // The separator is written as soon as one half is present, so a room "12" without a bed
        // gives "12/".
        const QLatin1Char separator(line.kind == Kind::Name ? ' ' : '/');
        out += translated(line.label) + value + separator + other + end;
        return;
    }
    case Kind::Date:
        if (!value.isEmpty())
            out += translated(line.label) + parseHL7Date(value).toString(Qt::TextDate) + end;
        return;
    case Kind::Flag:
        // An exact match; an absent value reads as empty and does not equal "Y" or "DNR".
        if (value == QLatin1String(line.flag))
            out += translated(line.label) + end;
        return;
    case Kind::Bare:
        if (!value.isEmpty())
            out += value + end;
        return;
    case Kind::BareAlways:
        out += value + end;
        return;
    case Kind::LivingWill:
        if (!value.isEmpty())
            out += livingWillText(value) + end;
        return;
    case Kind::OrganDonor:
        if (!value.isEmpty())
            out += organDonorText(value) + end;
        return;
    }
}

// Builds the whole text of one segment. A null segment, or one with no stored repetition, gives an
// empty string.
QString describeWith(const Description &description, const HL7::HL7Object *segment)
{
    QString out;
    if (!segment)
        return out;
    // With 3 stored repetitions this is 3 when every one is wanted and 1 otherwise. Taking the
    // minimum instead of a fixed 1 keeps the loop from reading repetition 0 of a segment that
    // stores none.
    const std::uint64_t repetitions =
        description.everyRepetition ? segment->storageCount() : std::min<std::uint64_t>(1, segment->storageCount());
    // Repetitions are the outer loop, so the lines of one next of kin stay together before the
    // next one starts.
    for (std::uint64_t r = 0; r < repetitions; ++r) {
        for (std::size_t i = 0; i < description.count; ++i)
            appendLine(out, description.lines[i], segment, r);
    }
    return out;
}

// Indexes the table without a range check: the typed functions pass literals from 1 to 17, and
// SegmentTexts::describe() tests the number first.
QString describeCategory(int category, const HL7::HL7Object *segment)
{
    return describeWith(kCategories[category].description, segment);
}

} // namespace

// An empty or unknown code returns the label alone. appendLine() skips empty values before calling
// this; other callers have to do so themselves if they want no line. No newline is added here.
QString livingWillText(const QString &code)
{
    return codedText(KL_TEXT("Living will: "), code, kLivingWillTable);
}

// Behaves like livingWillText(), with its own label and table.
QString organDonorText(const QString &code)
{
    return codedText(KL_TEXT("Organ donor: "), code, kOrganDonorTable);
}

// This and the functions after it fix the category for a known segment type, so no type test is
// needed. The number must match the segment's position in kCategories. A null segment gives an
// empty string.
QString describePID(HL7_24::PID *segment) { return describeCategory(1, segment); }
QString describePD1(HL7_24::PD1 *segment) { return describeCategory(2, segment); }
QString describePV1(HL7_24::PV1 *segment) { return describeCategory(3, segment); }
QString describePV2(HL7_24::PV2 *segment) { return describeCategory(4, segment); }
QString describeNK1(HL7_24::NK1 *segment) { return describeCategory(5, segment); }
QString describeDB1(HL7_24::DB1 *segment) { return describeCategory(6, segment); }
QString describeOBX(HL7_24::OBX *segment) { return describeCategory(7, segment); }
QString describeAL1(HL7_24::AL1 *segment) { return describeCategory(8, segment); }
QString describeDG1(HL7_24::DG1 *segment) { return describeCategory(9, segment); }
QString describeDRG(HL7_24::DRG *segment) { return describeCategory(10, segment); }
QString describePR1(HL7_24::PR1 *segment) { return describeCategory(11, segment); }
QString describeGT1(HL7_24::GT1 *segment) { return describeCategory(12, segment); }
QString describeIN1(HL7_24::IN1 *segment) { return describeCategory(13, segment); }
QString describeACC(HL7_24::ACC *segment) { return describeCategory(14, segment); }
QString describeUB1(HL7_24::UB1 *segment) { return describeCategory(15, segment); }
QString describeUB2(HL7_24::UB2 *segment) { return describeCategory(16, segment); }
QString describePDA(HL7_24::PDA *segment) { return describeCategory(17, segment); }

namespace SegmentTexts {

// Gives "PID" for 1 and "PDA" for 17. Category 0, which has no segment, and numbers out of range
// give a null string.
QString segmentName(int category)
{
    if (category < 1 || category > lastCategory)
        return QString();
    return QLatin1String(kCategories[category].segment);
}

// For callers that hold only a base pointer and a category number. False means the number is out
// of range, or the object is null or of another segment type.
bool describe(int category, const HL7::HL7Object *segment, QString &text)
{
    // The order matters: the range tests come first, so the array is not read out of bounds and
    // the null `matches` of category 0 is never called.
    if (category < 1 || category > lastCategory || !kCategories[category].matches(segment))
        return false;
    // Replaces the caller's text only once the type fits; on false it is left as it was. True may
    // still come with an empty text, when the segment has no value to show.
    text = describeCategory(category, segment);
    return true;
}

} // namespace SegmentTexts
