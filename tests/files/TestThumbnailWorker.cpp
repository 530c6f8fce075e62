// The thumbnail worker: batches of ten, what it reads and refuses, how it
// stops, and that its keys are the file view's.

#include "document/Document.h"
#include "files/ThumbnailMap.h"
#include "files/ThumbnailProxyModel.h"
#include "files/ThumbnailWorker.h"

#include <QtTest>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QImage>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <zlib.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

QImage filled(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The suffix of the path picks the format when none is given. An explicit format lets a test write
// content that disagrees with the name, such as PNG data in a .tif. QVERIFY returns only from this
// helper, so a failed save marks the test as failed while the calling test goes on.
void writePicture(const QString &path, const QSize &size, const char *format = nullptr)
{
    QVERIFY(filled(size, Qt::darkCyan).save(path, format));
}

// A lesson written by the lesson package writer with a preview of `size`.
void writeLesson(const QString &path, const QSize &size)
{
    // The document is saved as constructed, with no page or shape added, because the worker is
    // only asked about the preview picture handed to save.
    Document document;
    QString error;
    QVERIFY2(document.save(path, QPixmap::fromImage(filled(size, Qt::red)), &error), qPrintable(error));
}

// A valid PNG header whose IHDR declares width x height, with no pixel data.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // The result is the eight signature bytes, then the IHDR chunk as length, type, data and
    // checksum. PNG stores its numbers big-endian, so 40000 goes in as 00 00 9c 40.
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    // Bit depth 8 and colour type 6 (RGB with alpha), followed by compression, filter and
    // interlace all 0. With two sizes of four bytes each this makes the 13 data bytes declared
    // below.
    ihdr.append(QByteArray::fromHex("0806000000"));
    qToBigEndian(quint32(13), be);
    png.append(be, 4);
    png.append(ihdr);
    // The checksum covers the chunk type and its data but not the length, so it is taken over ihdr
    // alone. It has to be right for the declared size to be what a reader judges, rather than a
    // damaged header.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(ihdr.constData()), uInt(ihdr.size()))), be);
    png.append(be, 4);
    return png;
}

// Runs a worker for `folder` on a thread of its own and waits for it.
struct Run
{
    int batches = 0;
    // Holds madeCount() as it stood at each thumbnailsAvailable, so a test can compare the whole
    // series of batches at once.
    QList<int> madeAtBatch;
    int made = 0;
    bool finished = false;
    // Cleared by every batch signal and set by finished, so it ends true only if no batch was
    // announced after finished.
    bool finishedLast = false;
};

// The worker is not moved to the thread. started is emitted from the new thread, and the direct
// connections make generateThumbnails and the recording lambdas run there too. The lambdas write
// into run without a lock, which works because run is read here only after wait has returned.
Run runWorker(const QString &folder, bool interruptFirst = false)
{
    Run run;
    QThread thread;
    ThumbnailWorker worker(folder, 120, 80);
    QObject::connect(&worker, &ThumbnailWorker::thumbnailsAvailable, &worker,
                     [&run, &worker] {
                         ++run.batches;
                         run.madeAtBatch << worker.madeCount();
                         run.finishedLast = false;
                     }, Qt::DirectConnection);
    QObject::connect(&worker, &ThumbnailWorker::finished, &worker,
                     [&run] { run.finished = true; run.finishedLast = true; }, Qt::DirectConnection);
    // Without this quit the thread would stay in its event loop after the worker is done, and the
    // wait below would run into its limit.
    QObject::connect(&worker, &ThumbnailWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
    // The request has to come from started, since requestInterruption does nothing on a thread
    // that is not running yet. This connection is made before the one to generateThumbnails
    // because direct slots run in the order they were connected.
    if (interruptFirst) {
        // Asked before the first picture: only the tenth may notice it.
        QObject::connect(&thread, &QThread::started, &thread,
                         [] { QThread::currentThread()->requestInterruption(); }, Qt::DirectConnection);
    }
    QObject::connect(&thread, &QThread::started, &worker, &ThumbnailWorker::generateThumbnails,
                     Qt::DirectConnection);
    thread.start();
    // A thread must not be destroyed while it runs, and this one would go on writing into run, so
    // a timeout ends the whole program instead of failing one test.
    if (!thread.wait(60000))
        qFatal("the thumbnail worker did not finish");
    run.made = worker.madeCount();
    return run;
}

// Pictures from a worker first wait in a pending queue. They are published here before the lookup,
// so a true answer means that the worker made a picture under exactly this key.
bool hasPublished(const QString &path)
{
    publishPendingThumbnails();
    QMutexLocker lock(&thumbnailMapMutex);
    return thumbnailMap.contains(path);
}

// A path without an entry yields a null pixmap, whose size is 0 x 0 and therefore counts as empty.
QSize publishedSize(const QString &path)
{
    publishPendingThumbnails();
    QMutexLocker lock(&thumbnailMapMutex);
    return thumbnailMap.value(path).size();
}

} // namespace

// The map and the pending queue are shared by the whole process and are not cleared between tests.
// The tests that write files use a temporary folder of their own, which keeps their keys apart.
class TestThumbnailWorker : public QObject
{
    Q_OBJECT

private slots:
    void batchesOfTen_data();
    void batchesOfTen();
    void knownFilesAreNotReadAgain();
    void whatGetsAThumbnail_data();
    void whatGetsAThumbnail();
    void interruptionIsSeenAtTheNextTenth();
    void keysMatchTheFileSystemModel();
    void lessonThumbnailsFitTheBox_data();
    void lessonThumbnailsFitTheBox();
    void replacedEntryShowsInTheView();
    void metaObjectTable();
};

// methodOffset skips what QObject contributes, leaving the worker's own methods. moc lists signals
// before slots, which gives the indices 0, 1 and 2 used here. Another signal, slot or invokable
// method in the worker changes the count of 3.
void TestThumbnailWorker::metaObjectTable()
{
    const QMetaObject &meta = ThumbnailWorker::staticMetaObject;
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 3);
    const QMetaMethod available = meta.method(meta.methodOffset());
    QCOMPARE(available.methodSignature(), QByteArray("thumbnailsAvailable()"));
    QCOMPARE(available.methodType(), QMetaMethod::Signal);
    QCOMPARE(meta.method(meta.methodOffset() + 1).methodSignature(), QByteArray("finished()"));
    const QMetaMethod generate = meta.method(meta.methodOffset() + 2);
    QCOMPARE(generate.methodSignature(), QByteArray("generateThumbnails()"));
    QCOMPARE(generate.methodType(), QMetaMethod::Slot);
    QCOMPARE(generate.access(), QMetaMethod::Public);
}

void TestThumbnailWorker::batchesOfTen_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QList<int>>("batches");
    QTest::newRow("25 pictures: after 10, 20 and 25") << 25 << QList<int>{10, 20, 25};
    // The closing signal comes whenever the run made a picture, even if the last batch was just
    // full. With 20 pictures the counts are therefore 10, 20 and 20 again, while an empty folder
    // sends no signal.
    QTest::newRow("20 pictures: after 10 and 20, then once more") << 20 << QList<int>{10, 20, 20};
    QTest::newRow("3 pictures: once at the end") << 3 << QList<int>{3};
    QTest::newRow("empty folder: none") << 0 << QList<int>{};
}

void TestThumbnailWorker::batchesOfTen()
{
    QFETCH(int, pictures);
    QFETCH(QList<int>, batches);
    QTemporaryDir dir;
    for (int i = 0; i < pictures; ++i)
        writePicture(dir.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'))), QSize(300, 200));
    const Run run = runWorker(dir.path());
    QCOMPARE(run.made, pictures);
    QCOMPARE(run.madeAtBatch, batches);
    QVERIFY(run.finished);
    QVERIFY(run.finishedLast);
    // With no pictures p00.png does not exist and its size is empty, so both sides are true.
    // Otherwise both must be false.
    QCOMPARE(publishedSize(dir.filePath(QStringLiteral("p00.png"))).isEmpty(), pictures == 0);
    // 300 x 200 has the same proportions as the box, so scaling by 0.4 fills it exactly: 120 x 80.
    if (pictures > 0)
        QCOMPARE(publishedSize(dir.filePath(QStringLiteral("p00.png"))), QSize(120, 80));
}

void TestThumbnailWorker::knownFilesAreNotReadAgain()
{
    QTemporaryDir dir;
    for (int i = 0; i < 12; ++i)
        writePicture(dir.filePath(QStringLiteral("k%1.jpg").arg(i)), QSize(40, 30));
    // runWorker does not publish, so after this call the twelve pictures are still only in the
    // pending queue, which is the state the second run has to recognise.
    QCOMPARE(runWorker(dir.path()).made, 12);
    // Still pending (not yet published) counts as known too.
    const Run again = runWorker(dir.path());
    QCOMPARE(again.made, 0);
    QCOMPARE(again.batches, 0);
    QVERIFY(again.finished);
    publishPendingThumbnails();
    // After publishing, the same files must be recognised from the map instead of the queue.
    QCOMPARE(runWorker(dir.path()).batches, 0);
}

// The name decides whether the worker considers the entry, and kind tells the test what to put
// behind that name. The two disagree in several rows on purpose.
void TestThumbnailWorker::whatGetsAThumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("JPG in capitals") << "A.JPG" << "jpeg" << true;
    QTest::newRow("tif") << "a.tif" << "png" << true; // the reader goes by content
    QTest::newRow("tiff is not listed") << "a.tiff" << "png" << false;
    QTest::newRow("webp is not listed") << "a.webp" << "png" << false;
    QTest::newRow("gif") << "a.gif" << "png" << true; // the reader goes by content
    QTest::newRow("lesson by the package writer") << "l.klp" << "lesson" << true;
    QTest::newRow("klp that is no zip") << "n.klp" << "text" << false;
    QTest::newRow("lesson with a declared giant preview") << "g.klp" << "giant-lesson" << false;
    QTest::newRow("FIFO named f.png") << "f.png" << "fifo" << false;
    QTest::newRow("FIFO named f.klp") << "f.klp" << "fifo" << false;
    QTest::newRow("PNG declaring 40000 x 40000") << "huge.png" << "giant" << false;
    QTest::newRow("text named x.png") << "x.png" << "text" << false;
    QTest::newRow("folder named d.png") << "d.png" << "folder" << false;
}

void TestThumbnailWorker::whatGetsAThumbnail()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (kind == "jpeg" || kind == "png") {
        // kind doubles as the format name for the image writer, so a.tif really holds PNG data.
        writePicture(path, QSize(64, 48), kind.toLatin1().constData());
    } else if (kind == "lesson") {
        writeLesson(path, QSize(200, 150));
    } else if (kind == "text") {
        // The file object goes out of scope at the end of the branch, which flushes and closes it
        // before the worker starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture and not a zip\n");
    } else if (kind == "fifo") {
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here. A worker that simply opened the entry would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "giant" || kind == "giant-lesson") {
        const QByteArray png = pngDeclaring(40000, 40000);
        if (kind == "giant") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
        } else {
            // The package holds nothing but the preview entry. The entry is closed before the
            // archive, whose closing writes the directory that makes the zip readable.
            QuaZip zip(path);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QuaZipFile entry(&zip);
            QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("thumbnail.png"))));
            entry.write(png);
            entry.close();
            zip.close();
        }
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(name));
    }
    QElapsedTimer timer;
    timer.start();
    const Run run = runWorker(dir.path());
    // This limit lies below the 60 seconds in runWorker: a run of 40 seconds fails this row only,
    // while one that never ends stops the program there.
    QVERIFY2(timer.elapsed() < 30000, "a file blocked the worker");
    QVERIFY(run.finished);
    // The folder holds a single entry, so the count is either 1 or 0.
    QCOMPARE(run.made, expected ? 1 : 0);
    QCOMPARE(hasPublished(path), expected);
}

void TestThumbnailWorker::interruptionIsSeenAtTheNextTenth()
{
    QTemporaryDir dir;
    // The two-digit numbers make name order equal to number order. The checks below rely on i00 to
    // i09 being the first ten, whereas without padding i10 would sort right after i1.
    for (int i = 0; i < 25; ++i)
        writePicture(dir.filePath(QStringLiteral("i%1.png").arg(i, 2, 10, QLatin1Char('0'))), QSize(30, 20));
    // Requested before the first picture, noticed after the tenth: the batch
    // signal, the closing one, then finished.
    const Run run = runWorker(dir.path(), true);
    QCOMPARE(run.made, 10);
    QCOMPARE(run.madeAtBatch, (QList<int>{10, 10}));
    QVERIFY(run.finishedLast);
    QVERIFY(hasPublished(dir.filePath(QStringLiteral("i09.png"))));
    QVERIFY(!hasPublished(dir.filePath(QStringLiteral("i10.png"))));

    // Fewer than ten left: the interrupted run completes.
    QTemporaryDir small;
    for (int i = 0; i < 7; ++i)
        writePicture(small.filePath(QStringLiteral("s%1.png").arg(i)), QSize(30, 20));
    // Seven pictures never reach a tenth, so the request is not noticed and all of them are made.
    QCOMPARE(runWorker(small.path(), true).made, 7);
}

void TestThumbnailWorker::keysMatchTheFileSystemModel()
{
    QTemporaryDir dir;
    writePicture(dir.filePath(QStringLiteral("key.png")), QSize(50, 50));
    // The worker gets the folder with two trailing slashes and the model below with one. Both must
    // still arrive at the same plain path as key.
    runWorker(dir.path() + QStringLiteral("//"));

    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path() + QLatin1Char('/'));
    // QFileSystemModel reads folders in the background, so the row appears only after the event
    // loop has run for a while.
    QTRY_COMPARE(model.rowCount(root), 1);
    const QString viewKey = QFileInfo(model.filePath(model.index(0, 0, root))).filePath();
    QCOMPARE(viewKey, dir.filePath(QStringLiteral("key.png")));
    QVERIFY(hasPublished(viewKey));
}

void TestThumbnailWorker::lessonThumbnailsFitTheBox_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    // The height limits: 80 / 300 is smaller than 120 / 400, and 400 * 80 / 300 is 106 after
    // dropping the fraction. The next row already fits the box and must not be enlarged.
    QTest::newRow("400 x 300 into the box") << QSize(400, 300) << QSize(106, 80);
    QTest::newRow("100 x 60 as stored") << QSize(100, 60) << QSize(100, 60);
    // Scaled to a width of 120 the height would be 120 * 64 / 8192, which is less than one pixel.
    // The 0 is a mark for the test to check the width exactly and the height only against the box.
    QTest::newRow("8192 wide, the reader's cap") << QSize(8192, 64) << QSize(120, 0);
}

void TestThumbnailWorker::lessonThumbnailsFitTheBox()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lesson.klp"));
    writeLesson(path, stored);
    QCOMPARE(runWorker(dir.path()).made, 1);
    const QSize size = publishedSize(path);
    if (shown.height() == 0) {
        QCOMPARE(size.width(), shown.width());
        QVERIFY(size.height() <= 80);
    } else {
        QCOMPARE(size, shown);
    }
}

void TestThumbnailWorker::replacedEntryShowsInTheView()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.klp"));
    writeLesson(path, QSize(60, 40));
    runWorker(dir.path());

    ThumbnailProxyModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    QTRY_COMPARE(model.rowCount(root), 1);
    const QModelIndex index = model.index(0, 0, root);
    // The test has published nothing itself, so the model must have brought in the worker's
    // pending picture by the time it answers.
    QCOMPARE(qvariant_cast<QPixmap>(model.data(index, Qt::DecorationRole)).size(), QSize(60, 40));

    // What the lesson window's save does after writing the lesson.
    {
        // The inner block releases the mutex before the model is asked again.
        QMutexLocker lock(&thumbnailMapMutex);
        thumbnailMap[path] = QPixmap::fromImage(filled(QSize(33, 22), Qt::green));
    }
    // The same index is used without resetting the model, so the new picture must come from a
    // fresh lookup. The three pictures differ in size, which tells them apart.
    QCOMPARE(qvariant_cast<QPixmap>(model.data(index, Qt::DecorationRole)).size(), QSize(33, 22));

    // A worker picture still pending for that path never replaces the saved one.
    queuePendingThumbnail(path, filled(QSize(10, 10), Qt::black));
    QCOMPARE(qvariant_cast<QPixmap>(model.data(index, Qt::DecorationRole)).size(), QSize(33, 22));
}

// The tests create pixmaps, which need a GUI application, so the variant without a GUI would not
// do.
QTEST_MAIN(TestThumbnailWorker)
#include "TestThumbnailWorker.moc"
