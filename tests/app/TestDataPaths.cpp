#include "app/DataPaths.h"
#include "sports/GameSettingsConfig.h"
#include "app/GlobalCleanup.h"
#include "app/RunHooks.h"
#include "online/OnlineConfig.h"
#include "app/Settings.h"
#include "app/Translation.h"
#include "tests/PeerCheck.h"
#include "tests/OwnProgramFolder.h"
#include "tests/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QtTest>

class TestDataPaths : public QObject
{
    Q_OBJECT

private:
    QString m_languages;
    QStringList m_madeFiles;

    QString nextPage() const { return QCoreApplication::translate("TestTranslation", "Next page"); }

private slots:
    void initTestCase()
    {
        // Nothing this test writes lands beside the programs the other tests run.
        QCOMPARE(QCoreApplication::applicationDirPath(), OwnProgramFolder::folder());
        // cleanupGlobals runs the upper folders' shut-down steps, as in the run.
        RunHooks::installAll();
        // Translation files are looked up beside the program: put the test's own
        // there (this test runs as a copy of itself in a folder of its own, main below).
        m_languages = QCoreApplication::applicationDirPath() + QStringLiteral("/languages/");
        QDir().mkpath(m_languages);
        const QString lrelease = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
        const QString eo = m_languages + QStringLiteral("kelpa_eo.qm");
        if (QProcess::execute(lrelease, {QStringLiteral("-silent"), TestFolders::source(QStringLiteral("data/kelpa_eo.ts")),
                                         QStringLiteral("-qm"), eo}) == 0)
            m_madeFiles << eo;
        const QString broken = m_languages + QStringLiteral("kelpa_ia.qm");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a translation file");
        m_madeFiles << broken;
    }

    void cleanupTestCase()
    {
        removeTranslation();
        for (const QString &path : m_madeFiles)
            QFile::remove(path);
    }

    void dataPathIsStableAndRecreated()
    {
        const QString path = dataPath();
        QVERIFY(path.endsWith(QLatin1Char('/')));
        QVERIFY(!path.contains(QLatin1Char('\\')));
        QVERIFY(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(QDir(path).exists());
        QCOMPARE(dataPath(), path);
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(dataPath(), path);
        QVERIFY(QDir(path).exists());
    }

    void productFolders()
    {
        QCOMPARE(documentsPath(), documentsLocation() + QStringLiteral("/Kelpa/"));
        QCOMPARE(lessonsPath(), documentsPath() + QStringLiteral("Lessons/"));
        QCOMPARE(receivedLessonsPath(), documentsPath() + QStringLiteral("Received/"));
        QCOMPARE(moviesPath(), moviesLocation() + QStringLiteral("/Kelpa/"));
        QCOMPARE(downloadsPath(), downloadLocation() + QStringLiteral("/Kelpa/"));
        QCOMPARE(homeLocation(), qEnvironmentVariable("HOME"));
        QVERIFY(!homeLocation().endsWith(QLatin1Char('/')));

        QDir(documentsPath()).removeRecursively();
        createUserFolders();
        for (const QString &folder : {lessonsPath(), receivedLessonsPath(), moviesPath(), downloadsPath()})
            QVERIFY2(QDir(folder).exists(), qPrintable(folder));
        QFile keep(lessonsPath() + QStringLiteral("lesson.kelpa"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        createUserFolders();
        QVERIFY(keep.exists());
    }

    void translationCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("en-US") << "en-US" << "en";
        QTest::newRow("de_DE") << "de_DE" << "de";
        QTest::newRow("zh-Hans-CN keeps the script") << "zh-Hans-CN" << "zh-Hans";
        QTest::newRow("nl-NL") << "nl-NL" << "nl";
        QTest::newRow("plain language") << "fr" << "fr";
    }

    void translationCodes()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(translationCode(name), code);
    }

    void settingGoesThroughTheLocaleName()
    {
        QCOMPARE(translationLocaleName(QStringLiteral("de-DE")), QStringLiteral("de_DE"));
        QCOMPARE(translationCode(translationLocaleName(QStringLiteral("de-DE"))), QStringLiteral("de"));
        QCOMPARE(translationLocaleName(QString()), QLocale::system().uiLanguages().value(0, QStringLiteral("en")));
        QCOMPARE(translationFilePath(QStringLiteral("nl")),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/languages/kelpa_nl.qm"));
    }

    void loadTranslationSwitchesLanguages()
    {
        KL_REQUIRE_PEER(m_madeFiles.contains(m_languages + QStringLiteral("kelpa_eo.qm")),
                        "lrelease is not installed");
        setUiLanguage(QStringLiteral("eo"));
        QTest::ignoreMessage(QtInfoMsg, "loading translation: eo");
        QTest::ignoreMessage(QtInfoMsg, qPrintable(translationFilePath(QStringLiteral("eo"))));
        QTest::ignoreMessage(QtInfoMsg, "translation exists");
        loadTranslation();
        QCOMPARE(nextPage(), QStringLiteral("Sekva paĝo"));

        // A language without a file goes back to the built-in texts.
        setUiLanguage(QStringLiteral("fr-FR"));
        loadTranslation();
        QCOMPARE(nextPage(), QStringLiteral("Next page"));
        QVERIFY(!hasTranslator());

        // A file that does not load installs nothing; the held translator goes at cleanup.
        setUiLanguage(QStringLiteral("eo"));
        loadTranslation();
        setUiLanguage(QStringLiteral("ia"));
        loadTranslation();
        QCOMPARE(nextPage(), QStringLiteral("Next page"));
        QVERIFY(hasTranslator());
        cleanupGlobals();
        QVERIFY(!hasTranslator());
        setUiLanguage(QString());
    }

    void cleanupReleasesTheExitObjects()
    {
        loadBookmarks();
        QVERIFY(bookmarksModel());
        const QString built = defaultGameSettings()->homeTeamName;
        defaultGameSettings()->homeTeamName = QStringLiteral("changed, never saved");
        cleanupGlobals();
        QVERIFY(!bookmarksModel());
        QCOMPARE(defaultGameSettings()->homeTeamName, built); // a fresh record after the old one went
        cleanupGlobals();
    }
};

int main(int argc, char *argv[])
{
    if (const std::optional<int> copy = OwnProgramFolder::runAsCopy(argv))
        return *copy;
    QCoreApplication app(argc, argv);
    TestDataPaths test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestDataPaths.moc"
