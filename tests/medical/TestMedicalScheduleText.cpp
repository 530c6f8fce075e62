// The ward schedule's stored form as JSON text, against the QJsonObject path
// as the oracle: the text is QJsonDocument's compact form of save(); reading
// any text gives what load() gives of QJsonDocument's object; the copy for a
// save is what a save and load of the stored form give; and a lesson opened
// with the schedule read as text shows what it showed through QJsonDocument,
// damaged lessons giving QJsonDocument's error.

#include <QtTest>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include "document/Document.h"
#include "document/Page.h"
#include "document/Attachment.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalSchedule.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Grid.h"
#include "tests/TestFolders.h"
#include "tests/ZipFixture.h"
#include "tests/medical/KeptWardLesson.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// Two schedules are compared by comparing these objects. That ignores the order of keys, but it
// cannot show which rows share a record, so structure() is compared beside it.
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
        // This compares pointers, not content: a row counts as a patient's only if it holds the
        // very object the schedule keeps under that id. A second record that also carries the id
        // P-1 but is another object gives "own".
        rows << (schedule.patient(record->patientId) == record ? QStringLiteral("patient ") + record->patientId
                                                                 : QStringLiteral("own"));
    }
    return rows;
}

// The admission date is fixed, so no result depends on the day the tests run. Callers that need
// another date, or an invalid one, overwrite the field afterwards.
MedicalRecordPtr recordOf(const QString &id, const QString &name)
{
    auto record = std::make_shared<MedicalRecord>(QDate(2024, 1, 10));
    record->patientId = id;
    record->patientName = name;
    return record;
}

// A schedule holding every kind of value a record can hold, and every shape
// of row: rows sharing a patient, rows of their own with and without id, a
// row whose id names another patient, the same row twice.
MedicalSchedule *richSchedule()
{
    // The caller owns the returned schedule, and the tests here put it in a std::unique_ptr. Ids
    // from QUuid::createUuid() differ at each call, so two calls give schedules that do not
    // compare equal.
    auto *schedule = new MedicalSchedule;
    MedicalSchedule::Contents contents;
    contents.customColumns = {{QStringLiteral("Diagnosis"), 9}, {QStringLiteral("Diät \"x\""), 0},
                              {QStringLiteral("Odd"), 25}, {QString(), 3}};

    auto full = recordOf(QStringLiteral("P-1"), QStringLiteral("Zofia \"Zosia\" Nowak\t\\ \u00e9\u20ac"));
    // The two halves of a surrogate pair, D83D and DE00, together are the one character U+1F600.
    // The writer has to join them into a single four-byte UTF-8 sequence, not encode each half
    // alone.
    full->patientName += QChar(0xd83d);
    full->patientName += QChar(0xde00);
    full->patientSex = 0;
    full->roomNumber = QStringLiteral("12");
    full->bedNumber = QStringLiteral("2\n");
    full->patientIsAdmitted = true;
    full->notesPlain = QStringLiteral("line one\nline two\u0001");
    full->notesFormatted = QStringLiteral("<p>line <b>one</b></p>");
    // A null id stands next to a real one, so that the writer and the copy are also tested on a
    // list entry that names nobody.
    full->doctors = {QUuid::createUuid(), QUuid()};
    full->assistants = {QUuid::createUuid()};
    full->equipment = {QUuid::createUuid(), QUuid::createUuid()};
    full->customFieldValues = {{QStringLiteral("Diet"), QStringLiteral("Low salt")}, {QString(), QStringLiteral("x")}};
    // The keys are numbers held as text. Sorted as text they run 1, 17, 9 and as numbers 1, 9, 17,
    // so a writer that orders them differently from save() gives another text. The last value is a
    // null string.
    full->importedFieldValues = {{QStringLiteral("1"), QStringLiteral("MSH text")},
                                 {QStringLiteral("17"), QStringLiteral("PDA\r\ntext")},
                                 {QStringLiteral("9"), QString()}};
    full->triggerEvent = QStringLiteral("A01");
    // copiesAsItsStoredForm() relies on this being filled: it expects pendingDoctor to be empty in
    // the copy, which would prove nothing if it were empty here as well.
    full->pendingDoctor.id = QStringLiteral("D1");

    auto odd = recordOf(QStringLiteral("P-2"), QString());
    // 7 lies outside the values 0 to 2 that largeSchedule() draws, so this tests what is written
    // for a number without a meaning of its own.
    odd->patientSex = 7;
    // Year 12000 lies outside 0 to 9999, the years QDate can write as ISO text. The date is valid
    // in memory all the same, unlike the null date of the P-3 record below.
    odd->admissionDate = QDate(12000, 3, 4);
    // Keys that are not plain category numbers: one is no number, one is negative, and 007 would
    // become 7 if it passed through an integer.
    odd->importedFieldValues = {{QStringLiteral("abc"), QStringLiteral("a")},
                                {QStringLiteral("-3"), QStringLiteral("b")},
                                {QStringLiteral("007"), QStringLiteral("c")}};
    // A low surrogate without its high half has no valid UTF-8 form. The direct writer must
    // replace it exactly as QJsonDocument does, or the byte comparison fails.
    odd->patientName = QString(QChar(0xdc00)) + QStringLiteral("lone");

    auto undated = recordOf(QStringLiteral("P-3"), QStringLiteral("Ann"));
    undated->admissionDate = QDate();
    undated->patientSex = 1;

    auto bed = recordOf(QString(), QStringLiteral("bed only"));
    bed->roomNumber = QStringLiteral("4");
    bed->bedNumber = QStringLiteral("4");
    // P-9 is missing from the patients below, so this row names an id nobody is known by. The next
    // record reuses P-1 with another name, and must not be taken for the known P-1.
    auto newcomer = recordOf(QStringLiteral("P-9"), QStringLiteral("new"));
    auto namesake = recordOf(QStringLiteral("P-1"), QStringLiteral("another P-1"));

    // The same shared pointers go into both lists, and that is what makes a row a patient's row.
    // Of the six rows, full stands first and last, undated stands once, and bed, newcomer and
    // namesake appear only as rows.
    contents.patients = {{QStringLiteral("P-1"), full}, {QStringLiteral("P-2"), odd}, {QStringLiteral("P-3"), undated}};
    contents.records = {full, bed, newcomer, namesake, undated, full};
    schedule->setContents(contents);
    return schedule;
}

MedicalSchedule *largeSchedule(int patients)
{
    // The fixed seed repeats names, sexes and dates from run to run. The doctors' ids still come
    // from createUuid(), so expected and actual values must be taken from the same schedule
    // object. The caller owns the result.
    QRandomGenerator random(4242);
    auto *schedule = new MedicalSchedule;
    schedule->setCustomColumns({{QStringLiteral("Diagnosis"), 9}}, false);
    for (int n = 0; n < patients; ++n) {
        auto record = recordOf(QStringLiteral("P%1").arg(n), QStringLiteral("Patient %1 \u00e9").arg(random.bounded(1000)));
        record->patientSex = int(random.bounded(3));
        record->admissionDate = QDate(2020, 1, 1).addDays(random.bounded(1500));
        record->doctors = {QUuid::createUuid()};
        // Each record gets 17 imported texts, so 200 patients give 3400 of them. Every text holds
        // a line break to be escaped: category 3 of patient 5 reads "Text 3", a line break, "of
        // 5".
        for (int category = 1; category <= 17; ++category)
            record->importedFieldValues.insert(QString::number(category),
                                               QStringLiteral("Text %1\nof %2").arg(category).arg(n));
        record->customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("Low salt"));
        record->notesPlain = QStringLiteral("Notes \"%1\"").arg(n);
        schedule->addRecord(record);
    }
    return schedule;
}

// The expected value for saveText(). QJsonObject keeps its keys sorted, so the direct writer has
// to produce its keys in that same order to match byte for byte.
QByteArray compactText(const MedicalSchedule &schedule)
{
    return QJsonDocument(stored(schedule)).toJson(QJsonDocument::Compact);
}

// A lesson description with one page whose shapes are `shapes` (JSON texts).
QByteArray lessonText(const QList<QByteArray> &shapes)
{
    // The shapes are pasted in as raw bytes and never parsed here. Raw tabs, repeated keys and
    // damaged JSON therefore reach the lesson reader as the test wrote them, which a detour over
    // QJsonObject would not allow.
    QByteArray text = "{\"currentPage\":0,\"pages\":[{\"id\":\"3c5f7a2e-8d1b-4a6e-9f0c-2b7d4e6a8c10\",\"shapes\":[";
    for (int i = 0; i < shapes.size(); ++i)
        text += (i > 0 ? "," : "") + shapes.at(i);
    return text + "]}]}";
}

/// The drawing.json of the lesson file at `path`.
QByteArray drawingOf(const QString &path)
{
    QuaZip zip(path);
    // QuaZipFile reads the archive's current entry, so the entry must be selected before the file
    // object is opened. A missing file or entry gives an empty array, which then shows in the
    // caller's comparison.
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("drawing.json")))
        return {};
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The schedule's bytes are inserted unchanged, even when they are not an object or not valid JSON.
// The remaining keys are constant, so differences between two tables come from the schedule alone.
QByteArray gridText(const QByteArray &schedule)
{
    return "{\"type\":\"grid\",\"x\":10,\"y\":10,\"width\":600,\"height\":300,\"medicalSchedule\":" + schedule
           + ",\"columnOrder\":[],\"sortedColumn\":-1,\"sortOrder\":0}";
}

// `count` copies of `element`, joined by commas.
QByteArray repeated(const QByteArray &element, int count)
{
    QByteArray out;
    // Room for one comma per element, one more than is used: three copies of a three-byte element
    // take 11 bytes and 12 are reserved. The large lists of the bounds tests are thus built
    // without growing the array.
    out.reserve(count * (element.size() + 1));
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            out += ',';
        out += element;
    }
    return out;
}

// A schedule of one known patient "P" and `rows` rows, each naming `id`.
QByteArray rowsNaming(const QByteArray &id, int rows)
{
    // The id is put between quotes without escaping, so it must hold nothing that JSON escapes.
    // With "P" the rows refer to the known patient, with any other id to nobody.
    return R"({"patients":[{"patientId":"P","record":{}}],"records":[)" + repeated('"' + id + '"', rows) + "]}";
}

// A schedule of `patients` patients without rows.
QByteArray patientsOnly(int patients)
{
    // The ids run P0, P1, P2 and so on, so no two entries fall together and the number of patients
    // equals the argument.
    QByteArray out = R"({"patients":[)";
    for (int k = 0; k < patients; ++k) {
        // Appended piece by piece: a text grows by doubling only so.
        out.append(k > 0 ? ",{\"patientId\":\"P" : "{\"patientId\":\"P");
        out.append(QByteArray::number(k));
        out.append("\",\"record\":{}}");
    }
    return out + "]}";
}

} // namespace

// Each test runs the direct text path and the QJsonObject path on the same input and compares the
// results. The helpers above build schedules in memory, as schedule text or as a whole lesson in a
// zip file. Results are compared as saved objects, as row structure and as text, because each
// shows differences the others hide. A slot whose name ends in _data supplies the rows for the
// slot of the same name, which Qt Test runs once per row.
class TestMedicalScheduleText : public QObject
{
    Q_OBJECT

private slots:
    // The text is QJsonDocument's compact form of save(), byte for byte.
    void textIsTheCompactFormOfSave()
    {
        std::unique_ptr<MedicalSchedule> rich(richSchedule());
        // Both sides come from the same object, because a second richSchedule() would hold other
        // random ids.
        QCOMPARE(rich->saveText(), compactText(*rich));
        std::unique_ptr<MedicalSchedule> large(largeSchedule(200));
        QCOMPARE(large->saveText(), compactText(*large));
        // An empty schedule has its own line because the larger ones never show what is written
        // when there are no columns, patients or rows.
        QCOMPARE(MedicalSchedule().saveText(), compactText(MedicalSchedule()));
    }

    // Load -> save -> load gives the same schedule, as it does through JSON
    // objects.
    void readsBackWhatItWrote()
    {
        std::unique_ptr<MedicalSchedule> large(largeSchedule(300));
        const QByteArray text = large->saveText();
        MedicalSchedule read;
        QVERIFY(read.loadText(text));
        // Equal objects prove the content and equal structures prove the sharing. A reader that
        // gave each row its own copy of the patient's record would pass this line and fail the
        // next.
        QCOMPARE(stored(read), stored(*large));
        QCOMPARE(structure(read), structure(*large));
        QCOMPARE(read.saveText(), text);
        QVERIFY(!read.columnsUntyped());
    }

    // Every text reads to what load() makes of QJsonDocument's object: the
    // form it writes, other orders, keys of earlier versions, values of other
    // types, keys given twice, broken entries.
    void readsAsLoad_data()
    {
        QTest::addColumn<QByteArray>("text");

        std::unique_ptr<MedicalSchedule> rich(richSchedule());
        QTest::newRow("as written") << rich->saveText();
        QTest::newRow("empty") << QByteArray("{}");
        // The row "P1" comes before the patient it names, and inside the patient the record comes
        // before its id. A reader that goes through the text once has to hold both back until the
        // missing part arrives.
        QTest::newRow("records before patients")
            << QByteArray(R"({"records":["P1",{"patientId":"P2"}],"patients":[{"record":{"patientName":"A"},"patientId":"P1"}]})");
        QTest::newRow("unknown keys and blanks")
            << QByteArray(" {\"x\":[1,{\"y\":null}], \"customColumns\" : [ {\"name\":\"C\",\"type\":3,\"z\":true} ] ,"
                          "\"patients\":[{\"patientId\":\"P\",\"record\":{\"future\":{\"a\":[]},\"patientId\":\"P\"},\"w\":1}],"
                          "\"records\":[\"P\"]} ");
        QTest::newRow("escaped keys") << QByteArray("{\"patients\":[{\"patient\\u0049d\":\"P\",\"record\":{\"patientN\\u0061me\":\"A\"}}],\"records\":[\"P\"]}");
        // The second record gives the current and the earlier name key together, so the reader
        // must also prefer the same one as load(), whichever comes first in the text.
        QTest::newRow("earlier name and sex")
            << QByteArray(R"({"records":[{"name":"Old","sex":1},{"patientName":"New","name":"Old","sex":0}]})");
        // The earlier keys hold objects, the current one a list of name and value pairs. Diet
        // appears in both forms, with x and with z, so the result depends on which form takes
        // precedence.
        QTest::newRow("earlier field objects")
            << QByteArray(R"({"records":[{"customFields":{"Diet":"x"},"importedFields":{"3":"y"},"customFieldValues":[{"name":"Diet","value":"z"}]}]})");
        QTest::newRow("earlier column category")
            << QByteArray(R"({"customColumns":[{"name":"C","category":"7"},{"name":"D","category":""}]})");
        QTest::newRow("column without type") << QByteArray(R"({"customColumns":[{"name":"C"}]})");
        // 17 is the highest category largeSchedule() writes. Around it stand the next number, a
        // negative one, a fraction, one far too large and a column without a name, since each may
        // be treated differently.
        QTest::newRow("column types") << QByteArray(
            R"({"customColumns":[{"name":"A","type":17},{"name":"B","type":18},{"name":"C","type":-1},{"name":"D","type":2.5},{"name":"","type":4},{"name":"E","type":1e9}]})");
        QTest::newRow("no columns but an entry without name") << QByteArray(R"({"customColumns":[{"type":4}]})");
        QTest::newRow("mistyped values") << QByteArray(
            R"({"records":[{"patientId":5,"patientSex":1,"doctors":"x","admissionDate":20240110,"patientIsAdmitted":"yes"}]})");
        QTest::newRow("mistyped list entries")
            << QByteArray(R"({"records":[{"doctors":[1,"not an id",null],"customFieldValues":[1,{"name":2}]}]})");
        QTest::newRow("null values") << QByteArray(R"({"records":[{"patientName":null,"notesPlain":null}]})");
        // Type 3 comes twice, with "a" and with "last", as two entries of a list and not as a
        // repeated key. Both reach load(), so the reader must let the same one win.
        QTest::newRow("imported types") << QByteArray(
            R"({"records":[{"importedFieldValues":[{"type":3,"value":"a"},{"type":-2,"value":"b"},{"type":2.5,"value":"c"},{"type":1e12,"value":"d"},{"value":"e"},{"type":"4","value":"f"},{"type":3,"value":"last"}]}]})");
        QTest::newRow("key twice in a record") << QByteArray(R"({"records":[{"patientName":"A","patientName":"B"}]})");
        // QJsonDocument keeps only the second array, so the row "P" must leave no trace. A reader
        // that adds rows as it meets them has to drop the earlier ones.
        QTest::newRow("key twice in the schedule") << QByteArray(R"({"records":["P"],"records":[{"patientId":"Q"}]})");
        // Two kinds of repetition: D is named by two separate entries, which load() sees both,
        // while "value" repeated inside one entry has already shrunk to "w" in QJsonDocument.
        QTest::newRow("custom value twice") << QByteArray(
            R"({"records":[{"customFieldValues":[{"name":"D","value":"1"},{"name":"D","value":"2"},{"value":"v","value":"w"}]}]})");
        QTest::newRow("patient twice") << QByteArray(
            R"({"patients":[{"patientId":"P","record":{"patientName":"A"}},{"patientId":"P","record":{"patientName":"B"}}],"records":["P"]})");
        QTest::newRow("patient without record") << QByteArray(R"({"patients":[{"patientId":"P"}],"records":["P"]})");
        QTest::newRow("patient without id") << QByteArray(R"({"patients":[{"record":{"patientId":"P"}}],"records":["P"]})");
        QTest::newRow("rows of nobody, numbers and arrays")
            << QByteArray(R"({"patients":[{"patientId":"P","record":{}}],"records":["nobody",3,[],null,"P",""]})");
        QTest::newRow("own row with a known id") << QByteArray(
            R"({"patients":[{"patientId":"P","record":{"patientName":"known"}}],"records":[{"patientId":"P","patientName":"own"},"P"]})");
        QTest::newRow("records not an array") << QByteArray(R"({"records":{"a":1},"customColumns":[{"name":"C","type":1}]})");
        QTest::newRow("columns not an array") << QByteArray(R"({"customColumns":"C","records":[{"patientName":"A"}]})");
        QTest::newRow("patients not an array") << QByteArray(R"({"patients":{"P":{}},"records":[{"patientName":"A"}]})");
        QTest::newRow("entries of other types")
            << QByteArray(R"({"customColumns":[1,"C",null],"patients":[2,[],{"patientId":"P","record":5}]})");
        // 2024 is a leap year and 2023 is not, so the first date exists and the second does not.
        // The first date is repeated at the end, after the failing ones, to show whether a failure
        // affects later rows.
        QTest::newRow("dates") << QByteArray(
            R"({"records":[{"admissionDate":"2024-02-29"},{"admissionDate":"2023-02-29"},{"admissionDate":"2024-01-10T09:00"},{"admissionDate":""},{"admissionDate":"2024-02-29"}]})");
        QTest::newRow("sexes") << QByteArray(
            R"({"records":[{"patientSex":"female"},{"patientSex":"male"},{"patientSex":"Male"},{"patientSex":""}]})");
        QTest::newRow("unknown escape") << lessonText({gridText("{\"records\":[{\"notesPlain\":\"\\q\"}]}")});
        QTest::newRow("lone surrogate") << QByteArray("{\"records\":[{\"patientName\":\"\\ud800x\"}]}");
        // The tab stands in the text as a raw byte, not as an escape. The JSON standard forbids
        // that, but QJsonDocument accepts it, so the direct reader must not report an error here.
        QTest::newRow("raw control character") << QByteArray("{\"records\":[{\"patientName\":\"a\tb\"}]}");
        // A string that fails to read after an escaped string and an escaped
        // key of the same record: the first string's bytes are gone by then.
        QTest::newRow("sex, escaped key, date of another type") << QByteArray(
            R"({"patients":[{"patientId":"1","record":{"patientSex":"m\u0061le","x\u0041":1,"admissionDate":5}}]})");
        // The same check with the two fields exchanged: the escaped string "male" is now read as a
        // date, and the field of another type is the sex.
        QTest::newRow("date, escaped key, sex of another type") << QByteArray(
            R"({"patients":[{"patientId":"1","record":{"admissionDate":"m\u0061le","x\u0041":1,"patientSex":5}}]})");
        // A key that begins with a raw U+FEFF is another key; a string value
        // that does loses the character, as QJsonValue::toString() drops it.
        QTest::newRow("keys beginning with a byte order mark")
            << QByteArray("{\"records\":[{\"\xef\xbb\xbfpatientName\":\"A\",\"\xef\xbb\xbfpatientSex\":\"male\"}],"
                          "\"\xef\xbb\xbf" "customColumns\":[{\"name\":\"C\",\"type\":1}]}");
        // The literals are split after the byte order mark on purpose. A hexadecimal escape in C++
        // takes in every hexadecimal digit that follows, so the 2 of 2024, the 6 of the id and the
        // A would otherwise become part of the escape.
        QTest::newRow("values beginning with a byte order mark") << QByteArray(
            "{\"patients\":[{\"patientId\":\"\xef\xbb\xbfP\",\"record\":{\"patientSex\":\"\xef\xbb\xbfmale\","
            "\"admissionDate\":\"\xef\xbb\xbf" "2024-01-10\",\"doctors\":[\"\xef\xbb\xbf" "6f1c1d47-5f3f-4f0e-9a55-0b1f5b7a9c11\"],"
            "\"patientName\":\"\xef\xbb\xbf\xef\xbb\xbf" "A\"}}],\"records\":[\"P\",\"\xef\xbb\xbfP\",\"\\ufeffP\"]}");
        // One raw mark, two raw marks and one written as an escape. All three must give the same
        // date, or the same invalid date, as they do through load().
        QTest::newRow("dates beginning with byte order marks") << QByteArray(
            "{\"records\":[{\"admissionDate\":\"\xef\xbb\xbf" "2024-01-10\"},{\"admissionDate\":\"\xef\xbb\xbf\xef\xbb\xbf"
            "2024-01-10\"},{\"admissionDate\":\"\\ufeff2024-01-10\"}]}");
        // Found by the fuzz target: a row whose patient's record names
        // another id is written whole, and read back as a patient of its own.
        QTest::newRow("patient whose record names another id")
            << QByteArray(R"({"patients":[{"patientId":"P-1","record":{"patientId":"P-0","patientName":"A"}}],"records":["P-1","P-1"]})");
        // The string "Q" stands both before and after the record that has the id Q, and the
        // patients come last. What such a string refers to therefore depends on when the reader
        // resolves the rows.
        QTest::newRow("rows before the patients, one with a new id")
            << QByteArray(R"({"records":["Q",{"patientId":"Q","patientName":"own"},"Q","P","nobody"],"patients":[{"patientId":"P","record":{}}]})");
    }

    void readsAsLoad()
    {
        QFETCH(QByteArray, text);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
        // Without this check a text that QJsonDocument refuses would give an empty object, and the
        // row could pass by comparing two empty schedules.
        QCOMPARE(error.error, QJsonParseError::NoError);
        MedicalSchedule expected;
        const bool expectedResult = expected.load(object);
        MedicalSchedule read;
        QCOMPARE(read.loadText(text), expectedResult);
        QCOMPARE(stored(read), stored(expected));
        QCOMPARE(structure(read), structure(expected));
        QCOMPARE(read.customColumns(), expected.customColumns());
        QCOMPARE(read.columnsUntyped(), expected.columnsUntyped());
        for (int row = 0; row < expected.rowCount(); ++row) {
            // What the JSON does not show: a date that is invalid, null texts.
            QCOMPARE(read.recordAt(row)->admissionDate, expected.recordAt(row)->admissionDate);
            // A null and an empty QString compare equal and look alike in the saved object, so the
            // difference has to be asked for directly.
            QCOMPARE(read.recordAt(row)->patientName.isNull(), expected.recordAt(row)->patientName.isNull());
            QCOMPARE(read.recordAt(row)->importedFieldValues, expected.recordAt(row)->importedFieldValues);
        }
        // Written again, the text is QJsonDocument's of the saved object and
        // reads back as through QJsonDocument.
        const QByteArray again = read.saveText();
        QCOMPARE(again, compactText(read));
        // The second reading is compared with load() of the same text and not with the first
        // reading. A save may change the structure, as with the patient whose record names another
        // id, so the two readings need not agree.
        MedicalSchedule reread, reloaded;
        QCOMPARE(reread.loadText(again), reloaded.load(QJsonDocument::fromJson(again).object()));
        QCOMPARE(stored(reread), stored(reloaded));
        QCOMPARE(structure(reread), structure(reloaded));
    }

    // A schedule beyond what a ward holds is refused by both paths alike (by
    // the direct one without building it first) and kept as it was stored,
    // so that saving the lesson loses nothing; one at the bounds is read. Of
    // a key given twice the last counts, as in QJsonDocument.
    void boundsOfAWard_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("within");

        const int rows = MedicalSchedule::maxRows;
        // The bound itself is still allowed: maxRows rows are read and maxRows + 1 are refused.
        // The other limits below are tested in the same pair of steps.
        QTest::newRow("rows at the bound") << rowsNaming("P", rows) << true;
        QTest::newRow("rows beyond the bound") << rowsNaming("P", rows + 1) << false;
        // Rows count by their number in the list, even if their id belongs to no patient and there
        // is nothing to show for them.
        QTest::newRow("rows of nobody beyond the bound") << rowsNaming("xyz", rows + 1) << false;
        QTest::newRow("rows before the patients beyond the bound")
            << R"({"records":[)" + repeated("\"P\"", rows + 1) + R"(],"patients":[{"patientId":"P","record":{}}]})" << false;
        QTest::newRow("rows of their own beyond the bound") << R"({"records":[)" + repeated("{}", rows + 1) + "]}" << false;
        // The first array is too long but is replaced by the second with a single row, so the
        // schedule is within bounds. The reader therefore cannot refuse for good when the count is
        // passed, only once it knows which array counts.
        QTest::newRow("rows beyond the bound, then given again")
            << R"({"records":[)" + repeated("\"P\"", rows + 1) + R"(],"records":["P"],"patients":[{"patientId":"P","record":{}}]})"
            << true;
        QTest::newRow("rows given again beyond the bound")
            << R"({"records":["P"],"patients":[{"patientId":"P","record":{}}],"records":[)" + repeated("\"P\"", rows + 1) + "]}"
            << false;
        QTest::newRow("patients at the bound") << patientsOnly(MedicalSchedule::maxPatients) << true;
        QTest::newRow("patients beyond the bound") << patientsOnly(MedicalSchedule::maxPatients + 1) << false;
        const QByteArray column = R"({"name":"C","type":1})";
        QTest::newRow("columns at the bound")
            << R"({"customColumns":[)" + repeated(column, MedicalSchedule::maxCustomColumns) + "]}" << true;
        QTest::newRow("columns beyond the bound")
            << R"({"customColumns":[)" + repeated(column, MedicalSchedule::maxCustomColumns + 1) + "]}" << false;
        // The entries of all records' lists together: a patient's and a row's.
        const int half = MedicalSchedule::maxRecordEntries / 2;
        // Builds one patient with a list of empty objects and one row with a list of empty ids.
        // Entries without any content still count towards the limit, and both records count
        // together.
        const auto entries = [](int patientEntries, int rowEntries) -> QByteArray {
            return R"({"patients":[{"patientId":"P","record":{"customFieldValues":[)" + repeated("{}", patientEntries)
                   + R"(]}}],"records":[{"doctors":[)" + repeated("\"\"", rowEntries) + "]}]}";
        };
        // Subtracting half, instead of using it twice, keeps the sum exact for an odd limit too:
        // with 7 the parts would be 3 and 4. Neither list reaches the limit alone, so only their
        // sum can pass it.
        QTest::newRow("list entries at the bound")
            << entries(half, MedicalSchedule::maxRecordEntries - half) << true;
        QTest::newRow("list entries beyond the bound")
            << entries(half, MedicalSchedule::maxRecordEntries - half + 1) << false;
        // The overfull record is replaced by the empty one under the same key, so its entries must
        // be taken off the count again and the schedule is accepted.
        QTest::newRow("list entries beyond the bound in a record given again")
            << R"({"patients":[{"patientId":"P","record":{"importedFieldValues":[)"
                   + repeated(R"({"type":1})", MedicalSchedule::maxRecordEntries + 1) + R"(]},"record":{}}]})"
            << true;
    }

    void boundsOfAWard()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, within);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        MedicalSchedule expected;
        // The tree path has to apply the same limits as the direct path. Otherwise a schedule
        // would open or be refused depending on the way its lesson was read.
        QCOMPARE(expected.load(object), within);
        MedicalSchedule read;
        QCOMPARE(read.loadText(text), within);
        QCOMPARE(read.rowCount(), expected.rowCount());
        QCOMPARE(read.patientCount(), expected.patientCount());
        QCOMPARE(read.customColumns(), expected.customColumns());
        QCOMPARE(structure(read), structure(expected));
        if (within) {
            QVERIFY(read.rowCount() > 0 || read.patientCount() > 0 || !read.customColumns().isEmpty()
                    || text.contains("given again"));
            return;
        }
        // A refused schedule is left wholly empty. No rows, patients or columns read before the
        // limit was passed may remain, or the table would show a part as if it were the whole.
        QCOMPARE(read.rowCount(), 0);
        QCOMPARE(read.patientCount(), 0);
        // Kept as stored: the text itself, or QJsonDocument's of the object.
        QCOMPARE(read.saveText(), text);
        // The two kept texts can differ: the direct path keeps every byte, also a key given twice,
        // whereas the object holds only its last value and is written in compact form.
        QCOMPARE(expected.saveText(), QJsonDocument(object).toJson(QJsonDocument::Compact));
        // The copy made for a save must carry the kept text along. A copy of the visible content
        // alone would be empty, and saving it would lose the schedule.
        std::unique_ptr<MedicalSchedule> copy(read.storedCopy());
        QCOMPARE(copy->saveText(), text);
        // It takes no content of its own, which would replace the kept text.
        QVERIFY(read.holdsKeptSchedule());
        read.addRecord(recordOf(QStringLiteral("N"), QStringLiteral("new")));
        read.setCustomColumns({{QStringLiteral("New"), 0}}, true);
        QCOMPARE(read.rowCount(), 0);
        QVERIFY(read.customColumns().isEmpty());
        QCOMPARE(read.saveText(), text);
    }

    // A lesson with a schedule beyond the bounds opens, tells the teacher,
    // shows the table empty and saves the schedule back as it was stored.
    void lessonKeepsAScheduleBeyondTheBounds()
    {
        const QByteArray schedule = rowsNaming("P", MedicalSchedule::maxRows + 1);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ward.klp"));
        QVERIFY(writeZip(path, {{QStringLiteral("drawing.json"), lessonText({gridText(schedule)})}}));
        Document lesson;
        QString error;
        QStringList unshown;
        // The load succeeds although the schedule is not shown. The list receives the message, and
        // the error text stays reserved for lessons that cannot be opened at all.
        QVERIFY2(lesson.load(path, &error, &unshown), qPrintable(error));
        QCOMPARE(unshown.size(), 1);
        QVERIFY2(unshown.first().startsWith(QStringLiteral("The ward schedule on page 1: It holds more than")),
                 qPrintable(unshown.first()));
        // value(0) gives a null pointer for a page without shapes, and the cast passes it on, so a
        // failure ends in the check below instead of an access out of range.
        auto *grid = dynamic_cast<Grid *>(lesson.pageAt(0)->shapes().value(0).get());
        QVERIFY(grid);
        auto *read = qobject_cast<MedicalSchedule *>(grid->tableModel());
        QVERIFY(read);
        QCOMPARE(read->rowCount(), 0);

        const QString again = folder.filePath(QStringLiteral("again.klp"));
        QVERIFY2(lesson.save(again, QPixmap(), &error), qPrintable(error));
        const QByteArray drawing = drawingOf(again);
        // The space after the colon comes from the indented form of the lesson around it, while
        // the schedule follows in its original compact bytes. Finding the two side by side shows
        // that the schedule was inserted and not written anew.
        QVERIFY(drawing.contains("\"medicalSchedule\": " + schedule));
        QJsonParseError parseError;
        // Raw bytes inside a generated text could break it, for instance through a missing comma,
        // so the whole result is parsed once more.
        QJsonDocument::fromJson(drawing, &parseError);
        QCOMPARE(parseError.error, QJsonParseError::NoError);
    }

    // A schedule kept as the lesson file held it goes into the saved lesson
    // unchanged together with the entries its records name (an attached
    // picture and its thumbnail), under their names; whatever else the save
    // numbers (the picture before the table) takes other names. Saved again
    // from that lesson, and with a copy of the table beside it, nothing
    // changes.
    void keptScheduleKeepsItsEntries()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kept.klp"));
        const KeptWard::Lesson kept = KeptWard::write(path, folder.path());
        QVERIFY(!kept.schedule.isEmpty());
        // The later checks depend on this starting point: the kept schedule uses image0.png and
        // image1.png, the page's picture image2.png. Numbering that began at zero again on saving
        // would collide with the kept names.
        QCOMPARE(kept.entries, (QStringList{QStringLiteral("image0.png"), QStringLiteral("image1.png")}));
        QCOMPARE(kept.picture, QStringLiteral("image2.png"));

        QString from = path;
        // Each round opens the file the round before it wrote, so an effect that appears only on a
        // second save is found as well.
        for (const char *round : {"saved", "saved again", "saved with a copy"}) {
            Document lesson;
            QString error;
            QStringList unshown;
            QVERIFY2(lesson.load(from, &error, &unshown), qPrintable(error));
            QCOMPARE(unshown.size(), 1);
            const std::shared_ptr<Grid> grid = KeptWard::tableOn(lesson);
            QVERIFY(grid);
            QCOMPARE(grid->keptEntryNames(), kept.entries);
            // The QByteArray makes this a comparison of the text; two plain char pointers would be
            // compared by address. Only the last round adds the clone, which is why it expects the
            // schedule twice in the drawing.
            if (QByteArray(round) == "saved with a copy")
                lesson.pageAt(0)->addShape(grid->clone(true));
            const QString to = folder.filePath(QString::fromLatin1(round).replace(QLatin1Char(' '), QLatin1Char('-')) + ".klp");
            QVERIFY2(lesson.save(to, QPixmap(), &error), qPrintable(error));

            const QByteArray drawing = drawingOf(to);
            QCOMPARE(drawing.count("\"medicalSchedule\": " + kept.schedule), QByteArray(round) == "saved with a copy" ? 2 : 1);
            // The entries are compared with the first file and not with the previous round, so
            // small changes cannot add up unnoticed.
            for (const QString &name : kept.entries)
                QCOMPARE(KeptWard::entry(to, name), KeptWard::entry(path, name));
            const QStringList names = KeptWard::entryNames(to);
            // A zip archive can hold two entries of the same name. The set drops repeated names,
            // so equal sizes mean that each name was written once, also when two tables share the
            // kept entries.
            QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
            // The picture on the page is numbered past the kept entries.
            const QJsonObject page = QJsonDocument::fromJson(drawing).object().value("pages").toArray().at(0).toObject();
            const QString picture = page.value("shapes").toArray().at(0).toObject().value("image").toString();
            QVERIFY2(!kept.entries.contains(picture), qPrintable(picture));
            // The picture may be given another name, but its bytes must still be those of the
            // original, so the reference is followed to the entry instead of expecting a fixed
            // name.
            QCOMPARE(KeptWard::entry(to, picture), KeptWard::entry(path, kept.picture));
            from = to;
        }
    }

    // The copy a save takes is what a save and load of the stored form give
    // (the old way of copying), without the listener or the message texts.
    void copiesAsItsStoredForm()
    {
        for (MedicalSchedule *made : {richSchedule(), largeSchedule(50)}) {
            std::unique_ptr<MedicalSchedule> source(made);
            MedicalSchedule throughJson;
            // The slow way through the stored form defines the expected copy: whatever save()
            // leaves out must be missing from the direct copy as well.
            throughJson.load(stored(*source));
            std::unique_ptr<MedicalSchedule> copy(source->storedCopy());
            QCOMPARE(stored(*copy), stored(throughJson));
            QCOMPARE(structure(*copy), structure(throughJson));
            QCOMPARE(copy->customColumns(), throughJson.customColumns());
            QCOMPARE(copy->patientCount(), throughJson.patientCount());
            for (int row = 0; row < throughJson.rowCount(); ++row) {
                const MedicalRecord &a = *copy->recordAt(row);
                const MedicalRecord &b = *throughJson.recordAt(row);
                // Fields are compared directly here because the saved objects may hide a
                // difference, such as an invalid date or a sex without a stored form.
                QCOMPARE(a.admissionDate, b.admissionDate);
                QCOMPARE(a.patientSex, b.patientSex);
                QCOMPARE(a.importedFieldValues, b.importedFieldValues);
                QCOMPARE(a.triggerEvent, b.triggerEvent);
                QVERIFY(a.pendingDoctor.isEmpty());
                // The copy needs records of its own. If it shared them with the source, an edit
                // made while the copy is being saved would change what is written.
                QVERIFY(copy->recordAt(row) != source->recordAt(row));
            }
        }
    }

    // A lesson whose table holds a schedule opens as it did when the whole
    // description went through QJsonDocument: schedules of every form, odd
    // texts the direct reader leaves to QJsonDocument, several tables, the
    // key on another shape.
    void lessonOpensAsThroughQJsonDocument_data()
    {
        QTest::addColumn<QByteArray>("drawing");

        std::unique_ptr<MedicalSchedule> rich(richSchedule());
        std::unique_ptr<MedicalSchedule> large(largeSchedule(100));
        const QByteArray simple = R"({"patients":[{"patientId":"P","record":{"patientName":"A"}}],"records":["P"]})";
        QTest::newRow("ward-schedule.klp fixture")
            << drawingOf(TestFolders::source(QStringLiteral("../document/fixtures/ward-schedule.klp")));
        QTest::newRow("rich schedule") << lessonText({gridText(rich->saveText())});
        // The indented form puts line breaks and blanks between all parts of the schedule, so the
        // reader has to find its end by its structure and not by the compact layout.
        QTest::newRow("large schedule, indented")
            << lessonText({gridText(QJsonDocument(stored(*large)).toJson(QJsonDocument::Indented))});
        QTest::newRow("two tables") << lessonText({gridText(simple), gridText(rich->saveText())});
        QTest::newRow("earlier form") << lessonText({gridText(R"({"records":[{"name":"Old","sex":1}]})")});
        QTest::newRow("raw tab in a name") << lessonText({gridText("{\"records\":[{\"patientName\":\"a\tb\"}]}")});
        QTest::newRow("raw tab elsewhere")
            << lessonText({gridText(simple), "{\"type\":\"line\",\"link\":\"a\tb\"}"});
        QTest::newRow("unknown escape") << lessonText({gridText("{\"records\":[{\"notesPlain\":\"\\q\"}]}")});
        QTest::newRow("lone surrogate") << lessonText({gridText("{\"records\":[{\"patientName\":\"\\udc00\"}]}")});
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + lessonText({gridText(simple)});
        QTest::newRow("schedule that is no object") << lessonText({gridText("[1,2]"), gridText("\"text\"")});
        // The last schedule counts, so the table must show A and nothing of "first". This is the
        // repeated key one level higher, in the shape instead of in the schedule.
        QTest::newRow("schedule twice in one table")
            << lessonText({"{\"type\":\"grid\",\"medicalSchedule\":{\"records\":[{\"patientName\":\"first\"}]},\"medicalSchedule\":"
                           + simple + "}"});
        QTest::newRow("table inside a container")
            << lessonText({"{\"type\":\"container\",\"children\":[" + gridText(simple) + "]}"});
        QTest::newRow("earlier column numbers")
            << lessonText({R"({"type":"grid","columnOrder":[2,1,0,3],"medicalSchedule":{"customColumns":[{"name":"C","category":"4"}]}})"});
        // The key alone does not make a table: on a line it must have no more effect than it had
        // when the shapes were read from the object tree.
        QTest::newRow("key on another shape") << lessonText({"{\"type\":\"line\",\"medicalSchedule\":" + simple + "}"});
        QTest::newRow("records not an array") << lessonText({gridText(R"({"records":"P"})")});
        QTest::newRow("three columns of an earlier build")
            << lessonText({R"({"type":"grid","columnOrder":[2,1,0],"medicalSchedule":{"records":[]}})"});
    }

    void lessonOpensAsThroughQJsonDocument()
    {
        QFETCH(QByteArray, drawing);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ward.klp"));
        QVERIFY(writeZip(path, {{QStringLiteral("drawing.json"), drawing}}));
        Document lesson;
        QString error;
        QVERIFY2(lesson.load(path, &error), qPrintable(error));

        // What the page showed when the description was parsed whole and
        // its shapes read from the QJsonObject tree.
        QJsonParseError parseError;
        const QJsonObject whole = QJsonDocument::fromJson(drawing, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        // The page is created with a pointer to this document, so the document is declared first
        // and outlives the page.
        Document reference;
        auto page = std::make_shared<Page>(&reference);
        page->load(whole.value("pages").toArray().at(0).toObject(), nullptr);
        const QList<ShapePtr> shapes = lesson.pageAt(0)->shapes();
        // The sizes are compared first because the loop uses the index of one list for both, and a
        // shorter reference would be read beyond its end.
        QCOMPARE(shapes.size(), page->shapes().size());
        for (int i = 0; i < shapes.size(); ++i) {
            QJsonObject opened, expected;
            shapes.at(i)->save(opened, nullptr);
            page->shapes().at(i)->save(expected, nullptr);
            QCOMPARE(opened, expected);
            auto *grid = dynamic_cast<Grid *>(shapes.at(i).get());
            auto *expectedGrid = dynamic_cast<Grid *>(page->shapes().at(i).get());
            // The pointers are turned into bool since the two objects have different addresses.
            // What counts is that both are tables or neither is, which also allows expectedGrid to
            // be used below.
            QCOMPARE(bool(grid), bool(expectedGrid));
            if (grid) {
                auto *schedule = qobject_cast<MedicalSchedule *>(grid->tableModel());
                auto *expectedSchedule = qobject_cast<MedicalSchedule *>(expectedGrid->tableModel());
                QCOMPARE(bool(schedule), bool(expectedSchedule));
                if (schedule)
                    QCOMPARE(structure(*schedule), structure(*expectedSchedule));
                QCOMPARE(grid->columnOrder(), expectedGrid->columnOrder());
            }
        }

        // Saved again, the description is the same JSON: for QJsonDocument,
        // as an earlier build reads it, and for this build.
        const QString again = folder.filePath(QStringLiteral("again.klp"));
        QVERIFY2(lesson.save(again, QPixmap(), &error), qPrintable(error));
        // The shapes are taken from the saved file by QJsonDocument alone, so an inserted schedule
        // text that only the direct reader understands would show here.
        const QJsonArray savedShapes = QJsonDocument::fromJson(drawingOf(again), &parseError)
                                           .object()
                                           .value("pages")
                                           .toArray()
                                           .at(0)
                                           .toObject()
                                           .value("shapes")
                                           .toArray();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(savedShapes.size(), shapes.size());
        for (int i = 0; i < shapes.size(); ++i) {
            QJsonObject opened;
            shapes.at(i)->save(opened, nullptr);
            // The object from the file is compared with what the open shape saves now, so the text
            // written for the schedule must mean the same as the object save() builds.
            QCOMPARE(savedShapes.at(i).toObject(), opened);
        }
        Document reopened;
        QVERIFY2(reopened.load(again, &error), qPrintable(error));
        QCOMPARE(reopened.pageAt(0)->shapes().size(), lesson.pageAt(0)->shapes().size());
        for (int i = 0; i < lesson.pageAt(0)->shapes().size(); ++i) {
            QJsonObject first, second;
            lesson.pageAt(0)->shapes().at(i)->save(first, nullptr);
            reopened.pageAt(0)->shapes().at(i)->save(second, nullptr);
            QCOMPARE(second, first);
        }
    }

    // A damaged description gives the error QJsonDocument gives for it,
    // wherever the damage lies: in a schedule, before or after one.
    void damagedLessonGivesQJsonDocumentsError_data()
    {
        QTest::addColumn<QByteArray>("drawing");

        std::unique_ptr<MedicalSchedule> rich(richSchedule());
        const QByteArray good = rich->saveText();
        QByteArray missingComma = good;
        // replace() changes every occurrence, and the reader should stop at the first. If the key
        // were no longer preceded by a comma, nothing would be replaced and the check for a parse
        // error would fail, so the row cannot pass unnoticed.
        missingComma.replace(",\"bedNumber\"", " \"bedNumber\"");
        QTest::newRow("missing comma in a record") << lessonText({gridText(missingComma)});
        QTest::newRow("schedule cut off") << lessonText({gridText(good.left(good.size() / 2))});
        // The text before the schedule is short, so half the schedule's length plus 100 bytes
        // falls inside the schedule. Unlike the row before, nothing follows the cut, and the end
        // of the text itself is the error.
        QTest::newRow("whole text cut off") << lessonText({gridText(good)}).left(good.size() / 2 + 100);
        // C0 80 is an overlong two-byte form of U+0000, which UTF-8 forbids.
        QTest::newRow("invalid UTF-8 in a schedule") << lessonText({gridText("{\"records\":[{\"patientName\":\"\xc0\x80\"}]}")});
        // QJsonDocument stops at 1024 nested levels, and 1100 brackets go beyond that. The
        // brackets are balanced, so the depth is the only error and the direct reader must count
        // it too.
        QTest::newRow("too deep inside a schedule")
            << lessonText({gridText("{\"x\":" + QByteArray(1100, '[') + QByteArray(1100, ']') + "}")});
        QTest::newRow("damage after a schedule") << lessonText({gridText(good), R"({"type":"line","x":})"});
        // JSON allows no leading zero, so 01 is damage. It comes before an intact schedule, whose
        // reading must not hide or replace the earlier error.
        QTest::newRow("damage before a schedule") << lessonText({R"({"type":"line","x":01})", gridText(good)});
        QTest::newRow("garbage after the description") << lessonText({gridText(good)}) + " x";
        QTest::newRow("no object") << QByteArray("[1, 2, 3");
    }

    void damagedLessonGivesQJsonDocumentsError()
    {
        QFETCH(QByteArray, drawing);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("damaged.klp"));
        QVERIFY(writeZip(path, {{QStringLiteral("drawing.json"), drawing}}));
        QJsonParseError parseError;
        QJsonDocument::fromJson(drawing, &parseError);
        // A row whose text turned out to be valid would test nothing, so the damage is confirmed
        // before the lesson is opened.
        QVERIFY(parseError.error != QJsonParseError::NoError);
        // The first call fills in path and error text together, so a percent sign in the path is
        // not taken for the second marker. The offset then takes the remaining %3.
        const QString expected = QStringLiteral("The lesson description in “%1” is damaged: %2 at character %3.")
                                     .arg(QDir::toNativeSeparators(path), parseError.errorString())
                                     .arg(parseError.offset);
        Document lesson;
        QString error;
        QVERIFY(!lesson.load(path, &error));
        // The position counts from the start of the whole description, not from the start of the
        // schedule, so an error found inside a schedule must be reported at its place in the full
        // text.
        QCOMPARE(error, expected);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated code has to be included
// here, after the class.
QTEST_MAIN(TestMedicalScheduleText)
#include "TestMedicalScheduleText.moc"
