/*
 * Checks the HL7 object model: how objects create storages and children on demand, how segments
 * and messages are laid out, how dates and times are written, and how freed memory is used again.
 * Many tests come in pairs, a _data function that fills a table and a slot of the same name that
 * runs once per row. The core rules are small lambdas whose result or exception run() turns into
 * one text, so successes and refusals are compared alike. Exception messages are compared word for
 * word, so rewording one in the model breaks a row here. The tests make their own objects and
 * share only the lists of free blocks, on which the two reuse tests depend.
 */
#include <functional>
#include <memory>

#include <QtTest>

// AddressSanitizer, as GCC (__SANITIZE_ADDRESS__) and Clang (__has_feature) tell it.
#if defined(__SANITIZE_ADDRESS__)
#define KL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature is asked for on a line of its own, because a compiler without __has_feature could
// not parse the call even behind a defined() in the same condition.
#define KL_TEST_ASAN 1
#endif
#endif
#if defined(KL_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "hl7/HL7DateTime.h"
#include "hl7/HL7_24.h"
#include "hl7/MessageFactory.h"
#include "hl7/PipeCodec.h"

using HL7::HL7Object;

namespace {

// Runs an operation and gives its result, or the text of what it threw.
using Scenario = std::function<QString()>;

// A result is put after "ok ", so an empty result gives "ok " with the blank kept. Exceptions of
// other types pass through. The text of std::out_of_range differs between standard libraries, so a
// fixed word stands for it.
QString run(const Scenario &scenario)
{
    try {
        return QStringLiteral("ok ") + scenario();
    } catch (const HL7Exception &e) {
        return QStringLiteral("HL7Exception: ") + QString::fromLatin1(e.what());
    } catch (const std::out_of_range &) {
        return QStringLiteral("out_of_range");
    }
}

QString describe(const HL7Object *o)
{
    return QStringLiteral("%1 %2 opt=%3 rep=%4 storages=%5")
        .arg(QString(o->typeName()), o->definition.name)
        .arg(o->definition.optionality)
        .arg(o->definition.repeating)
        .arg(o->storageCount());
}

} // namespace

// addColumn and QFETCH carry values through the meta-type system. The declarations have to stand
// at global scope, after the alias and before the first use.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(std::shared_ptr<HL7Object>)

class HL7CoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of their declaration. A _data slot is tied to its test
    // by name alone, so both have to be renamed together.
    void coreRules_data();
    void coreRules();
    void childCarriesItsDefinition();
    void initByDefaultMakesOneLevel();
    void findSegmentKeepsPathOnHitAndNothingOnMiss();
    void dateTimeFormatting_data();
    void dateTimeFormatting();
    void segmentFieldCounts_data();
    void segmentFieldCounts();
    void fieldTypesAndFlags_data();
    void fieldTypesAndFlags();
    void messageStructures_data();
    void messageStructures();
    void createMessageTakesExactNamesOnly_data();
    void createMessageTakesExactNamesOnly();
    void structureFollowsFromHeader_data();
    void structureFollowsFromHeader();
    void tableTypesAreDistinctCodedElements();
    void compositeDepth();
    void variesResolvesIntoItsSlot();
    void newObxHasNoPhantomRepetition();
    void freedObjectsAreReusedAndGuarded();
    void freedItemListsAreReusedAndGuarded();
    void definitionChangesStayWithTheirObject();
};

// The lambdas are only stored here. They run later inside run(), so what they throw becomes a text
// and does not end the building of the table.
void HL7CoreTest::coreRules_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expected");

    // Positions count from 0 and field names from 1, so position 3 is PID.4. The call makes the
    // missing storage and the child, but the child has no storage of its own yet, and a second
    // call returns the same object.
    QTest::newRow("getObjectSafe(0,3) on new PID makes storage and PID.4") << Scenario([]() -> QString {
        HL7_24::PID pid;
        HL7Object *first = pid.getObjectSafe(0, 3);
        HL7Object *again = pid.getObjectSafe(0, 3);
        return describe(first) + (first == again ? " same" : " different");
    }) << "ok CX PID.4 opt=1 rep=1 storages=0 same";
    // The first index selects the storage, that is the repetition. A PID made on its own is not
    // marked as repeating, so storage 1 is refused.
    QTest::newRow("second storage on non-repeating segment") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.getObjectSafe(0, 0);
        pid.getObjectSafe(1, 0);
        return QString();
    }) << "HL7Exception: HL7Object::addNewStorage(): the object is not a repetition object.";
    // The same step works for the OBX at position 10, because the slot in the message marks it as
    // repeating.
    QTest::newRow("second storage on repeating child") << Scenario([]() -> QString {
        HL7_24::ADT_A01 msg;
        HL7Object *obx = msg.getObjectSafe(0, 10);
        obx->getObjectSafe(0, 0);
        obx->getObjectSafe(1, 0);
        return QString::number(obx->storageCount());
    }) << "ok 2";
    // At most the next storage can be asked for. With one storage present, index 2 would leave a
    // gap, and this is reported before the repetition rule of the earlier row comes into play.
    QTest::newRow("at_safe beyond the next repetition") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.getObjectSafe(0, 0);
        pid.getObjectSafe(2, 0);
        return QString();
    }) << "HL7Exception: HL7Object::at_safe() index out of range";
    // PID has 38 fields, so 37 is the last position. A wrong position gives the standard exception
    // and not an HL7Exception.
    QTest::newRow("position beyond the fields") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.getObjectSafe(0, 38);
        return QString();
    }) << "out_of_range";
    QTest::newRow("getObjectSafe on a data element") << Scenario([]() -> QString {
        HL7_24::ST st;
        st.getObjectSafe(0, 0);
        return QString();
    }) << "HL7Exception: HL7Object::getObjectSafe: DataElement can't have sub-object.";
    // Takes away the definitions of this one object, which leaves a storage nothing to be laid out
    // from.
    QTest::newRow("addNewStorage without definitions") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.definitions.clear();
        pid.addNewStorage();
        return QString();
    }) << "HL7Exception: HL7Object::addNewStorage(): the object can't have sub-objects.";
    // A new definition has to take the next free index. XCN has 18 components, so 18 would be
    // accepted and 3 is not.
    QTest::newRow("addObject out of order") << Scenario([]() -> QString {
        HL7_24::XCN xcn;
        xcn.addObject<HL7_24::ST>(3, QStringLiteral("X"), 0, false);
        return QString();
    }) << "HL7Exception: HL7Object::addObject - invalid object index.";
    // A second call would meet children that exist already, so it is refused instead of replacing
    // them.
    QTest::newRow("initByDefault twice") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.initByDefault();
        pid.initByDefault();
        return QString();
    }) << "HL7Exception: HL7Object::initByDefault: the object is initialized.";
    // A data element starts with one storage for its text and has no children, so repeated calls
    // change nothing.
    QTest::newRow("initByDefault on a data element does nothing") << Scenario([]() -> QString {
        HL7_24::ST st;
        st.initByDefault();
        st.initByDefault();
        return QString::number(st.storageCount());
    }) << "ok 1";
    QTest::newRow("getData on new ST") << Scenario([]() -> QString {
        HL7_24::ST st;
        return st.getData();
    }) << "ok ";
    // The types do not check their text: a numeric element keeps letters as they are, so callers
    // have to validate for themselves.
    QTest::newRow("setData then getData") << Scenario([]() -> QString {
        HL7_24::NM nm;
        nm.setData(QStringLiteral("not a number"));
        return nm.getData();
    }) << "ok not a number";
    QTest::newRow("getData on a composite") << Scenario([]() -> QString {
        HL7_24::CE ce;
        return ce.getData();
    }) << "HL7Exception: HL7Object::getData: Invalid object type.";
    QTest::newRow("setData on a segment") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.setData(QStringLiteral("x"));
        return QString();
    }) << "HL7Exception: HL7Object::setData: Invalid object type.";
    // A new element with empty text and an element without storage are different states. Reading
    // the first gives an empty string, reading the second throws.
    QTest::newRow("getData without storage") << Scenario([]() -> QString {
        HL7_24::ST st;
        st.clearStorages();
        return st.getData();
    }) << "HL7Exception: getData is forbidden for empty objects.";
    QTest::newRow("setData without storage") << Scenario([]() -> QString {
        HL7_24::ST st;
        st.clearStorages();
        st.setData(QStringLiteral("x"));
        return QString();
    }) << "HL7Exception: HL7Object::setData: dataelement can't be empty.";
    // Both ends of a link have to be data elements. Position 2 of PID is a composite, so it is
    // refused here as the source and in the next row as the destination.
    QTest::newRow("linkObjects from a composite") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.linkObjects(2, 0);
        return QString();
    }) << "HL7Exception: HL7Object::linkObjects() invalid source object type.";
    QTest::newRow("linkObjects to a composite") << Scenario([]() -> QString {
        HL7_24::PID pid;
        pid.linkObjects(0, 2);
        return QString();
    }) << "HL7Exception: HL7Object::linkObjects() invalid destination object type.";
    // Links OBX.2 to OBX.5. The call creates the destination and gives it a storage, as storages=1
    // shows, so linking alone already makes a first repetition.
    QTest::newRow("linkObjects between elements") << Scenario([]() -> QString {
        HL7_24::OBX obx;
        HL7Object *destination = obx.linkObjects(1, 4);
        return QString(obx.getObject(0, 1)->link == destination ? "linked " : "unlinked ")
            + describe(destination);
    }) << "ok linked varies OBX.5 opt=2 rep=1 storages=1";
}

void HL7CoreTest::coreRules()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, expected);
    QCOMPARE(run(scenario), expected);
}

// A child takes its name, index, optionality and repeating flag from its slot in the parent. The
// same type made alone has its name but does not repeat.
void HL7CoreTest::childCarriesItsDefinition()
{
    HL7_24::ADT_A39 msg;
    QCOMPARE(QString(msg.typeName()), QStringLiteral("ADT_A39"));
    QCOMPARE(msg.definition.name, QStringLiteral("ADT_A39"));
    HL7Object *group = msg.getObjectSafe(0, 2);
    // The type name is written with an underscore and the definition name with a dot, so one
    // cannot be used to look up the other.
    QCOMPARE(QString(group->typeName()), QStringLiteral("ADT_A39_PATIENT"));
    QCOMPARE(group->definition.name, QStringLiteral("ADT_A39.PATIENT"));
    QCOMPARE(group->definition.index, 2u);
    QCOMPARE(group->definition.optionality, 0);
    QVERIFY(group->definition.repeating);
    // The owner is the storage that holds the child, not the message itself.
    QCOMPARE(group->owner, msg.storages.front());
    HL7_24::ADT_A39_PATIENT alone;
    QCOMPARE(alone.definition.name, QStringLiteral("ADT_A39.PATIENT"));
    QVERIFY(!alone.definition.repeating);
}

// One call makes one storage with an object in each of the 38 fields. The data fields among them
// still count as empty, so a filled level does not look like received data.
void HL7CoreTest::initByDefaultMakesOneLevel()
{
    HL7_24::PID pid;
    pid.initByDefault();
    QCOMPARE(pid.storageCount(), 1u);
    for (std::uint64_t i = 0; i < 38; ++i) {
        HL7Object *field = pid.getObject(0, i);
        QVERIFY(field);
        QCOMPARE(field->definition.index, i);
        if (field->kind == HL7::Data)
            QVERIFY(field->isEmpty());
    }
}

// findSegment creates children while it searches. It has to keep those on the way to a hit and
// remove the others, or a search would leave empty segments in the message.
void HL7CoreTest::findSegmentKeepsPathOnHitAndNothingOnMiss()
{
    HL7_24::ADT_A01 msg;
    HL7Object *pv1 = HL7::findSegment(&msg, QStringLiteral("PV1"));
    QVERIFY(pv1);
    // The search takes the bare segment name, while the definition in the message adds a number.
    // That number is not the position, which is 6 here.
    QCOMPARE(pv1->definition.name, QStringLiteral("PV1.17"));
    QCOMPARE(msg.storageCount(), 1u);
    // Of the children of the message only the one at position 6 may remain. Those tried before it
    // have to be gone again.
    for (std::uint64_t i = 0; i < msg.definitions.size(); ++i)
        QCOMPARE(msg.getObject(0, i) != nullptr, i == 6);

    // IN1 lies inside the group at position 16, so the search has to go down into groups and keep
    // the group with one storage.
    HL7Object *in1 = HL7::findSegment(&msg, QStringLiteral("IN1"));
    QVERIFY(in1);
    QCOMPARE(in1->definition.name, QStringLiteral("IN1.66"));
    HL7Object *insurance = msg.getObject(0, 16);
    QVERIFY(insurance);
    QCOMPARE(insurance->storageCount(), 1u);
    QVERIFY(!msg.getObject(0, 14)); // PROCEDURE was searched and destroyed again

    // A miss on a new message leaves it without storage, as if it had not been searched.
    HL7_24::ADT_A01 fresh;
    QVERIFY(!HL7::findSegment(&fresh, QStringLiteral("ZZZ")));
    QVERIFY(fresh.isEmpty());
    // A miss also leaves earlier finds alone: the pointer has to stay the same, since callers may
    // still hold it.
    HL7Object *before = msg.getObject(0, 6);
    QVERIFY(!HL7::findSegment(&msg, QStringLiteral("XYZ")));
    QCOMPARE(msg.getObject(0, 6), before);
    QVERIFY(!msg.getObject(0, 0));
}

// The number of arguments follows the function: three for DT, five for TM, eight for TS, which is
// the date followed by the time. A part given as -1 is absent.
void HL7CoreTest::dateTimeFormatting_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<int>>("args");
    QTest::addColumn<QString>("expected"); // "false" when the function refuses

    // A missing zone needs a value of its own, because 0 means UTC and negative numbers are zones
    // west of it.
    const int nz = HL7::kNoZone;
    QTest::newRow("DT full") << "DT" << QList<int>{2019, 3, 7} << "20190307";
    // A missing part cuts off what follows it, so day 7 without a month leaves the year alone.
    QTest::newRow("DT day without month") << "DT" << QList<int>{2019, -1, 7} << "2019";
    QTest::newRow("DT year 999") << "DT" << QList<int>{999, 1, 1} << "false";
    QTest::newRow("DT month 13") << "DT" << QList<int>{2019, 13, 1} << "false";
    // Parts are checked one by one against their ranges, not against the calendar, so 31 February
    // passes and day 32 does not.
    QTest::newRow("DT no calendar check") << "DT" << QList<int>{2019, 2, 31} << "20190231";
    QTest::newRow("DT day 32") << "DT" << QList<int>{2019, 2, 32} << "false";
    // The fraction counts ten-thousandths of a second: 1230 is .1230, written as .123 without the
    // trailing zero. The zone is in minutes, so 60 becomes +0100.
    QTest::newRow("TM fraction and zone") << "TM" << QList<int>{9, 5, 3, 1230, 60}
                                          << "090503.123+0100";
    QTest::newRow("TM zero fraction") << "TM" << QList<int>{9, 5, 3, 0, nz} << "090503";
    QTest::newRow("TM second without minute") << "TM" << QList<int>{9, -1, 30, 5, nz} << "09";
    QTest::newRow("TM hour 24") << "TM" << QList<int>{24, 0, 0, 0, nz} << "false";
    // 330 minutes are 5 hours and 30 minutes. The sign is written once, in front of both parts.
    QTest::newRow("TM negative zone") << "TM" << QList<int>{9, 0, -1, -1, -330} << "0900-0530";
    QTest::newRow("TM zone of 25 hours") << "TM" << QList<int>{9, 0, 0, 0, 1500} << "false";
    QTest::newRow("TM negative zone of 25 hours") << "TM" << QList<int>{9, 0, 0, 0, -1500}
                                                  << "false";
    // Four digits are the most a fraction can have, so 9999 is the largest count that fits.
    QTest::newRow("TM fraction 10000") << "TM" << QList<int>{9, 0, 0, 10000, nz} << "false";
    QTest::newRow("TS date only") << "TS" << QList<int>{2019, 3, 7, -1, -1, -1, -1, nz}
                                  << "20190307";
    // A zone of 0 is written out as +0000, while a fraction of 0 is left out.
    QTest::newRow("TS UTC") << "TS" << QList<int>{2019, 3, 7, 14, 30, 0, 0, 0}
                            << "20190307143000+0000";
    QTest::newRow("TS bad time") << "TS" << QList<int>{2019, 3, 7, 25, 0, 0, 0, 0} << "false";
    QTest::newRow("TS bad date") << "TS" << QList<int>{12, 3, 7, 1, 0, 0, 0, 0} << "false";
}

void HL7CoreTest::dateTimeFormatting()
{
    QFETCH(QString, function);
    QFETCH(QList<int>, args);
    QFETCH(QString, expected);
    // A known text shows whether a function that refuses its input has written to the output
    // anyway. Callers may count on the old value being kept.
    QString out = QStringLiteral("untouched");
    bool ok = false;
    if (function == QLatin1String("DT"))
        ok = HL7::formatDT(out, args[0], args[1], args[2]);
    else if (function == QLatin1String("TM"))
        ok = HL7::formatTM(out, args[0], args[1], args[2], args[3], args[4]);
    else
        ok = HL7::formatTS(out, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                           args[7]);
    // The word stands for a refusal in the table, which saves a column of its own.
    if (expected == QLatin1String("false")) {
        QVERIFY(!ok);
        QCOMPARE(out, QStringLiteral("untouched"));
    } else {
        QVERIFY(ok);
        QCOMPARE(out, expected);
    }
}

// Counts the fields of a segment type, so a field lost or added in the definitions shows up under
// the name of its segment.
void HL7CoreTest::segmentFieldCounts_data()
{
    QTest::addColumn<std::shared_ptr<HL7Object>>("segment");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fields");
// Makes the row name, the object and the expected type name out of one token, so the three cannot
// drift apart. The shared pointer keeps the object alive in the table until the test fetches it.
#define ROW(S, N) \
    QTest::newRow(#S) << std::shared_ptr<HL7Object>(HL7::makeObject<HL7_24::S>()) << #S << N;
    ROW(ACC, 10) ROW(AL1, 6) ROW(DB1, 8) ROW(DG1, 19) ROW(DRG, 11) ROW(ERR, 1) ROW(EVN, 7)
    ROW(GT1, 55) ROW(IAM, 20) ROW(IN1, 49) ROW(IN2, 72) ROW(IN3, 25) ROW(MRG, 7) ROW(MSA, 6)
    ROW(MSH, 21) ROW(NK1, 37) ROW(NPU, 2) ROW(OBX, 19) ROW(PD1, 21) ROW(PDA, 9) ROW(PID, 38)
    ROW(PR1, 18) ROW(PV1, 52) ROW(PV2, 47) ROW(ROL, 12) ROW(UB1, 23) ROW(UB2, 17)
#undef ROW
}

void HL7CoreTest::segmentFieldCounts()
{
    QFETCH(std::shared_ptr<HL7Object>, segment);
    QFETCH(QString, name);
    QFETCH(int, fields);
    QCOMPARE(QString(segment->typeName()), name);
    QCOMPARE(segment->kind, HL7::Segment);
    QCOMPARE(int(segment->definitions.size()), fields);
    // create gives a new object of the same type through a base pointer, and the caller has to
    // delete it.
    std::unique_ptr<HL7Object> copy(segment->create());
    QCOMPARE(int(copy->definitions.size()), fields);
    // The last definition carries the number of fields, such as PID.38, which shows that the names
    // were counted without a gap at the end.
    QCOMPARE(copy->definitions.back().name, name + QLatin1Char('.') + QString::number(fields));
}

// The row name counts fields from 1 as the standard does, the index column from 0, so PID.3 is
// index 2. By the standard's rules for these fields, optionality 0 is required, 1 optional and 2
// conditional.
void HL7CoreTest::fieldTypesAndFlags_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("optionality");
    QTest::addColumn<bool>("repeating");
    // Facts of HL7 v2.4 itself, independent of the generator's table.
    QTest::newRow("PID.3 patient identifier list") << "PID" << 2 << "CX" << 0 << true;
    QTest::newRow("PID.5 patient name") << "PID" << 4 << "XPN" << 0 << true;
    QTest::newRow("PID.7 date of birth") << "PID" << 6 << "TS" << 1 << false;
    QTest::newRow("PID.11 address") << "PID" << 10 << "XAD" << 1 << true;
    QTest::newRow("PID.16 marital status") << "PID" << 15 << "CE_0002" << 1 << false;
    QTest::newRow("PV1.2 patient class") << "PV1" << 1 << "IS" << 0 << false;
    QTest::newRow("PV1.3 assigned location") << "PV1" << 2 << "PL" << 1 << false;
    QTest::newRow("PV1.7 attending doctor") << "PV1" << 6 << "XCN" << 1 << true;
    QTest::newRow("MSH.9 message type") << "MSH" << 8 << "MSG" << 0 << false;
    QTest::newRow("MSH.10 control id") << "MSH" << 9 << "ST" << 0 << false;
    QTest::newRow("MSH.12 version") << "MSH" << 11 << "VID" << 0 << false;
    QTest::newRow("MSH.18 character set") << "MSH" << 17 << "ID" << 1 << true;
    QTest::newRow("OBX.5 observation value") << "OBX" << 4 << "varies" << 2 << true;
    QTest::newRow("MSA.6 error condition") << "MSA" << 5 << "CE_0357" << 1 << false;
    QTest::newRow("IN1.3 company id") << "IN1" << 2 << "CX" << 0 << true;
}

// Reaches the field through a message, so the definition tested is the one that a parsed message
// would use.
void HL7CoreTest::fieldTypesAndFlags()
{
    QFETCH(QString, segment);
    QFETCH(int, index);
    QFETCH(QString, type);
    QFETCH(int, optionality);
    QFETCH(bool, repeating);
    HL7_24::ADT_A01 adt;
    HL7_24::ACK ack;
    // A segment missing from ADT_A01, such as MSA, is looked up in ACK instead. Both messages have
    // to outlive the pointers into them.
    HL7Object *seg = HL7::findSegment(&adt, segment);
    if (!seg)
        seg = HL7::findSegment(&ack, segment);
    QVERIFY(seg);
    HL7Object *field = seg->getObjectSafe(0, std::uint64_t(index));
    QCOMPARE(QString(field->typeName()), type);
    QCOMPARE(field->definition.name, segment + QLatin1Char('.') + QString::number(index + 1));
    QCOMPARE(field->definition.optionality, optionality);
    QCOMPARE(field->definition.repeating, repeating);
}

// Counts the direct children of a message. A group counts as one however many segments it holds,
// so ADT_A39 with its patient group has 3.
void HL7CoreTest::messageStructures_data()
{
    QTest::addColumn<QString>("structure");
    QTest::addColumn<int>("children");
    QTest::newRow("ADT_A01") << "ADT_A01" << 21;
    QTest::newRow("ADT_A02") << "ADT_A02" << 11;
    QTest::newRow("ADT_A03") << "ADT_A03" << 14;
    QTest::newRow("ADT_A05") << "ADT_A05" << 20;
    QTest::newRow("ADT_A06") << "ADT_A06" << 21;
    QTest::newRow("ADT_A17") << "ADT_A17" << 14;
    QTest::newRow("ADT_A20") << "ADT_A20" << 3;
    QTest::newRow("ADT_A24") << "ADT_A24" << 10;
    QTest::newRow("ADT_A39") << "ADT_A39" << 3;
    QTest::newRow("ADT_A45") << "ADT_A45" << 5;
    QTest::newRow("ADT_A60") << "ADT_A60" << 6;
    QTest::newRow("ADT_A61") << "ADT_A61" << 7;
}

// A message from the factory knows its structure but holds no storage, so creating one adds
// nothing that could be taken for content.
void HL7CoreTest::messageStructures()
{
    QFETCH(QString, structure);
    QFETCH(int, children);
    // The factory hands over a plain pointer, and the unique_ptr takes ownership of it at once.
    std::unique_ptr<HL7Message> msg(HL7::createMessage(structure));
    QVERIFY(msg);
    QCOMPARE(QString(msg->typeName()), structure);
    QCOMPARE(msg->definition.name, structure);
    QCOMPARE(int(msg->definitions.size()), children);
    QVERIFY(msg->isEmpty());
    QCOMPARE(msg->kind, HL7::Message);
}

// The names are matched whole, with case and blanks. A near miss has to give null, not the closest
// structure.
void HL7CoreTest::createMessageTakesExactNamesOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("made");
    const char *known[] = {"ADT_A01", "ADT_A02", "ADT_A03", "ADT_A05", "ADT_A06", "ADT_A09",
                           "ADT_A15", "ADT_A16", "ADT_A17", "ADT_A18", "ADT_A20", "ADT_A21",
                           "ADT_A24", "ADT_A30", "ADT_A37", "ADT_A38", "ADT_A39", "ADT_A43",
                           "ADT_A45", "ADT_A50", "ADT_A52", "ADT_A54", "ADT_A60", "ADT_A61"};
    for (const char *name : known)
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // ACK exists as a type of the model, but this factory does not make it.
    QTest::newRow("ACK") << "ACK" << false;
    QTest::newRow("lower case") << "adt_a01" << false;
    QTest::newRow("blank before") << " ADT_A01" << false;
    QTest::newRow("blank after") << "ADT_A01 " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("group name") << "ADT_A01_INSURANCE" << false;
    QTest::newRow("structure outside the list") << "ADT_A07" << false;
    QTest::newRow("segment name") << "PID" << false;
}

void HL7CoreTest::createMessageTakesExactNamesOnly()
{
    QFETCH(QString, name);
    QFETCH(bool, made);
    std::unique_ptr<HL7Message> msg(HL7::createMessage(name));
    QCOMPARE(msg != nullptr, made);
    if (msg)
        QCOMPARE(QString(msg->typeName()), name);
}

// A structure named in the third component of MSH-9 wins. Without one it is derived from the event
// in the second component, and only for ADT messages.
void HL7CoreTest::structureFollowsFromHeader_data()
{
    QTest::addColumn<QString>("messageType"); // MSH-9 as received
    QTest::addColumn<QString>("structure");   // empty: none follows

    QTest::newRow("named structure") << "ADT^A01^ADT_A01" << "ADT_A01";
    QTest::newRow("named structure wins over the event") << "ADT^A04^ADT_A05" << "ADT_A05";
    // The name is passed on as received, without a look at the known structures. createMessage
    // then refuses this one, so callers have to handle null.
    QTest::newRow("named unknown structure kept") << "ADT^A01^adt_a01" << "adt_a01";
    // Regression: a two-component MSH-9 from older senders found no structure.
    QTest::newRow("A04 without structure") << "ADT^A04" << "ADT_A01";
    QTest::newRow("A08 without structure") << "ADT^A08" << "ADT_A01";
    QTest::newRow("A13 without structure") << "ADT^A13" << "ADT_A01";
    QTest::newRow("A03 without structure") << "ADT^A03" << "ADT_A03";
    // Several events share one structure, so the event cannot simply be appended to "ADT_".
    QTest::newRow("A07 shares A06") << "ADT^A07" << "ADT_A06";
    QTest::newRow("A12 shares A09") << "ADT^A12" << "ADT_A09";
    QTest::newRow("A31 shares A05") << "ADT^A31" << "ADT_A05";
    QTest::newRow("A33 shares A21") << "ADT^A33" << "ADT_A21";
    QTest::newRow("A47 shares A30") << "ADT^A47" << "ADT_A30";
    QTest::newRow("A40 shares A39") << "ADT^A40" << "ADT_A39";
    QTest::newRow("A44 shares A43") << "ADT^A44" << "ADT_A43";
    QTest::newRow("A51 shares A50") << "ADT^A51" << "ADT_A50";
    QTest::newRow("A55 shares A52") << "ADT^A55" << "ADT_A52";
    QTest::newRow("A62 shares A61") << "ADT^A62" << "ADT_A61";
    // A third component that is present but empty counts as missing, and the event decides.
    QTest::newRow("empty structure component") << "ADT^A04^" << "ADT_A01";
    QTest::newRow("query event has no ADT structure") << "ADT^A19" << "";
    QTest::newRow("unknown event") << "ADT^A99" << "";
    QTest::newRow("event in lower case") << "ADT^a04" << "";
    QTest::newRow("not an ADT message") << "ORU^R01" << "";
    QTest::newRow("no trigger event") << "ADT" << "";
}

void HL7CoreTest::structureFollowsFromHeader()
{
    QFETCH(QString, messageType);
    QFETCH(QString, structure);
    // Builds a small header with the tested value in the ninth field. The separator after MSH
    // counts as the first field itself, so the value follows seven more: encoding characters, LAB,
    // blank, kelpa, blank, 2024, blank.
    const auto msh = HL7::pipeToMSH(QStringLiteral("MSH|^~\\&|LAB||kelpa||2024||") + messageType
                                    + QStringLiteral("|1|P|2.3"));
    QVERIFY(msh);
    QCOMPARE(HL7::messageStructureOf(msh.get()), structure);
    // Every structure that follows from an event is one the model holds.
    if (messageType.split(QLatin1Char('^')).value(2).isEmpty() && !structure.isEmpty())
        QVERIFY(std::unique_ptr<HL7Message>(HL7::createMessage(structure)));
}

// A coded element tied to a table is a type of its own with the layout of CE. Its components are
// named after it, CE_0357.3 and not CE.3, while their types stay the same.
void HL7CoreTest::tableTypesAreDistinctCodedElements()
{
    HL7_24::CE_0357 table;
    HL7_24::CE plain;
    QCOMPARE(QString(table.typeName()), QStringLiteral("CE_0357"));
    QCOMPARE(QString(plain.typeName()), QStringLiteral("CE"));
    QCOMPARE(table.definitions.size(), plain.definitions.size());
    QCOMPARE(table.definitions[2].name, QStringLiteral("CE_0357.3"));
    for (std::size_t i = 0; i < 6; ++i) {
        // The factory of a definition makes a new child and leaves it to the caller to delete.
        std::unique_ptr<HL7Object> a(table.definitions[i].factory());
        std::unique_ptr<HL7Object> b(plain.definitions[i].factory());
        QCOMPARE(a->typeName(), b->typeName());
    }
    HL7_24::PID pid;
    HL7Object *marital = pid.getObjectSafe(0, 15);
    QCOMPARE(marital->definition.name, QStringLiteral("PID.16"));
    HL7Object *id = marital->getObjectSafe(0, 0);
    QCOMPARE(id->definition.name, QStringLiteral("CE_0002.1"));
    // The table number is part of the type name only. A code outside the table is stored and
    // returned unchanged.
    id->setData(QStringLiteral("NOT-IN-TABLE"));
    QCOMPARE(id->getData(), QStringLiteral("NOT-IN-TABLE"));
}

// Follows composites inside composites, from XAD through DR and TS down to ST, where each step
// creates the object it passes.
void HL7CoreTest::compositeDepth()
{
    HL7_24::XCN xcn;
    QCOMPARE(xcn.definitions.size(), 18u);
    // A composite made alone has no name, since the name comes from the field that holds it.
    QVERIFY(xcn.definition.name.isEmpty());
    HL7_24::XAD xad;
    HL7Object *dr = xad.getObjectSafe(0, 11);
    QCOMPARE(QString(dr->typeName()), QStringLiteral("DR"));
    HL7Object *ts = dr->getObjectSafe(0, 1);
    QCOMPARE(QString(ts->typeName()), QStringLiteral("TS"));
    QCOMPARE(QString(ts->getObjectSafe(0, 1)->typeName()), QStringLiteral("ST"));
    // Despite the variable name, create does not copy content: xad holds a storage by now and the
    // new object holds none.
    std::unique_ptr<HL7Object> copy(xad.create());
    QVERIFY(copy->isEmpty());
    QCOMPARE(copy->definitions.size(), 12u);
}

// resolveType takes the type name from another element and, if it knows it, puts an object of that
// type in place of the old one in the parent's slot.
void HL7CoreTest::variesResolvesIntoItsSlot()
{
    HL7_24::OBX obx;
    HL7Object *type = obx.getObjectSafe(0, 1);
    // An unknown type name leaves the field as it is, so the value can still be resolved later.
    type->setData(QStringLiteral("XX"));
    obx.getObjectSafe(0, 4)->resolveType(type);
    QCOMPARE(QString(obx.getObject(0, 4)->typeName()), QStringLiteral("varies"));
    type->setData(QStringLiteral("CE"));
    obx.getObject(0, 4)->resolveType(type);
    // The object is fetched again after the call, because a pointer taken before it would refer to
    // the object that was replaced.
    HL7Object *value = obx.getObject(0, 4);
    QCOMPARE(QString(value->typeName()), QStringLiteral("CE"));
    // The new object takes over the definition of the slot, so it is still found as OBX.5, and it
    // starts empty.
    QCOMPARE(value->definition.name, QStringLiteral("OBX.5"));
    QVERIFY(value->isEmpty());
}

// Regression: the constructor used to link OBX.2 to OBX.5, which gave every new
// OBX an empty first repetition that readers then listed as an observation.
void HL7CoreTest::newObxHasNoPhantomRepetition()
{
    HL7_24::OBX obx;
    QVERIFY(obx.isEmpty());
    HL7_24::ADT_A01 msg;
    msg.initByDefault();
    // Filling the message by default makes the OBX object itself, but it must not have a storage.
    QVERIFY(msg.getObject(0, 10)->isEmpty());
}

// Objects of the family come and go through a per-thread list of free blocks,
// in every build. In the sanitizer build a block waiting on that list is
// poisoned, so a use of a freed object is still caught.
void HL7CoreTest::freedObjectsAreReusedAndGuarded()
{
    auto *first = new HL7_24::ST;
    first->setData(QStringLiteral("abc"));
    // The address is noted before the delete and is used afterwards only for comparison and for
    // the poison queries, which do not read the block.
    void *const block = first;
    delete first;
#if defined(KL_TEST_ASAN)
    QVERIFY(__asan_address_is_poisoned(block));
    QVERIFY(__asan_region_is_poisoned(block, sizeof(HL7Object)) == block);
#endif
    // Another type on purpose: blocks are handed on between types of the family. No other object
    // of the family may be made between the delete and this line, or it would take the block
    // first.
    auto *second = new HL7_24::CE;
    QCOMPARE(static_cast<void *>(second), block);
#if defined(KL_TEST_ASAN)
    QVERIFY(!__asan_region_is_poisoned(second, sizeof(HL7Object)));
#endif
    // Nothing of the old text may show through, even though the memory is the same.
    QVERIFY(second->isEmpty());
    QCOMPARE(QString(second->typeName()), QStringLiteral("CE"));
    delete second;
}

// The lists of children inside the storages are reused as well, and a block goes to a list of the
// same length. That is why both halves of the test use a PID.
void HL7CoreTest::freedItemListsAreReusedAndGuarded()
{
    auto pid = std::make_unique<HL7_24::PID>();
    // Fills two levels, so that destroying the segment has to release nested objects along with
    // the list.
    pid->getObjectSafe(0, 4)->getObjectSafe(0, 1)->setData(QStringLiteral("Jo"));
    const void *const block = pid->storages.front()->items.data();
    pid.reset();
#if defined(KL_TEST_ASAN)
    QVERIFY(__asan_address_is_poisoned(block));
#endif
    // The next list of that length takes the block back, emptied.
    HL7_24::PID again;
    // The list is allocated here and not when the segment is made, so this is the call that takes
    // the block from the free list.
    HL7Object::Storage *storage = again.addNewStorage();
    QCOMPARE(static_cast<const void *>(storage->items.data()), block);
#if defined(KL_TEST_ASAN)
    QVERIFY(!__asan_region_is_poisoned(storage->items.data(),
                                       storage->items.size() * sizeof(HL7Object *)));
#endif
    // Old pointers left in the reused list would be taken for living children, so the slots have
    // to start as null.
    for (const HL7Object *item : storage->items)
        QVERIFY(!item);
    // The name set in the first segment is gone: the field is made anew and holds no storage.
    QCOMPARE(again.getObjectSafe(0, 4)->storageCount(), 0u);
}

// Definitions can be changed on a single object. Later objects of the same type have to see the
// original ones, whether or not the model shares them internally.
void HL7CoreTest::definitionChangesStayWithTheirObject()
{
    // Taken from a temporary before the change, so the expected size does not depend on the object
    // under test.
    const std::size_t pidFields = HL7_24::PID().definitions.size();
    HL7_24::PID changed;
    changed.definitions.clear();
    QVERIFY(changed.definitions.empty());
    HL7_24::PID next;
    QCOMPARE(next.definitions.size(), pidFields);
    QCOMPARE(next.definitions.back().name, QStringLiteral("PID.38"));

    HL7_24::XCN grown;
    // 18 is the next free index after the 18 components of XCN, so this call is accepted where the
    // one with index 3 in the rule table is refused.
    grown.addObject<HL7_24::ST>(18, QStringLiteral("XCN.19"), 1, false);
    QCOMPARE(grown.definitions.size(), 19u);
    // The existing definitions have to survive the growth, with the new one behind them.
    QCOMPARE(grown.definitions[0].name, QStringLiteral("XCN.1"));
    QCOMPARE(QString(grown.getObjectSafe(0, 18)->typeName()), QStringLiteral("ST"));
    HL7_24::XCN plain;
    QCOMPARE(plain.definitions.size(), 18u);
    // Position 18 exists on the grown object alone. Here the last one is still 17.
    QVERIFY_EXCEPTION_THROWN(plain.getObjectSafe(0, 18), std::out_of_range);
}

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(HL7CoreTest)
#include "HL7CoreTest.moc"
