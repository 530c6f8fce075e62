// The lesson's life outside the window: the question on closing, the saved
// mark a save leaves and a cloud upload that outlives the window it began in.

#include "lesson/LessonSession.h"

#include "app/DataPaths.h"
#include "tests/files/FakeDrive.h"

#include "document/BackgroundCommand.h"
#include "document/Document.h"
#include "document/Page.h"

#include <QtTest>

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Each call leaves the lesson with one pushed command, which the tests use to make it modified.
// The command is built before the colour changes and finished after it, so it brackets the change;
// keep that order. Page 0 must exist, and a new Document already has it.
void changeBackground(Document &lesson, QColor colour)
{
    const PagePtr page = lesson.pageAt(0);
    auto command = std::make_shared<BackgroundCommand>(page, &lesson);
    page->setBackground(colour);
    command->finish();
    lesson.push(command);
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a matching _data slot runs once per row,
// and QFETCH finds the columns by name and type, so both sides must change together.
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
    void uploadOutlivesItsWindow_data();
    void uploadOutlivesItsWindow();

private:
    // One folder serves the whole run, so files stay there from test to test and row to row. It is
    // deleted with the test object.
    QTemporaryDir m_dir;
};

void TestLessonSession::closeWithPrompt_data()
{
    QTest::addColumn<bool>("modified");
    // What the question's callback returns: the rows pair 0 with Save, 1 with Discard and 2 with
    // Cancel.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveBegins");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("saves");
    // The expected return value: 0 once a save has begun, 1 when there is nothing to save or the
    // changes are discarded, 2 when the answer is Cancel or the save did not begin.
    QTest::addColumn<int>("result");
    // The answer and saveBegins values play no part here, since neither callback may run for an
    // unmodified lesson.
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
    // Counting the calls, rather than noting that they happened, also catches a question or a save
    // that comes twice.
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
    // Creates a plain file where the next path needs a folder, so the save to plain/lesson.klp
    // cannot succeed, whatever the user's permissions.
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
    // The save covers the red background present when it began. The blue one set afterwards is not
    // in the file, so the lesson must still count as modified although the save succeeds.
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
    // Checked before the event loop is run again, so the start must be reported by the time
    // saveInBackground returns.
    QCOMPARE(started, 1);
    QVERIFY(session.backgroundSaveRunning());
    // A second one waits for the first.
    QVERIFY(!session.saveInBackground(path, QPixmap(), {}, {}));
    if (changeWhileSaving)
        changeBackground(lesson, Qt::blue);
    // Runs the event loop while waiting, so the completion can be delivered. It goes on as soon as
    // done is set; 30 seconds is only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(ok, !fails);
    QVERIFY(!session.backgroundSaveRunning());
    QCOMPARE(session.isModified(), modifiedAfter);
}

void TestLessonSession::openReadsThroughTheReaderAndCountsAsSaved()
{
    // The capital extension checks that the choice of reader does not depend on case.
    const QString path = m_dir.filePath(QStringLiteral("UPPER.KLP"));
    {
        Document written;
        // A new Document has one page, so the second lets the later count of 2 prove that the
        // pages came from the file.
        written.appendNewPage();
        QVERIFY(written.save(path, QPixmap()));
    }
    Document lesson;
    LessonSession session;
    session.setLesson(&lesson);
    // Makes the lesson modified first; otherwise the check after opening would pass even if open
    // left the mark alone.
    changeBackground(lesson, Qt::red);
    const LessonReadResult result = session.open(path, {});
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(lesson.pageCount(), 2);
    QVERIFY(!session.isModified());
    // No test creates a.txt, yet the expected error is about the kind of file, not about a missing
    // one.
    const LessonReadResult unknown = session.open(m_dir.filePath(QStringLiteral("a.txt")), {});
    QVERIFY(!unknown.ok);
    QCOMPARE(unknown.error, QStringLiteral("Files of this kind are not lessons."));
}

void TestLessonSession::uploadOutlivesItsWindow_data()
{
    QTest::addColumn<bool>("uploadFails");
    QTest::newRow("upload succeeds") << false;
    QTest::newRow("upload fails: the bytes stay on this computer") << true;
}

void TestLessonSession::uploadOutlivesItsWindow()
{
    QFETCH(bool, uploadFails);
    // Clears the whole folder so that a lesson.klp left by an earlier run cannot pass for the
    // fallback copy.
    QDir(documentsPath()).removeRecursively();
    CloudAccount account;
    FakeDrive drive(&account);
    drive.failUploads = uploadFails;
    QStringList messages;
    QList<QWidget *> owners;
    LessonSessionServices services;
    services.showMessage = [&](const QString &title, const QString &text, QWidget *owner) {
        messages.append(title + QStringLiteral(": ") + text);
        owners.append(owner);
    };
    auto *window = new QWidget;
    // The window is the session's parent, so deleting the window deletes the session too.
    auto *session = new LessonSession(window);
    session->setWindow(window);
    session->setServices(services);
    QPointer<LessonSession> watched(session);

    // The save writes the temporary file and ends later, as a background
    // save before closing does: the window and its session are gone by then.
    const QByteArray lesson("the lesson's bytes");
    QString written;
    std::function<void()> whenWritten;
    // The cloud path carries both the folder id and the file name, which the checks below expect
    // to arrive as folder-1 and lesson.klp. The callback stands in for the save: it delivers the
    // thumbnail at once, writes the file and keeps onDone for later.
    QVERIFY(session->uploadLesson(&drive, QStringLiteral("::cloud::google::drive::folder-1::lesson.klp"),
                                  LessonSession::googleDrivePrefix(), QStringLiteral("Uploading %1"),
                                  [&](const QString &path, QSize size, std::function<void()> onDone,
                                      std::function<void(QPixmap)> onThumbnail) {
                                      written = path;
                                      QPixmap thumbnail(size);
                                      thumbnail.fill(Qt::white);
                                      onThumbnail(thumbnail);
                                      QFile file(path);
                                      if (!file.open(QIODevice::WriteOnly) || file.write(lesson) != lesson.size())
                                          return false;
                                      whenWritten = std::move(onDone);
                                      return true;
                                  }));
    QVERIFY(whenWritten);
    QCOMPARE(drive.thumbnails.value(QStringLiteral("lesson.klp")).size(), QSize(320, 200));
    delete window;
    QVERIFY(!watched);
    // Reports the save as finished only now, with the session gone. The drive and the account are
    // still alive on the stack.
    whenWritten();

    // The attempt is recorded in both rows, so these checks also hold when the upload fails.
    QCOMPARE(drive.uploads.size(), 1);
    QCOMPARE(drive.uploads.first().data, lesson);
    QCOMPARE(drive.uploads.first().name, QStringLiteral("lesson.klp"));
    QCOMPARE(drive.uploads.first().folderId, QStringLiteral("folder-1"));
    QCOMPARE(drive.uploads.first().mimeType, QStringLiteral("application/x.kelpa"));
    // The temporary file must be gone after either outcome; on failure the bytes survive only in
    // the fallback copy.
    QVERIFY2(!QFileInfo::exists(written), qPrintable(written));
    if (!uploadFails) {
        QCOMPARE(messages, QStringList());
        return;
    }
    const QString fallback = documentsPath() + QStringLiteral("lesson.klp");
    QCOMPARE(messages, QStringList{QStringLiteral("Upload error: Could not upload lesson.klp. Saved to %1 instead.")
                                       .arg(QDir::toNativeSeparators(fallback))});
    // Told on the first lesson window, since its own is gone.
    QCOMPARE(owners, QList<QWidget *>{nullptr});
    QFile kept(fallback);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), lesson);
}

// Supplies a main with the application object that the widgets and pixmaps here need.
QTEST_MAIN(TestLessonSession)
#include "TestLessonSession.moc"
