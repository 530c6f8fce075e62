#include "app/Version.h"
#include "tests/TestFolders.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestCrashHandler : public QObject
{
    Q_OBJECT

private:
    static QProcess::ExitStatus runHelper(const QString &folder, const QString &mode, int *code)
    {
        QProcess p;
        // The sanitizer runtime gives every thread a small alternate stack of
        // its own; without it a thread has only the one the handler provides.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":use_sigaltstack=0"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        p.setReadChannel(QProcess::StandardError);
        p.start(TestFolders::program(QStringLiteral("kl_crash_helper")), {folder, mode});
        p.waitForFinished(30000);
        *code = p.exitCode();
        return p.exitStatus();
    }

    static QStringList reports(const QString &folder)
    {
        return QDir(folder).entryList({"*.crash"}, QDir::Files, QDir::Name);
    }

private slots:
    void crashLeavesOneReportInFolderItCreates_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("signalName");
        QTest::newRow("bad pointer") << "segv" << SIGSEGV << "SIGSEGV";
        QTest::newRow("stack overflow") << "overflow" << SIGSEGV << "SIGSEGV";
        // Regression: only the installing thread had an alternate stack, so an
        // overflow elsewhere ended the process without a report.
        QTest::newRow("stack overflow on a program thread") << "thread-overflow" << SIGSEGV << "SIGSEGV";
        // Regression: the handler tested and set its flag in two steps, so
        // threads that crashed together could each write a report.
        QTest::newRow("threads crashing together") << "together" << SIGSEGV << "SIGSEGV";
        QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT";
    }

    void crashLeavesOneReportInFolderItCreates()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, signalName);
        QTemporaryDir dir;
        const QString folder = dir.filePath("data/Logs");
        QVERIFY(!QDir(folder).exists());

        int code = 0;
        QCOMPARE(runHelper(folder, mode, &code), QProcess::CrashExit);
        QCOMPARE(code, signal); // the default action still ends the process

        const QStringList found = reports(folder);
        QCOMPARE(found.size(), 1);
        QFile report(QDir(folder).filePath(found.first()));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY2(text.contains("Signal: " + QString::number(signal) + " (" + signalName + ")"),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Version: ") + applicationVersion()));
        const QString backtrace = text.section("Backtrace:\n", 1);
        QVERIFY2(backtrace.count('\n') >= 2, qPrintable(text));
    }

    void fatalMessageReachesLogBeforeTheCrash_data()
    {
        QTest::addColumn<QString>("mode");
        // The function that sent the message, as GCC or Clang names it.
        QTest::addColumn<QString>("function");
        QTest::newRow("main thread") << "fatal" << QStringLiteral(R"(int main\()");
        // Regression: a fatal message of another thread was queued and lost.
        // (A lambda in main: GCC's "main(int, char**)::<lambda()>", Clang's
        // "auto main(int, char **)::(anonymous class)::operator()() const".)
        QTest::newRow("another thread") << "thread-fatal"
                                        << QStringLiteral(R"((auto )?main\(int, char ?\*\*\)::(<lambda|\(anonymous class\)))");
    }

    void fatalMessageReachesLogBeforeTheCrash()
    {
        QFETCH(QString, mode);
        QFETCH(QString, function);
        QTemporaryDir dir;
        int code = 0;
        QCOMPARE(runHelper(dir.path(), mode, &code), QProcess::CrashExit);
        QCOMPARE(code, SIGABRT);
        QCOMPARE(reports(dir.path()).size(), 1);
        const QStringList logs = QDir(dir.path()).entryList({"log_*.txt"}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile log(QDir(dir.path()).filePath(logs.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        const QRegularExpression start(QStringLiteral("^Fatal: cannot go on\n\\(") + function);
        QVERIFY2(start.match(QString::fromUtf8(text)).hasMatch(), text.constData());
    }

    void eachCrashGetsItsOwnReport()
    {
        QTemporaryDir dir;
        int code = 0;
        QCOMPARE(runHelper(dir.path(), "segv", &code), QProcess::CrashExit);
        QCOMPARE(runHelper(dir.path(), "segv", &code), QProcess::CrashExit);
        QCOMPARE(reports(dir.path()).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "TestCrashHandler.moc"
