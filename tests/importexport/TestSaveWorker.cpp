// The background saver writes the lesson as it was when it was made, on its
// own thread, and reports failures; the questions and the progress box
// around a save.

#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "importexport/DocumentModifiedDialog.h"
#include "importexport/Progress.h"
#include "importexport/SaveWorker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

class TestSaveWorker : public QObject
{
    Q_OBJECT

private slots:
    void writesTheLessonAsItWasWhenMade();
    void failureIsReported();
    void modifiedDialogChoice_data();
    void modifiedDialogChoice();
    void progressLetsWaitingEventsThrough();

private:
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
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker, &SaveWorker::save);
    // Back to this thread from its own, before the thread ends.
    QThread *home = QThread::currentThread();
    QObject::connect(
        worker, &SaveWorker::finished, worker, [worker, home] { worker->moveToThread(home); }, Qt::DirectConnection);
    QObject::connect(worker, &SaveWorker::finished, &thread, &QThread::quit);
    QSignalSpy finished(worker, &SaveWorker::finished);
    thread.start();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 20000); }();
    thread.wait();
    return finished.isEmpty() ? QList<QVariant>() : finished.first();
}

} // namespace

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
    QFile blocker(m_dir.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Document lesson;
    SaveWorker worker(m_dir.filePath(QStringLiteral("plain/lesson.klp")), &lesson, QPixmap());
    const QList<QVariant> result = runOnThread(&worker);
    QCOMPARE(result.value(0).toBool(), false);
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
}

void TestSaveWorker::modifiedDialogChoice()
{
    QFETCH(QString, button);
    QFETCH(int, choice);
    DocumentModifiedDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        if (button.isEmpty())
            dialog.reject();
        else
            dialog.findChild<QPushButton *>(button)->click();
    });
    dialog.exec();
    QCOMPARE(dialog.choice(), choice);
}

void TestSaveWorker::progressLetsWaitingEventsThrough()
{
    Progress progress;
    progress.setText(QStringLiteral("Saving lesson x"));
    progress.show();
    bool ran = false;
    QMetaObject::invokeMethod(&progress, [&] { ran = true; }, Qt::QueuedConnection);
    progress.update(40);
    QVERIFY(!ran);
    progress.updateAndRepaint(150);
    QVERIFY(ran);
    QCOMPARE(progress.value(), 100);
    QCOMPARE(progress.text(), QStringLiteral("Saving lesson x"));
}

QTEST_MAIN(TestSaveWorker)
#include "TestSaveWorker.moc"
