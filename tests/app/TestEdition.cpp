#include "app/Edition.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

// A global whose destructor runs after main: the edition must still be there.
struct ReadsEditionAtExit
{
    ~ReadsEditionAtExit()
    {
        if (!edition || edition->productName().isEmpty()) {
            std::fputs("edition gone before other globals\n", stderr);
            std::_Exit(1);
        }
    }
} readsEditionAtExit;

class EditionTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Edition") == 0 && qstrcmp(sourceText, "Kelpa Lumo") == 0)
            return QStringLiteral("Kelpa Lumo (Schule)");
        if (qstrcmp(context, "Edition") == 0 && qstrcmp(sourceText, "Groups") == 0)
            return QStringLiteral("Gruppen");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestEdition : public QObject
{
    Q_OBJECT

private slots:
    void educationEditionAnswers()
    {
        QVERIFY(edition);
        QCOMPARE(edition->metaObject()->className(), "Edition");
        QCOMPARE(edition->productName(), QStringLiteral("Kelpa Lumo"));
        QCOMPARE(edition->loadingLessonText().arg("Maths"), QStringLiteral("Loading lesson Maths"));
        QCOMPARE(edition->savingLessonText().arg("Maths"), QStringLiteral("Saving lesson Maths"));
        QCOMPARE(edition->googleDriveDownloadText().arg("M"), QStringLiteral("Downloading lesson M from Google Drive"));
        QCOMPARE(edition->googleDriveUploadText().arg("M"), QStringLiteral("Uploading lesson M to Google Drive"));
        QCOMPARE(edition->oneDriveDownloadText().arg("M"), QStringLiteral("Downloading lesson M from OneDrive"));
        QCOMPARE(edition->oneDriveUploadText().arg("M"), QStringLiteral("Uploading lesson M to OneDrive"));
        QCOMPARE(edition->groupsLabel(), QStringLiteral("Groups"));
        QCOMPARE(edition->groupNameLabel(), QStringLiteral("Group name:"));
        QCOMPARE(edition->membersLabel(), QStringLiteral("Members"));
        QCOMPARE(edition->memberDetailsLabel(), QStringLiteral("Member details"));
        QCOMPARE(edition->memberNameLabel(), QStringLiteral("Member name:"));

        QVERIFY(!edition->hasSport());
        QVERIFY(!edition->hasSafetyLibrary());
        QVERIFY(!edition->hasHealth());
        QVERIFY(!edition->hasProjects());
        QCOMPARE(edition->hiddenMemberFields(), QList<int>{Edition::PlayerNumberField});
        QVERIFY(edition->safetyLibraryPassword() != nullptr);
        QCOMPARE(edition->safetyLibraryPassword()[0], '\0');
        edition->beforeShowGroups();
    }

    void installedFeatureNames_data()
    {
        QTest::addColumn<QByteArray>("ini"); // null: no file
        QTest::addColumn<int>("features");
        QTest::addColumn<QStringList>("unknown");
        const int health = Edition::HealthFeature;
        const int sport = Edition::SportFeature;
        QTest::newRow("no file") << QByteArray() << 0 << QStringList();
        QTest::newRow("no entry") << QByteArray("legacyCipherKey=7\n") << 0 << QStringList();
        QTest::newRow("sport") << QByteArray("edition=sport\n") << sport << QStringList();
        QTest::newRow("health") << QByteArray("edition=health\n") << health << QStringList();
        QTest::newRow("both") << QByteArray("edition=health,sport\n") << (health | sport) << QStringList();
        QTest::newRow("both quoted") << QByteArray("edition=\"health,sport\"\n") << (health | sport) << QStringList();
        QTest::newRow("case and spaces") << QByteArray("edition = Sport , HEALTH\n") << (health | sport) << QStringList();
        QTest::newRow("unknown beside known") << QByteArray("edition=sport,projects,\n") << sport
                                              << QStringList{"projects"};
        QTest::newRow("in a group only") << QByteArray("[GoogleDrive]\nedition=sport\n") << 0 << QStringList();
    }

    void installedFeatureNames()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, features);
        QFETCH(QStringList, unknown);
        QTemporaryDir folder;
        if (!ini.isNull()) {
            QFile file(folder.filePath(QStringLiteral("installation.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        QStringList found;
        QCOMPARE(Edition::featuresInstalledIn(folder.path(), &found), features);
        QCOMPARE(found, unknown);
        // Asking does not switch anything on.
        QCOMPARE(Edition::installedFeatures(), 0);
    }

    // After the answers of the built edition: the switch holds for the rest
    // of the process.
    void installationSwitchesFeatureSetsOnForTheRun()
    {
        QTemporaryDir folder;
        const auto write = [&folder](const QByteArray &text) {
            QFile ini(folder.filePath(QStringLiteral("installation.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(text);
        };
        write("edition=sport\n");
        QCOMPARE(Edition::installedFeatures(), 0);
        QVERIFY(Edition::readInstalledFeatures(folder.path()));
        QVERIFY(edition->hasSport());
        QVERIFY(!edition->hasHealth());
        QVERIFY(!edition->hasSafetyLibrary());
        QVERIFY(!edition->hasProjects());
        // Read once: a changed file changes nothing for this run.
        write("edition=\"health,sport\"\n");
        QVERIFY(!Edition::readInstalledFeatures(folder.path()));
        QVERIFY(edition->hasSport());
        QVERIFY(!edition->hasHealth());
    }

    void textsAreTranslatedInEditionContext()
    {
        EditionTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString product = edition->productName();
        const QString groups = edition->groupsLabel();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(product, QStringLiteral("Kelpa Lumo (Schule)"));
        QCOMPARE(groups, QStringLiteral("Gruppen"));
        QCOMPARE(edition->productName(), QStringLiteral("Kelpa Lumo"));
    }
};

QTEST_GUILESS_MAIN(TestEdition)
#include "TestEdition.moc"
