#include "app/FileTypes.h"
#include "app/GlobalConstants.h"

#include <QSet>
#include <QtTest>

Q_DECLARE_METATYPE(FileKind)

class TestConstantTables : public QObject
{
    Q_OBJECT

private slots:
    void suffixListsAreDisjointLowerCaseAndJoined()
    {
        const QList<QStringList> kinds{documentSuffixes, imageSuffixes, videoSuffixes, audioSuffixes};
        QSet<QString> seen;
        for (const QStringList &list : kinds) {
            for (const QString &s : list) {
                QVERIFY2(s == s.toLower() && !s.startsWith('.') && !s.isEmpty(), qPrintable(s));
                QVERIFY2(!seen.contains(s), qPrintable(s + " is in two lists"));
                seen.insert(s);
            }
        }
        QCOMPARE(mediaSuffixes, documentSuffixes + imageSuffixes + videoSuffixes + audioSuffixes);
        QCOMPARE(mediaSuffixes.size(), 47);
        QCOMPARE(mediaNameFilters().size(), 47);
        QCOMPARE(mediaNameFilters().first(), QStringLiteral("*.pdf"));
        QVERIFY(!mediaNameFilters().contains("*.txt"));
        QCOMPARE(officeMimeTypes, (QStringList{pdfMimeType, docxMimeType, pptxMimeType, xlsxMimeType}));
        QVERIFY(!officeMimeTypes.contains(lessonMimeType));
    }

    void fileKindFromSuffix_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("upper-case picture") << "JPG" << FileKind::Image;
        QTest::newRow("four-letter tif") << "tiff" << FileKind::None;
        QTest::newRow("with dot") << ".PDF" << FileKind::Document;
        QTest::newRow("office") << "pptx" << FileKind::Document;
        QTest::newRow("mp4") << "mp4" << FileKind::Video;
        QTest::newRow("mks") << "mks" << FileKind::Video;
        QTest::newRow("mk3d") << "mk3d" << FileKind::Video;
        QTest::newRow("m4a") << "m4a" << FileKind::Audio;
        QTest::newRow("m4p") << "m4p" << FileKind::Audio;
        QTest::newRow("text") << "txt" << FileKind::None;
        QTest::newRow("empty") << "" << FileKind::None;
    }

    void fileKindFromSuffix()
    {
        QFETCH(QString, suffix);
        QFETCH(FileKind, kind);
        QCOMPARE(fileKindForSuffix(suffix), kind);
    }

    void recordingResolutionsListScreenThenWiderThenLarger()
    {
        QStringList labels;
        for (const auto &entry : recordingResolutions)
            labels << entry.second;
        QCOMPARE(labels, (QStringList{"(screen size)", "1920 x 1080 (16:9 aspect)", "1280 x 720 (16:9 aspect)",
                                      "1024 x 576 (16:9 aspect)", "768 x 432 (16:9 aspect)",
                                      "512 x 288 (16:9 aspect)", "640 x 480 (4:3 aspect)",
                                      "576 x 432 (4:3 aspect)", "512 x 384 (4:3 aspect)",
                                      "448 x 336 (4:3 aspect)", "384 x 288 (4:3 aspect)",
                                      "320 x 240 (4:3 aspect)"}));
        QVERIFY(recordingResolutions.count(QSize(640, 480)) == 1);

        const RecordingSizeOrder before;
        QVERIFY(before(QSize(0, 0), QSize(1920, 1080)));
        QVERIFY(!before(QSize(1920, 1080), QSize(0, 0)));
        QVERIFY(!before(QSize(0, 0), QSize(0, 0)));
        QVERIFY(before(QSize(512, 288), QSize(640, 480))); // wider ratio beats larger size
        QVERIFY(!before(QSize(640, 480), QSize(640, 480)));
    }

    void calculatorConstantsAreTheClosestDoubles()
    {
        QCOMPARE(QString::number(mathPi, 'g', 18), QStringLiteral("3.14159265358979312"));
        QCOMPARE(QString::number(mathE, 'g', 18), QStringLiteral("2.71828182845904509"));
    }
};

QTEST_GUILESS_MAIN(TestConstantTables)
#include "TestConstantTables.moc"
