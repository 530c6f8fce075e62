// One reader per lesson format, chosen by the file's suffix.

#include "importexport/LessonReaders.h"

#include "document/Document.h"

#include <QtTest>

#include <QSet>

class TestLessonReaders : public QObject
{
    Q_OBJECT

private slots:
    void eachSuffixGoesToItsReader_data();
    void eachSuffixGoesToItsReader();
    void everySuffixHasOneReader();
    void unknownSuffixGivesTheReason();
};

void TestLessonReaders::eachSuffixGoesToItsReader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix"); // the suffix the chosen reader lists; empty for none
    QTest::newRow("lesson package") << "/lessons/a.klp" << "klp";
    QTest::newRow("earlier package") << "/lessons/a.klx" << "klx";
    QTest::newRow("IWB") << "/lessons/a.iwb" << "iwb";
    QTest::newRow("Notebook") << "/lessons/a.notebook" << "notebook";
    // The case of the path must not matter: "A.KLP" has to find the reader that lists "klp".
    QTest::newRow("upper case") << "/LESSONS/A.KLP" << "klp";
    QTest::newRow("mixed case") << "/lessons/a.NoteBook" << "notebook";
    // Only the part after the last dot counts, so "week.2.iwb" is looked up as "iwb" and not as
    // "2.iwb".
    QTest::newRow("two dots") << "/lessons/week.2.iwb" << "iwb";
    // A dot in a folder name gives the file no suffix.
    QTest::newRow("suffix in the folder only") << "/lessons.klp/readme" << "";
    QTest::newRow("unknown") << "/lessons/a.pdf" << "";
    // The file is named like a suffix but has no dot, so no reader may take it.
    QTest::newRow("no suffix") << "/lessons/klp" << "";
}

void TestLessonReaders::eachSuffixGoesToItsReader()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    const LessonReader *reader = lessonReaderFor(path);
    if (suffix.isEmpty()) {
        QVERIFY(!reader);
        return;
    }
    QVERIFY(reader);
    QVERIFY(reader->suffixes().contains(suffix));
}

void TestLessonReaders::everySuffixHasOneReader()
{
    QSet<QString> seen;
    for (const LessonReader *reader : lessonReaders()) {
        for (const QString &suffix : reader->suffixes()) {
            // Suffixes are listed in lower case, the form in which the rows above expect them for
            // paths of any case.
            QCOMPARE(suffix, suffix.toLower());
            // The set spans all readers, so a suffix listed twice fails whether one reader or two
            // hold it.
            QVERIFY2(!seen.contains(suffix), qPrintable(suffix));
            seen.insert(suffix);
        }
    }
    // The exact set of formats: adding or dropping a suffix means changing this line too.
    QCOMPARE(seen, (QSet<QString>{"klp", "klx", "iwb", "notebook"}));
}

void TestLessonReaders::unknownSuffixGivesTheReason()
{
    Document lesson;
    LessonReadTarget target;
    target.lesson = &lesson;
    const LessonReadResult result = readLessonFile(QStringLiteral("/lessons/a.pdf"), target);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Files of this kind are not lessons."));
    // One page is what a new document has here, so the refused file has added nothing.
    QCOMPARE(lesson.pageCount(), 1);
}

QTEST_MAIN(TestLessonReaders)
#include "TestLessonReaders.moc"
