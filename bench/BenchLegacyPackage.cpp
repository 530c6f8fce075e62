// Opening a legacy lesson package (".klx") whose 100 picture records all name
// one 200 MB file, before and after the importer read each file once within a
// budget. Prints wall time, peak resident memory and file reads of each step,
// each step in its own process:
//
// - before: what the importer did earlier, one read of the file per record
//   and no total (stopped at a 2 GB safety limit on this shared machine);
// - after: LessonImporter itself, which refuses the lesson as too large;
// - after, 4 records: a lesson within the budget opens with one read.
//
//   bench_legacy_package [folder]              runs every step
//   bench_legacy_package --before|--after <klx>  one step
//
// Target: one read of the entry, peak under 600 MB, or a clear refusal within 2 s.

#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "importexport/LegacyContentReader.h"
#include "importexport/LessonImporter.h"
#include "shapes/media/Image.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <sys/resource.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Writes a legacy package, then opens it along two paths and prints what each one cost. Started
// without a step option, main builds a 100-record and a 4-record package and calls runChild for
// each step, so each measurement begins in a fresh process. The child re-enters main, which hands
// the package to runBefore or runAfter. The steps report through stdout and their exit code, and
// neither compares its figures with the target. Both packages must be complete on disk before the
// first child starts.
constexpr qint64 kMB = 1024 * 1024;
constexpr qint64 kEntryBytes = 200 * kMB;
constexpr qint64 kSafetyLimit = 2048 * kMB;
constexpr QSize kBoard(1920, 1080);

// ru_maxrss is the highest resident size the process has had so far, in KB on Linux, so 614400
// becomes 600 MB. It does not fall when memory is released, so two steps in one process could not
// be told apart.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Reads the current resident size, which can fall again, unlike the peak. When the status file
// cannot be opened or has no VmRSS line the result is 0, and the limit in runBefore then never
// triggers.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   2048 kB" loses its first six characters and the outer blanks,
        // splits at the space into 2048 and kB, and gives 2048 * 1024 = 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

/// A legacy package of one lesson whose second sheet holds `records`
/// pictures naming "big.bin", a 200 MB file that packs about 35 : 1 (within
/// the 100 : 1 the readers allow). False when it cannot be written.
bool writePackage(const QString &path, int records)
{
    const QString databasePath = path + QStringLiteral(".s3db");
    // Tables left in this folder by an earlier run would make the CREATE TABLE statements fail.
    QFile::remove(databasePath);
    {
        // The connection and its query live in this inner block so that both are destroyed before
        // removeDatabase runs below; Qt warns when a connection is removed while still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        database.setDatabaseName(databasePath);
        if (!database.open())
            return false;
        QSqlQuery query(database);
        QStringList statements{
            QStringLiteral("CREATE TABLE Category (Id INTEGER, ParentId INTEGER, Name TEXT)"),
            QStringLiteral("CREATE TABLE Lesson (Id INTEGER, CategoryId INTEGER, UUID TEXT, Name TEXT, [Order] INTEGER)"),
            QStringLiteral("CREATE TABLE Sheet (Id INTEGER, LessonId INTEGER, Background TEXT, [Order] INTEGER)"),
            QStringLiteral("CREATE TABLE Content (Id INTEGER, SheetId INTEGER, Type TEXT, Transform TEXT, Style TEXT, "
                           "Content TEXT, ExtraParams TEXT, [Order] INTEGER)"),
            QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u', 'Big', 1)"),
            QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")};
        // Both %1 marks take i, so record 3 gets Id 3 and Order 3, while the sheet and the named
        // file stay the same for every record.
        for (int i = 0; i < records; ++i)
            statements << QStringLiteral("INSERT INTO Content VALUES (%1, 1, 'IMAGE', 'Position=(0.5,0.5)', '', "
                                         "'Filepath=*big.bin', '', %1)")
                              .arg(i);
        // Qt's SQLite driver runs one statement per exec, so they go in singly, the tables ahead
        // of the rows that need them.
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(query.lastError().text()));
                return false;
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QFile database(databasePath);
    if (!database.open(QIODevice::ReadOnly))
        return false;
    QuaZipFile lesson(&zip);
    if (!lesson.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("lesson.s3db"))))
        return false;
    lesson.write(database.readAll());
    // A QuaZip works on one entry at a time, so this one is closed before big.bin is opened.
    lesson.close();
    QFile::remove(databasePath);

    // Blocks of 4 KB: 100 random bytes, then zeros.
    QuaZipFile big(&zip);
    if (!big.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("files/big.bin"))))
        return false;
    // The fixed seed gives the same bytes in every run, which keeps package sizes comparable.
    QRandomGenerator random(7);
    QByteArray block(4096, '\0');
    // 200 MB is exactly 51200 blocks of 4096 bytes. Redrawing the first 100 bytes of each block
    // limits the packing to about 4096 / 100 = 41 : 1 before deflate's own overhead; zeros alone
    // would pack far tighter.
    for (qint64 written = 0; written < kEntryBytes; written += block.size()) {
        for (int i = 0; i < 100; ++i)
            block[i] = char(random.bounded(256));
        if (big.write(block) != block.size())
            return false;
    }
    big.close();
    // Closing writes the zip's central directory, so the error code is read afterwards to cover a
    // failure there too.
    zip.close();
    return zip.getZipError() == 0;
}

/// The earlier reading: every record read its file anew, with no total, and
/// its picture kept the bytes.
int runBefore(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QuaZip package(path);
    if (!package.open(QuaZip::mdUnzip) || !package.setCurrentFile(QStringLiteral("lesson.s3db")))
        return 1;
    QByteArray databaseBytes;
    if (!LegacyContentReader::readCurrentEntry(&package, 64 * kMB, &databaseBytes))
        return 1;
    QTemporaryFile databaseFile(QDir::tempPath() + QStringLiteral("/XXXXXX.s3db"));
    // SQLite opens this file by name and sees only what has left Qt's buffer, hence the flush. The
    // object must also outlive the query, because its file is deleted with it.
    if (!databaseFile.open() || databaseFile.write(databaseBytes) != databaseBytes.size() || !databaseFile.flush())
        return 1;
    std::vector<std::shared_ptr<Image>> pictures;
    int reads = 0;
    int records = 0;
    bool stopped = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("before"));
        database.setDatabaseName(databaseFile.fileName());
        if (!database.open())
            return 1;
        QSqlQuery query(database);
        if (!query.exec(QStringLiteral("SELECT Content FROM Content WHERE SheetId = 1 ORDER BY [Order] ASC")))
            return 1;
        while (query.next()) {
            LegacyContentItem item;
            item.type = QStringLiteral("IMAGE");
            item.content = query.value(0).toString();
            // A new reader per record remembers nothing of earlier records, so the same entry is
            // unpacked again, and the largest qint64 as its limit leaves the total open. Each
            // reader has its own count, which is why the reads are summed here.
            LegacyContentReader reader(&package, QString(), std::numeric_limits<qint64>::max());
            item.fileData = reader.fileData(item);
            reads += reader.filesRead();
            auto picture = std::make_shared<Image>(QPixmap(), static_cast<QObject *>(nullptr));
            picture->loadLegacy(item);
            // Holding every picture until the end lets their memory add up, as it would in an open
            // lesson.
            pictures.push_back(picture);
            ++records;
            // Checked after a record is loaded, so the limit can be passed by about one picture.
            // At 200 MB held per record, ten come to 2000 MB and the eleventh goes beyond 2048 MB.
            if (residentBytes() > kSafetyLimit) {
                stopped = true;
                break;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("before"));
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The 20000 MB in the message is calculated as 100 * 200 MB, not measured. The temporary
    // strings behind qPrintable live until the whole printf call has ended, so their pointers stay
    // valid.
    std::printf("before: %d records, %d reads of the entry in %.2f s, peak memory %.0f MB%s\n", records, reads,
                seconds, peakMegabytes(),
                stopped ? qPrintable(QStringLiteral(" (stopped at the %1 MB safety limit; all 100 records would "
                                                    "hold %2 MB)")
                                         .arg(kSafetyLimit / kMB)
                                         .arg(100 * kEntryBytes / kMB))
                        : "");
    // Stopping at the limit is a result too, so it returns 0; any other code would make main drop
    // the remaining steps.
    return 0;
}

// Times the whole import into an empty Document. A refusal returns 0 just as an opened lesson
// does, so the outcome shows only in the printed line.
int runAfter(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Document document;
    LessonImporter importer(&document, nullptr, kBoard);
    const bool opened = importer.importLessonPackage(path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    int shapes = 0;
    for (const PagePtr &page : document.pages())
        shapes += page->shapes().size();
    std::printf("after: %s in %.2f s, %d read%s of the entry, peak memory %.0f MB%s%s\n",
                opened ? qPrintable(QStringLiteral("opened with %1 pictures").arg(shapes)) : "refused", seconds,
                importer.filesRead(), importer.filesRead() == 1 ? "" : "s", peakMegabytes(), opened ? "" : ": ",
                opened ? "" : qPrintable(importer.errorString()));
    return 0;
}

// Runs this same program with other arguments and waits for it without a time limit. A crashed
// child gives -1, which main treats like any other nonzero code.
int runChild(const QStringList &args)
{
    // The child writes to the same output, so text still in this process's buffer could otherwise
    // appear after the child's lines.
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which chooses its platform plugin when built. A platform
    // already set in the environment is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A step returns from here before any folder or package is made, so its peak memory covers
    // only its own work.
    if (args.size() == 3 && args.at(1) == QLatin1String("--before"))
        return runBefore(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("--after"))
        return runAfter(args.at(2));

    QTemporaryDir temporary;
    const QString folder = args.size() > 1 ? args.at(1) : temporary.path();
    const QString many = folder + QStringLiteral("/hundred.klx");
    const QString few = folder + QStringLiteral("/four.klx");
    QElapsedTimer timer;
    timer.start();
    if (!writePackage(many, 100) || !writePackage(few, 4)) {
        std::fprintf(stderr, "the packages could not be written in %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("packages written in %.1f s: 100 records %.1f MB, 4 records %.1f MB on disk, one 200 MB entry each\n",
                timer.nsecsElapsed() / 1e9, QFileInfo(many).size() / 1048576.0, QFileInfo(few).size() / 1048576.0);
    std::printf("\n100 records naming one 200 MB entry:\n");
    if (runChild({QStringLiteral("--before"), many}) != 0 || runChild({QStringLiteral("--after"), many}) != 0)
        return 1;
    std::printf("\n4 records naming it (800 MB handed out, within the budget):\n");
    if (runChild({QStringLiteral("--before"), few}) != 0 || runChild({QStringLiteral("--after"), few}) != 0)
        return 1;
    std::printf("\ntarget: one read of the entry, peak under 600 MB, or a clear refusal within 2 s\n");
    // QTemporaryDir cleans up only its own folder; in a folder given by the caller the packages
    // have to be removed by name.
    QFile::remove(many);
    QFile::remove(few);
    return 0;
}
