// The background saver writes the lesson as it was when it was made, on its
// own thread, and reports failures; the questions and the progress box
// around a save.

#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "importexport/DocumentModifiedDialog.h"
#include "importexport/Progress.h"
#include "importexport/SaveWorker.h"

#include "PostedInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

// Qt Test calls the private slots in the order declared, and a slot with a _data twin once per
// row. The two saving tests hand their worker to runOnThread() and judge the save by the written
// zip and the signals that came back. The dialog and progress tests stay in the main thread, where
// widgets must live, and get events processed through exec(), the waiting helpers of Qt Test or
// the panel's own updates.
class TestSaveWorker : public QObject
{
    Q_OBJECT

private slots:
    void writesTheLessonAsItWasWhenMade();
    void failureIsReported();
    void modifiedDialogChoice_data();
    void modifiedDialogChoice();
    void modifiedDialogWordsAndSize();
    void progressLetsWaitingEventsThrough();
    void newProgressPanel();
    void progressValues_data();
    void progressValues();
    void progressPaintsEveryReportOfBlockingWork();
    void progressHoldsInputBackButRunsQueuedCalls();

private:
    // Shared by the saving tests and deleted with the test object, so each test must use file
    // names of its own.
    QTemporaryDir m_dir;
};

namespace {

ShapePtr addBox(const PagePtr &page)
{
    auto box = std::make_shared<Container>(nullptr);
    box->setBoundingRect(QRectF(10, 10, 50, 50));
    page->addShape(box);
    return box;
}

// Opens the package as a plain zip, without the program's own loader, so a mistake shared by
// writer and loader cannot cancel out. -1 means that the archive or its drawing.json could not be
// opened; JSON without pages or shapes falls through the empty defaults to 0.
int shapesOnFirstPage(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("drawing.json")))
        return -1;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject drawing = QJsonDocument::fromJson(file.readAll()).object();
    return drawing.value(QStringLiteral("pages")).toArray().at(0).toObject().value(QStringLiteral("shapes")).toArray().size();
}

/// Runs `worker` on a thread of its own until it has finished.
QList<QVariant> runOnThread(SaveWorker *worker)
{
    QThread thread;
    // Must come before start(): an object can be pushed to another thread only from the one it
    // lives in, and save() runs in the new thread only if the worker already belongs to it.
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker, &SaveWorker::save);
    // Back to this thread from its own, before the thread ends.
    QThread *home = QThread::currentThread();
    // The direct connection runs the lambda in the emitting thread, the one that may still give
    // the worker away. Without the move the worker would belong to a finished thread when the
    // caller goes on to use and destroy it.
    QObject::connect(
        worker, &SaveWorker::finished, worker, [worker, home] { worker->moveToThread(home); }, Qt::DirectConnection);
    // The QThread object itself lives in the calling thread, so this quit() is queued there and
    // waits for that thread to process events.
    QObject::connect(worker, &SaveWorker::finished, &thread, &QThread::quit);
    QSignalSpy finished(worker, &SaveWorker::finished);
    thread.start();
    // The waiting loop processes events, which delivers the queued quit(); wait() alone would
    // block for good. The macro leaves its function with a bare return on failure, so it stands in
    // a lambda, since this function returns a value.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 20000); }();
    thread.wait();
    return finished.isEmpty() ? QList<QVariant>() : finished.first();
}

} // namespace

// The worker is made between the two addBox() calls, so one shape in the file shows the state at
// its construction; two would mean that save() read the live document.
void TestSaveWorker::writesTheLessonAsItWasWhenMade()
{
    Document lesson;
    addBox(lesson.pageAt(0));
    const QString path = m_dir.filePath(QStringLiteral("background.klp"));
    SaveWorker worker(path, &lesson, QPixmap());
    addBox(lesson.pageAt(0)); // after the copy: not written
    QSignalSpy progress(&worker, &SaveWorker::progress);

    const QList<QVariant> result = runOnThread(&worker);
    QCOMPARE(result.value(0).toBool(), true);
    QVERIFY(worker.succeeded());
    QCOMPARE(shapesOnFirstPage(path), 1);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first().first().toInt(), 100);
}

void TestSaveWorker::failureIsReported()
{
    // A plain file where the path needs a folder makes the save fail whatever rights the user
    // running the test has.
    QFile blocker(m_dir.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Document lesson;
    SaveWorker worker(m_dir.filePath(QStringLiteral("plain/lesson.klp")), &lesson, QPixmap());
    const QList<QVariant> result = runOnThread(&worker);
    QCOMPARE(result.value(0).toBool(), false);
    // An empty result would also read as false above, so the error text is what proves that
    // finished was emitted.
    QVERIFY(!result.value(1).toString().isEmpty());
    QVERIFY(!worker.succeeded());
}

void TestSaveWorker::modifiedDialogChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("save") << "saveBtn" << 0;
    QTest::newRow("discard") << "discardBtn" << 1;
    QTest::newRow("cancel") << "cancelBtn" << 2;
    QTest::newRow("closed otherwise") << QString() << 2;
    QTest::newRow("the dialog's own close button") << "close button" << 2;
}

void TestSaveWorker::modifiedDialogChoice()
{
    QFETCH(QString, button);
    QFETCH(int, choice);
    DocumentModifiedDialog dialog;
    // exec() blocks, so the answer is queued first and runs once the dialog's event loop has
    // started.
    QTimer::singleShot(0, &dialog, [&] {
        if (button.isEmpty()) {
            dialog.reject();
        } else if (button == QLatin1String("close button")) {
            const QPoint square = dialog.closeButtonRect().center();
            QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, square);
            QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, square);
        } else {
            dialog.findChild<QPushButton *>(button)->click();
        }
    });
    // A question that is never answered fails the test instead of hanging it.
    QTimer::singleShot(30000, &dialog, [&] { dialog.done(-1); });
    const int result = dialog.exec();
    // Save and Discard both end as Accepted; choice() alone tells them apart. The -1 of the time
    // limit is neither result, so it fails here.
    QCOMPARE(result, choice == 2 ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(dialog.choice(), choice);
}

void TestSaveWorker::modifiedDialogWordsAndSize()
{
    DocumentModifiedDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Document Modified"));
    QCOMPARE(dialog.size(), QSize(320, 126));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Do you want to save your changes?"));
    QStringList buttons;
    for (const char *name : {"saveBtn", "discardBtn", "cancelBtn"})
        buttons << dialog.findChild<QPushButton *>(QLatin1String(name))->text();
    QCOMPARE(buttons, (QStringList{"Save", "Discard", "Cancel"}));
}

void TestSaveWorker::progressLetsWaitingEventsThrough()
{
    Progress progress;
    progress.setText(QStringLiteral("Saving lesson x"));
    progress.show();
    bool ran = false;
    // Queued, the call waits in the event queue although it is made from the same thread.
    // update(40) must leave it there; updateAndRepaint() must let it run, and also cuts 150 down
    // to 100.
    QMetaObject::invokeMethod(&progress, [&] { ran = true; }, Qt::QueuedConnection);
    progress.update(40);
    QVERIFY(!ran);
    progress.updateAndRepaint(150);
    QVERIFY(ran);
    QCOMPARE(progress.value(), 100);
    QCOMPARE(progress.text(), QStringLiteral("Saving lesson x"));
}

namespace {

QString percentageText(const Progress &progress)
{
    return progress.findChild<QLabel *>(QStringLiteral("percentageLbl"))->text();
}

int barValue(const Progress &progress)
{
    return progress.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value();
}

/// The panel as the screen shows it now (its window's last painted content).
QImage onScreen(Progress &progress)
{
    return progress.screen()->grabWindow(progress.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

/// Whether two pictures of one size show the same colours (within the
/// rounding of blending the translucent panel onto the screen).
bool sameColours(const QImage &a, const QImage &b)
{
    // A null picture differs from anything, even another null one, which lets the painting loop
    // start with an empty previous picture.
    if (a.size() != b.size() || a.isNull())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2)
                return false;
        }
    }
    return true;
}

} // namespace

void TestSaveWorker::newProgressPanel()
{
    Progress progress;
    QCOMPARE(progress.text(), QStringLiteral("Saving lesson"));
    QCOMPARE(percentageText(progress), QStringLiteral("0%"));
    QCOMPARE(progress.value(), 0);
    QCOMPARE(progress.size(), QSize(400, 98));
    QVERIFY(progress.isWindow());
    QVERIFY(progress.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QLabel *title = progress.findChild<QLabel *>(QStringLiteral("titleLbl"));
    QCOMPARE(title->font().family(), QStringLiteral("Lato Light"));
    QCOMPARE(title->font().pointSize(), 16);
    QVERIFY(!progress.findChild<QProgressBar *>(QStringLiteral("progressBar"))->isTextVisible());
}

void TestSaveWorker::progressValues_data()
{
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("shown");
    QTest::newRow("below the range") << -1 << 0;
    QTest::newRow("none yet") << 0 << 0;
    QTest::newRow("part") << 57 << 57;
    QTest::newRow("done") << 100 << 100;
    QTest::newRow("above the range") << 250 << 100;
}

// The value shows in three places, the panel's value(), its bar and its label, and clamping must
// reach each of them.
void TestSaveWorker::progressValues()
{
    QFETCH(int, reported);
    QFETCH(int, shown);
    Progress progress;
    progress.update(reported);
    QCOMPARE(progress.value(), shown);
    QCOMPARE(barValue(progress), shown);
    QCOMPARE(percentageText(progress), QStringLiteral("%1%").arg(shown));
}

void TestSaveWorker::progressPaintsEveryReportOfBlockingWork()
{
    Progress progress;
    progress.setText(QStringLiteral("Loading lesson x"));
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QCOMPARE(progress.size(), QSize(400, 98));
    // The reports of work that never returns to the event loop: after each,
    // what the screen shows is the panel with that value.
    QImage previous;
    for (int value = 0; value <= 100; value += 20) {
        progress.updateAndRepaint(value);
        QCOMPARE(percentageText(progress), QStringLiteral("%1%").arg(value));
        const QImage shown = onScreen(progress);
        // grab() renders the panel afresh, so agreement with the screen shows that the last paint
        // was complete; the next check shows that the picture really changed since the value
        // before.
        QVERIFY(sameColours(shown, progress.grab().toImage().convertToFormat(QImage::Format_RGB32)));
        QVERIFY(!sameColours(shown, previous));
        previous = shown;
    }
}

void TestSaveWorker::progressHoldsInputBackButRunsQueuedCalls()
{
    QWidget owner;
    owner.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Open"), &owner);
    button->setGeometry(20, 20, 120, 40);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    Progress progress;
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));

    // A tap and a queued call wait while blocking work reports its progress.
    postClick(button, QPoint(60, 20));
    // -1 cannot pass for a count. The real one is taken before QTRY_COMPARE below processes
    // events, which would let the tap through.
    int clicksDuringWork = -1;
    bool queuedRan = false;
    QMetaObject::invokeMethod(this, [&] { queuedRan = true; }, Qt::QueuedConnection);
    for (int value = 0; value <= 100; value += 25)
        progress.updateAndRepaint(value);
    clicksDuringWork = clicks;

    QVERIFY(queuedRan);
    QCOMPARE(clicksDuringWork, 0);
    // Once the work has returned the tap arrives.
    QTRY_COMPARE(clicks, 1);
}

QTEST_MAIN(TestSaveWorker)
#include "TestSaveWorker.moc"
