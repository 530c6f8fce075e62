// The splash program Whirlo, started the way the lesson windows start it.

#include "ui/SplashProcess.h"
#include "tests/TestFolders.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QtTest>

class TestSplashProcess : public QObject
{
    Q_OBJECT

private:
    static QString whirlo() { return TestFolders::program(QStringLiteral("Whirlo")); }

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
        qputenv("WHIRLO_QUIT_AFTER_MS", "400");
        QPointer<QProcess> process = startSplash();
        QVERIFY(process->waitForStarted(5000));
        QSignalSpy finished(process.data(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
        // The process object cleans up after itself.
        QTRY_VERIFY(process.isNull());
    }

    void keepsRunningUntilItsTimeIsUp()
    {
        // Left at its default of 20 s, the spinner is still up after a moment.
        QPointer<QProcess> process = startSplash();
        QVERIFY(process->waitForStarted(5000));
        QTest::qWait(1500);
        QVERIFY(process);
        QCOMPARE(process->state(), QProcess::Running);
        process->kill();
        QTRY_VERIFY(process.isNull());
    }

    void killedEndsAtOnce()
    {
        QPointer<QProcess> process = startSplash();
        QVERIFY(process->waitForStarted(5000));
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        QSignalSpy finished(process.data(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        process->kill();
        QVERIFY(finished.wait(5000));
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
        QTRY_VERIFY(process.isNull());
    }

    void missingProgramIsNotFatal()
    {
        QPointer<QProcess> process = startSplash(TestFolders::program(QStringLiteral("NoSuchWhirlo")));
        QVERIFY(process);
        // A program that never started still cleans up its process object, and a
        // window that later asks for the kill finds nothing to do.
        QObject window;
        QObject::connect(&window, &QObject::objectNameChanged, process.data(), &QProcess::kill);
        QTRY_VERIFY(process.isNull());
        window.setObjectName(QStringLiteral("shown"));
    }
};

QTEST_GUILESS_MAIN(TestSplashProcess)
#include "TestSplashProcess.moc"
