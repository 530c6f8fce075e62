// Runs the real KelpaLumo program on an X server and looks at the libraries
// it has mapped while its first window shows: a run with the software scene
// (the default) loads no part of OpenGL, a run that draws with it does.

#include "tests/HangLimit.h"
#include "tests/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// Each data row starts the program in a home folder of its own, waits for a step in its startup
// trace, reads the process's memory map while it runs, and ends it before judging what was seen.
class TestStartupOpenGL : public QObject
{
    Q_OBJECT

private:
    // Finds the first trace line whose second space-separated field is the step and returns it
    // without the first field: "12 webengine opengl" gives "webengine opengl". A trace that cannot
    // be opened or lacks the step gives an empty string, so the caller can poll before the program
    // has written anything.
    static QString tracedStep(const QString &tracePath, const QString &step)
    {
        QFile file(tracePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString withoutTime = line.section(QLatin1Char(' '), 1);
            if (withoutTime.section(QLatin1Char(' '), 0, 0) == step)
                return withoutTime;
        }
        return {};
    }

    // The OpenGL libraries of the xcb platform and of the driver that a
    // process has mapped.
    static QStringList openGLLibraries(qint64 pid)
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        // The placeholder makes the list non-empty, so a row that expects no OpenGL fails when the
        // map could not be read.
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("(maps unreadable)")};
        QStringList found;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            // Takes the text after the last slash, the file name. A mapping without a path has no
            // slash; lastIndexOf then gives -1 and the whole line is compared, which starts with
            // an address and matches none of the names.
            const QString file = QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
            if ((file.startsWith(QLatin1String("libqxcb-")) && file.contains(QLatin1String("-integration")))
                || file.startsWith(QLatin1String("libGLX_mesa")) || file.startsWith(QLatin1String("libEGL_mesa"))
                || file.contains(QLatin1String("_dri.so"))) {
                // A library is usually mapped in several segments, one line each; its name is
                // listed once.
                if (!found.contains(file))
                    found << file;
            }
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // A missing display skips the test on a developer's machine but fails it under CI, where a
        // skip could go unnoticed.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no X server (DISPLAY) to start the program on");
            QSKIP("no X server (DISPLAY)");
        }
    }

    void openGLOnlyWhenSomethingDrawsWithIt_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("openGL");
        // An empty config means that no app.config is written, so this row tests the built-in
        // default.
        QTest::newRow("software scene (default)") << QByteArray() << false;
        QTest::newRow("software scene named") << QByteArray(R"({"sceneRenderer": "software"})") << false;
        QTest::newRow("OpenGL scene") << QByteArray(R"({"sceneRenderer": "opengl"})") << true;
        QTest::newRow("water background") << QByteArray(R"({"startScreenWater": true})") << true;
    }

    void openGLOnlyWhenSomethingDrawsWithIt()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, openGL);
        QTemporaryDir home;
        const QString root = home.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("run")));
        // The runtime folder has to belong to the user alone (mode 0700), as the XDG rules for
        // XDG_RUNTIME_DIR demand.
        QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!config.isEmpty()) {
            // The same folder that XDG_DATA_HOME points to below; the file must be there before
            // the program starts.
            QVERIFY(QDir(root).mkpath(QStringLiteral(".local/share/KelpaLumo")));
            QFile file(root + QStringLiteral("/.local/share/KelpaLumo/app.config"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        // Starts from the caller's environment to keep DISPLAY, then redirects the home and XDG
        // folders so that the user's own settings have no influence.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Either variable, if set by the caller, could choose the renderer or the GL integration
        // in place of the config under test.
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
        // The xcb platform's start trips the sanitizer's strict string checks.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=0"));
        const QString trace = root + QStringLiteral("/trace.txt");
        env.insert(QStringLiteral("KELPALUMO_STARTUP_TRACE"), trace);
        // Ended by the test once it has looked; the limit only keeps a stuck run short.
        env.insert(QStringLiteral("KELPALUMO_QUIT_AFTER_MS"), QStringLiteral("120000"));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(TestFolders::program(QStringLiteral("KelpaLumo")), QStringList());
        QVERIFY(process.waitForStarted(HangLimit::kMs));
        // The start screen has been made and shown (the splash screen before it).
        QTRY_VERIFY_WITH_TIMEOUT(!tracedStep(trace, QStringLiteral("collaboration")).isEmpty(), 60000);
        // The map has to be read before terminate(), because /proc/<pid>/maps goes away with the
        // process.
        const QStringList mapped = openGLLibraries(process.processId());
        const QString webEngine = tracedStep(trace, QStringLiteral("webengine"));
        process.terminate();
        // A program that does not follow the polite request within 20 seconds is killed.
        if (!process.waitForFinished(20000))
            process.kill();

        // Two independent signs have to agree: the libraries mapped in the process and the word
        // the program itself wrote to its trace.
        if (openGL) {
            QVERIFY2(!mapped.isEmpty(), "no OpenGL library mapped: the check would see none either way");
            QCOMPARE(webEngine, QStringLiteral("webengine opengl"));
        } else {
            QVERIFY2(mapped.isEmpty(), qPrintable(mapped.join(QLatin1Char(' '))));
            QCOMPARE(webEngine, QStringLiteral("webengine no-opengl"));
        }
    }
};

// The test process needs only a core application; the connection to the X server is made by the
// program it starts.
QTEST_GUILESS_MAIN(TestStartupOpenGL)
#include "TestStartupOpenGL.moc"
