// The legacy import context that the shapes' legacy readers ask while a
// legacy lesson package is opened.

#include "document/Document.h"
#include "importexport/LessonImporter.h"
#include "shapes/ink/Text.h"
#include "tests/ZipFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

class TestLessonImporter : public QObject
{
    Q_OBJECT

private slots:
    void packageImportSetsTheContext_data()
    {
        // In the last two rows `kind` is also the name of the archive entry to write. `error` is
        // only a part of the expected message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << "missing" << "does not exist";
        QTest::newRow("not a zip archive") << "text" << "is not a lesson package";
        QTest::newRow("no lesson database") << "empty zip" << "holds no lesson";
        QTest::newRow("damaged database") << "lesson.s3db" << "database is damaged";
        QTest::newRow("older database name, damaged") << "lessons.main.s3db" << "database is damaged";
    }

    void packageImportSetsTheContext()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a zip");
        } else if (kind == QLatin1String("empty zip")) {
            // A readable archive that holds just a picture: it opens, so the error has to come
            // from the search for a database.
            QVERIFY(writeZip(path, {{QStringLiteral("files/a.png"), QByteArray("x")}}));
        } else if (kind != QLatin1String("missing")) {
            // These are the 15 characters that begin an SQLite header, without its closing zero
            // byte or any page behind them. The entry is found under either name, so the message
            // speaks of damage and not of a missing lesson.
            QVERIFY(writeZip(path, {{kind, QByteArray("SQLite format 3")}}));
        }
        // A batch import has run before.
        LessonImporter(QSize(1920, 1080)).importLessons(dir.path() + QLatin1Char('/'));
        // The mark is read through a static call and could still be set from the row before.
        // Seeing it off here ties the true value further down to the package import.
        QVERIFY(!LessonImporter::importingLegacyPackage());

        Document document;
        const int pages = document.pageCount();
        LessonImporter importer(&document, nullptr, QSize(1920, 1080));
        QVERIFY(!importer.importLessonPackage(path));
        QVERIFY2(importer.errorString().contains(error), qPrintable(importer.errorString()));
        // Every row fails, so the lesson must have as many pages as before the import.
        QCOMPARE(document.pageCount(), pages);
        // A package import is under way from its start and stays so marked;
        // the package itself is closed again.
        QVERIFY(LessonImporter::importingLegacyPackage());
        QCOMPARE(LessonImporter::legacyPackage(), nullptr);
        QVERIFY(LessonImporter::legacyLessonFolder().isEmpty());
        QVERIFY(!Text::legacyPackageOpen());
    }

    void textBoxesSeeTheOpenPackage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        QVERIFY(writeZip(path, {{QStringLiteral("lesson.s3db"), QByteArray("SQLite format 3")}}));
        QuaZip package(path);
        QVERIFY(package.open(QuaZip::mdUnzip));
        QVERIFY(!Text::legacyPackageOpen());
        {
            // The scope publishes a pointer to a package that the test owns and has opened itself.
            // It ends at the inner brace, while `package` is still alive.
            LessonImporter::PackageScope scope(&package);
            QCOMPARE(LessonImporter::legacyPackage(), &package);
            QVERIFY(Text::legacyPackageOpen());
        }
        // Leaving the scope clears the importer's pointer and, with it, the answer that Text
        // gives.
        QCOMPARE(LessonImporter::legacyPackage(), nullptr);
        QVERIFY(!Text::legacyPackageOpen());
    }
};

QTEST_MAIN(TestLessonImporter)
#include "TestLessonImporter.moc"
