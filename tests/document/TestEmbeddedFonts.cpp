#include "document/ArchiveContext.h"
#include "document/EmbeddedFonts.h"
#include "app/FontFiles.h"
#include "tests/TestFolders.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

namespace {

// Two faces of the family "Kelpa Fixture Sans" (see fixtures/README).
const QString kFamily = QStringLiteral("Kelpa Fixture Sans");

QString fixturePath(const QString &name)
{
    return TestFolders::source(QStringLiteral("fixtures/") + name);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QFont fixtureFont(bool bold, int pointSize = 12)
{
    QFont font(kFamily, pointSize);
    font.setBold(bold);
    return font;
}

// Saves a lesson package that holds only what the font embedding writes.
bool saveFonts(const QString &path, const QList<QFont> &fonts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    {
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        for (const QFont &font : fonts)
            registerDocumentFont(save.context(), font);
        writeEmbeddedFonts(save.context());
        if (!save.context()->fontsToEmbed.isEmpty() || save.context()->failed())
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// Writes a package by hand, the way a damaged or hostile one could look.
bool writePackage(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first), nullptr, 0, Z_DEFLATED, 1))
            return false;
        file.write(entry.second);
        file.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

QStringList entryNames(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    QStringList names = zip.getFileNameList();
    names.sort();
    return names;
}

QByteArray entryBytes(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject familyList(const QString &path)
{
    return QJsonDocument::fromJson(entryBytes(path, QStringLiteral("fonts/family_files.json"))).object();
}

QByteArray familyListJson(const QString &family, const QStringList &names)
{
    return QJsonDocument(QJsonObject{{family, QJsonArray::fromStringList(names)}}).toJson();
}

// Runs the probe in a fresh process and returns its key=value answers.
QMap<QString, QString> probe(const QStringList &args, const QString &tempDir = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!tempDir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tempDir);
        process.setProcessEnvironment(env);
    }
    process.start(TestFolders::program(QStringLiteral("kl_lesson_font_probe")), args);
    QMap<QString, QString> answers;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return answers;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            answers.insert(line.left(eq), line.mid(eq + 1));
    }
    answers.insert(QStringLiteral("exit"), QString::number(process.exitCode()));
    return answers;
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

using Entries = QList<QPair<QString, QByteArray>>;
Q_DECLARE_METATYPE(Entries)

/// Fonts that travel inside lesson packages: which are embedded, under which
/// names, and what another computer installs from them.
class TestEmbeddedFonts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nonStandardFamilyTravelsToAFreshProcess();
    void nothingEmbeddableWritesAnEmptyList_data();
    void nothingEmbeddableWritesAnEmptyList();
    void sameFileNameInTwoFoldersGetsTwoEntries();
    void openingInstallsOnlyWhatIsSafeAndMissing_data();
    void openingInstallsOnlyWhatIsSafeAndMissing();
    void richTextRegistersTheFontsOfItsRuns();
    void nothingHappensWithoutARunningOperation();

private:
    int addFont(const QString &path);

    QTemporaryDir *m_dir = nullptr;
    QList<int> m_fontIds;
};

void TestEmbeddedFonts::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // The test families must come from this test alone.
    QVERIFY(!QFontDatabase().families().contains(kFamily));
}

void TestEmbeddedFonts::cleanup()
{
    for (int id : qAsConst(m_fontIds))
        QFontDatabase::removeApplicationFont(id);
    m_fontIds.clear();
    delete m_dir;
    m_dir = nullptr;
}

int TestEmbeddedFonts::addFont(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id >= 0)
        m_fontIds.append(id);
    return id;
}

void TestEmbeddedFonts::nonStandardFamilyTravelsToAFreshProcess()
{
    // Given the two faces of a family that is not standard, installed from files.
    const QString regularPath = fixturePath(QStringLiteral("KelpaFixture-Regular.ttf"));
    const QString boldPath = fixturePath(QStringLiteral("KelpaFixture-Bold.ttf"));
    QVERIFY(addFont(regularPath) >= 0);
    QVERIFY(addFont(boldPath) >= 0);
    QCOMPARE(lookupFontFile(fixtureFont(false)), QFileInfo(regularPath).absoluteFilePath());
    QCOMPARE(lookupFontFile(fixtureFont(true)), QFileInfo(boldPath).absoluteFilePath());

    // When a lesson whose text uses them and two standard families is saved
    // (the regular face in two sizes: two fonts, one file).
    QFont dejaVuBold(QStringLiteral("DejaVu Sans"));
    dejaVuBold.setBold(true);
    const QString lesson = m_dir->filePath(QStringLiteral("fonts.klp"));
    QVERIFY(saveFonts(lesson, {fixtureFont(false), fixtureFont(false, 30), fixtureFont(true),
                               QFont(QStringLiteral("DejaVu Sans")), dejaVuBold}));

    // Then both files of the family travel, and nothing of the standard ones.
    QCOMPARE(entryNames(lesson), (QStringList{"fonts/KelpaFixture-Bold.ttf", "fonts/KelpaFixture-Regular.ttf",
                                              "fonts/family_files.json"}));
    QCOMPARE(entryBytes(lesson, QStringLiteral("fonts/KelpaFixture-Regular.ttf")), fileBytes(regularPath));
    QCOMPARE(entryBytes(lesson, QStringLiteral("fonts/KelpaFixture-Bold.ttf")), fileBytes(boldPath));
    QCOMPARE(familyList(lesson),
             (QJsonObject{{kFamily, QJsonArray{"KelpaFixture-Bold.ttf", "KelpaFixture-Regular.ttf"}}}));

    // And another process, which has never seen the family, can use it after
    // opening the lesson, and embeds it again when it saves the lesson.
    const QString resaved = m_dir->filePath(QStringLiteral("resaved.klp"));
    const QMap<QString, QString> answers = probe({QStringLiteral("resave"), lesson, resaved, kFamily});
    QCOMPARE(answers.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(answers.value(QStringLiteral("before")), QStringLiteral("0"));
    QCOMPARE(answers.value(QStringLiteral("after")), QStringLiteral("1"));
    QCOMPARE(answers.value(QStringLiteral("matched")), kFamily);
    QCOMPARE(answers.value(QStringLiteral("styles")), QStringLiteral("Bold,Regular"));
    QCOMPARE(answers.value(QStringLiteral("saved")), QStringLiteral("1"));
    QCOMPARE(entryNames(resaved), entryNames(lesson));
    QCOMPARE(entryBytes(resaved, QStringLiteral("fonts/KelpaFixture-Regular.ttf")), fileBytes(regularPath));
    QCOMPARE(entryBytes(resaved, QStringLiteral("fonts/KelpaFixture-Bold.ttf")), fileBytes(boldPath));
    QCOMPARE(familyList(resaved), familyList(lesson));
}

void TestEmbeddedFonts::nothingEmbeddableWritesAnEmptyList_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::newRow("standard families only") << QStringList{"DejaVu Sans", "Liberation Serif", "Noto Sans"};
    QTest::newRow("family that is not installed") << QStringList{"No Such Family 4711"};
    // fontconfig answers Arial with Liberation Sans: not Arial's file.
    QTest::newRow("substituted family") << QStringList{"Arial"};
    QTest::newRow("no text at all") << QStringList{};
}

void TestEmbeddedFonts::nothingEmbeddableWritesAnEmptyList()
{
    QFETCH(QStringList, families);
    QList<QFont> fonts;
    for (const QString &family : families)
        fonts.append(QFont(family));
    const QString lesson = m_dir->filePath(QStringLiteral("plain.klp"));
    QVERIFY(saveFonts(lesson, fonts));
    QCOMPARE(entryNames(lesson), QStringList{"fonts/family_files.json"});
    const QJsonDocument list = QJsonDocument::fromJson(entryBytes(lesson, QStringLiteral("fonts/family_files.json")));
    QVERIFY(list.isObject());
    QVERIFY(list.object().isEmpty());
}

void TestEmbeddedFonts::sameFileNameInTwoFoldersGetsTwoEntries()
{
    // Given the regular and the bold face under the same file name in two folders.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("a")) && QDir(m_dir->path()).mkpath(QStringLiteral("b")));
    const QString regularCopy = m_dir->filePath(QStringLiteral("a/Fixture.ttf"));
    const QString boldCopy = m_dir->filePath(QStringLiteral("b/Fixture.ttf"));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("KelpaFixture-Regular.ttf")), regularCopy));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("KelpaFixture-Bold.ttf")), boldCopy));
    QVERIFY(addFont(regularCopy) >= 0);
    QVERIFY(addFont(boldCopy) >= 0);

    // When both are used and saved.
    const QString lesson = m_dir->filePath(QStringLiteral("same.klp"));
    QVERIFY(saveFonts(lesson, {fixtureFont(true), fixtureFont(false)}));

    // Then each file has an entry of its own, and the list names both.
    QCOMPARE(entryNames(lesson), (QStringList{"fonts/Fixture-2.ttf", "fonts/Fixture.ttf", "fonts/family_files.json"}));
    QCOMPARE(entryBytes(lesson, QStringLiteral("fonts/Fixture.ttf")), fileBytes(regularCopy));
    QCOMPARE(entryBytes(lesson, QStringLiteral("fonts/Fixture-2.ttf")), fileBytes(boldCopy));
    QCOMPARE(familyList(lesson), (QJsonObject{{kFamily, QJsonArray{"Fixture.ttf", "Fixture-2.ttf"}}}));

    // And another computer gets both faces.
    const QMap<QString, QString> answers = probe({QStringLiteral("load"), lesson, kFamily});
    QCOMPARE(answers.value(QStringLiteral("after")), QStringLiteral("1"));
    QCOMPARE(answers.value(QStringLiteral("styles")), QStringLiteral("Bold,Regular"));
}

void TestEmbeddedFonts::openingInstallsOnlyWhatIsSafeAndMissing_data()
{
    const QByteArray regular = fileBytes(fixturePath(QStringLiteral("KelpaFixture-Regular.ttf")));
    const QByteArray bold = fileBytes(fixturePath(QStringLiteral("KelpaFixture-Bold.ttf")));
    QVERIFY(!regular.isEmpty() && !bold.isEmpty());
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("styles");

    QTest::newRow("good package") << Entries{{"fonts/family_files.json", familyListJson(kFamily, {"R.ttf"})},
                                             {"fonts/R.ttf", regular}}
                                  << "Regular";
    // The embedded file differs from what is installed: the installed one stays.
    QTest::newRow("family already installed")
        << Entries{{"fonts/family_files.json", familyListJson("DejaVu Sans", {"R.ttf"})}, {"fonts/R.ttf", regular}}
        << "";
    QTest::newRow("names with folders are refused")
        << Entries{{"fonts/family_files.json",
                    familyListJson(kFamily, {"../../kl-evil.ttf", "..\\kl-evil.ttf", "sub/R.ttf", ".."})},
                   {"fonts/../../kl-evil.ttf", regular},
                   {"fonts/..\\kl-evil.ttf", regular},
                   {"fonts/sub/R.ttf", regular}}
        << "";
    QTest::newRow("bad and missing names are skipped, the rest installs")
        << Entries{{"fonts/family_files.json", familyListJson(kFamily, {"../B.ttf", "gone.ttf", "B.ttf"})},
                   {"fonts/../B.ttf", regular},
                   {"fonts/B.ttf", bold}}
        << "Bold";
    // A real font followed by 64 MiB of padding still loads in FreeType: only
    // the size cap keeps it out.
    QTest::newRow("oversized font entry")
        << Entries{{"fonts/family_files.json", familyListJson(kFamily, {"huge.ttf"})},
                   {"fonts/huge.ttf", regular + QByteArray(int(kMaxEmbeddedFontSize), '\0')}}
        << "";
    QTest::newRow("family list is not JSON")
        << Entries{{"fonts/family_files.json", "{\"Kelpa Fixture Sans\": [\"R.ttf\""}, {"fonts/R.ttf", regular}}
        << "";
    QTest::newRow("entry is not a font")
        << Entries{{"fonts/family_files.json", familyListJson(kFamily, {"R.ttf"})}, {"fonts/R.ttf", "not a font"}}
        << "";
}

void TestEmbeddedFonts::openingInstallsOnlyWhatIsSafeAndMissing()
{
    QFETCH(Entries, entries);
    QFETCH(QString, styles);
    const QString lesson = m_dir->filePath(QStringLiteral("crafted.klp"));
    QVERIFY(writePackage(lesson, entries));
    // The fresh process gets a temporary folder of its own: whatever the
    // names say, nothing may appear in it or next to it.
    const QString sandbox = m_dir->filePath(QStringLiteral("sandbox"));
    const QString tempDir = sandbox + QStringLiteral("/one/two/tmp");
    QVERIFY(QDir().mkpath(tempDir));

    const QMap<QString, QString> answers = probe({QStringLiteral("load"), lesson, kFamily}, tempDir);
    QCOMPARE(answers.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(answers.value(QStringLiteral("before")), QStringLiteral("0"));
    QCOMPARE(answers.value(QStringLiteral("after")), styles.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(answers.value(QStringLiteral("styles")), styles);
    QCOMPARE(filesUnder(sandbox), QStringList());
    QCOMPARE(filesUnder(m_dir->path()), QStringList{lesson});
}

void TestEmbeddedFonts::richTextRegistersTheFontsOfItsRuns()
{
    // Given a text box whose text mixes the family in bold and regular with a
    // standard family.
    QVERIFY(addFont(fixturePath(QStringLiteral("KelpaFixture-Regular.ttf"))) >= 0);
    QVERIFY(addFont(fixturePath(QStringLiteral("KelpaFixture-Bold.ttf"))) >= 0);
    QTextDocument text;
    text.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    text.setHtml(QStringLiteral("<p>plain <span style=\"font-family:'Kelpa Fixture Sans'\">regular"
                                "<b>bold</b></span></p>"));

    // When its fonts are registered during a save.
    const QString lesson = m_dir->filePath(QStringLiteral("text.klp"));
    QuaZip zip(lesson);
    QVERIFY(zip.open(QuaZip::mdCreate));
    {
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        registerTextDocumentFonts(save.context(), text);
        QStringList families;
        for (const QFont &font : qAsConst(save.context()->fontsToEmbed))
            families.append(font.family() + (font.bold() ? QStringLiteral(" bold") : QString()));
        families.sort();
        families.removeDuplicates();
        QCOMPARE(families, (QStringList{"DejaVu Sans", "Kelpa Fixture Sans", "Kelpa Fixture Sans bold"}));
        writeEmbeddedFonts(save.context());
    }
    zip.close();

    // Then both faces of the family are embedded.
    QCOMPARE(familyList(lesson),
             (QJsonObject{{kFamily, QJsonArray{"KelpaFixture-Bold.ttf", "KelpaFixture-Regular.ttf"}}}));
}

void TestEmbeddedFonts::nothingHappensWithoutARunningOperation()
{
    registerDocumentFont(nullptr, fixtureFont(false));
    writeEmbeddedFonts(nullptr);
    openArchiveForReading(nullptr, nullptr);
    closeArchiveForReading(nullptr);

    // A load does not collect fonts, and a save does not install them.
    QuaZip zip(m_dir->filePath(QStringLiteral("x.klp")));
    QVERIFY(zip.open(QuaZip::mdCreate));
    ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
    openArchiveForReading(save.context(), nullptr);
    QCOMPARE(save.context()->currentArchive, &zip);
    registerDocumentFont(save.context(), fixtureFont(false));
    registerDocumentFont(save.context(), fixtureFont(false));
    QCOMPARE(save.context()->fontsToEmbed.size(), 1);
}

QTEST_MAIN(TestEmbeddedFonts)
#include "TestEmbeddedFonts.moc"
