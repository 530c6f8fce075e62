// Reading what a legacy content record refers to: encoded values and the
// embedded file, from a legacy package or from a lesson's media folder.

#include "LegacyFixture.h"

#include "document/LegacyContentItem.h"
#include "importexport/LegacyContentReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Checks LegacyContentReader from single values up to whole files: how an entry's value is
// decoded, which file names are accepted, and which bytes fileData returns for a content record.
// QtTest calls a _data slot first and then runs the test of the same name once per row, so column
// names and types must match the QFETCH lines. Tests that need files build them afresh in a
// temporary folder, as a package, a media folder or both, and a source column picks what the
// reader is given.
class TestLegacyContentReader : public QObject
{
    Q_OBJECT

private slots:
    void decodesEncodedValues_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        // The leading star marks the rest as plain text, so only the star is dropped.
        QTest::newRow("literal after a star") << "Filepath=*photo 1.png" << "photo 1.png";
        // Without a star the value is base64 of UTF-8: "Bär.png" is stored as "QsOkci5wbmc=". Its
        // padding is an equals sign too, so only the first one may end the entry's name.
        QTest::newRow("base64 of utf-8") << QStringLiteral("Filepath=") + legacy::base64(QStringLiteral("Bär.png"))
                                         << QStringLiteral("Bär.png");
        // "*x" is stored as "Kng=". The star appears only after decoding, so the check for it must
        // look at the stored text, or "x" would come out.
        QTest::newRow("star inside base64 text stays") << "Filepath=" + legacy::base64("*x") << "*x";
        QTest::newRow("no value") << "Filepath=" << "";
    }

    void decodesEncodedValues()
    {
        QFETCH(QString, entry);
        QFETCH(QString, value);
        QCOMPARE(LegacyContentReader::propertyValue(QStringLiteral("Filepath"), entry), value);
    }

    void keepsNamesInsideTheirFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "a.png" << true;
        QTest::newRow("sub-folder") << "sub/a.png" << true;
        // Two dots are a step up only when they form a whole path part.
        QTest::newRow("dots in a name") << "a..b.png" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << "../a.png" << false;
        // One step down and two up ends above the folder, so checking only how a name begins would
        // miss it.
        QTest::newRow("parent further in") << "sub/../../a.png" << false;
        // Backslashes count as separators here even on systems where they are ordinary characters
        // in a name.
        QTest::newRow("windows parent") << "sub\\..\\..\\a.png" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("drive") << "C:\\secret.png" << false;
        QTest::newRow("root of a drive") << "\\secret.png" << false;
    }

    void keepsNamesInsideTheirFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(LegacyContentReader::isSafeFileName(name), safe);
    }

    // `where` is the path expected in item.filePath, which is set for missing and refused files
    // too, while `bytes` is then empty. "<media>" stands for the folder, whose path is known only
    // once the test runs.
    void readsTheEmbeddedFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::newRow("package entry") << "package" << "Filepath=*a.png" << QByteArray("package a") << "files/a.png";
        QTest::newRow("package, base64 name")
            << "package" << "Vertices=[];Filepath=" + legacy::base64("a.png") << QByteArray("package a")
            << "files/a.png";
        QTest::newRow("package, missing entry") << "package" << "Filepath=*b.png" << QByteArray() << "files/b.png";
        QTest::newRow("package, name leaving files/")
            << "package" << "Filepath=*../outside.png" << QByteArray() << "files/../outside.png";
        QTest::newRow("folder file") << "folder" << " Filepath=*a.png " << QByteArray("folder a") << "<media>a.png";
        QTest::newRow("folder, missing file") << "folder" << "Filepath=*b.png" << QByteArray() << "<media>b.png";
        // Followed literally, this path reaches an existing file, so empty bytes mean the name was
        // refused, not that nothing was found.
        QTest::newRow("folder, name leaving it")
            << "folder" << "Filepath=*../outside.png" << QByteArray() << "<media>../outside.png";
        // b.png does not exist, so taking the first entry would give no bytes and a path ending in
        // b.png.
        QTest::newRow("last entry wins") << "folder" << "Filepath=*b.png;Filepath=*a.png" << QByteArray("folder a")
                                         << "<media>a.png";
        QTest::newRow("no import running") << "none" << "Filepath=*a.png" << QByteArray() << "a.png";
        QTest::newRow("no file named") << "folder" << "Text=abc" << QByteArray() << "";
    }

    void readsTheEmbeddedFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, content);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString media = dir.filePath(QStringLiteral("media")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(media));
        // Both sources hold an a.png with different text, so the bytes tell which one was read.
        QFile a(media + QStringLiteral("a.png"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("folder a");
        a.close();
        QFile outside(dir.filePath(QStringLiteral("outside.png")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
        outside.close();
        const QString zipPath = dir.filePath(QStringLiteral("lesson.klx"));
        QVERIFY(writeZip(zipPath, {{QStringLiteral("lesson.s3db"), QByteArray("db")},
                                           {QStringLiteral("files/a.png"), QByteArray("package a")},
                                           {QStringLiteral("outside.png"), QByteArray("secret")}}));
        QuaZip package(zipPath);
        QVERIFY(package.open(QuaZip::mdUnzip));

        LegacyContentItem item;
        item.content = content;
        // At most one source is set; "none" leaves the package null and the folder empty.
        LegacyContentReader reader(source == QLatin1String("package") ? &package : nullptr,
                                   source == QLatin1String("folder") ? media : QString());
        const QByteArray read = reader.fileData(item);
        QCOMPARE(read, bytes);
        QCOMPARE(item.filePath, QString(where).replace(QStringLiteral("<media>"), media));
    }

    // `handedOut` adds a file's size at each naming, even when the bytes are shared, while `reads`
    // counts a file once. With a.bin of 4000 bytes and b.bin of 3000, the names a, b, a give 4000
    // + 3000 + 4000 = 11000 from 2 reads.
    void sharesFilesWithinTheBudget_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("reads");
        QTest::addColumn<qint64>("handedOut");
        QTest::addColumn<bool>("over");
        for (const QString &source : {QStringLiteral("package"), QStringLiteral("folder")}) {
            const auto row = [&source](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(source + QStringLiteral(", ") + QLatin1String(name))) << source;
            };
            row("one file named three times") << QStringList{"a", "a", "a"} << qint64(20000) << 1 << qint64(12000)
                                               << false;
            row("two files") << QStringList{"a", "b", "a"} << qint64(20000) << 2 << qint64(11000) << false;
            // Three namings hand out 12000 bytes. The fourth would make 16000, over 15000, so it
            // gets nothing and the total stays at 12000.
            row("the fourth naming passes the budget")
                << QStringList{"a", "a", "a", "a", "a"} << qint64(15000) << 1 << qint64(12000) << true;
            row("a file larger than the budget is never read")
                << QStringList{"a"} << qint64(3999) << 0 << qint64(0) << true;
            row("missing files cost nothing") << QStringList{"c", "c"} << qint64(10) << 0 << qint64(0) << false;
        }
    }

    void sharesFilesWithinTheBudget()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, names);
        QFETCH(qint64, budget);
        QFETCH(int, reads);
        QFETCH(qint64, handedOut);
        QFETCH(bool, over);
        QTemporaryDir dir;
        const QString media = dir.filePath(QStringLiteral("media")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(media));
        // Noise hardly compresses, so the budget is what limits these files and not their
        // compression; the two seeds give them different bytes.
        const QMap<QString, QByteArray> files{{QStringLiteral("a.bin"), legacy::noise(4000, 1)},
                                              {QStringLiteral("b.bin"), legacy::noise(3000, 2)}};
        QMap<QString, QByteArray> entries;
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile file(media + it.key());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
            entries.insert(QStringLiteral("files/") + it.key(), it.value());
        }
        const QString zipPath = dir.filePath(QStringLiteral("lesson.klx"));
        QVERIFY(writeZip(zipPath, entries));
        QuaZip package(zipPath);
        QVERIFY(package.open(QuaZip::mdUnzip));

        LegacyContentReader reader(source == QLatin1String("package") ? &package : nullptr,
                                   source == QLatin1String("folder") ? media : QString(), budget);
        // Keeping the arrays keeps their buffers alive, so equal addresses below mean sharing and
        // not freed memory used again.
        QList<QByteArray> handed;
        for (const QString &name : names) {
            LegacyContentItem item;
            item.content = QStringLiteral("Filepath=*%1.bin").arg(name);
            handed << reader.fileData(item);
        }
        QCOMPARE(reader.filesRead(), reads);
        QCOMPARE(reader.bytesHandedOut(), handedOut);
        QCOMPARE(reader.overBudget(), over);
        // What was handed out is the file, and every naming shares one copy.
        const char *shared = nullptr;
        for (int i = 0; i < names.size(); ++i) {
            // Missing files and those past the budget come back empty; the totals above account
            // for them.
            if (handed[i].isEmpty())
                continue;
            QCOMPARE(handed[i], files.value(names[i] + QStringLiteral(".bin")));
            if (names[i] == QLatin1String("a")) {
                if (!shared)
                    shared = handed[i].constData();
                QCOMPARE(handed[i].constData(), shared);
            }
        }
    }

    void refusesOversizedEntries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        const QByteArray noise = legacy::noise(5000);
        // The limit is inclusive: 5000 bytes pass at 5000 and fail at 4999.
        QTest::newRow("within the limit") << noise << qint64(5000) << true;
        QTest::newRow("over the limit") << noise << qint64(4999) << false;
        // The 200000 bytes are well under the limit of 1000000, so the refusal must come from how
        // far the entry inflates.
        QTest::newRow("inflates like a zip bomb") << QByteArray(200000, 'x') << qint64(1000000) << false;
        // An empty entry is a success, so callers must tell failure by the return value and not by
        // empty bytes.
        QTest::newRow("empty") << QByteArray() << qint64(10) << true;
    }

    void refusesOversizedEntries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString zipPath = dir.filePath(QStringLiteral("lesson.klx"));
        QVERIFY(writeZip(zipPath, {{QStringLiteral("files/entry.bin"), bytes}}));
        QuaZip package(zipPath);
        QVERIFY(package.open(QuaZip::mdUnzip));
        // readCurrentEntry takes the entry the package is positioned on, so one must be selected
        // first.
        QVERIFY(package.setCurrentFile(QStringLiteral("files/entry.bin")));
        // Starting with old content shows that the output is replaced even on failure or for an
        // empty entry.
        QByteArray got("stale");
        QCOMPARE(LegacyContentReader::readCurrentEntry(&package, limit, &got), read);
        QCOMPARE(got, read ? bytes : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestLegacyContentReader)
#include "TestLegacyContentReader.moc"
