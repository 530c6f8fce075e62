// The thumbnail cache: rows by id and timestamp, one connection per thread,
// and ids that are data, never statement text.

#include "app/DataPaths.h"
#include "online/ThumbnailCache.h"

#include <QtTest>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace {

QImage filled(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Gives -1 when the query fails, a value no COUNT can produce. The query uses the connection of
// the calling thread, since connectionName() differs from thread to thread.
int rowCount()
{
    ThumbnailCache cache; // makes sure the table exists
    QSqlDatabase database = QSqlDatabase::database(ThumbnailCache::connectionName());
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM images"), database);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripOnTwoThreadsAtOnce();
    void idsAreData_data();
    void idsAreData();
    void timestampMustMatch();
    void bytesThatAreNoPicture();
    void threadEndRemovesItsConnection();
};

void TestThumbnailCache::initTestCase()
{
    // The tests use fixed ids, so rows left by an earlier run would upset the row counts. Qt Test
    // runs this before the first test, when no cache has opened the database yet.
    QFile::remove(dataPath() + QStringLiteral("thumbnails.db"));
}

void TestThumbnailCache::roundTripOnTwoThreadsAtOnce()
{
    // Each thread stores and reads 40 pictures of its own colour at the same time.
    struct Result { int found = 0; QString connection; };
    // Each thread writes only its own element and the main thread reads them after wait(), so no
    // lock is needed.
    Result results[2];
    QThread *threads[2];
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop goes on changing it, while results is shared by
        // reference.
        threads[t] = QThread::create([t, &results] {
            const QColor color = t == 0 ? Qt::red : Qt::blue;
            for (int i = 0; i < 40; ++i) {
                ThumbnailCache cache;
                const QString id = QStringLiteral("thread%1/%2").arg(t).arg(i);
                cache.put(id, filled(QSize(12, 8), color), QStringLiteral("v1"));
                const QImage back = cache.getImage(id, QStringLiteral("v1"));
                if (back.size() == QSize(12, 8) && back.pixelColor(3, 3) == color)
                    ++results[t].found;
            }
            results[t].connection = ThumbnailCache::connectionName();
        });
        threads[t]->start();
    }
    for (QThread *thread : threads) {
        // A QThread must not be deleted while it runs, so the wait comes first.
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    QCOMPARE(results[0].found, 40);
    QCOMPARE(results[1].found, 40);
    QVERIFY(results[0].connection != results[1].connection);
    ThumbnailCache cache;
    // The main thread reads rows that the two workers stored: connections are separate, the rows
    // are common to all. Thread 1 painted blue, and 39 is its last picture.
    QCOMPARE(cache.getImage(QStringLiteral("thread1/39"), QStringLiteral("v1")).pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(cache.get(QStringLiteral("thread0/0"), QStringLiteral("v1")).size(), QSize(12, 8));
}

void TestThumbnailCache::idsAreData_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("quote") << "it's a picture.png";
    // Pasted into a statement, the quote would close the text after x and the rest would run as
    // SQL. Bound as a value, it is just an odd id.
    QTest::newRow("statement") << "x'; DROP TABLE images; --";
    QTest::newRow("parameter marker") << ":id OR 1=1";
}

void TestThumbnailCache::idsAreData()
{
    QFETCH(QString, id);
    // Earlier tests and data rows leave their pictures behind, so only the difference counts.
    const int before = rowCount();
    ThumbnailCache cache;
    cache.put(id, filled(QSize(5, 5), Qt::green), QString());
    QVERIFY(cache.contains(id));
    QCOMPARE(cache.getImage(id, QString()).size(), QSize(5, 5));
    QCOMPARE(rowCount(), before + 1);
    // An id cut off at its quote would have been stored as plain x.
    QVERIFY(!cache.contains(QStringLiteral("x")));
}

void TestThumbnailCache::timestampMustMatch()
{
    ThumbnailCache cache;
    const QString id = QStringLiteral("cloud-file-1");
    cache.put(id, filled(QSize(4, 4), Qt::red), QStringLiteral("2026-01-01"));
    QVERIFY(cache.getImage(id, QStringLiteral("2026-02-02")).isNull());
    // An empty timestamp is compared like any other and does not match every row.
    QVERIFY(cache.getImage(id, QString()).isNull());
    const int rows = rowCount();
    cache.put(id, filled(QSize(6, 6), Qt::red), QStringLiteral("2026-02-02"));
    // A second put() under the same id replaces the row: the 4x4 picture gives way to the 6x6 one
    // and the count stays the same.
    QCOMPARE(rowCount(), rows);
    QCOMPARE(cache.getImage(id, QStringLiteral("2026-02-02")).size(), QSize(6, 6));
    QVERIFY(cache.getImage(id, QStringLiteral("2026-01-01")).isNull());
}

void TestThumbnailCache::bytesThatAreNoPicture()
{
    ThumbnailCache cache;
    cache.put(QStringLiteral("doc"), QByteArray("%PDF-1.4 not a picture"), QString());
    // contains() asks only whether there is a row; whether its bytes decode to a picture shows in
    // getImage().
    QVERIFY(cache.contains(QStringLiteral("doc")));
    QVERIFY(cache.getImage(QStringLiteral("doc"), QString()).isNull());
    // A null image still makes a row, so an id without a picture can be told from one never
    // stored.
    cache.put(QStringLiteral("none"), QImage(), QString());
    QVERIFY(cache.contains(QStringLiteral("none")));
    QVERIFY(cache.get(QStringLiteral("none"), QString()).isNull());
}

void TestThumbnailCache::threadEndRemovesItsConnection()
{
    QString name;
    // The second round shows that a new thread can open a connection after an earlier one was
    // removed.
    for (int round = 0; round < 2; ++round) {
        QThread *thread = QThread::create([&name] {
            ThumbnailCache cache;
            cache.put(QStringLiteral("ended"), filled(QSize(3, 3), Qt::black), QString());
            name = ThumbnailCache::connectionName();
        });
        thread->start();
        QVERIFY(thread->wait(30000));
        // Checked before the delete: the end of the thread removes the connection, not the
        // destruction of the QThread object.
        QVERIFY(!QSqlDatabase::contains(name));
        delete thread;
    }
    ThumbnailCache cache;
    QVERIFY(cache.contains(QStringLiteral("ended")));
}

QTEST_MAIN(TestThumbnailCache)
#include "TestThumbnailCache.moc"
