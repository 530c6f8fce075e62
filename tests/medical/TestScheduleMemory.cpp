// The memory that reading a ward schedule's text takes, against the old path
// (the whole text through QJsonDocument, then load()): rows that repeat a
// patient's id cost a pointer each, not an id of their own, and rows beyond
// what a ward holds are refused for the copy of the text that is kept, where
// QJsonDocument builds all of them first. Each reading is measured in a process of its own
// (tests/PeakMemory.h), forked from this one before any reading, so that what
// earlier work freed cannot make one look smaller than the other.
//
// KL_SCHEDULE_MEMORY_ROWS sets the number of rows of the schedules beyond the
// bound (default four times the bound) for measurements at scale; every
// figure goes to the log.

#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "document/Document.h"
#include "medical/MedicalSchedule.h"
#include "tests/PeakMemory.h"
#include "tests/ZipFixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A schedule of one known patient `id` and `rows` rows, each naming `rowId`.
QByteArray rowsNaming(const QByteArray &id, const QByteArray &rowId, qint64 rows)
{
    const QByteArray row = '"' + rowId + "\",";
    QByteArray text = R"({"patients":[{"patientId":")" + id + R"(","record":{}}],"records":[)";
    text.reserve(int(text.size() + rows * row.size() + 2));
    for (qint64 k = 0; k < rows; ++k)
        text.append(row);
    text.chop(1);
    return text + "]}";
}

// Maps every page of the files mapped into the process (the code of the
// program and its libraries): a forked process maps them only when it runs
// them, and would count that as what a reading takes. (Their bytes are only
// touched, whatever the address sanitizer holds of them.)
__attribute__((no_sanitize("address"))) void touchPages(quintptr begin, quintptr end, quintptr page)
{
    for (quintptr at = begin; at < end; at += page)
        (void)*reinterpret_cast<const volatile char *>(at);
}

void mapFilePages()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    const long page = ::sysconf(_SC_PAGESIZE);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields.at(1).startsWith('r') || !fields.at(5).startsWith('/'))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool ok = false, okEnd = false;
        const quintptr begin = range.value(0).toULongLong(&ok, 16);
        const quintptr end = range.value(1).toULongLong(&okEnd, 16);
        if (!ok || !okEnd || fields.at(5).startsWith("/dev/"))
            continue;
        touchPages(begin, end, quintptr(page));
    }
}

// The peak memory that `read` takes beyond what the process held, KiB, and
// what `read` answers; -1 KiB when it could not be measured.
template <typename Read>
QPair<qint64, int> peakKiBOf(Read read)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {-1, 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        qint64 answer[2] = {-1, 0};
        mapFilePages();
        if (PeakMemory::reset()) {
            const qint64 before = PeakMemory::kib();
            answer[1] = read();
            answer[0] = PeakMemory::kib() - before;
        }
        const bool written = ::write(channel[1], answer, sizeof answer) == sizeof answer;
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    qint64 answer[2] = {-1, 0};
    const bool answered = child > 0 && ::read(channel[0], answer, sizeof answer) == sizeof answer;
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    return {answer[0], int(answer[1])};
}

} // namespace

class TestScheduleMemory : public QObject
{
    Q_OBJECT

private slots:
    // Both ways run once here first: what they make once for good (tables of
    // their own, Qt's state made at first use) then counts for none of the
    // readings measured.
    void initTestCase()
    {
        for (const QByteArray &schedule : {rowsNaming("P", "P", 3), rowsNaming("P", "x", MedicalSchedule::maxRows + 1)}) {
            MedicalSchedule old, direct;
            old.load(QJsonDocument::fromJson(schedule).object());
            direct.loadText(schedule);
        }
    }

    void readsWithinTheOldPathsMemory_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("within");
        const qint64 set = qEnvironmentVariableIntValue("KL_SCHEDULE_MEMORY_ROWS");
        const qint64 beyond = set > 0 ? set : 4 * MedicalSchedule::maxRows;
        QTest::newRow("rows that repeat a patient") << rowsNaming("P", "P", MedicalSchedule::maxRows) << true;
        // Ids as the record dialog gives them.
        const QByteArray id = "6f1c1d47-5f3f-4f0e-9a55-0b1f5b7a9c11";
        QTest::newRow("rows that repeat a patient's UUID") << rowsNaming(id, id, MedicalSchedule::maxRows) << true;
        QTest::newRow("three-letter rows beyond the bound") << rowsNaming("P", "xyz", beyond) << false;
        QTest::newRow("one-letter rows beyond the bound") << rowsNaming("P", "x", beyond) << false;
    }

    // A lesson whose table holds rows of random three-letter ids beyond the
    // bound (so that they pack no better than the package reader allows)
    // opens, tells the teacher and costs about its texts: the description,
    // what the package reader makes of it and the schedule's kept text.
    void hostileLessonOpensWithinBounds()
    {
        const qint64 set = qEnvironmentVariableIntValue("KL_SCHEDULE_MEMORY_ROWS");
        const qint64 rows = set > 0 ? set : 4 * MedicalSchedule::maxRows;
        QRandomGenerator random(88);
        QByteArray records;
        records.reserve(int(rows * 6));
        for (qint64 k = 0; k < rows; ++k) {
            const char row[] = {',', '"', char('a' + random.bounded(26)), char('a' + random.bounded(26)),
                                char('a' + random.bounded(26)), '"'};
            records.append(row + (k == 0 ? 1 : 0), k == 0 ? 5 : 6);
        }
        const QByteArray drawing =
            R"({"currentPage":0,"pages":[{"id":"3c5f7a2e-8d1b-4a6e-9f0c-2b7d4e6a8c10","shapes":[{"type":"grid","x":10,"y":10,"width":600,"height":300,"medicalSchedule":{"patients":[],"records":[)"
            + records + R"(]}}]}]})";
        records.clear();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("hostile.klp"));
        QVERIFY(writeZip(path, {{QStringLiteral("drawing.json"), drawing}}));
        const auto opened = peakKiBOf([&] {
            Document lesson;
            QStringList unshown;
            if (!lesson.load(path, nullptr, &unshown))
                return -1;
            return int(unshown.size() == 1 && unshown.first().startsWith(QStringLiteral("The ward schedule")));
        });
        qInfo("a lesson of %lld rows, %lld bytes of description in %lld bytes of package: peak +%lld KiB to open it",
              rows, qint64(drawing.size()), QFileInfo(path).size(), opened.first);
        QVERIFY2(opened.first >= 0, "the peak memory could not be measured");
        QCOMPARE(opened.second, 1);
        QVERIFY2(opened.first < 4 * drawing.size() / 1024 + 64 * 1024, qPrintable(QString::number(opened.first)));
    }

    void readsWithinTheOldPathsMemory()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, within);
        // Each answers its rows when it read the schedule, else -1.
        const auto oldPath = peakKiBOf([&] {
            MedicalSchedule schedule;
            return schedule.load(QJsonDocument::fromJson(text).object()) ? schedule.rowCount() : -1;
        });
        const auto direct = peakKiBOf([&] {
            MedicalSchedule schedule;
            return schedule.loadText(text) ? schedule.rowCount() : -1;
        });
        const auto nothing = peakKiBOf([] { return 0; });
        QVERIFY2(oldPath.first >= 0 && direct.first >= 0 && nothing.first >= 0, "the peak memory could not be measured");
        qInfo("%s: %lld bytes of text; peak +%lld KiB through QJsonDocument and load(), +%lld KiB read directly "
              "(+%lld KiB for nothing)",
              QTest::currentDataTag(), qint64(text.size()), oldPath.first, direct.first, nothing.first);
        QCOMPARE(direct.second, oldPath.second);
        QCOMPARE(direct.second >= 0, within);
        const QString figures = QStringLiteral("+%1 KiB against +%2 KiB").arg(direct.first).arg(oldPath.first);
        // Well below: the records and rows both make, without the document.
        QVERIFY2(direct.first <= oldPath.first * 3 / 4, qPrintable(figures));
        // Refused: what it holds is the text it keeps.
        if (!within)
            QVERIFY2(direct.first - nothing.first < text.size() / 1024 + 2048, qPrintable(figures));
    }
};

QTEST_MAIN(TestScheduleMemory)
#include "TestScheduleMemory.moc"
