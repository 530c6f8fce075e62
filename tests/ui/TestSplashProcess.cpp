// The splash program Whirlo, started the way the lesson windows start it.

#include "ui/SplashProcess.h"
#include "tests/HangLimit.h"
#include "tests/TestFolders.h"

#include <QPointer>
#include <QProcess>
#include <QtTest>

class TestSplashProcess : public QObject
{
    Q_OBJECT

private:
    static QString whirlo() { return TestFolders::program(QStringLiteral("Whirlo")); }

    // A splash that quits by itself after `ms`: the clock the others are
    // measured against.
    static QProcess *startMarker(int ms)
    {
        qputenv("WHIRLO_QUIT_AFTER_MS", QByteArray::number(ms));
        QProcess *marker = startSplash();
        qunsetenv("WHIRLO_QUIT_AFTER_MS");
        return marker;
    }

private slots:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }

    void cleanup() { qunsetenv("WHIRLO_QUIT_AFTER_MS"); }

    void programSitsBesideTheMainProgram()
    {
        // The tests live in the program folder too.
        QCOMPARE(splashProgramPath(), whirlo());
        QVERIFY(QFileInfo(splashProgramPath()).isExecutable());
    }

    void quitsByItselfWhenNotKilled()
    {
        // Told to quit after 0.4 s, it quits while one left at its default
        // of 20 s, started before it, still runs.
        QPointer<QProcess> reference = startSplash();
        QVERIFY(reference->waitForStarted(HangLimit::kMs));
        QSignalSpy referenceFinished(reference.data(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        qputenv("WHIRLO_QUIT_AFTER_MS", "400");
        QPointer<QProcess> process = startSplash();
        QVERIFY(process->waitForStarted(HangLimit::kMs));
        QSignalSpy finished(process.data(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        QVERIFY(finished.wait(HangLimit::kMs));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
        QCOMPARE(referenceFinished.count(), 0);
        QVERIFY(reference);
        QCOMPARE(reference->state(), QProcess::Running);
        // The process object cleans up after itself.
        QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), HangLimit::kMs);
        reference->kill();
        QTRY_VERIFY_WITH_TIMEOUT(reference.isNull(), HangLimit::kMs);
    }

    void keepsRunningUntilItsTimeIsUp()
    {
        // Left at its default of 20 s, the spinner is still up when one told
        // to quit after 1.5 s, started after it, has quit.
        QPointer<QProcess> process = startSplash();
        QVERIFY(process->waitForStarted(HangLimit::kMs));
        QPointer<QProcess> marker = startMarker(1500);
        QVERIFY(marker->waitForStarted(HangLimit::kMs));
        QSignalSpy markerFinished(marker.data(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        QVERIFY(markerFinished.wait(30000));
        QVERIFY(process);
        QCOMPARE(process->state(), QProcess::Running);
        process->kill();
        QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), HangLimit::kMs);
    }

    void killedEndsAtOnce()
    {
        // Killed, it ends while one told to quit after 2 s, started before the
        // kill, still runs.
        QPointer<QProcess> process = startSplash();
        QVERIFY(process->waitForStarted(HangLimit::kMs));
        QPointer<QProcess> marker = startMarker(2000);
        QVERIFY(marker->waitForStarted(HangLimit::kMs));
        QSignalSpy finished(process.data(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        process->kill();
        QVERIFY(finished.wait(30000));
        QVERIFY(marker);
        QCOMPARE(marker->state(), QProcess::Running);
        QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
        QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), HangLimit::kMs);
        marker->kill();
        QTRY_VERIFY_WITH_TIMEOUT(marker.isNull(), HangLimit::kMs);
    }

    void missingProgramIsNotFatal()
    {
        QPointer<QProcess> process = startSplash(TestFolders::program(QStringLiteral("NoSuchWhirlo")));
        QVERIFY(process);
        // A program that never started still cleans up its process object, and a
        // window that later asks for the kill finds nothing to do.
        QObject window;
        QObject::connect(&window, &QObject::objectNameChanged, process.data(), &QProcess::kill);
        QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), HangLimit::kMs);
        window.setObjectName(QStringLiteral("shown"));
    }
};

QTEST_GUILESS_MAIN(TestSplashProcess)
#include "TestSplashProcess.moc"
