// The safety library archive: its tree, reading entries, and the worker that
// turns a folder's entries into items with previews.

#include "app/DataPaths.h"
#include "files/SafetyLibrary.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFile.h"
#include "files/ZipDriveFileData.h"
#include "files/ZipThumbnailWorker.h"
#include "online/ThumbnailCache.h"
#include "ui/IconSet.h"
#include "tests/PeerCheck.h"

#include <QtTest>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// Builds small zip archives in a temporary folder and checks how they are listed, read and turned
// into items with previews. Tree tests write unencrypted archives with QuaZip, while reading and
// worker tests mostly run the external zip program, which encrypts with the password below. Worker
// tests pass a drive's child nodes to runWorker, which runs one worker to its end and hands back
// what its signals delivered. The tests share one temporary folder and the thumbnail database,
// which is deleted once before the first test. The last test swaps a process-wide access source
// and must put it back.
const char *const kPassword = "s4fe-lib";

// An archive of `entries` (name -> bytes; a name ending in "/" is a folder)
// written with QuaZip, without a password.
QString plainArchive(const QTemporaryDir &dir, const QString &name, const QList<QPair<QString, QByteArray>> &entries)
{
    // An empty path stands for failure at any step, so a test can check the result with isEmpty
    // before opening a drive on it.
    const QString path = dir.filePath(name);
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
            return {};
        file.write(entry.second);
        file.close();
    }
    zip.close();
    return path;
}

// The same size and colour must give the same bytes each time: readFile encodes the picture again
// and compares it with what came out of the archive.
QByteArray pngBytes(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is open for writing; the bytes land directly in the array
    // that is returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Keeps the order of the nodes, so comparing the result with a list also checks how the drive
// sorts.
QStringList names(const QList<std::shared_ptr<ZipDriveFile>> &nodes)
{
    QStringList out;
    for (const auto &node : nodes)
        out << node->name;
    return out;
}

// What one worker run delivered. The signal handlers fill it on the calling thread, so it needs no
// lock.
struct WorkerRun
{
    QStringList providers;
    QList<MediaDataPtr> items;
    // Starts true and is combined with each arriving item, so one item on another thread makes it
    // false for good. A run without items leaves it true.
    bool itemsOnGuiThread = true;
    int finished = 0;
    int decompressed = 0;
};

// Runs a worker on its own thread, the GUI thread receiving its signals
// queued, as the file browser wires it.
WorkerRun runWorker(ZipDrive *drive, const QString &archive, const QList<std::shared_ptr<ZipDriveFile>> &entries,
                    int interruptAtFile = -1)
{
    WorkerRun run;
    auto *thread = new QThread;
    auto *worker = new ZipThumbnailWorker(drive, archive, kPassword, entries);
    // An empty function takes the place of the worker's pause, so the tests do not spend time in
    // it.
    worker->setPause([] {});
    // Indexes count from zero and the negative default means no interruption: 2 interrupts at the
    // third file.
    if (interruptAtFile >= 0) {
        worker->setEntryObserver([interruptAtFile](int index) {
            // The request goes to whichever thread runs the observer, so it has to be called on
            // the worker's own thread to stop the worker.
            if (index == interruptAtFile)
                QThread::currentThread()->requestInterruption();
        });
    }
    worker->moveToThread(thread);
    // Lives on the calling thread, so signals emitted on the worker's thread are queued and their
    // handlers run here. It is declared after run and therefore destroyed first, which cuts the
    // connections before the handlers' reference to run goes stale.
    QObject guiSide;
    QObject::connect(worker, &ZipThumbnailWorker::provider, &guiSide,
                     [&run](const QString &id, bool filter) {
                         // A failure here leaves only the handler: the test is marked as failed
                         // and the id is not recorded, but the run goes on.
                         QVERIFY(!filter);
                         run.providers << id;
                     });
    QObject::connect(worker, &ZipThumbnailWorker::resultReady, &guiSide,
                     [&run](const QString &, MediaDataPtr item) {
                         run.itemsOnGuiThread = run.itemsOnGuiThread && item->thread() == QThread::currentThread();
                         run.items << item;
                     });
    QObject::connect(worker, &ZipThumbnailWorker::finished, &guiSide, [&run] { ++run.finished; });
    // The QThread object belongs to the calling thread, so quit is queued there too, behind the
    // results emitted before it. It takes effect only while this thread handles events, as the
    // wait below does.
    QObject::connect(worker, &ZipThumbnailWorker::finished, thread, &QThread::quit);
    // Emitted on the new thread, where the worker now lives, so getThumbnails runs there. The
    // connections have to be in place before start, or early signals would be lost.
    QObject::connect(thread, &QThread::started, worker, &ZipThumbnailWorker::getThumbnails);
    thread->start();
    // Waits up to 30 seconds while still handling events. QVERIFY does not fit a function that
    // returns a value, and going on would delete a running thread, so a timeout ends the whole
    // program.
    if (!QTest::qWaitFor([thread] { return thread->isFinished(); }, 30000))
        qFatal("the archive worker did not finish");
    // Delivers anything still queued for guiSide before the results are read.
    QCoreApplication::processEvents();
    // Read only after the thread has ended, so the worker can no longer be changing the count.
    run.decompressed = worker->decompressedCount();
    delete worker;
    delete thread;
    return run;
}

} // namespace

// Qt Test calls initTestCase first and then the slots in the order declared, once per row where a
// matching _data slot exists. Each archive gets a file name of its own, because all of them share
// m_dir.
class TestSafetyLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tree_data();
    void tree();
    void readFile_data();
    void readFile();
    void workerDeliversEveryFileOnce();
    void secondShowingReadsFromTheCache();
    void interruptionDuringTheThirdFile();
    void noArchiveGivesOnlyFinished();
    void documentEntryKeepsTheDefaultIcon();
    void accessFollowsTheEditionUnlessReplaced();

private:
    QString zipWithPassword(const QString &name, const QStringList &files);

    // Deletes the folder and all archives in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestSafetyLibrary::initTestCase()
{
    QVERIFY(m_dir.isValid());
    initIcons();
    // Previews kept from an earlier run could otherwise lower the decompression counts that the
    // worker tests compare.
    QFile::remove(dataPath() + QStringLiteral("thumbnails.db"));
}

// An archive made by the zip program with a ZipCrypto password from files laid
// out under a folder of their own.
QString TestSafetyLibrary::zipWithPassword(const QString &name, const QStringList &files)
{
    // The sources sit beside the archive, not around it, so the archive cannot pick itself up
    // while it is being written.
    const QString folder = m_dir.filePath(name + QStringLiteral(".src"));
    QDir().mkpath(folder);
    for (const QString &file : files) {
        const QString path = folder + QLatin1Char('/') + file;
        // Opening a file for writing does not create its folders, so "lib/one/x.png" needs
        // "lib/one" first.
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        // The suffix alone picks the content: a 240 by 120 yellow picture for .png, plain text for
        // everything else, .pdf included.
        out.write(file.endsWith(QLatin1String(".png")) ? pngBytes(QSize(240, 120), Qt::yellow)
                                                       : QByteArray("a document, not a picture\n"));
    }
    const QString archive = m_dir.filePath(name);
    QProcess zip;
    // Running inside the source folder with "." as input makes entry names relative to it, such as
    // "signs/exit.png".
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("/usr/bin/zip"),
              QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"),
                          QString::fromLatin1(kPassword), archive, QStringLiteral(".")});
    // The wait also fails when the program cannot be started, so that case returns an empty path
    // as well.
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        return {};
    return archive;
}

// Each row gives the entries to write, the folder keys expected, the folder to ask for and the
// children expected there. Keys end in a slash; the folder asked for may leave it out, as "a/b"
// does.
void TestSafetyLibrary::tree_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("folderKeys");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("explicit folders")
        << QStringList{"safetyLibrary/", "safetyLibrary/signs/", "safetyLibrary/signs/exit.png"}
        << QStringList{"/", "safetyLibrary/", "safetyLibrary/signs/"} << "safetyLibrary" << QStringList{"signs"};
    QTest::newRow("folder made from its content")
        << QStringList{"pics/a.png"} << QStringList{"/", "pics/"} << "/" << QStringList{"pics"};
    // Differs from the stored name only in its first letter, so the lookup must find neither
    // children nor an entry.
    QTest::newRow("folder names are case-sensitive")
        << QStringList{"safetyLibrary/", "safetyLibrary/a.png"} << QStringList{"/", "safetyLibrary/"}
        << "SafetyLibrary/" << QStringList{};
    // Names compare by character code: "B" is 66 and "a" is 97, so B.png comes first.
    QTest::newRow("capitals sort first")
        << QStringList{"pics/a.png", "pics/B.png"} << QStringList{"/", "pics/"} << "pics/"
        << QStringList{"B.png", "a.png"};
    QTest::newRow("missing levels made from the top down")
        << QStringList{"a/b/c/d.png"} << QStringList{"/", "a/", "a/b/", "a/b/c/"} << "a/b" << QStringList{"c"};
    QTest::newRow("a bare slash is not a second root")
        << QStringList{"/", "x.png"} << QStringList{"/"} << "/" << QStringList{"x.png"};
    // The two dots count as an ordinary folder name: "../" becomes a key of its own beside the
    // root and holds up.png.
    QTest::newRow("entry names never leave the tree")
        << QStringList{"../up.png"} << QStringList{"../", "/"} << "../" << QStringList{"up.png"};
}

void TestSafetyLibrary::tree()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, folderKeys);
    QFETCH(QString, folder);
    QFETCH(QStringList, children);
    QList<QPair<QString, QByteArray>> content;
    for (const QString &entry : entries)
        content.append({entry, entry.endsWith('/') ? QByteArray() : QByteArray("x")});
    const QString path = plainArchive(m_dir, QStringLiteral("%1.zip").arg(QTest::currentDataTag()), content);
    QVERIFY(!path.isEmpty());
    ZipDrive drive(path, "", nullptr);
    QStringList keys = drive.folderKeys();
    keys.sort();
    // Both key lists are sorted because their order is not under test. The children are compared
    // as they come, since their order is.
    folderKeys.sort();
    QCOMPARE(keys, folderKeys);
    QCOMPARE(names(drive.children(folder)), children);
    // A folder has an entry exactly when its name, with a slash added if needed, is a key.
    // "safetyLibrary" is looked up as "safetyLibrary/" and found, "SafetyLibrary/" is not.
    QCOMPARE(drive.entry(folder) != nullptr, drive.folderKeys().contains(folder.endsWith('/') ? folder : folder + '/'));
    if (QByteArray(QTest::currentDataTag()) == "explicit folders") {
        const auto signs = drive.children(QStringLiteral("safetyLibrary")).value(0);
        QVERIFY(signs->isDir);
        // A node's path has no trailing slash, unlike the folder's key.
        QCOMPARE(signs->path, QStringLiteral("safetyLibrary/signs"));
    }
    if (QByteArray(QTest::currentDataTag()) == "folder made from its content")
        QVERIFY(drive.children(QStringLiteral("/")).value(0)->isDir);
}

void TestSafetyLibrary::readFile_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<bool>("expected");
    QTest::newRow("right password") << QString::fromLatin1(kPassword) << false << true;
    QTest::newRow("wrong password") << "wrong" << false << false;
    // A null string, not just an empty one, so readFile passes a null pointer as the password.
    QTest::newRow("no password") << QString() << false << false;
    // Keeps the right password, so only the damaged data can make the read fail.
    QTest::newRow("truncated entry") << QString::fromLatin1(kPassword) << true << false;
}

void TestSafetyLibrary::readFile()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/zip")), "zip (package zip) is not installed");
    QFETCH(QString, password);
    QFETCH(bool, truncate);
    QFETCH(bool, expected);
    // The replacement applies to the finished name: the row "right password" gives
    // "read-right-password.zip".
    QString archive = zipWithPassword(QStringLiteral("read-%1.zip").arg(QTest::currentDataTag()).replace(' ', '-'),
                                      {QStringLiteral("signs/exit.png")});
    QVERIFY(!archive.isEmpty());
    const QByteArray original = pngBytes(QSize(240, 120), Qt::yellow);
    if (truncate) {
        // Flip bytes inside the entry's data: the CRC no longer matches.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The first match is the name in the entry's local header, because the zip format puts the
        // central directory at the end. The name is 14 bytes long; the changed bytes run from 46
        // to 61 counted from its start.
        const int data = bytes.indexOf("signs/exit.png") + 14 + 12 + 20;
        for (int i = data; i < data + 16; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        // Overwrites in place with the same number of bytes, so the offsets in the central
        // directory still hold. The file closes at the end of this block, before the drive opens
        // the archive.
        file.seek(0);
        file.write(bytes);
    }
    ZipDrive drive(archive, password.isNull() ? nullptr : password.toLatin1().constData(), nullptr);
    const QByteArray bytes = drive.readFile(QStringLiteral("signs/exit.png"));
    // A failed read gives an empty array, just as a missing entry does, so the result does not
    // tell the two apart.
    if (expected)
        QCOMPARE(bytes, original);
    else
        QVERIFY(bytes.isEmpty());
    QVERIFY(drive.readFile(QStringLiteral("signs/missing.png")).isEmpty());
}

void TestSafetyLibrary::workerDeliversEveryFileOnce()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/zip")), "zip (package zip) is not installed");
    const QString archive = zipWithPassword(QStringLiteral("five.zip"),
                                            {"lib/one/x.png", "lib/two/y.png", "lib/a.png", "lib/b.png", "lib/c.png"});
    QVERIFY(!archive.isEmpty());
    ZipDrive drive(archive, kPassword, nullptr);
    // Two folders and three files; x.png and y.png sit one level deeper and do not count.
    QCOMPARE(drive.children(QStringLiteral("lib")).size(), 5);
    const WorkerRun run = runWorker(&drive, archive, drive.children(QStringLiteral("lib")));
    QCOMPARE(run.providers, QStringList{"Safety Library"});
    // The worker makes no items for the two folders and does not go into them, so only a.png,
    // b.png and c.png arrive.
    QCOMPARE(run.items.size(), 3);
    QVERIFY(run.itemsOnGuiThread);
    QCOMPARE(run.finished, 1);
    QCOMPARE(run.decompressed, 3);
    QCOMPARE(run.items.at(0)->title(), QStringLiteral("a.png"));
    // The icon is made on the GUI thread from the worker's picture.
    const QIcon icon = run.items.at(0)->icon();
    // The 240 by 120 picture is halved, keeping its shape.
    QCOMPARE(icon.availableSizes().value(0), QSize(120, 60));
}

void TestSafetyLibrary::secondShowingReadsFromTheCache()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/zip")), "zip (package zip) is not installed");
    const QString archive = zipWithPassword(QStringLiteral("cached.zip"), {"c/p.png", "c/q.png", "c/readme.pdf"});
    QVERIFY(!archive.isEmpty());
    ZipDrive drive(archive, kPassword, nullptr);
    const auto entries = drive.children(QStringLiteral("c"));
    // Only the two pictures are decompressed; the .pdf entry still becomes an item but is never
    // read.
    QCOMPARE(runWorker(&drive, archive, entries).decompressed, 2);
    const WorkerRun again = runWorker(&drive, archive, entries);
    QCOMPARE(again.items.size(), 3);
    // The count belongs to a new worker, so zero means that both previews came from what the first
    // run stored.
    QCOMPARE(again.decompressed, 0);
    QCOMPARE(again.items.at(0)->icon().availableSizes().value(0), QSize(120, 60));
}

void TestSafetyLibrary::interruptionDuringTheThirdFile()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/zip")), "zip (package zip) is not installed");
    const QString archive = zipWithPassword(QStringLiteral("interrupt.zip"),
                                            {"i/1.png", "i/2.png", "i/3.png", "i/4.png", "i/5.png"});
    QVERIFY(!archive.isEmpty());
    ZipDrive drive(archive, kPassword, nullptr);
    const WorkerRun run = runWorker(&drive, archive, drive.children(QStringLiteral("i")), 2);
    QCOMPARE(names(drive.children(QStringLiteral("i"))).size(), 5);
    // The request arrives during the third file, which is still delivered; the fourth and fifth
    // are not.
    QCOMPARE(run.items.size(), 3);
    QCOMPARE(run.items.last()->title(), QStringLiteral("3.png"));
    // An interrupted worker still has to emit finished, because that is what ends its thread.
    QCOMPARE(run.finished, 1);
}

void TestSafetyLibrary::noArchiveGivesOnlyFinished()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.zip"));
    ZipDrive drive(missing, kPassword, nullptr);
    // The root exists even when no archive could be opened, so callers can list it and get
    // nothing.
    QCOMPARE(drive.folderKeys(), QStringList{"/"});
    QVERIFY(drive.children(QStringLiteral("/")).isEmpty());
    QVERIFY(drive.readFile(QStringLiteral("a.png")).isEmpty());
    // Made by hand because the drive has no nodes to offer. With an empty list the worker would
    // have nothing to do, and the checks below would prove little.
    auto node = std::make_shared<ZipDriveFile>();
    node->name = node->path = QStringLiteral("a.png");
    const WorkerRun run = runWorker(&drive, missing, {node});
    QVERIFY(run.providers.isEmpty());
    QVERIFY(run.items.isEmpty());
    QCOMPARE(run.finished, 1);
}

void TestSafetyLibrary::documentEntryKeepsTheDefaultIcon()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/zip")), "zip (package zip) is not installed");
    const QString archive = zipWithPassword(QStringLiteral("doc.zip"), {"docs/manual.pdf"});
    QVERIFY(!archive.isEmpty());
    ZipDrive drive(archive, kPassword, nullptr);
    const WorkerRun run = runWorker(&drive, archive, drive.children(QStringLiteral("docs")));
    QCOMPARE(run.items.size(), 1);
    const MediaDataPtr item = run.items.first();
    QCOMPARE(item->title(), QStringLiteral("manual.pdf"));
    QCOMPARE(item->contentUrl(), QUrl(QStringLiteral("docs/manual.pdf")));
    QVERIFY(item->contentUrl().isRelative());
    QCOMPARE(run.decompressed, 0);
    // Equal cache keys mean the very same icon data, not just a picture that looks alike.
    QCOMPARE(item->icon().cacheKey(), defaultOnedriveThumbnailIcon->cacheKey());
    // Items travel as the general media type; the cast checks that the worker made archive items,
    // which know their entry path and drive.
    auto *entry = dynamic_cast<ZipDriveFileData *>(item.get());
    QVERIFY(entry);
    QCOMPARE(entry->entryPath(), QStringLiteral("docs/manual.pdf"));
    QCOMPARE(entry->drive(), &drive);

    // An item no worker has seen reads its entry once, then remembers the failure.
    ZipDriveFileData fresh(&drive, drive.children(QStringLiteral("docs")).value(0));
    QCOMPARE(fresh.icon().cacheKey(), defaultOnedriveThumbnailIcon->cacheKey());
    // Must follow the icon call above, which is what makes the attempt.
    QVERIFY(fresh.thumbnailTried());
}

void TestSafetyLibrary::accessFollowsTheEditionUnlessReplaced()
{
    // The education edition hides the library.
    QVERIFY(!safetyLibraryAccess().enabled);
    QVERIFY(!openSafetyLibrary(nullptr));
    const QString archive = plainArchive(m_dir, QStringLiteral("forced.zip"), {{"s/", {}}, {"s/a.png", "x"}});
    // The path is captured by value, because the source is stored and called later by
    // openSafetyLibrary.
    setSafetyLibraryAccessSource([archive] { return SafetyLibraryAccess{true, archive, QByteArray(kPassword)}; });
    // No parent is passed, so the unique pointer is the drive's owner here.
    std::unique_ptr<ZipDrive> drive(openSafetyLibrary(nullptr));
    QVERIFY(drive);
    QCOMPARE(names(drive->children(QStringLiteral("s"))), QStringList{"a.png"});
    setSafetyLibraryAccessSource([this] {
        return SafetyLibraryAccess{true, m_dir.filePath(QStringLiteral("absent.zip")), QByteArray()};
    });
    // Access alone is not enough: with the library enabled but its file absent, no drive is
    // returned.
    QVERIFY(!openSafetyLibrary(nullptr));
    // An empty function brings back the edition's own rule. The source set before it refers to
    // this test object and must not outlast it.
    setSafetyLibraryAccessSource({});
    QVERIFY(!safetyLibraryAccess().enabled);
}

// Creates the application object that icons and queued signals depend on, then runs the slots. The
// generated moc code is included below because the Q_OBJECT class is defined in a source file, not
// a header.
QTEST_MAIN(TestSafetyLibrary)
#include "TestSafetyLibrary.moc"
