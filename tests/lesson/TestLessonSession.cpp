// The lesson's life outside the window: the question on closing and the
// saved mark a save leaves.

#include "lesson/LessonSession.h"

#include "document/BackgroundCommand.h"
#include "document/Document.h"
#include "document/Page.h"

#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

void changeBackground(Document &lesson, QColor colour)
{
    const PagePtr page = lesson.pageAt(0);
    auto command = std::make_shared<BackgroundCommand>(page, &lesson);
    page->setBackground(colour);
    command->finish();
    lesson.push(command);
}

} // namespace

class TestLessonSession : public QObject
{
    Q_OBJECT

private slots:
    void closeWithPrompt_data();
    void closeWithPrompt();
    void saveNowMarksTheLessonSaved();
    void backgroundSaveMarksWhatItCopied_data();
    void backgroundSaveMarksWhatItCopied();
    void openReadsThroughTheReaderAndCountsAsSaved();

private:
    QTemporaryDir m_dir;
};

void TestLessonSession::closeWithPrompt_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveBegins");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("result");
    QTest::newRow("unmodified") << false << 0 << true << 0 << 0 << 1;
    QTest::newRow("Save") << true << 0 << true << 1 << 1 << 0;
    QTest::newRow("Save, but no save began") << true << 0 << false << 1 << 1 << 2;
    QTest::newRow("Discard") << true << 1 << true << 1 << 0 << 1;
    QTest::newRow("Cancel") << true << 2 << true << 1 << 0 << 2;
}

void TestLessonSession::closeWithPrompt()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saveBegins);
    QFETCH(int, questions);
    QFETCH(int, saves);
    QFETCH(int, result);
    Document lesson;
    LessonSession session;
    session.setLesson(&lesson);
    if (modified)
        changeBackground(lesson, Qt::red);
    int asked = 0, saved = 0;
    QCOMPARE(session.closeWithPrompt([&] { ++asked; return answer; },
                                     [&] { ++saved; return saveBegins; }),
             result);
    QCOMPARE(asked, questions);
    QCOMPARE(saved, saves);
}

void TestLessonSession::saveNowMarksTheLessonSaved()
{
    Document lesson;
    LessonSession session;
    session.setLesson(&lesson);
    changeBackground(lesson, Qt::red);
    QVERIFY(session.isModified());
    SaveReport report;
    // A failed save leaves the lesson modified.
    QFile blocker(m_dir.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!session.saveNow(m_dir.filePath(QStringLiteral("plain/lesson.klp")), QPixmap(), {}, {}, &report));
    QVERIFY(!report.error.isEmpty());
    QVERIFY(session.isModified());
    QVERIFY2(session.saveNow(m_dir.filePath(QStringLiteral("now.klp")), QPixmap(), {}, {}, &report),
             qPrintable(report.error));
    QVERIFY(!session.isModified());
}

void TestLessonSession::backgroundSaveMarksWhatItCopied_data()
{
    QTest::addColumn<bool>("changeWhileSaving");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::newRow("nothing changed") << false << false << false;
    QTest::newRow("changed while saving") << true << false << true;
    QTest::newRow("failed") << false << true << true;
}

void TestLessonSession::backgroundSaveMarksWhatItCopied()
{
    QFETCH(bool, changeWhileSaving);
    QFETCH(bool, fails);
    QFETCH(bool, modifiedAfter);
    Document lesson;
    LessonSession session;
    session.setLesson(&lesson);
    changeBackground(lesson, Qt::red);
    QString path = m_dir.filePath(QStringLiteral("background.klp"));
    if (fails) {
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        path = m_dir.filePath(QStringLiteral("blocker/background.klp"));
    }
    bool done = false, ok = false;
    int started = 0;
    QVERIFY(session.saveInBackground(
        path, QPixmap(), {}, [&](bool succeeded, const SaveReport &) { done = true; ok = succeeded; },
        [&] { ++started; }));
    QCOMPARE(started, 1);
    QVERIFY(session.backgroundSaveRunning());
    // A second one waits for the first.
    QVERIFY(!session.saveInBackground(path, QPixmap(), {}, {}));
    if (changeWhileSaving)
        changeBackground(lesson, Qt::blue);
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(ok, !fails);
    QVERIFY(!session.backgroundSaveRunning());
    QCOMPARE(session.isModified(), modifiedAfter);
}

void TestLessonSession::openReadsThroughTheReaderAndCountsAsSaved()
{
    const QString path = m_dir.filePath(QStringLiteral("UPPER.KLP"));
    {
        Document written;
        written.appendNewPage();
        QVERIFY(written.save(path, QPixmap()));
    }
    Document lesson;
    LessonSession session;
    session.setLesson(&lesson);
    changeBackground(lesson, Qt::red);
    const LessonReadResult result = session.open(path, {});
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(lesson.pageCount(), 2);
    QVERIFY(!session.isModified());
    const LessonReadResult unknown = session.open(m_dir.filePath(QStringLiteral("a.txt")), {});
    QVERIFY(!unknown.ok);
    QCOMPARE(unknown.error, QStringLiteral("Files of this kind are not lessons."));
}

QTEST_MAIN(TestLessonSession)
#include "TestLessonSession.moc"
