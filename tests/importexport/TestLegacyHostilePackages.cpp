// Legacy packages made to exhaust memory or to run SQL of their own: one
// large file named by many records, tables that are views or carry triggers,
// statements that run too long. Each leaves the document as it was and
// removes the unpacked database.

#include "LegacyFixture.h"
#include "PeakMemory.h"

#include "document/Document.h"
#include "document/Page.h"
#include "importexport/LessonImporter.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {

// Writes legacy packages that are costly or irregular and runs them through LessonImporter.
// Helpers build the SQL statements, pack the resulting database with its files into a zip and
// forge a PNG header; the tests then import the package into a document and compare the result,
// the error text and the read counters. Original supplies a document whose state can be checked
// after a refusal. The temporary folder is redirected for the whole run before the first test,
// which lets a test see whether an unpacked database was left behind.
constexpr QSize kBoard(1920, 1080);
// Being 64-bit, it makes products such as entryMB * kMB 64-bit as well.
constexpr qint64 kMB = 1024 * 1024;

/// A lesson whose one sheet holds `records` pictures that all name
/// "big.bin", plus a first sheet with a figure.
QStringList sharedFileLesson(int records)
{
    QStringList s = legacy::schema();
    s << QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u', 'L', 1)")
      << QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")
      << QStringLiteral("INSERT INTO Sheet VALUES (2, 1, '', 2)")
      << legacy::content(1, 1, QStringLiteral("SHAPE"), QString(), QString(),
                         QStringLiteral("Vertices=[(0,0),(5,5)]"), QString(), 1);
    // Ids start at 100 to stay clear of the figure's id 1. The pictures lie on the second sheet,
    // so a lesson refused for their size also has an ordinary sheet ahead of them that must not
    // reach the document.
    for (int i = 0; i < records; ++i)
        s << legacy::content(100 + i, 2, QStringLiteral("IMAGE"), QStringLiteral("Position=(0.5,0.5)"), QString(),
                             QStringLiteral("Filepath=*big.bin"), QString(), i);
    return s;
}

/// A package at `path` with the database of `statements` and `files`
/// (entry name under "files/" -> bytes); the error, empty when written.
QString writePackage(const QString &path, const QStringList &statements, const QMap<QString, QByteArray> &files = {})
{
    const QString databasePath = path + QStringLiteral(".s3db");
    // SQLite writes to a real file, so the database is made beside the package, read back as bytes
    // and deleted once packed. A failing statement ends here with its text in the error, which the
    // callers' QCOMPARE then prints.
    const QString error = legacy::writeDatabase(databasePath, statements);
    if (!error.isEmpty())
        return error;
    QMap<QString, QByteArray> entries{{QStringLiteral("lesson.s3db"), legacy::readAll(databasePath)}};
    for (auto it = files.begin(); it != files.end(); ++it)
        entries.insert(QStringLiteral("files/") + it.key(), it.value());
    QFile::remove(databasePath);
    return writeZip(path, entries) ? QString() : QStringLiteral("zip not written");
}

/// The start of a PNG whose header declares `width` x `height` pixels.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The checksum of a PNG chunk covers its type and data but not its length, so those are
    // gathered here first. Numbers go in with the highest byte first: 60000 becomes 00 00 EA 60.
    QByteArray chunk("IHDR");
    for (quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((value >> shift) & 0xff));
    // The explicit length is needed because the text holds zero bytes. These 5 bytes and the 8 of
    // width and height make the 13 declared in the length field below.
    chunk.append("\x08\x06\x00\x00\x00", 5);
    // A matching checksum keeps the header well formed, so that a reader gets as far as the
    // declared size.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size())));
    QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    png += chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
    return png;
}

} // namespace

class TestLegacyHostilePackages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    QByteArray m_savedTemp;

    /// A document with one page holding one figure: what a failed import must leave.
    struct Original {
        // Must stay declared before `page`, which is initialised from it.
        Document document;
        PagePtr page;
        Original()
            : page(document.pageAt(0))
        {
            page->addShape(std::make_shared<Scribble>());
        }
        bool unchanged() const
        {
            // Compares the page pointer as well as the counts, so a page swapped for an equal one
            // is noticed.
            return document.pageCount() == 1 && document.pageAt(0) == page && page->shapes().size() == 1;
        }
    };

    /// Files left in the temporary folder the importer unpacks into.
    QStringList leftInTemp() const { return QDir(m_temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        // The unpacked database goes to a temporary folder of this test's own.
        m_savedTemp = qgetenv("TMPDIR");
        // Qt takes its temporary path from TMPDIR on Unix. The tests' own QTemporaryDir folders
        // land in here too, which is why leftInTemp lists files only and not folders.
        qputenv("TMPDIR", m_temp.path().toUtf8());
    }
    void cleanupTestCase() { qputenv("TMPDIR", m_savedTemp); }

    void oneFileNamedByManyRecords_data()
    {
        QTest::addColumn<int>("entryMB");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("budgetMB");
        QTest::addColumn<int>("reads"); // -1: the import fails as too large
        QTest::addColumn<bool>("opens");
        // Without a total, 64 records of 16 MB each took 1 GB.
        QTest::newRow("past the budget") << 16 << 64 << 64 << 1 << false;
        QTest::newRow("three records under the budget") << 4 << 3 << 64 << 1 << true;
        // 4 records of 4 MB come to exactly 16 MB, which is still allowed.
        QTest::newRow("exactly the budget") << 4 << 4 << 16 << 1 << true;
        // 8 MB cannot fit into 4 MB, so the file is refused without being read, hence 0 reads.
        QTest::newRow("one record, file larger than the budget") << 8 << 1 << 4 << 0 << false;
    }

    void oneFileNamedByManyRecords()
    {
        QFETCH(int, entryMB);
        QFETCH(int, records);
        QFETCH(int, budgetMB);
        QFETCH(int, reads);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        // Noise keeps the entry near its full size in the zip, so it cannot be refused for
        // inflating too much.
        const QByteArray big = legacy::noise(entryMB * kMB);
        QCOMPARE(writePackage(path, sharedFileLesson(records), {{QStringLiteral("big.bin"), big}}), QString());

        Original original;
        LessonImporter importer(&original.document, nullptr, kBoard);
        importer.setSizeBudget(budgetMB * kMB);
        // Resetting after the package is built keeps the memory used for building it out of the
        // growth; `big` is still held and so is part of the starting value.
        QVERIFY(peakmemory::reset());
        const qint64 before = peakmemory::peak();
        const bool ok = importer.importLessonPackage(path);
        const qint64 growth = peakmemory::peak() - before;
        QCOMPARE(ok, opens);
        QCOMPARE(importer.filesRead(), reads);
        QCOMPARE(importer.isTooLarge(), !opens);
        // Checked before the outcome is told apart, since the database must be gone after success
        // and failure alike.
        QVERIFY(leftInTemp().isEmpty());
        // The file is held once, whatever the number of records naming it.
        QVERIFY2(growth < (budgetMB + 2 * entryMB + 150) * kMB,
                 qPrintable(QStringLiteral("peak grew by %1 MB").arg(growth / kMB)));
        if (!opens) {
            QVERIFY2(importer.errorString().contains(QStringLiteral("lesson is too large")),
                     qPrintable(importer.errorString()));
            QVERIFY(original.unchanged());
            return;
        }
        // The lesson's two sheets replace the document's single page, so the pictures are on page
        // 1.
        QCOMPARE(original.document.pageCount(), 2);
        const QList<ShapePtr> shapes = original.document.pageAt(1)->shapes();
        QCOMPARE(shapes.size(), records);
        const char *shared = nullptr;
        for (const ShapePtr &shape : shapes) {
            auto image = std::dynamic_pointer_cast<Image>(shape);
            QVERIFY(image);
            QCOMPARE(image->encodedData().size(), big.size());
            if (!shared)
                shared = image->encodedData().constData();
            // Equal addresses prove one shared buffer, where equal contents could still be
            // separate copies. For the "past the budget" row the growth bound above is 64 + 32 +
            // 150 = 246 MB, while separate copies would need 1024 MB.
            QCOMPARE(image->encodedData().constData(), shared);
        }
    }

    void webPageCardPictureIsReadWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QSize>("thumbnail");
        // 2000 x 1000 shrinks to 640 x 320, keeping its 2:1 shape.
        QTest::newRow("a large picture, decoded to card size") << legacy::png(QSize(2000, 1000), Qt::green)
                                                               << QSize(640, 320);
        // At 4 bytes a pixel the declared size would take 14.4 GB. The import still succeeds and
        // the card keeps its title; only the thumbnail is absent.
        QTest::newRow("a picture declaring 60000 x 60000 pixels") << pngHeader(60000, 60000) << QSize();
    }

    void webPageCardPictureIsReadWithinBounds()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QSize, thumbnail);
        QStringList statements = legacy::schema();
        statements << QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u', 'L', 1)")
                   << QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")
                   << legacy::content(1, 1, QStringLiteral("WEBSITE"), QString(), QString(),
                                      QStringLiteral("Filepath=*card.png"), QStringLiteral("Title=Kelp"), 1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        QCOMPARE(writePackage(path, statements, {{QStringLiteral("card.png"), picture}}), QString());
        Document document;
        LessonImporter importer(&document, nullptr, kBoard);
        QVERIFY2(importer.importLessonPackage(path), qPrintable(importer.errorString()));
        // value(0) gives a null pointer when the page is empty, so the check below fails instead
        // of reading out of range.
        auto card = std::dynamic_pointer_cast<WebPageSummary>(document.pageAt(0)->shapes().value(0));
        QVERIFY(card);
        QCOMPARE(card->title(), QStringLiteral("Kelp"));
        // A null image reports 0 x 0 while QSize() is -1 x -1, so the null case is mapped to
        // compare equal.
        QCOMPARE(card->thumbnail().isNull() ? QSize() : card->thumbnail().size(), thumbnail);
    }

    void databaseWithItsOwnSql_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("error"); // empty: the lesson opens
        const QStringList tables = legacy::schema();
        const QStringList rows{QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u', 'L', 1)"),
                               QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")};
        // Swaps one statement of the schema by its index: 1 is Lesson, 2 is Sheet and 3 is
        // Content.
        const auto with = [&tables](int replaced, const QString &statement) {
            QStringList s = tables;
            s[replaced] = statement;
            return s;
        };
        // Creating a view does not run its query, so the package is written at once; only reading
        // from Lesson would never end. No rows are added, as SQLite refuses plain inserts into a
        // view.
        QTest::newRow("Lesson a view that never ends")
            << with(1, QStringLiteral("CREATE VIEW Lesson AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                      "SELECT i + 1 FROM n) SELECT i AS Id, 1 AS CategoryId, 'u' AS UUID, "
                                      "'L' AS Name, i AS [Order] FROM n"))
            << "“Lesson” is a view";
        // SQLite ignores letter case in table names, so "sheet" answers a query on Sheet. The
        // error shows the name as it was created.
        QTest::newRow("Sheet a view, named in other letters")
            << (with(2, QStringLiteral("CREATE VIEW sheet AS SELECT 1 AS Id, 1 AS LessonId, '' AS Background, "
                                       "1 AS [Order]"))
                << rows.first())
            << "“sheet” is a view";
        // The trigger is harmless and no Content row is inserted, so its mere presence must be
        // enough for refusal.
        QTest::newRow("trigger on Content")
            << (tables + rows
                << QStringLiteral("CREATE TRIGGER grow AFTER INSERT ON Content BEGIN SELECT 1; END"))
            << "has a trigger";
        // Such a column is computed when read: each row would yield 100 MB while taking almost no
        // room in the file. The table has no rows, so the declaration alone must be refused.
        QTest::newRow("computed column in Content")
            << with(3, QStringLiteral("CREATE TABLE Content (Id INTEGER, SheetId INTEGER, Type TEXT, "
                                      "Transform TEXT, Style TEXT, Content TEXT, ExtraParams TEXT, [Order] INTEGER, "
                                      "Big BLOB AS (zeroblob(100000000)))"))
            << "computed column";
        // Needs an SQLite built with FTS4; without it the CREATE fails and the row stops at
        // writePackage.
        QTest::newRow("Content a virtual table")
            << (with(3, QStringLiteral("CREATE VIRTUAL TABLE Content USING fts4(Id, SheetId, Type, Transform, "
                                       "Style, Body, ExtraParams)"))
                << rows)
            << "virtual table";
        // Views beside the four tables are allowed, so the check must not refuse a database just
        // for having one.
        QTest::newRow("a view of another name") << (tables + rows << QStringLiteral("CREATE VIEW Notes AS SELECT 1"))
                                                << "";
    }

    void databaseWithItsOwnSql()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        QCOMPARE(writePackage(path, statements), QString());

        Original original;
        LessonImporter importer(&original.document, nullptr, kBoard);
        const bool ok = importer.importLessonPackage(path);
        QVERIFY(leftInTemp().isEmpty());
        if (error.isEmpty()) {
            QVERIFY2(ok, qPrintable(importer.errorString()));
            QCOMPARE(original.document.pageCount(), 1);
            return;
        }
        QVERIFY(!ok);
        // Both parts are needed: the general message alone would also pass if the database were
        // refused for another reason.
        QVERIFY2(importer.errorString().contains(QStringLiteral("database is damaged"))
                     && importer.errorString().contains(error),
                 qPrintable(importer.errorString()));
        QVERIFY(original.unchanged());
    }

    void longStatementsAreAborted()
    {
        // A lesson of ordinary tables whose contents take more steps to read
        // than a statement may.
        QStringList statements = legacy::schema();
        // One recursive statement fills 5000 Content rows. Their order runs from 4999 down to 0,
        // the reverse of how they were inserted.
        statements << QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u', 'L', 1)")
                   << QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")
                   << QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                     "INSERT INTO Content SELECT i, 1, 'SHAPE', '', '', 'Vertices=[(0,0),(5,5)]', '', "
                                     "5000 - i FROM n");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        QCOMPARE(writePackage(path, statements), QString());

        // The limit is static and so shared by all importers. It is put back before the first
        // check, because a failing QVERIFY returns at once and would leave later tests with the
        // low limit.
        const qint64 limit = LessonImporter::statementStepLimit();
        // 20000 steps for 5000 rows leaves only 4 a row.
        LessonImporter::setStatementStepLimit(20000);
        Original original;
        LessonImporter importer(&original.document, nullptr, kBoard);
        const bool ok = importer.importLessonPackage(path);
        LessonImporter::setStatementStepLimit(limit);
        QVERIFY(!ok);
        QVERIFY2(importer.errorString().contains(QStringLiteral("database is damaged"))
                     && importer.errorString().contains(QStringLiteral("takes too long")),
                 qPrintable(importer.errorString()));
        QVERIFY(original.unchanged());
        QVERIFY(leftInTemp().isEmpty());

        // Within the usual limit the same lesson opens whole.
        LessonImporter again(&original.document, nullptr, kBoard);
        // Importing into the same document also shows that the aborted attempt left it usable.
        QVERIFY2(again.importLessonPackage(path), qPrintable(again.errorString()));
        QCOMPARE(original.document.pageAt(0)->shapes().size(), 5000);
    }
};

QTEST_MAIN(TestLegacyHostilePackages)
#include "TestLegacyHostilePackages.moc"
