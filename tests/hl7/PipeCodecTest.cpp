/*
 * Checks the pipe codec in both directions: text is read into a message tree, single values are
 * picked out by position, and the tree is written back and compared with the text character for
 * character. The helpers parse, write and leaf do the common steps, and thrown turns an
 * HL7Exception into its text for the error cases. Positions count from 0, so PID-3 is position 2,
 * and a step names the repetition before the position. No message is shared between tests, so they
 * can run in any order.
 */
#include <memory>

#include <QtTest>

#include "hl7/MessageFactory.h"
#include "hl7/MessageText.h"
#include "hl7/PipeCodec.h"

using HL7::HL7Object;

namespace {

// Joins with CR and adds none at the end, as the writer does, so one text serves as input and as
// expected output. UTF-8 matters for separators outside ASCII.
QString lines(std::initializer_list<const char *> segments)
{
    QStringList list;
    for (const char *s : segments)
        list << QString::fromUtf8(s);
    return list.join(QLatin1Char('\r'));
}

// Also heads messages of other structures: the structure passed to parse decides the tree, not the
// ADT_A01 in MSH-9 here.
const char *kMsh = "MSH|^~\\&|LAB|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|1|P|2.4";

std::unique_ptr<HL7Message> parse(const QString &structure, const QString &text,
                                  const HL7::ParseOptions &options = HL7::ParseOptions())
{
    std::unique_ptr<HL7Message> msg(HL7::createMessage(structure));
    HL7::pipeToMsg(msg.get(), text, options);
    return msg;
}

QString write(const HL7Object *msg)
{
    QString out;
    HL7::msgToPipe(msg, out);
    return out;
}

// The text of a leaf reached by (repetition, position) pairs from `from`.
QString leaf(HL7Object *from, std::initializer_list<std::pair<int, int>> path)
{
    HL7Object *o = from;
    // getObjectSafe gives an object even for a position nobody filled, so leaf cannot prove
    // absence. Tests for that call getObject, which returns null.
    for (auto [rep, pos] : path)
        o = o->getObjectSafe(std::uint64_t(rep), std::uint64_t(pos));
    return o->getData();
}

// Empty means nothing was thrown, so an expected error text must not be empty. Exceptions of other
// types pass through and fail the test.
QString thrown(const std::function<void()> &f)
{
    try {
        f();
    } catch (const HL7Exception &e) {
        return QString::fromLatin1(e.what());
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(std::function<void()>)

class PipeCodecTest : public QObject
{
    Q_OBJECT

private slots:
    void mshLineRoundTrip();
    void writerLeavesOutTrailingAbsentFields();
    void writerMarksAbsentMiddleComponents();
    void roundTrips_data();
    void roundTrips();
    void crLfReadsLikeCr();
    void quoteStripping();
    void errorTexts_data();
    void errorTexts();
    void pipeToMshFindsFirstLine();
    void secondInsuranceStartsNewGroupOccurrence();
    void a17KeepsBothPatients();
    void repeatedPatientAndMergeGroupsAreKept();
    void rolLinesFollowMessageOrder();
    void outOfOrderNonRepeatingSegmentLastWins();
    void unknownSegmentsAreSkipped();
    void fieldsAndComponentsBeyondDefinitionAreDropped();
    void compositeAtSubComponentLevelTakesFirstComponent();
    void escapesAreDecodedAndWritten();
    void encodingCharactersComeFromMsh();
    void oneObxLineGivesOneRepetition();
    void textDecodedOnce_data();
    void textDecodedOnce();
    void partsWithoutSeparatorsReadLikeCutOnes_data();
    void partsWithoutSeparatorsReadLikeCutOnes();
};

void PipeCodecTest::mshLineRoundTrip()
{
    // The character after MSH is itself MSH-1, so ^~\& is position 1 and A position 2, one further
    // than a plain cut at | would put them. The writer must not repeat or escape these two.
    const QString line = QStringLiteral("MSH|^~\\&|A|B");
    std::unique_ptr<HL7_24::MSH> msh = HL7::pipeToMSH(line);
    QVERIFY(msh);
    QCOMPARE(leaf(msh.get(), {{0, 0}}), QStringLiteral("|"));
    QCOMPARE(leaf(msh.get(), {{0, 1}}), QStringLiteral("^~\\&"));
    QCOMPARE(leaf(msh.get(), {{0, 2}, {0, 0}}), QStringLiteral("A"));
    QCOMPARE(leaf(msh.get(), {{0, 3}, {0, 0}}), QStringLiteral("B"));
    QString out;
    HL7::segToPipe(msh.get(), out);
    QCOMPARE(out, line);
}

void PipeCodecTest::writerLeavesOutTrailingAbsentFields()
{
    HL7_24::PID pid;
    pid.getObjectSafe(0, 0)->setData(QStringLiteral("1"));
    pid.getObjectSafe(0, 2)->getObjectSafe(0, 0)->setData(QStringLiteral("42"));
    pid.getObjectSafe(0, 4)->getObjectSafe(0, 1)->setData(QStringLiteral("Ann"));
    QString out;
    HL7::segToPipe(&pid, out);
    // Positions 0, 2 and 4 are PID-1, PID-3 and PID-5. The absent PID-2 and PID-4 leave an empty
    // place between separators, and the line stops at PID-5, the last one set.
    QCOMPARE(out, QStringLiteral("PID|1||42||^Ann"));

    HL7_24::ADT_A01 msg;
    msg.initByDefault();
    HL7Object *nk1 = msg.getObject(0, 5);
    nk1->getObjectSafe(0, 0)->setData(QStringLiteral("1"));
    nk1->getObjectSafe(1, 0)->setData(QStringLiteral("2"));
    nk1->getObjectSafe(1, 9)->setData(QStringLiteral("end"));
    out.clear();
    HL7::segToPipe(nk1, out);
    // Repetition 1 is a second NK1 and gets a line of its own. Position 9 is NK1-10, hence nine
    // separators after the 2.
    QCOMPARE(out, QStringLiteral("NK1|1\rNK1|2|||||||||end"));
}

void PipeCodecTest::writerMarksAbsentMiddleComponents()
{
    HL7_24::CE ce;
    ce.getObjectSafe(0, 1)->setData(QStringLiteral("B"));
    QString out;
    HL7::Delimiter field;
    field.level = 1;
    HL7::dataToPipe(&ce, out, field);
    QCOMPARE(out, QStringLiteral("^B"));
    HL7_24::CE both;
    both.getObjectSafe(0, 0)->setData(QStringLiteral("A"));
    both.getObjectSafe(0, 2)->setData(QStringLiteral("C"));
    out.clear();
    HL7::dataToPipe(&both, out, field);
    QCOMPARE(out, QStringLiteral("A^^C"));
}

// Rows hold text in the form the writer gives, without trailing separators or line feeds, since
// the slot expects the same characters back.
void PipeCodecTest::roundTrips_data()
{
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QString>("text");
    QTest::newRow("repetitions of a CX field")
        << "ADT_A01" << lines({kMsh, "EVN||20240101", "PID|1||12^^^H&1.2&ISO~34^^^I||Doe^Ann"});
    // The ~ came in unescaped inside a primitive field and has to go out unescaped. Text set with
    // setData is treated otherwise: there ~ becomes \R\, see escapesAreDecodedAndWritten.
    QTest::newRow("primitive field with repetitions kept whole")
        << "ADT_A01" << lines({kMsh, "EVN||20240101", "PID|1||1", "PV1|1|I|||||||||||||A~B"});
    QTest::newRow("missing components and middle fields")
        << "ADT_A01" << lines({kMsh, "EVN||2024", "PID|||^^^X||^^Mid", "PV1||O|^^^^^^^^desk"});
    // Dropping the empty middle repetition would move the 3 from third to second place.
    QTest::newRow("empty repetition keeps its place")
        << "ADT_A01" << lines({kMsh, "EVN||2024", "PID|||1~~3"});
    // IN2 belongs to the first IN1, so the writer has to finish one insurance occurrence before it
    // starts the next; writing both IN1 lines first would reorder the text.
    QTest::newRow("groups and repeating segments")
        << "ADT_A01"
        << lines({kMsh, "EVN||2024", "PID|||1", "PV1||I", "OBX|1|ST|A||x", "OBX|2|ST|B||y",
                  "PR1|1||P1", "ROL||AD", "GT1|1", "IN1|1|P|C1", "IN2|X", "IN1|2|P|C2"});
}

void PipeCodecTest::roundTrips()
{
    QFETCH(QString, structure);
    QFETCH(QString, text);
    QCOMPARE(write(parse(structure, text).get()), text);
}

void PipeCodecTest::crLfReadsLikeCr()
{
    const QString cr = lines({kMsh, "EVN||2024", "PID|1||7^^^H||Roe^Jo"});
    QString crlf = cr;
    crlf.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    // Cut at CR, a line begins with the LF of the one before and the last piece is a lone LF.
    // Neither may end up in a segment name or count as a segment.
    QCOMPARE(write(parse(QStringLiteral("ADT_A01"), crlf + QStringLiteral("\r\n")).get()), cr);
}

void PipeCodecTest::quoteStripping()
{
    const QString text = lines({kMsh, "EVN||2024", "PID|1|\"\"|7||\"Roe\"^Jo"});
    auto plain = parse(QStringLiteral("ADT_A01"), text);
    HL7Object *pid = plain->getObject(0, 2);
    // Three steps because the first component of PID-5 is itself composite: field, component, its
    // first part.
    QCOMPARE(leaf(pid, {{0, 4}, {0, 0}, {0, 0}}), QStringLiteral("\"Roe\""));
    QCOMPARE(leaf(pid, {{0, 1}, {0, 0}}), QStringLiteral("\"\""));
    HL7::ParseOptions strip;
    strip.stripEnclosingQuotes = true;
    auto stripped = parse(QStringLiteral("ADT_A01"), text, strip);
    pid = stripped->getObject(0, 2);
    QCOMPARE(leaf(pid, {{0, 4}, {0, 0}, {0, 0}}), QStringLiteral("Roe"));
    QVERIFY(!pid->getObject(0, 1)); // "" read as the empty text
    // The options belong to that one parse: the next one reads the quotes.
    auto after = parse(QStringLiteral("ADT_A01"), text);
    QCOMPARE(leaf(after->getObject(0, 2), {{0, 4}, {0, 0}, {0, 0}}), QStringLiteral("\"Roe\""));
    QStringList parts;
    QCOMPARE(HL7::splitString(QStringLiteral("\"\"|\"a\""), QLatin1Char('|'), parts, strip), 2);
    QCOMPARE(parts, (QStringList{QString(), QStringLiteral("a")}));
    // parts still holds the result of the call before, so two entries here show that splitString
    // replaces the list and does not append.
    QCOMPARE(HL7::splitString(QStringLiteral("\"\"|\"a\""), QLatin1Char('|'), parts), 2);
    QCOMPARE(parts, (QStringList{QStringLiteral("\"\""), QStringLiteral("\"a\"")}));
}

// The texts are compared whole, prefix included. pipeToMSH reports its errors with the prefix
// pipeToMsg.
void PipeCodecTest::errorTexts_data()
{
    QTest::addColumn<std::function<void()>>("operation");
    QTest::addColumn<QString>("expected");
    using F = std::function<void()>;
    QTest::newRow("config without object") << F([] { HL7::Delimiter().config(nullptr); })
                                           << "Delimiter::config() invalid parameter.";
    QTest::newRow("next below sub-components") << F([] {
        HL7::Delimiter d;
        d.level = 3;
        d.next();
    }) << "Delimiter::next() invalid object structure.";
    QTest::newRow("character of level 4") << F([] {
        HL7::Delimiter d;
        d.level = 4;
        d.character();
    }) << "Delimiter: invalid index.";
    QTest::newRow("msgToPipe null") << F([] {
        QString s;
        HL7::msgToPipe(nullptr, s);
    }) << "msgToPipe: invalid pointer";
    QTest::newRow("msgToPipe segment") << F([] {
        QString s;
        HL7_24::PID pid;
        HL7::msgToPipe(&pid, s);
    }) << "msgToPipe: invalid type";
    QTest::newRow("msgToPipe without storage") << F([] {
        QString s;
        HL7_24::ADT_A01 msg;
        HL7::msgToPipe(&msg, s);
    }) << "msgToPipe: invalid message.";
    QTest::newRow("groupToPipe null") << F([] {
        QString s;
        HL7::groupToPipe(nullptr, s);
    }) << "groupToPipe: invalid pointer";
    QTest::newRow("groupToPipe message") << F([] {
        QString s;
        HL7_24::ADT_A01 msg;
        HL7::groupToPipe(&msg, s);
    }) << "groupToPipe: invalid type";
    QTest::newRow("segToPipe null") << F([] {
        QString s;
        HL7::segToPipe(nullptr, s);
    }) << "segToPipe: invalid pointer";
    QTest::newRow("segToPipe composite") << F([] {
        QString s;
        HL7_24::CE ce;
        HL7::segToPipe(&ce, s);
    }) << "segToPipe: invalid type";
    QTest::newRow("dataToPipe null") << F([] {
        QString s;
        HL7::dataToPipe(nullptr, s, HL7::Delimiter());
    }) << "dataToPipe: invalid pointer";
    QTest::newRow("dataToPipe element") << F([] {
        QString s;
        HL7_24::ST st;
        HL7::dataToPipe(&st, s, HL7::Delimiter());
    }) << "dataToPipe: invalid type";
    QTest::newRow("dataelementToPipe null") << F([] {
        QString s;
        HL7::dataelementToPipe(nullptr, s);
    }) << "dataelementToPipe: invalid pointer";
    QTest::newRow("dataelementToPipe composite") << F([] {
        QString s;
        HL7_24::CE ce;
        HL7::dataelementToPipe(&ce, s);
    }) << "dataelementToPipe: invalid type";
    QTest::newRow("pipeToMsg null") << F([] { HL7::pipeToMsg(nullptr, QStringLiteral("MSH|")); })
                                    << "pipeToMsg: invalid pointer.";
    QTest::newRow("pipeToMsg segment") << F([] {
        HL7_24::PID pid;
        HL7::pipeToMsg(&pid, QStringLiteral("PID|1"));
    }) << "pipeToMsg: invalid parameter type.";
    QTest::newRow("pipeToMsg empty text") << F([] {
        HL7_24::ADT_A01 msg;
        HL7::pipeToMsg(&msg, QString());
    }) << "pipeToMsg: invalid pipe value.";
    QTest::newRow("pipeToMsg empty bytes") << F([] {
        HL7_24::ADT_A01 msg;
        HL7::pipeToMsg(&msg, QByteArray());
    }) << "pipeToMsg: invalid pipe value.";
    // An empty name is an error, unlike an unknown one, which unknownSegmentsAreSkipped passes
    // over. The valid MSH before it does not help: the error ends the whole parse.
    QTest::newRow("pipeToMsg empty segment name") << F([] {
        HL7_24::ADT_A01 msg;
        HL7::pipeToMsg(&msg, lines({kMsh, "|x"}));
    }) << "pipeToMsg: can't find empty segment name.";
    QTest::newRow("pipeToMSH empty text") << F([] { HL7::pipeToMSH(QString()); })
                                          << "pipeToMsg: invalid pipe value.";
    QTest::newRow("pipeToMSH empty segment name") << F([] {
        HL7::pipeToMSH(QStringLiteral("\r|MSH"));
    }) << "pipeToMsg: can't find empty segment name.";
    // Only the first line that is not empty is considered. The MSH that follows the PID is not
    // searched for.
    QTest::newRow("pipeToMSH other first line") << F([] {
        HL7::pipeToMSH(QStringLiteral("\rPID|1\rMSH|^~\\&"));
    }) << "pipeToMsg: can't find MSH.";
    // The list holds the name first and the fields after it. The last argument, false, means
    // strict: in the rows below too many parts throw.
    QTest::newRow("pipeToSegment null") << F([] {
        HL7::pipeToSegment(nullptr, {QStringLiteral("PID")}, false);
    }) << "pipeToSegment: invalid pointer.";
    QTest::newRow("pipeToSegment composite") << F([] {
        HL7_24::CE ce;
        HL7::pipeToSegment(&ce, {QStringLiteral("CE")}, false);
    }) << "pipeToSegment: invalid parameter type.";
    QTest::newRow("pipeToSegment other name") << F([] {
        HL7_24::PID pid;
        HL7::pipeToSegment(&pid, {QStringLiteral("PV1"), QStringLiteral("1")}, false);
    }) << "pipeToSegment: invalid name.";
    QTest::newRow("pipeToSegment too many fields, strict") << F([] {
        HL7_24::NPU npu;
        HL7::pipeToSegment(&npu, {QStringLiteral("NPU"), QStringLiteral("a"), QStringLiteral("b"),
                                  QStringLiteral("c")},
                           false);
    }) << "pipeToSegment: invalid pipe or object.";
    QTest::newRow("pipeToData null") << F([] {
        HL7::pipeToData(nullptr, QStringLiteral("a"), HL7::Delimiter(), false);
    }) << "pipeToData: invalid pointer.";
    QTest::newRow("pipeToData too many components, strict") << F([] {
        HL7_24::CE ce;
        HL7::Delimiter d;
        d.level = 2;
        HL7::pipeToData(&ce, QStringLiteral("1^2^3^4^5^6^7"), d, false);
    }) << "pipeToData: can't parse string, invalid object.";
    // A PID standing on its own may hold one storage. getObjectSafe has created it, so
    // addNewStorage asks for a second and is refused.
    QTest::newRow("second storage passes through") << F([] {
        HL7_24::PID pid;
        pid.getObjectSafe(0, 0);
        pid.addNewStorage();
    }) << "HL7Object::addNewStorage(): the object is not a repetition object.";
}

void PipeCodecTest::errorTexts()
{
    QFETCH(std::function<void()>, operation);
    QFETCH(QString, expected);
    QCOMPARE(thrown(operation), expected);
}

void PipeCodecTest::pipeToMshFindsFirstLine()
{
    // Text made of nothing but empty lines gives null, while a text with no characters at all
    // throws, as the row "pipeToMSH empty text" shows.
    QVERIFY(!HL7::pipeToMSH(QStringLiteral("\r\r\r")));
    auto msh = HL7::pipeToMSH(QStringLiteral("\r\r") + QString::fromLatin1(kMsh)
                              + QStringLiteral("|||||||||x|y|z|w"));
    QVERIFY(msh);
    QCOMPARE(leaf(msh.get(), {{0, 8}, {0, 2}}), QStringLiteral("ADT_A01"));
    QCOMPARE(msh->getObject(0, 20)->getData(), QStringLiteral("x")); // MSH.21; rest dropped
}

void PipeCodecTest::secondInsuranceStartsNewGroupOccurrence()
{
    // The second IN1 finds its place in the current occurrence taken, so a new occurrence is
    // opened for it. The IN2 read before it stays with C1.
    auto msg = parse(QStringLiteral("ADT_A01"),
                     lines({kMsh, "EVN||2024", "PID|||1", "PV1||I", "IN1|1|A|C1", "IN2|X",
                            "IN1|2|B|C2"}));
    HL7Object *insurance = msg->getObject(0, 16);
    QCOMPARE(insurance->storageCount(), 2u);
    QCOMPARE(leaf(insurance, {{0, 0}, {0, 2}, {0, 0}}), QStringLiteral("C1"));
    QCOMPARE(leaf(insurance, {{0, 1}, {0, 0}, {0, 0}}), QStringLiteral("X"));
    QCOMPARE(leaf(insurance, {{1, 0}, {0, 2}, {0, 0}}), QStringLiteral("C2"));
    QVERIFY(!insurance->getObject(1, 1));
}

void PipeCodecTest::a17KeepsBothPatients()
{
    // ADT_A17 lists PID, PV1 and OBX twice, at separate positions. The second PID moves on to
    // position 8 and the lines after it follow to 10 and 13; position 2 is not replaced.
    auto msg = parse(QStringLiteral("ADT_A17"),
                     lines({kMsh, "EVN||2024", "PID|||1", "PV1||I", "OBX|1||A", "PID|||2",
                            "PV1||O", "OBX|1||B", "OBX|2||C"}));
    QCOMPARE(leaf(msg.get(), {{0, 2}, {0, 2}, {0, 0}}), QStringLiteral("1"));
    QCOMPARE(leaf(msg.get(), {{0, 8}, {0, 2}, {0, 0}}), QStringLiteral("2"));
    QCOMPARE(leaf(msg.get(), {{0, 4}, {0, 1}}), QStringLiteral("I"));
    QCOMPARE(leaf(msg.get(), {{0, 10}, {0, 1}}), QStringLiteral("O"));
    QCOMPARE(msg->getObject(0, 7)->storageCount(), 1u);
    QCOMPARE(msg->getObject(0, 13)->storageCount(), 2u);
}

void PipeCodecTest::repeatedPatientAndMergeGroupsAreKept()
{
    // Here the patient is a repeating group, so the PID after PV1 opens occurrence 1 instead of
    // moving on to another position as in ADT_A17.
    auto a39 = parse(QStringLiteral("ADT_A39"),
                     lines({kMsh, "EVN||2024", "PID|||1", "MRG|91", "PV1||I", "PID|||2", "MRG|92"}));
    HL7Object *patient = a39->getObject(0, 2);
    QCOMPARE(patient->storageCount(), 2u);
    QCOMPARE(leaf(patient, {{1, 0}, {0, 2}, {0, 0}}), QStringLiteral("2"));
    QCOMPARE(leaf(patient, {{1, 2}, {0, 0}, {0, 0}}), QStringLiteral("92"));
    QVERIFY(!patient->getObject(1, 3));

    // In ADT_A45 the PID stands outside the repeating group, so MRG is the line that opens an
    // occurrence.
    auto a45 = parse(QStringLiteral("ADT_A45"),
                     lines({kMsh, "EVN||2024", "PID|||1", "MRG|91", "PV1||I", "MRG|92", "PV1||O"}));
    HL7Object *merge = a45->getObject(0, 4);
    QCOMPARE(merge->storageCount(), 2u);
    QCOMPARE(leaf(merge, {{0, 1}, {0, 1}}), QStringLiteral("I"));
    QCOMPARE(leaf(merge, {{1, 1}, {0, 1}}), QStringLiteral("O"));
}

void PipeCodecTest::rolLinesFollowMessageOrder()
{
    // ROL has several places in ADT_A01 and the lines before it decide: after PID it is position
    // 4, after PV1 position 8, where ROL 3 becomes a repetition, and after PR1 it belongs to the
    // group at 14. Searching from the start would put all four in position 4.
    auto msg = parse(QStringLiteral("ADT_A01"),
                     lines({kMsh, "EVN||2024", "PID|||1", "ROL|1", "PV1||I", "ROL|2", "ROL|3",
                            "PR1|1", "ROL|4"}));
    QCOMPARE(msg->getObject(0, 4)->storageCount(), 1u);
    QCOMPARE(msg->getObject(0, 8)->storageCount(), 2u);
    QCOMPARE(leaf(msg.get(), {{0, 8}, {1, 0}, {0, 0}}), QStringLiteral("3"));
    QCOMPARE(leaf(msg.get(), {{0, 14}, {0, 1}, {0, 0}, {0, 0}}), QStringLiteral("4"));
}

void PipeCodecTest::outOfOrderNonRepeatingSegmentLastWins()
{
    // ADT_A01 has one PID position without repetition, so the late PID goes back to position 2 and
    // replaces the first. NK1 is late as well, since its position 5 lies before PV1 at 6.
    auto msg = parse(QStringLiteral("ADT_A01"),
                     lines({kMsh, "EVN||2024", "PID|||1", "PV1||I", "NK1|1", "PID|||2"}));
    HL7Object *pid = msg->getObject(0, 2);
    QCOMPARE(pid->storageCount(), 1u);
    QCOMPARE(leaf(pid, {{0, 2}, {0, 0}}), QStringLiteral("2"));
    QCOMPARE(msg->getObject(0, 5)->storageCount(), 1u); // the late NK1 is kept too
}

void PipeCodecTest::unknownSegmentsAreSkipped()
{
    // Neither ZPI nor NK1 has a place in ADT_A02. Skipping them must not disturb the reading
    // position, so that PV1 still finds its place.
    auto msg = parse(QStringLiteral("ADT_A02"),
                     lines({kMsh, "EVN||2024", "PID|||1", "ZPI|x|y", "NK1|1", "PV1||I"}));
    QCOMPARE(leaf(msg.get(), {{0, 5}, {0, 1}}), QStringLiteral("I"));
    QCOMPARE(write(msg.get()), lines({kMsh, "EVN||2024", "PID|||1", "PV1||I"}));
}

void PipeCodecTest::fieldsAndComponentsBeyondDefinitionAreDropped()
{
    QString pid = QStringLiteral("PID|1");
    for (int i = 2; i <= 40; ++i)
        pid += QStringLiteral("|f") + QString::number(i);
    auto msg = parse(QStringLiteral("ADT_A01"),
                     lines({kMsh, "EVN||2024"}) + QLatin1Char('\r') + pid
                         + QStringLiteral("\rPV1||I") + QString(36, QLatin1Char('|'))
                         + QStringLiteral("CODE^T^S^A^B^C^X^Y"));
    HL7Object *seg = msg->getObject(0, 2);
    QCOMPARE(leaf(seg, {{0, 36}}), QStringLiteral("f37"));
    QCOMPARE(leaf(msg.get(), {{0, 6}, {0, 37}, {0, 5}}), QStringLiteral("C"));

    // A type named in lenientTypeNames drops surplus components even in a strict call: the same
    // false is passed both times below and only the options differ.
    HL7::ParseOptions options;
    options.lenientTypeNames = {QStringLiteral("XPN")};
    QVERIFY(options.isLenientType(QStringLiteral("XPN")));
    QVERIFY(!options.isLenientType(QStringLiteral("CE")));
    HL7_24::XPN xpn;
    HL7::Delimiter d;
    d.level = 2;
    // Twelve components where XPN has eleven: k is the eleventh, at position 10, and extra is one
    // too many. The two empty ones before k must keep their places.
    const QString tooMany = QStringLiteral("a^b^c^d^e^f^g^h^^^k^extra");
    QCOMPARE(thrown([&] { HL7::pipeToData(&xpn, tooMany, d, false); }),
             QStringLiteral("pipeToData: can't parse string, invalid object."));
    HL7::pipeToData(&xpn, tooMany, d, false, false, options);
    QCOMPARE(leaf(&xpn, {{0, 10}}), QStringLiteral("k"));
}

void PipeCodecTest::compositeAtSubComponentLevelTakesFirstComponent()
{
    // The date range is a component and its two ends are sub-components, yet each end is again a
    // composite type with no separator left to cut it. The text of an end therefore goes to its
    // first part, the last step in the paths below.
    const QString text = lines({kMsh, "EVN||2024",
                                "PID|||1||Doe^Ann^^^^^^^^20200101&20201231||||||Main St^^Town^^^^^^^^^"
                                "20190101&20191231"});
    auto msg = parse(QStringLiteral("ADT_A01"), text);
    HL7Object *pid = msg->getObject(0, 2);
    QCOMPARE(leaf(pid, {{0, 4}, {0, 9}, {0, 0}, {0, 0}}), QStringLiteral("20200101"));
    QCOMPARE(leaf(pid, {{0, 4}, {0, 9}, {0, 1}, {0, 0}}), QStringLiteral("20201231"));
    QCOMPARE(leaf(pid, {{0, 10}, {0, 11}, {0, 1}, {0, 0}}), QStringLiteral("20191231"));
    QCOMPARE(write(msg.get()), text);
}

void PipeCodecTest::escapesAreDecodedAndWritten()
{
    const QString text = lines({kMsh, "EVN||2024",
                                "PID|||1||Smith\\F\\Jones^Mary\\S\\Ann^\\T\\x\\R\\y\\E\\||||||"
                                "1 A\\E\\B^^Leeds",
                                "PV1||I", "OBX|1|ST|N||a \\F\\ b \\H\\bold\\N\\"});
    auto msg = parse(QStringLiteral("ADT_A01"), text);
    HL7Object *pid = msg->getObject(0, 2);
    QCOMPARE(leaf(pid, {{0, 4}, {0, 0}, {0, 0}}), QStringLiteral("Smith|Jones"));
    QCOMPARE(leaf(pid, {{0, 4}, {0, 1}}), QStringLiteral("Mary^Ann"));
    QCOMPARE(leaf(pid, {{0, 4}, {0, 2}}), QStringLiteral("&x~y\\"));
    QCOMPARE(leaf(pid, {{0, 10}, {0, 0}, {0, 0}}), QStringLiteral("1 A\\B"));
    QCOMPARE(leaf(msg.get(), {{0, 10}, {0, 4}}), QStringLiteral("a | b \\H\\bold\\N\\"));
    QCOMPARE(write(msg.get()), text);

    HL7_24::ADT_A01 made;
    made.initByDefault();
    // Text set in code is taken as plain characters, so the writer escapes all five: a|b becomes
    // a\F\b. Position 18 is PID-19, hence the nineteen separators.
    made.getObject(0, 2)->getObjectSafe(0, 18)->setData(QStringLiteral("a|b^c~d&e\\f"));
    QString out;
    HL7::segToPipe(made.getObject(0, 2), out);
    QCOMPARE(out, QStringLiteral("PID|||||||||||||||||||a\\F\\b\\S\\c\\R\\d\\T\\e\\E\\f"));
}

void PipeCodecTest::encodingCharactersComeFromMsh()
{
    // The # after the name MSH separates fields; :*!@ then gives component, repetition, escape and
    // sub-component, in that order.
    const QString text = lines({"MSH#:*!@#LAB#W#kelpa#S#2024##ADT:A01:ADT_A01#9#P#2.4",
                                "EVN##2024", "PID#1##5:::H*6:::I##Roe@Van:Jo!S!x!T!y!E!:a@b"});
    auto msg = parse(QStringLiteral("ADT_A01"), text);
    QCOMPARE(leaf(msg.get(), {{0, 0}, {0, 0}}), QStringLiteral("#"));
    QCOMPARE(leaf(msg.get(), {{0, 0}, {0, 1}}), QStringLiteral(":*!@"));
    HL7Object *pid = msg->getObject(0, 2);
    QCOMPARE(pid->getObject(0, 2)->storageCount(), 2u);
    QCOMPARE(leaf(pid, {{0, 2}, {1, 3}, {0, 0}}), QStringLiteral("I"));
    QCOMPARE(leaf(pid, {{0, 4}, {0, 0}, {0, 0}}), QStringLiteral("Roe"));
    QCOMPARE(leaf(pid, {{0, 4}, {0, 0}, {0, 1}}), QStringLiteral("Van"));
    // With ! as the escape, Jo!S!x!T!y!E! decodes to Jo:x@y! because S, T and E name this
    // message's own characters, not ^, & and \.
    QCOMPARE(leaf(pid, {{0, 4}, {0, 1}}), QStringLiteral("Jo:x@y!"));
    // a primitive component holding sub-component separators keeps its text
    QCOMPARE(leaf(pid, {{0, 4}, {0, 2}}), QStringLiteral("a@b"));
    QCOMPARE(write(msg.get()), text);
}

void PipeCodecTest::oneObxLineGivesOneRepetition()
{
    auto one = parse(QStringLiteral("ADT_A01"),
                     lines({kMsh, "EVN||2024", "PID|||1", "PV1||I", "OBX|1|NM|HT||178"}));
    HL7Object *obx = one->getObject(0, 10);
    QCOMPARE(obx->storageCount(), 1u);
    QCOMPARE(leaf(obx, {{0, 4}}), QStringLiteral("178"));
    auto none = parse(QStringLiteral("ADT_A01"), lines({kMsh, "EVN||2024", "PID|||1", "PV1||I"}));
    QVERIFY(none->getObjectSafe(0, 10)->isEmpty());
}

void PipeCodecTest::textDecodedOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // Ends with MSH-12, so the six separators some rows add lead to MSH-18, the character set.
    const QByteArray head = "MSH|^~\\&|A|B|C|D|2024||ADT^A01^ADT_A01|1|P|2.4";
    const QByteArray tail = "\rEVN||2024\rPID|||1||";
    QTest::newRow("valid UTF-8 without MSH-18")
        << head + tail + QString::fromUtf8("Müller^Zoë").toUtf8() << QString::fromUtf8("Müller");
    // In Latin-1 ü is a single byte that is not valid UTF-8, so the reader has to fall back.
    QTest::newRow("Latin-1 bytes without MSH-18")
        << head + tail + QString::fromUtf8("Müller^Zoë").toLatin1() << QString::fromUtf8("Müller");
    // C3 BC is ü in UTF-8, but MSH-18 wins over what the bytes look like: as Latin-1 they are two
    // characters, Ã and ¼.
    QTest::newRow("MSH-18 names Latin-1, bytes would pass as UTF-8")
        << head + "||||||8859/1" + tail + QByteArray("M\xc3\xbcller") << QString::fromUtf8("MÃ¼ller");
    QTest::newRow("MSH-18 names UTF-8")
        << head + "||||||UNICODE UTF-8" + tail + QString::fromUtf8("Øster").toUtf8()
        << QString::fromUtf8("Øster");
    // Byte A4 is the euro sign in Latin-9 and another character in Latin-1, so the two sets must
    // not be mixed up.
    QTest::newRow("MSH-18 names Latin-9")
        << head + "||||||8859/15" + tail + QByteArray("\xa4uro") << QString::fromUtf8("€uro");
}

void PipeCodecTest::textDecodedOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    std::unique_ptr<HL7Message> msg(HL7::createMessage(QStringLiteral("ADT_A01")));
    HL7::pipeToMsg(msg.get(), bytes);
    QCOMPARE(leaf(msg.get(), {{0, 2}, {0, 4}, {0, 0}, {0, 0}}), name);
    auto msh = HL7::pipeToMSH(bytes);
    QCOMPARE(leaf(msh.get(), {{0, 8}, {0, 2}}), QStringLiteral("ADT_A01"));
    QString out;
    HL7::msgToPipe(msg.get(), out);
    // Neither call is told the character set. Each finds it from what it is given, and both must
    // settle on the same one for the text to come back unchanged.
    QCOMPARE(HL7::decodeMessageText(HL7::encodeMessageText(out)), out);
}

// A part that holds no separator of the next level is not cut again; these
// rows are the cases where that shortcut could read differently from a cut.
void PipeCodecTest::partsWithoutSeparatorsReadLikeCutOnes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("path"); // repetition:position steps from the message
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("writesBack");
    const QString pid = lines({kMsh, "EVN||2024", "PID|1||7^^^H||Roe^Jo||||||Main^^Leeds~Box^^York"});
    QTest::newRow("one repetition, then a repeated field") << pid << false << "0:2 0:2 0:0"
                                                           << "7" << true;
    QTest::newRow("second repetition after a one-repetition field")
        << pid << false << "0:2 0:10 1:2" << "York" << true;
    QTest::newRow("escaped separator in a component without separators")
        << lines({kMsh, "EVN||2024", "PID|1||7||Roe^Jo\\S\\Ann"}) << false << "0:2 0:4 0:1"
        << "Jo^Ann" << true;
    QTest::newRow("escaped separator in a sub-component")
        << lines({kMsh, "EVN||2024", "PID|1||7^^^H\\T\\1&1.2&ISO"}) << false
        << "0:2 0:2 0:3 0:0" << "H&1" << true;
    QTest::newRow("escaped separator in a plain field")
        << lines({kMsh, "EVN||2024", "PID|||||||||||||||||||1\\F\\2"}) << false << "0:2 0:18"
        << "1|2" << true;
    // Taking off one pair of quotes leaves "7" still quoted, so a plain 7 needs a strip at more
    // than one level even with nothing to cut. The tree no longer holds the quotes, so the text is
    // not written back.
    QTest::newRow("quotes inside quotes, each level strips")
        << lines({kMsh, "EVN||2024", "PID|1||\"\"7\"\""}) << true << "0:2 0:2 0:0" << "7"
        << false;
    QTest::newRow("quotes kept without stripping")
        << lines({kMsh, "EVN||2024", "PID|1||\"7\""}) << false << "0:2 0:2 0:0" << "\"7\""
        << true;
    QTest::newRow("line feed after a line feed")
        << lines({kMsh, "EVN||2024", "PID|1||\n\n7"}) << false << "0:2 0:2 0:0" << "7" << false;
    // Separators outside ASCII take the general comparison.
    QTest::newRow("separators outside ASCII")
        << lines({"MSH\u00a6\u00a7~\\&\u00a6LAB\u00a6W\u00a6k\u00a6S\u00a62024\u00a6\u00a6"
                  "ADT\u00a7A01\u00a7ADT_A01\u00a69\u00a6P\u00a62.4",
                  "EVN\u00a6\u00a62024",
                  "PID\u00a61\u00a6\u00a67\u00a7\u00a7\u00a7H\u00a6\u00a6Roe\u00a7Jo\\S\\Ann"})
        << false << "0:2 0:4 0:1" << QString::fromUtf8("Jo\u00a7Ann") << true;
}

void PipeCodecTest::partsWithoutSeparatorsReadLikeCutOnes()
{
    QFETCH(QString, text);
    QFETCH(bool, strip);
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(bool, writesBack);
    HL7::ParseOptions options;
    options.stripEnclosingQuotes = strip;
    auto msg = parse(QStringLiteral("ADT_A01"), text, options);
    HL7Object *o = msg.get();
    // getObject is used and not leaf, so a step that leads nowhere stops the test by name instead
    // of passing as an empty value. The check after the loop covers the last step.
    for (const QString &step : path.split(QLatin1Char(' '))) {
        QVERIFY2(o, qPrintable(step));
        o = o->getObject(step.section(QLatin1Char(':'), 0, 0).toULongLong(),
                         step.section(QLatin1Char(':'), 1, 1).toULongLong());
    }
    QVERIFY(o);
    QCOMPARE(o->getData(), value);
    // Rows that lose quotes or line feeds while being read cannot give their text back.
    if (writesBack)
        QCOMPARE(write(msg.get()), text);
}

QTEST_GUILESS_MAIN(PipeCodecTest)
#include "PipeCodecTest.moc"
