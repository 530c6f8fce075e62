#include "document/ArchiveContext.h"

#include <QtTest>

#include <QBuffer>
#include <QTemporaryDir>
#include <QThread>

#include <quazip/quazip.h>

/// The context of one lesson save or load: exclusive, fresh every time, and
/// careful with what it reads back.
class TestArchiveContext : public QObject
{
    Q_OBJECT

private slots:
    void secondOperationIsRefusedUntilTheFirstEnds();
    void operationOnAnotherThreadIsRefused();
    void everyOperationStartsFromZero();
    void readEntryKeepsToItsCap();
};

void TestArchiveContext::secondOperationIsRefusedUntilTheFirstEnds()
{
    QVERIFY(!ArchiveContext::current());
    {
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, nullptr);
        QVERIFY(save.isActive());
        QCOMPARE(ArchiveContext::current(), save.context());

        ArchiveContext::Operation load(ArchiveContext::Mode::Reading, nullptr);
        QVERIFY(!load.isActive());
        QVERIFY(!load.context());
        QVERIFY(!load.error().isEmpty());
        // The refused one must not have taken the running one's place.
        QCOMPARE(ArchiveContext::current(), save.context());
    }
    QVERIFY(!ArchiveContext::current());
    ArchiveContext::Operation later(ArchiveContext::Mode::Reading, nullptr);
    QVERIFY(later.isActive());
}

void TestArchiveContext::operationOnAnotherThreadIsRefused()
{
    ArchiveContext::Operation save(ArchiveContext::Mode::Writing, nullptr);
    QVERIFY(save.isActive());
    bool refused = false;
    QThread *thread = QThread::create([&refused] {
        ArchiveContext::Operation other(ArchiveContext::Mode::Writing, nullptr);
        refused = !other.isActive();
    });
    thread->start();
    QVERIFY(thread->wait(5000));
    delete thread;
    QVERIFY(refused);
}

void TestArchiveContext::everyOperationStartsFromZero()
{
    {
        ArchiveContext::Operation first(ArchiveContext::Mode::Writing, nullptr);
        ArchiveContext *context = first.context();
        context->imageEntryCount = 3;
        context->textEntryCount = 2;
        context->fontsToEmbed.insert(QFont(QStringLiteral("Serif")));
        context->fail(QStringLiteral("disk full"));
    }
    ArchiveContext::Operation second(ArchiveContext::Mode::Writing, nullptr);
    ArchiveContext *context = second.context();
    QCOMPARE(context->imageEntryCount, 0);
    QCOMPARE(context->textEntryCount, 0);
    QCOMPARE(context->videoEntryCount, 0);
    QCOMPARE(context->audioEntryCount, 0);
    QCOMPARE(context->pdfEntryCount, 0);
    QVERIFY(context->fontsToEmbed.isEmpty());
    QVERIFY(!context->failed());
}

void TestArchiveContext::readEntryKeepsToItsCap()
{
    QBuffer bytes;
    {
        QuaZip zip(&bytes);
        QVERIFY(zip.open(QuaZip::mdCreate));
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        QVERIFY(save.context()->writeEntry(QStringLiteral("small.txt"), QByteArray("hello"), -1));
        // Compresses to almost nothing: what a zip bomb looks like.
        QVERIFY(save.context()->writeEntry(QStringLiteral("big.txt"), QByteArray(4 << 20, 'a'), -1));
        zip.close();
        QCOMPARE(zip.getZipError(), 0);
    }
    QVERIFY(bytes.size() < 100000);

    QuaZip zip(&bytes);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
    ArchiveContext *context = load.context();
    QByteArray data;
    QVERIFY(context->readEntry(QStringLiteral("small.txt"), &data, 1024));
    QCOMPARE(data, QByteArray("hello"));
    QVERIFY(!context->readEntry(QStringLiteral("big.txt"), &data, 1 << 20));
    QVERIFY(data.isEmpty());
    QVERIFY(!context->readEntry(QStringLiteral("SMALL.TXT"), &data, 1024));
    QVERIFY(!context->readEntry(QStringLiteral("missing"), &data, 1024));
    QVERIFY(!context->failed());
}

QTEST_GUILESS_MAIN(TestArchiveContext)
#include "TestArchiveContext.moc"
