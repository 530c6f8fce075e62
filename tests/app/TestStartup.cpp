// Runs the real KelpaLumo program and reads the trace of its start-up and
// shut-down steps.

#include "tests/HangLimit.h"
#include "tests/TestFolders.h"

#include "document/Document.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The result of one program run. steps, lines and times are parallel lists: entry i of each comes
// from the same trace line, so code that adds to one must add to all three.
struct Run {
    int exitCode = -1;
    // True only for a normal exit within the time limit; exitCode says something only when this is
    // set.
    bool finished = false;
    QStringList steps;      // step names in order
    QStringList lines;      // trace lines without their time: "<step>[ <detail>]"
    // An entry of -1 marks a trace line that did not begin with a number.
    QList<qint64> times;    // milliseconds since the process started, one per line
    // Measured by the test's own clock, started just before the process, so it also covers the
    // launch itself.
    qint64 elapsedMs = 0;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QString program() const { return TestFolders::program(QStringLiteral("KelpaLumo")); }

    // Builds on the system environment but points the home, config, data, cache and runtime
    // folders into the temporary folder, so a run neither reads nor changes the real user's files.
    // Callers may remove or replace entries afterwards. Calling it twice for one home is fine,
    // since mkpath succeeds on an existing folder.
    QProcessEnvironment environmentFor(const QTemporaryDir &home, int quitAfterMs) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString root = home.path();
        QDir(root).mkpath(QStringLiteral("run"));
        // A runtime folder is expected to be accessible to its owner alone; Qt checks this for
        // XDG_RUNTIME_DIR, and mkpath by itself would leave the mode to the umask.
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        // The offscreen platform lets the program create its windows on a machine without a
        // display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KELPALUMO_STARTUP_TRACE"), root + QStringLiteral("/trace.txt"));
        env.insert(QStringLiteral("KELPALUMO_QUIT_AFTER_MS"), QString::number(quitAfterMs));
        return env;
    }

    // Splits each line at its spaces: "12 fonts Lato Semibold" gives the time 12, the line "fonts
    // Lato Semibold" and the step "fonts". A trace that does not exist yet gives empty lists
    // rather than a failure, which lets secondStartExitsAtOnce poll with this method while the
    // program is starting.
    Run readTrace(const QTemporaryDir &home) const
    {
        Run run;
        QFile file(home.path() + QStringLiteral("/trace.txt"));
        if (file.open(QIODevice::ReadOnly)) {
            // Skipping empty parts keeps the newline at the end of the file from adding an empty
            // step.
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                bool ok = false;
                run.times.append(line.section(QLatin1Char(' '), 0, 0).toLongLong(&ok));
                // toLongLong returns 0 on failure, which would pass for a valid time; -1 makes the
                // check for times >= 0 fail instead.
                if (!ok)
                    run.times.last() = -1;
                run.lines.append(line.section(QLatin1Char(' '), 1));
                run.steps.append(line.section(QLatin1Char(' '), 1, 1));
            }
        }
        return run;
    }

    Run runProgram(const QTemporaryDir &home, const QStringList &arguments, int quitAfterMs = 300)
    {
        return runProgram(home, arguments, environmentFor(home, quitAfterMs));
    }

    // Runs the program to its end and collects the trace. The environment must still name
    // trace.txt inside home, as environmentFor sets it, because that is where readTrace looks.
    Run runProgram(const QTemporaryDir &home, const QStringList &arguments, const QProcessEnvironment &env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        // Error output goes straight to the test's own, where it helps explain a failure, while
        // standard output is discarded.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(program(), arguments);
        const bool finished = process.waitForFinished(60000);
        // The trace is read even after a timeout, so the steps reached before a hang are still
        // available to the caller.
        Run run = readTrace(home);
        // waitForFinished also returns true after a crash, so the exit status has to be checked as
        // well.
        run.finished = finished && process.exitStatus() == QProcess::NormalExit;
        run.exitCode = process.exitCode();
        run.elapsedMs = clock.elapsed();
        if (!finished)
            process.kill();
        return run;
    }

    // Returns the first trace line whose step is exactly this name, detail included, or an empty
    // string if the step never ran. Comparing the whole first word keeps a name from matching a
    // longer one that starts the same way.
    static QString lineOf(const Run &run, const QString &step)
    {
        for (const QString &line : run.lines) {
            if (line.section(QLatin1Char(' '), 0, 0) == step)
                return line;
        }
        return {};
    }

    // Compares the first occurrence of each step. A missing step gives index -1 and fails under
    // its own name, so it cannot pass as "earlier". A failed check leaves only this helper: the
    // failure is recorded and the calling test carries on.
    static void verifyBefore(const Run &run, const char *first, const char *second)
    {
        const int a = run.steps.indexOf(QLatin1String(first));
        const int b = run.steps.indexOf(QLatin1String(second));
        QVERIFY2(a >= 0, first);
        QVERIFY2(b >= 0, second);
        QVERIFY2(a < b, qPrintable(QStringLiteral("%1 must come before %2").arg(first, second)));
    }

private slots:
    void startUpAndShutDownRunInOrder()
    {
        QTemporaryDir home;
        const Run run = runProgram(home, {});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);

        // Environment first, then the application object, which already sees it.
        verifyBefore(run, "environment", "application");
        verifyBefore(run, "webengine", "application");
        const QString application = lineOf(run, QStringLiteral("application"));
        QVERIFY2(application.contains(QLatin1String("QT_IM_MODULE=qtvirtualkeyboard")), qPrintable(application));
        QVERIFY(application.contains(QLatin1String("QT_OPENGL=desktop")));
        QVERIFY(application.contains(QLatin1String("QT_VIRTUALKEYBOARD_LAYOUT_PATH=:/keyboard/layouts")));
        // Resources are readable before the application object exists.
        QCOMPARE(lineOf(run, QStringLiteral("resources")), QStringLiteral("resources fonts=readable"));

        verifyBefore(run, "application", "settings");
        // The feature sets are fixed before anything reads them; the built
        // edition offers none unless installation.ini names them.
        verifyBefore(run, "application", "edition");
        verifyBefore(run, "edition", "settings");
        QCOMPARE(lineOf(run, QStringLiteral("edition")), QStringLiteral("edition education"));
        verifyBefore(run, "settings", "translation");
        verifyBefore(run, "settings", "groups");
        verifyBefore(run, "translation", "groups");
        verifyBefore(run, "fonts", "stylesheet");
        verifyBefore(run, "icons", "logger");
        verifyBefore(run, "vlc", "icons");
        verifyBefore(run, "crashdumps", "splash");
        verifyBefore(run, "fonts", "logger");
        verifyBefore(run, "logger", "launcher");
        verifyBefore(run, "launcher", "collaboration");
        verifyBefore(run, "collaboration", "exec");
        QCOMPARE(lineOf(run, QStringLiteral("fonts")), QStringLiteral("fonts Lato Semibold"));
        QCOMPARE(lineOf(run, QStringLiteral("launcher")), QStringLiteral("launcher StartScreen"));

        const int exec = run.steps.indexOf(QStringLiteral("exec"));
        // Everything after "exec" counts as shut-down. If "exec" were missing, its index of -1
        // would make mid(0) return the whole trace, and the comparison below would fail.
        const QStringList shutDown = run.steps.mid(exec + 1);
        const QStringList expected = {"save-settings",    "cleanup-globals", "stop-collaboration",
                                      "delete-vlc",       "gst-deinit",      "stop-logger",
                                      "destroy-launcher", "destroy-application", "release-guard"};
        // The list must match exactly, in names, order and length, so a step added to or removed
        // from the shut-down has to be changed here too.
        QCOMPARE(shutDown, expected);

        // Every line carries its time since the process started, in step order.
        QCOMPARE(run.times.size(), run.steps.size());
        // Equal neighbours are allowed because steps can fall within the same millisecond: 5, 5, 9
        // passes, while 5, 3 fails.
        for (int i = 0; i < run.times.size(); ++i) {
            QVERIFY2(run.times.at(i) >= 0, qPrintable(run.lines.at(i)));
            if (i > 0)
                QVERIFY2(run.times.at(i) >= run.times.at(i - 1), qPrintable(run.lines.at(i)));
        }
        // The two times come from different clocks in different processes, so 20 ms of slack is
        // allowed: with 900 ms elapsed, a last step at 920 still passes.
        QVERIFY(run.times.last() <= run.elapsedMs + 20);

        // The log writer ran and wrote into the data folder.
        const QDir logs(home.path() + QStringLiteral("/.local/share/KelpaLumo/Logs"));
        QVERIFY(!logs.entryList({QStringLiteral("log_*.txt")}, QDir::Files).isEmpty());
    }

    // The content column selects what is written to the path before the start: nothing when empty,
    // plain text for "broken", a saved Document for "lesson".
    void firstWindow_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("firstWindow");

        QTest::newRow("missing file") << QStringLiteral("no-such-lesson.klp") << QString() << "StartScreen";
        // Regression: a lesson that cannot be opened left an invisible process that
        // held the single-instance guard.
        QTest::newRow("unreadable lesson opens the start screen")
            << QStringLiteral("broken.klp") << "broken" << "StartScreen";
        QTest::newRow("a lesson opens") << QStringLiteral("good.klp") << "lesson" << "MainWindow";
    }

    void firstWindow()
    {
        QFETCH(QString, argument);
        QFETCH(QString, content);
        QFETCH(QString, firstWindow);
        QTemporaryDir home;
        const QString path = home.filePath(argument);
        if (content == QLatin1String("broken")) {
            // The file object goes out of scope at the end of this block, which flushes and closes
            // it before the program starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a lesson");
        } else if (content == QLatin1String("lesson")) {
            // Saving through Document itself gives a file in the format the code currently writes,
            // so no sample lesson has to be kept up to date.
            Document lesson;
            QVERIFY(lesson.save(path, QPixmap()));
        }
        const Run run = runProgram(home, {path});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(lineOf(run, QStringLiteral("launcher")), QStringLiteral("launcher ") + firstWindow);
    }

    // The scene renderer is chosen from the settings before the first window,
    // unless the environment names one.
    void sceneRendererComesFromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("traced");
        QTest::newRow("default") << QByteArray() << QString() << "scene software";
        QTest::newRow("setting") << QByteArray(R"({"sceneRenderer": "opengl"})") << QString() << "scene opengl";
        QTest::newRow("environment wins") << QByteArray(R"({"sceneRenderer": "opengl"})") << "software"
                                          << "scene environment software";
    }

    void sceneRendererComesFromTheSettings()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, environment);
        QFETCH(QString, traced);
        QTemporaryDir home;
        // The default row writes no app.config at all, so it covers a first start with no settings
        // file.
        if (!config.isEmpty()) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".local/share/KelpaLumo")));
            QFile file(home.filePath(QStringLiteral(".local/share/KelpaLumo/app.config")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        QProcessEnvironment env = environmentFor(home, 300);
        // A value inherited from the system environment would override the setting and spoil the
        // first two rows.
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        if (!environment.isEmpty())
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), environment);
        const Run run = runProgram(home, {}, env);
        QVERIFY(run.finished);
        QCOMPARE(lineOf(run, QStringLiteral("scene")), traced);
        verifyBefore(run, "settings", "scene");
        verifyBefore(run, "scene", "launcher");
    }

    // Regression: without a private lock folder the program ended with 0 and
    // showed nothing, so any user could keep another from starting.
    void startsWithoutAPrivateRuntimeFolder_data()
    {
        QTest::addColumn<bool>("dataFolderUsable");
        QTest::addColumn<QString>("guardDetail");
        // Only the end of the guard line is compared, since the path before it lies in a temporary
        // folder whose name changes with each run.
        QTest::newRow("guard in the data folder") << true << "/.local/share/KelpaLumo/Run";
        QTest::newRow("no guard possible") << false << "none";
    }

    void startsWithoutAPrivateRuntimeFolder()
    {
        QFETCH(bool, dataFolderUsable);
        QFETCH(QString, guardDetail);
        QTemporaryDir home;
        QTemporaryDir temp;
        // Someone else's link where this user's temp lock folder would go.
        QVERIFY(QFile::link(home.path(), temp.filePath("kelpalumo-" + QString::number(::getuid()))));
        if (!dataFolderUsable) {
            QVERIFY(QDir(home.path()).mkpath(".local/share/KelpaLumo"));
            // An empty regular file takes the name Run, so a folder of that name cannot be created
            // there.
            QFile blocker(home.filePath(".local/share/KelpaLumo/Run"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = environmentFor(home, 300);
        // environmentFor has set this variable, so it must be taken out again to reach the
        // fallback.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // Qt takes its temp folder from TMPDIR on Unix, so the program meets the link prepared
        // above.
        env.insert(QStringLiteral("TMPDIR"), temp.path());

        const Run run = runProgram(home, {}, env);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(lineOf(run, QStringLiteral("guard")).endsWith(guardDetail), qPrintable(run.lines.join('|')));
        QCOMPARE(lineOf(run, QStringLiteral("launcher")), QStringLiteral("launcher StartScreen"));

        // The log tells why.
        const QDir logs(home.path() + QStringLiteral("/.local/share/KelpaLumo/Logs"));
        const QStringList files = logs.entryList({QStringLiteral("log_*.txt")}, QDir::Files);
        // The home folder is new and the program ran once, so exactly one log is expected, and
        // files.first() below depends on it.
        QCOMPARE(files.size(), 1);
        QFile log(logs.filePath(files.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("XDG_RUNTIME_DIR is not set"), text.constData());
        QVERIFY(text.contains(dataFolderUsable ? "; using " : "no single-instance guard"));
    }

    void secondStartExitsAtOnce()
    {
        QTemporaryDir home;
        QProcess first;
        // The usual 300 ms would let the first program end before the second one is checked; 20000
        // keeps it alive meanwhile.
        first.setProcessEnvironment(environmentFor(home, 20000));
        first.setStandardOutputFile(QProcess::nullDevice());
        first.setStandardErrorFile(QProcess::nullDevice());
        first.start(program(), QStringList());
        QVERIFY(first.waitForStarted(HangLimit::kMs));
        // Waiting for a step that comes after the launcher makes sure the first program is well
        // past its early start-up before the second begins. The trace is read again on each try.
        QTRY_VERIFY_WITH_TIMEOUT(readTrace(home).steps.contains(QLatin1String("collaboration")), 30000);

        QTemporaryDir other;
        QProcess second;
        QProcessEnvironment env = environmentFor(home, 20000);
        // Both programs share the same home, data and runtime folders, so they compete for the
        // same guard; only the trace goes elsewhere, to keep the second one's steps apart from the
        // first's.
        env.insert(QStringLiteral("KELPALUMO_STARTUP_TRACE"), other.filePath(QStringLiteral("trace.txt")));
        second.setProcessEnvironment(env);
        second.start(program(), QStringList());
        QVERIFY(second.waitForFinished(HangLimit::kMs));
        QCOMPARE(second.exitCode(), 0);
        // The single entry shows that the second program stopped before any other traced step.
        QCOMPARE(readTrace(other).steps, QStringList{QStringLiteral("another-instance")});

        // The second start must not have ended or replaced the first program.
        QCOMPARE(first.state(), QProcess::Running);
        // Asks the first program to end and kills it if it has not done so within 10 seconds. If a
        // check above fails, this is not reached, and the QProcess destructor kills the program
        // instead.
        first.terminate();
        if (!first.waitForFinished(10000))
            first.kill();
    }
};

// The test itself needs only a core application, because the windows belong to the child process.
QTEST_GUILESS_MAIN(TestStartup)
#include "TestStartup.moc"
