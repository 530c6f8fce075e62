#include "app/Edition.h"

#include <QCoreApplication>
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
