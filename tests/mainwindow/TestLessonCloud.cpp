// Lessons saved to and opened from a cloud drive: the upload carries the
// lesson's own bytes, failures fall back to a local file and say where,
// every failure of a download is told, and what a lesson keeps as its file
// holds it is still found by every save after an upload.

#include "LessonWindowFixture.h"

#include "app/DataPaths.h"
#include "mainwindow/MainWindow.h"
#include "tests/medical/KeptWardLesson.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A cloud reference is split at its double colons: from this one the upload test expects the
// folder id "folder-1" and the file name "lesson.klp".
const QString kCloudLesson = QStringLiteral("::cloud::google::drive::folder-1::lesson.klp");

// Lists the working files a transfer could leave in the Documents folder, by three name patterns;
// subfolders are not searched. Tests compare the result with an empty list once an upload or a
// download has ended.
QStringList transferFiles()
{
    return QDir(documentsPath()).entryList({QStringLiteral("*_XXXXXX*"), QStringLiteral("cloud_*"),
                                            QStringLiteral("google_drive_*")},
                                           QDir::Files);
}
} // namespace

// Runs lesson windows against a FakeDrive, which records uploads and serves downloads, and against
// Answers, which stands in for the teacher's choices and collects the messages. The drive and the
// answers are made before the windows, so a window on the stack is destroyed first, while what it
// refers to still exists. The account and the temporary folder are shared by the test functions;
// the Documents folder is made anew by init().
class TestLessonCloud : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. A file left by an earlier
    // run would shift the numbering of a fallback name, such as lesson_1.klp, or turn up in
    // transferFiles().
    void init()
    {
        QDir(documentsPath()).removeRecursively();
        QDir().mkpath(documentsPath());
    }
    void uploadCarriesTheLesson();
    void failedUploadFallsBackToALocalFile();
    void twoWindowsSendTheirOwnBytes();
    void closingWithAnUploadThatCannotBeginStays_data();
    void closingWithAnUploadThatCannotBeginStays();
    void downloadFailuresAreTold_data();
    void downloadFailuresAreTold();
    void downloadedLessonOpens_data();
    void downloadedLessonOpens();
    void lateBytesAreDropped();
    void keptScheduleSavesAgainAfterAnUpload_data();
    void keptScheduleSavesAgainAfterAnUpload();

private:
    CloudAccount m_account;
    QTemporaryDir m_dir;
};

// Follows one save from the cloud reference to the drive: the reference gives the name and the
// folder id, the package gives the drawing, and afterwards the window must count as saved.
void TestLessonCloud::uploadCarriesTheLesson()
{
    FakeDrive drive(&m_account);
    Answers answers;
    answers.path = kCloudLesson;
    answers.drive = &drive;
    MainWindow window;
    addBox(window.document()->pageAt(0), window.canvas(), 10, 10);
    window.canvas()->setModified(true);

    QVERIFY(window.saveLesson(false, true));

    QCOMPARE(drive.uploads.size(), 1);
    const FakeDrive::Upload &upload = drive.uploads.first();
    QCOMPARE(upload.mimeType, QStringLiteral("application/x.kelpa"));
    QCOMPARE(upload.name, QStringLiteral("lesson.klp"));
    QCOMPARE(upload.folderId, QStringLiteral("folder-1"));
    // The drawing is read out of the uploaded package, not from the window, so the single shape
    // proves that the bytes sent hold the box added above.
    const QJsonObject drawing = QJsonDocument::fromJson(drawingOf(upload.data, m_dir.path())).object();
    QCOMPARE(drawing.value(QStringLiteral("pages")).toArray().at(0).toObject().value(QStringLiteral("shapes")).toArray().size(), 1);
    QCOMPARE(drive.thumbnails.value(QStringLiteral("lesson.klp")).size(), QSize(320, 200));
    // The window keeps the cloud reference as its path, not the name of the file that carried the
    // bytes, so a later save can go to the same place.
    QCOMPARE(window.filePath(), kCloudLesson);
    QCOMPARE(window.cloudDrive(), &drive);
    QVERIFY(!window.canvas()->isModified());
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(transferFiles(), QStringList());
}

// When the drive refuses, the lesson goes to a numbered file in the Documents folder, and the one
// message names that file. The save still returns true, since the lesson is kept.
void TestLessonCloud::failedUploadFallsBackToALocalFile()
{
    FakeDrive drive(&m_account);
    drive.failUploads = true;
    // An empty file takes the plain name, so the fallback has to move on: lesson.klp is taken,
    // lesson_1.klp is free. The name is joined without a slash, so documentsPath() must end in
    // one.
    QFile taken(documentsPath() + QStringLiteral("lesson.klp"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    Answers answers;
    answers.path = kCloudLesson;
    answers.drive = &drive;
    MainWindow window;
    QVERIFY(window.saveLesson(false, true));

    const QString fallback = documentsPath() + QStringLiteral("lesson_1.klp");
    QCOMPARE(answers.messages,
             QStringList{QStringLiteral("Upload error: Could not upload lesson.klp. Saved to %1 instead.")
                             .arg(QDir::toNativeSeparators(fallback))});
    // The drive records an upload even when it refuses it, which lets the next check compare the
    // local file with the bytes that were offered.
    QCOMPARE(drive.uploads.size(), 1);
    QVERIFY(fileBytes(fallback) == drive.uploads.first().data);
    // The fallback does not become the lesson's path: the window stays tied to the cloud
    // reference.
    QCOMPARE(window.filePath(), kCloudLesson);
}

// Gives the two lessons different shape counts, one and three, so that bytes sent for the wrong
// window show up as a wrong count.
void TestLessonCloud::twoWindowsSendTheirOwnBytes()
{
    FakeDrive drive(&m_account);
    Answers answers;
    answers.drive = &drive;
    MainWindow first;
    MainWindow second;
    addBox(first.document()->pageAt(0), first.canvas(), 10, 10);
    // Places the boxes at x = 10, 130 and 250.
    for (int i = 0; i < 3; ++i)
        addBox(second.document()->pageAt(0), second.canvas(), 10 + i * 120, 10);
    // The second window's save starts while the first one's upload waits
    // for its bytes to be read: both run through the same steps.
    answers.path = QStringLiteral("::cloud::google::drive::f::one.klp");
    QVERIFY(first.saveLesson(false, true));
    answers.path = QStringLiteral("::cloud::google::drive::f::two.klp");
    QVERIFY(second.saveLesson(false, true));

    // The uploads are recorded in the order of the saves, so index 0 belongs to the first window
    // and index 1 to the second.
    QCOMPARE(drive.uploads.size(), 2);
    // Counts the shapes on the first page of an uploaded package.
    auto shapesIn = [&](const QByteArray &package) {
        return QJsonDocument::fromJson(drawingOf(package, m_dir.path()))
            .object()
            .value(QStringLiteral("pages"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("shapes"))
            .toArray()
            .size();
    };
    QCOMPARE(shapesIn(drive.uploads.at(0).data), 1);
    QCOMPARE(shapesIn(drive.uploads.at(1).data), 3);
    QCOMPARE(transferFiles(), QStringList());
}

// Two rows have a broken reference: one lacks the folder part, the other ends after the separator
// with an empty name. The third has a good reference but nowhere to put the temporary file. The
// message column holds just the beginning of the text, as the test compares with startsWith().
void TestLessonCloud::closingWithAnUploadThatCannotBeginStays_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("noTemporaryFile");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder in the reference")
        << "::cloud::google::drive::lesson.klp" << false
        << "Upload error: “::cloud::google::drive::lesson.klp” is not a place on a cloud drive.";
    QTest::newRow("no name in the reference") << "::cloud::google::drive::folder-1::" << false
                                              << "Upload error: “::cloud::google::drive::folder-1::” is not a "
                                                 "place on a cloud drive.";
    QTest::newRow("no temporary file") << kCloudLesson << true
                                       << "Upload error: Could not make a temporary file for uploading lesson.klp";
}

// Closes a modified lesson with "Save" when the upload fails before it starts. Everything must
// stay as it was: window shown, lesson modified, no path taken over, nothing sent to the drive.
void TestLessonCloud::closingWithAnUploadThatCannotBeginStays()
{
    QFETCH(QString, path);
    QFETCH(bool, noTemporaryFile);
    QFETCH(QString, message);
    // cleanPath() drops the trailing slash, which gives a name that a plain file can take.
    const QString folderAsFile = QDir::cleanPath(documentsPath());
    // Runs on every way out, including a failed check that returns early; a blocker left behind
    // would keep the next init() from making the folder. In the rows without a blocker the name is
    // a folder, which QFile::remove() does not delete.
    const auto restore = qScopeGuard([&] { QFile::remove(folderAsFile); });
    if (noTemporaryFile) {
        // A plain file where the Documents product folder should be.
        QVERIFY(QDir(documentsPath()).removeRecursively());
        QFile blocker(folderAsFile);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    FakeDrive drive(&m_account);
    Answers answers;
    answers.choice = 0; // "Save"
    answers.path = path;
    answers.drive = &drive;
    // The QPointer turns null if the window is deleted, which the check after the close relies on.
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    addBox(window->document()->pageAt(0), window->canvas(), 10, 10);
    window->canvas()->setModified(true);

    // The close is cancelled: the lesson is not safe anywhere.
    QCOMPARE(window->closeLesson(false), 2);
    QCOMPARE(answers.questions, 1);
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY2(answers.messages.first().startsWith(message), qPrintable(answers.messages.first()));
    // Carries out deletions posted with deleteLater(), so a window that had been scheduled to go
    // would be gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->canvas()->isModified());
    QVERIFY(drive.uploads.isEmpty());
    QCOMPARE(window->filePath(), QString());
    delete window;
}

// The unknown file has content, so the missing name alone can cause its failure; the known file
// has none, so the empty bytes alone cause the other.
void TestLessonCloud::downloadFailuresAreTold_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown file") << false << QByteArray("x") << "“lesson.klp” was not found on the cloud drive.";
    QTest::newRow("empty bytes") << true << QByteArray() << "“lesson.klp” could not be downloaded.";
}

// Loads from a drive that lacks the file or sends nothing, and expects exactly one message. The
// window keeps the reference as its path and is left with a single page.
void TestLessonCloud::downloadFailuresAreTold()
{
    QFETCH(bool, known);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    FakeDrive drive(&m_account);
    if (known)
        drive.known.append(QStringLiteral("lesson.klp"));
    drive.content = content;
    Answers answers;
    MainWindow window;
    window.loadLesson(kCloudLesson, &drive, true);
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Download error: ") + message});
    QCOMPARE(window.filePath(), kCloudLesson);
    QCOMPARE(window.document()->pageCount(), 1);
}

void TestLessonCloud::downloadedLessonOpens_data()
{
    QTest::addColumn<bool>("folderMissing");
    QTest::newRow("into the Documents product folder") << false;
    // A fresh home has none yet: the download used to fail on it.
    QTest::newRow("the Documents product folder missing") << true;
}

void TestLessonCloud::downloadedLessonOpens()
{
    QFETCH(bool, folderMissing);
    if (folderMissing)
        QVERIFY(QDir(documentsPath()).removeRecursively());
    FakeDrive drive(&m_account);
    drive.known.append(QStringLiteral("lesson.klp"));
    {
        // A new document starts with one page, so the appended one makes two. The window's own
        // empty lesson has one, so a count of 2 below shows that the downloaded lesson replaced
        // it.
        Document lesson;
        lesson.appendNewPage();
        const QString path = m_dir.filePath(QStringLiteral("cloud.klp"));
        QVERIFY(lesson.save(path, QPixmap()));
        drive.content = fileBytes(path);
    }
    Answers answers;
    MainWindow window;
    window.loadLesson(kCloudLesson, &drive, true);
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(window.document()->pageCount(), 2);
    QCOMPARE(window.filePath(), kCloudLesson);
    QCOMPARE(window.cloudDrive(), &drive);
    QCOMPARE(transferFiles(), QStringList());
}

// Deletes the window while its download is still under way, then lets the bytes arrive. The late
// call must find nothing to act on: no message, no file left behind.
void TestLessonCloud::lateBytesAreDropped()
{
    FakeDrive drive(&m_account);
    drive.known.append(QStringLiteral("lesson.klp"));
    drive.holdDownloads = true;
    Answers answers;
    auto *window = new MainWindow;
    window->loadLesson(kCloudLesson, &drive, true);
    // The drive has stored the callback instead of calling it, so the test decides when the
    // download ends.
    QVERIFY(drive.heldDownload);
    delete window;
    drive.heldDownload(QByteArray("PK late"), true);
    // Deletions that the late call may have posted are run before the messages and files are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(transferFiles(), QStringList());
}

// The rows cross the way the lesson comes in (file or download) with the way it is saved last
// (drive or file). The rows opened from a file also go through an upload in between.
void TestLessonCloud::keptScheduleSavesAgainAfterAnUpload_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<bool>("thenToAFile");
    QTest::newRow("opened from a file, uploaded, uploaded again") << false << false;
    QTest::newRow("opened from a file, uploaded, saved to a file") << false << true;
    QTest::newRow("downloaded, uploaded") << true << false;
    QTest::newRow("downloaded, saved to a file") << true << true;
}

// A lesson whose ward schedule is kept as its file holds it, with the
// pictures its record names: an upload writes it into a temporary copy,
// which those entries do not follow, so the next save (to the drive or to a
// file) still finds them and writes them as the lesson held them.
void TestLessonCloud::keptScheduleSavesAgainAfterAnUpload()
{
    QFETCH(bool, downloaded);
    QFETCH(bool, thenToAFile);
    // This file is not written again: it is the reference that the entries of the last save are
    // compared with.
    const QString original = m_dir.filePath(QStringLiteral("kept.klp"));
    const KeptWard::Lesson kept = KeptWard::write(original, m_dir.path());
    QVERIFY(!kept.schedule.isEmpty());
    FakeDrive drive(&m_account);
    Answers answers;
    MainWindow window;
    if (downloaded) {
        drive.known.append(QStringLiteral("lesson.klp"));
        drive.content = fileBytes(original);
        window.loadLesson(kCloudLesson, &drive, true);
    } else {
        QVERIFY(window.loadLesson(original, nullptr, true));
    }
    const std::shared_ptr<Grid> table = KeptWard::tableOn(*window.document(), 0);
    QVERIFY(table);
    // The cast gives null when the table's model is of another kind, so the next check covers both
    // the type and the kept schedule.
    auto *schedule = qobject_cast<MedicalSchedule *>(table->tableModel());
    QVERIFY(schedule && schedule->holdsKeptSchedule());
    // Opening told that the schedule shows empty.
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY2(answers.messages.first().contains(QStringLiteral("ward schedule")), qPrintable(answers.messages.first()));
    // The notice from opening is dropped, so that the later checks for an empty list speak of the
    // saves alone.
    answers.messages.clear();
    // A lesson opened from a file is uploaded once here, so the save further down is its second. A
    // downloaded one skips this, and the save below is its first.
    if (!downloaded) {
        answers.path = kCloudLesson;
        answers.drive = &drive;
        QVERIFY2(window.saveLesson(false, true), qPrintable(answers.messages.join(QLatin1Char('\n'))));
        QCOMPARE(drive.uploads.size(), 1);
        QCOMPARE(answers.messages, QStringList());
    }

    QString saved;
    if (thenToAFile) {
        saved = m_dir.filePath(QStringLiteral("again.klp"));
        answers.path = saved;
        // With no drive in the answer, the chosen path is an ordinary file.
        answers.drive = nullptr;
        QVERIFY2(window.saveLesson(false, true), qPrintable(answers.messages.join(QLatin1Char('\n'))));
    } else {
        // The count is taken first because it differs by row: the upload below is the second for a
        // lesson opened from a file (1 to 2) and the first for a downloaded one (0 to 1).
        const int uploads = drive.uploads.size();
        answers.path = kCloudLesson;
        answers.drive = &drive;
        QVERIFY2(window.saveLesson(false, true), qPrintable(answers.messages.join(QLatin1Char('\n'))));
        QCOMPARE(drive.uploads.size(), uploads + 1);
        saved = m_dir.filePath(QStringLiteral("uploaded.klp"));
        // The file object goes out of scope at the end of this branch, which closes it and flushes
        // the bytes before KeptWard::entry() opens the file by name.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(drive.uploads.last().data);
    }
    QCOMPARE(answers.messages, QStringList());
    // The schedule has to appear in the drawing byte for byte, and the entries it names must equal
    // those of the original.
    QVERIFY(KeptWard::entry(saved, QStringLiteral("drawing.json")).contains(kept.schedule));
    for (const QString &name : kept.entries)
        QCOMPARE(KeptWard::entry(saved, name), KeptWard::entry(original, name));
}

QTEST_MAIN(TestLessonCloud)
#include "TestLessonCloud.moc"
