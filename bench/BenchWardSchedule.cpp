// The ward schedule's two heavy paths. First, 1,000 ADT_A01 messages holding
// all 17 described segments, each made into a record with its readable
// texts (MedicalRecord::fromHL7Message), on a thread of its own as the HL7
// listener runs it: median and p95 per message (target: median < 2 ms), and
// the resident memory after each further 1,000 messages (target: flat).
// Second, a lesson whose page holds a table with a ward schedule of 5,000
// known patients and 100 rows, saved and opened as the lesson window does it
// (target: < 200 ms for both), with records of a PID/PV1 feed and with
// records carrying all 17 texts; the parts are printed beside it. Exits 1
// when a target is missed.
//
// For a profiler (callgrind counts instructions whatever the machine's load):
// KL_BENCH_WARD_ONCE=1 runs the lessons only, one save and one open each,
// without the parts; KL_BENCH_WARD_KEEP=folder keeps each saved lesson there
// (ward-pidpv1.klp, ward-17.klp), to compare the files of two builds. Under
// callgrind each save and open is a profile of its own (callgrind.out.N, named
// "save PID/PV1", "open 17-segment" and so on). KL_BENCH_WARD_OPEN=file opens
// that lesson (one kept before) in this fresh process and does nothing else:
// the open of a teacher who starts the program with it, on memory that no
// earlier work left behind.

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QPixmap>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <memory>
#include <thread>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KL_PROFILE_START() CALLGRIND_ZERO_STATS
#define KL_PROFILE_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define KL_PROFILE_START()
#define KL_PROFILE_DUMP(name)
#endif

#include "BenchSupport.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/RawJson.h"
#include "mainwindow/LessonGrid.h"
#include "medical/MedicalRecord.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"

namespace {

QString admission(int n, const QString &event = QStringLiteral("A01"))
{
    const QString id = QString::number(100000 + n);
    return QStringLiteral(
               "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^%2^ADT_A01|C%1|P|2.4\r"
               "EVN|%2|20240105082900\r"
               "PID|1||%1^^^HOSP^MR||Nowak^Zofia^Anna||19700312|F||2106-3\r"
               "PD1|S|F|St Mary Clinic|P7^Grey^Meredith|N||Y|R||||||||A|||||RET\r"
               "NK1|1|Nowak^Jan|SPO|||^^^^^^5550101\r"
               "NK1|2|Nowak^Ewa|CHD|||^^^^^^5550102\r"
               "PV1|1|I|W3^%3^%4^^^^^2|E|||1234^House^Gregory|||CAR||||7|A1\r"
               "PV2|||^Chest pain||Watch|||||4|||||||||||||||2|20231201||20230101||||20240110||||Y||H|T|AC|I|S|Y|N|DNR^Do not resuscitate\r"
               "DB1|1||||2024|202412\r"
               "OBX|1|NM|BP^Blood pressure||120^80|mmHg\r"
               "OBX|2|ST|NOTE||Resting well\r"
               "AL1|1|DA|^Penicillin|SV\r"
               "AL1|2|FA|^Peanuts|MO\r"
               "DG1|1||I10^Hypertension\r"
               "DG1|2||E11^Type 2 diabetes\r"
               "DRG|127^Heart failure\r"
               "PR1|1|C4|47.0^Appendectomy|||20240106\r"
               "GT1|1||Nowak^Jan||||^^^^^^5550101\r"
               "IN1|1|P1|X1|Ward Mutual|||^^^^^^5550199\r"
               "ACC|20231224|||||||Fell off a ladder\r"
               "UB1|||2|1||3||9\r"
               "UB2||3||9\r"
               "PDA|^None|^%3^%4|||D1^Quincy^Ann")
        .arg(id, event, QString::number(n % 40 + 1), QString::number(n % 2 + 1));
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The processor time the process has used, in milliseconds: on a loaded
// machine the time a piece of work took apart from its waits for a core.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The pages the process has been given so far (minor faults): each is memory
// touched for the first time, which a virtual machine may make expensive.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The drawing.json of the lesson file at `path`.
QByteArray drawingText(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("drawing.json")))
        return {};
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    return entry.readAll();
}

// How long zlib takes to deflate `text` as a lesson save does (its level for
// the size; the fast levels with the lesson package's smaller hash table),
// and to inflate it again.
void packingTimes(const QByteArray &text, double *deflateMs, double *inflateMs)
{
    uLongf packedSize = compressBound(uLong(text.size()));
    QByteArray packed(int(packedSize), Qt::Uninitialized);
    *deflateMs = BenchSupport::timeMs([&] {
        const int level = Document::drawingLevel(text.size());
        z_stream stream{};
        deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, level >= 1 && level <= 3 ? 4 : 8, Z_DEFAULT_STRATEGY);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
        stream.avail_in = uInt(text.size());
        stream.next_out = reinterpret_cast<Bytef *>(packed.data());
        stream.avail_out = uInt(packedSize);
        deflate(&stream, Z_FINISH);
        packedSize = stream.total_out;
        deflateEnd(&stream);
    });
    QByteArray unpacked(text.size(), Qt::Uninitialized);
    uLongf unpackedSize = uLongf(unpacked.size());
    *inflateMs = BenchSupport::timeMs([&] {
        uncompress(reinterpret_cast<Bytef *>(unpacked.data()), &unpackedSize,
                   reinterpret_cast<const Bytef *>(packed.constData()), packedSize);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // The schedule saves the doctors it adds: keep them out of the user's data.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    bool ok = true;
    const bool once = qEnvironmentVariableIntValue("KL_BENCH_WARD_ONCE") != 0;
    const QString keep = qEnvironmentVariable("KL_BENCH_WARD_KEEP");
    const QString coldOpen = qEnvironmentVariable("KL_BENCH_WARD_OPEN");
    if (!coldOpen.isEmpty()) {
        // The program has its fonts before any lesson opens.
        QFontDatabase().families();
        Document opened;
        QString error;
        const double cpu = processorMs();
        const long faults = pageFaults();
        bool read = false;
        KL_PROFILE_START();
        const double ms = BenchSupport::timeMs([&] { read = opened.load(coldOpen, &error); });
        KL_PROFILE_DUMP("open in a fresh process");
        std::printf("open of %s in a fresh process: %.1f ms, processor time %.1f ms, %ld new pages%s%s\n",
                    qPrintable(coldOpen), ms, processorMs() - cpu, pageFaults() - faults, read ? "" : "; failed: ",
                    qPrintable(error));
        return read ? 0 : 1;
    }

    // 1. The fill with readable texts, on a thread that is not the GUI thread.
    if (!once) {
        QVector<double> times;
        QVector<double> resident;
        int filled = 0;
        std::thread listener([&] {
            const HL7::ParseOptions options;
            for (int round = 0; round < 6; ++round) {
                for (int n = 0; n < 1000; ++n) {
                    const QString text = admission(round * 1000 + n);
                    MedicalRecordPtr record;
                    const double ms =
                        BenchSupport::timeMs([&] { record = MedicalRecord::fromHL7Message(text, options); });
                    if (round == 0)
                        times << ms;
                    filled += record && record->importedFieldValues.size() == 17 ? 1 : 0;
                }
                resident << residentMb();
            }
        });
        listener.join();
        const double median = BenchSupport::median(times);
        std::printf("fromHL7Message with 17 segment texts: median %.3f ms, p95 %.3f ms per message "
                    "(target: median < 2 ms)\n",
                    median, BenchSupport::percentile(times, 0.95));
        std::printf("  records with all 17 texts: %d of 6000\n", filled);
        std::printf("  resident memory after each 1,000 messages (MB):");
        for (double mb : resident)
            std::printf(" %.1f", mb);
        const double growth = resident.last() - resident.at(1);
        std::printf("\n  growth from the second to the sixth thousand: %.1f MB (target: flat, < 2 MB)\n", growth);
        ok = ok && median < 2.0 && filled == 6000 && growth < 2.0;
    }

    // 2. A ward schedule: 5,000 known patients, 100 of them admitted, in a
    // table on the page of a lesson; once with records of feeds that send
    // MSH, EVN, PID and PV1 only, once with every record carrying the texts
    // of all 17 segments. Saved and opened as the lesson window does it
    // (Document::save and Document::load), to a file on a RAM disk so that
    // the figure is the program's work and not the disk's.
    QTemporaryDir ram(QStringLiteral("/dev/shm/kl-bench-ward-XXXXXX"));
    QTemporaryDir disk;
    const QString folder = ram.isValid() ? ram.path() : disk.path();
    for (const bool full : {false, true}) {
        auto *schedule = new MedicalSchedule;
        schedule->setCustomColumns({{QStringLiteral("Diagnosis"), 9}, {QStringLiteral("Diet"), 0}}, false);
        for (int n = 0; n < 5000; ++n) {
            QString text = admission(n, n < 100 ? "A01" : "A04");
            if (!full) {
                QStringList lines = text.split(QLatin1Char('\r'));
                text = QStringList{lines.at(0), lines.at(1), lines.at(2), lines.at(6)}.join(QLatin1Char('\r'));
            }
            MedicalRecordPtr record = MedicalRecord::fromHL7Message(text);
            record->customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("Low salt"));
            record->notesPlain = QStringLiteral("Notes of patient %1").arg(n);
            schedule->receive(record);
        }
        std::printf("schedule of %s records: %d patients, %d rows\n", full ? "17-segment" : "PID/PV1",
                    schedule->patientCount(), schedule->rowCount());
        const std::shared_ptr<Grid> grid = makeLessonGrid(schedule, nullptr);
        grid->setBoundingRect(QRectF(80, 80, 1200, 700));
        Document lesson;
        if (lesson.pageCount() == 0)
            lesson.appendNewPage();
        lesson.pageAt(0)->addShape(grid);
        const QString path = folder + QStringLiteral("/ward.klp");

        QVector<double> saves, loads, saveCpu, loadCpu, saveFaults, loadFaults;
        for (int run = 0; run < (once ? 1 : 5); ++run) {
            QString error;
            bool saved = false;
            const QByteArray kind = full ? "17-segment" : "PID/PV1";
            KL_PROFILE_START();
            double cpu = processorMs();
            long faults = pageFaults();
            saves << BenchSupport::timeMs([&] { saved = lesson.save(path, QPixmap(), &error); });
            saveCpu << processorMs() - cpu;
            saveFaults << double(pageFaults() - faults);
            KL_PROFILE_DUMP(QByteArray("save " + kind).constData());
            if (!saved)
                std::printf("  the save failed: %s\n", qPrintable(error));
            // The lesson window keeps what it opened: closing it is not part of the open.
            int rows = -1;
            auto opened = std::make_unique<Document>();
            KL_PROFILE_START();
            cpu = processorMs();
            faults = pageFaults();
            loads << BenchSupport::timeMs([&] {
                if (opened->load(path, &error) && opened->pageCount() == lesson.pageCount()
                    && opened->pageAt(0)->shapes().size() == 1) {
                    if (auto *table = dynamic_cast<Grid *>(opened->pageAt(0)->shapes().first().get()))
                        rows = table->tableModel() ? table->tableModel()->rowCount() : -1;
                }
            });
            loadCpu << processorMs() - cpu;
            loadFaults << double(pageFaults() - faults);
            KL_PROFILE_DUMP(QByteArray("open " + kind).constData());
            opened.reset();
            if (rows != 100)
                std::printf("  the opened lesson shows %d rows, not 100: %s\n", rows, qPrintable(error));
            ok = ok && saved && rows == 100;
        }
        const double saveMs = BenchSupport::median(saves), loadMs = BenchSupport::median(loads);
        std::printf("  lesson save: median %.1f ms; lesson open: median %.1f ms; together %.1f ms (target: < 200 ms)\n",
                    saveMs, loadMs, saveMs + loadMs);
        std::printf("    processor time: save median %.1f ms, open median %.1f ms; the first save %.1f ms "
                    "(%.0f new pages), the first open %.1f ms (%.0f new pages)\n",
                    BenchSupport::median(saveCpu), BenchSupport::median(loadCpu), saveCpu.first(), saveFaults.first(),
                    loadCpu.first(), loadFaults.first());
        ok = ok && saveMs + loadMs < 200;
        if (!keep.isEmpty()) {
            const QString kept = keep + (full ? QStringLiteral("/ward-17.klp") : QStringLiteral("/ward-pidpv1.klp"));
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
        if (once)
            continue;

        // Where the time goes: the copy a save writes, the writing of that
        // copy, and the deflating and inflating of drawing.json within them.
        DocumentSnapshot copy;
        const double snapshotMs = BenchSupport::timeMs([&] { copy = lesson.snapshot(); });
        const double writeMs = BenchSupport::timeMs([&] {
            Document::writeSnapshot(copy, path, QPixmap(), {}, nullptr);
        });
        const QByteArray drawing = drawingText(path);
        double deflateMs = 0, inflateMs = 0;
        packingTimes(drawing, &deflateMs, &inflateMs);
        // The open's parts: taking the schedule's text out of drawing.json
        // (which checks all of it) and parsing the rest.
        RawJson raw;
        QByteArray rest;
        const double cutMs = BenchSupport::timeMs([&] { raw.cut(drawing, &rest); });
        const double restMs = BenchSupport::timeMs([&] { QJsonDocument::fromJson(rest); });
        std::printf("  of which: the copy to save %.1f ms, writing it %.1f ms (deflating drawing.json %.1f ms); "
                    "in the open inflating drawing.json %.1f ms, taking the schedule out %.1f ms, parsing the rest "
                    "%.1f ms; drawing.json %.1f MB\n",
                    snapshotMs, writeMs, deflateMs, inflateMs, cutMs, restMs, drawing.size() / 1e6);
        // The schedule's own part: its JSON text, written and read, and the
        // copy of its records.
        QByteArray text;
        const double textOutMs = BenchSupport::timeMs([&] { text = schedule->saveText(); });
        MedicalSchedule read;
        const double textInMs = BenchSupport::timeMs([&] { read.loadText(text); });
        MedicalSchedule *copied = nullptr;
        const double copyMs = BenchSupport::timeMs([&] { copied = schedule->storedCopy(); });
        delete copied;
        std::printf("  the schedule alone: its text %.1f ms to write, %.1f ms to read (%.1f MB); its copy %.1f ms\n",
                    textOutMs, textInMs, text.size() / 1e6, copyMs);
    }
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
