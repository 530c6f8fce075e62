/*
 * Tests that one user can run one instance at a time, that another user is not held up by it, and
 * that a folder problem is told apart from a running instance. Some slots use RunGuard objects
 * inside the test process; the others start a helper that prints "running" while it holds the
 * guard and otherwise ends with status 3 or 4. The helper is given a lock folder, a key and a user
 * id, or "-" and a key to choose its folder from the environment. A holder has to report before
 * its rival is started, or the winner would be left to chance.
 */
#include "app/RunGuard.h"
#include "tests/HangLimit.h"
#include "tests/OwnProgramFolder.h"
#include "tests/PeerCheck.h"
#include "tests/TestFolders.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// A condition the test cannot arrange itself skips the case, and fails it under CI.
#define KL_REQUIRE_CONDITION(present, reason)                                                \
    do {                                                                                     \
        if (!(present)) {                                                                    \
            if (PeerCheck::underCi())                                                        \
                QFAIL(qPrintable(QStringLiteral("under CI the case must run: ") + (reason))); \
            QSKIP(qPrintable(QString(reason)));                                              \
        }                                                                                    \
    } while (false)

namespace {

// Set before main() runs, so TestFolders::program() has to work without an application object.
const QString helperPath = TestFolders::program(QStringLiteral("kl_runguard_helper"));

// The helper and the core library it links, placed in a folder of /tmp that
// every user can reach: a build tree in a private folder (a clone under
// /root, a mktemp -d folder) is out of another user's reach.
struct ReachableHelper
{
    // QTemporaryDir removes the folder when this object goes, so the object has to outlive the
    // processes started from it.
    QTemporaryDir dir{QStringLiteral("/tmp/kl-runguard-XXXXXX")};
    // Stays empty unless every step of the constructor worked; the caller checks it before use.
    QString program;

    ReachableHelper()
    {
        // The library is looked for next to the helper's folder: a helper in /b/bin gives
        // /b/bin/../lib. canonicalFilePath() below follows a link to the real file, which is then
        // placed under the plain name.
        const QString library = QFileInfo(helperPath).absolutePath()
            + QStringLiteral("/../lib/libKelpaLumoCore.so");
        const QString placed = dir.filePath(QStringLiteral("kl_runguard_helper"));
        // QTemporaryDir makes its folder with mode 0700; 0755 lets another user enter it. The
        // chain stops at the first failure, so program is set only when both files are in place.
        if (dir.isValid() && ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0
            && OwnProgramFolder::place(helperPath, placed)
            && OwnProgramFolder::place(QFileInfo(library).canonicalFilePath(),
                                       dir.filePath(QStringLiteral("libKelpaLumoCore.so"))))
            program = placed;
    }

    // The environment that finds the placed library first.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // insert() replaces a value inherited from the test's own environment instead of adding to
        // it.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path());
        return env;
    }
};

// Starts a process; returns it once it has printed a line (or has exited).
std::unique_ptr<QProcess> startProcess(const QString &program, const QStringList &args,
                                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    // Error text goes to the test's own output, so canReadLine() below sees standard output alone.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    // A program that did not start is handed back as it is: its state is NotRunning, so
    // holdsGuard() says false.
    if (!p->waitForStarted(HangLimit::kMs))
        return p;
    // Waits in steps of 100 ms and looks at the state each time, so a helper that ends without
    // printing a line finishes the loop as well.
    while (p->state() == QProcess::Running && !p->canReadLine())
        p->waitForReadyRead(100);
    return p;
}

std::unique_ptr<QProcess> startHelper(const QStringList &args,
                                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return startProcess(helperPath, args, env);
}

// Uses up the line that startProcess() waited for, so ask once per process: a second call finds no
// line and says false.
bool holdsGuard(QProcess &p)
{
    return p.state() == QProcess::Running && p.readLine().trimmed() == "running";
}

// The helper refused to start: it ended by itself with status 3 (a helper that
// holds the guard runs until its input closes).
bool wasRefused(QProcess &p)
{
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(HangLimit::kMs))
        return false;
    // An exit code means something only after a normal exit, so a crash is not taken for a
    // refusal.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 3;
}

// The helper found no guard possible and said why.
bool foundNoGuard(QProcess &p)
{
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(HangLimit::kMs))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 4;
}

void killHard(QProcess &p)
{
    p.kill(); // SIGKILL: no destructor, no release
    // Waits until the process is really gone, so the next start meets what a dead holder leaves
    // behind and not one that is still ending.
    p.waitForFinished(HangLimit::kMs);
}

} // namespace

class TestRunGuard : public QObject
{
    Q_OBJECT

private slots:
    // The two fixed hashes pin the formula: another salt, order or hash function would give other
    // keys. The objects then show what goes into it: the key and the user id 1000 are joined as
    // "Zevo.Kelpa@uid1000" before hashing, so two users get different keys.
    void derivedKeysAreStableSaltedSha1()
    {
        QCOMPARE(RunGuard::generateKeyHash("Zevo.Kelpa", "_memLockKey"),
                 QStringLiteral("c1bb30f44b0e7c585088f4057dd4a28ab262e00e"));
        QCOMPARE(RunGuard::generateKeyHash("Zevo.Kelpa", "_sharedmemKey"),
                 QStringLiteral("6b7850de7763a1cc8e68b3e48ce55297116bbc55"));

        QTemporaryDir dir;
        RunGuard a("Zevo.Kelpa", dir.path(), 1000);
        RunGuard b("Zevo.Kelpa", dir.path(), 1000);
        RunGuard otherUser("Zevo.Kelpa", dir.path(), 1001);
        QCOMPARE(a.memLockKey(), b.memLockKey());
        QCOMPARE(a.sharedmemKey(), b.sharedmemKey());
        QVERIFY(a.memLockKey() != a.sharedmemKey());
        // SHA-1 has 160 bits, which are 40 hex digits.
        QCOMPARE(a.memLockKey().size(), 40);
        QCOMPARE(a.memLockKey(), RunGuard::generateKeyHash("Zevo.Kelpa@uid1000", "_memLockKey"));
        QVERIFY(otherUser.memLockKey() != a.memLockKey());
        QVERIFY(otherUser.sharedmemKey() != a.sharedmemKey());
    }

    // Both guards live in one process but share folder, key and user id, so they compete as two
    // processes would.
    void secondGuardIsRefusedUntilFirstReleases()
    {
        QTemporaryDir dir;
        auto first = std::make_unique<RunGuard>("app", dir.path(), 1000);
        RunGuard second("app", dir.path(), 1000);

        QVERIFY(!first->isAnotherRunning());
        QVERIFY(first->tryToRun());
        QVERIFY(!first->isAnotherRunning()); // its own marker does not count
        QVERIFY(second.isAnotherRunning());
        QVERIFY(!second.tryToRun());
        QCOMPARE(second.outcome(), RunGuard::Outcome::AnotherInstance);
        // Asked again, because a refused attempt must leave nothing behind that lets the next one
        // in or disturbs the holder.
        QVERIFY(!second.tryToRun());
        QCOMPARE(first->outcome(), RunGuard::Outcome::Running);

        first->release();
        QVERIFY(!second.isAnotherRunning());
        QVERIFY(second.tryToRun());
        // The roles have changed: the released guard now sees the other one as the running
        // instance.
        QVERIFY(first->isAnotherRunning());
        second.release();

        // The destructor releases too.
        QVERIFY(first->tryToRun());
        first.reset();
        QVERIFY(second.tryToRun());
    }

    // Regression: a folder that cannot hold the lock files read as "another
    // instance runs", so the program ended silently.
    void unusableFolderIsNoGuardNotAnotherInstance()
    {
        RunGuard guard("app", "/nonexistent/folder", 1000);
        RunGuard other("app", "/nonexistent/folder", 1000);
        QVERIFY(!guard.tryToRun());
        QCOMPARE(guard.outcome(), RunGuard::Outcome::NoGuard);
        QVERIFY2(guard.notice().contains("/nonexistent/folder"), qPrintable(guard.notice()));
        QVERIFY(!other.tryToRun());
        QCOMPARE(other.outcome(), RunGuard::Outcome::NoGuard);
        QVERIFY(!guard.isAnotherRunning());
        // Releasing a guard that was never held has to do no harm.
        guard.release();

        // An empty folder name counts as having no folder, not as the current directory.
        RunGuard noFolder("app", QString(), 1000);
        QVERIFY(!noFolder.tryToRun());
        QCOMPARE(noFolder.outcome(), RunGuard::Outcome::NoGuard);
    }

    // No $XDG_RUNTIME_DIR, and "<temp>/kelpalumo-<uid>" is not ours: the
    // guard moves to the user's own data folder instead of refusing the start.
    void squattedTempFolderFallsBackToTheDataFolder_data()
    {
        QTest::addColumn<QString>("squat");
        QTest::newRow("folder of another user") << "other-user";
        QTest::newRow("symlink planted by another user") << "symlink";
        QTest::newRow("world-writable folder") << "world-writable";
    }

    void squattedTempFolderFallsBackToTheDataFolder()
    {
        QFETCH(QString, squat);
        QTemporaryDir temp;
        QTemporaryDir data;
        // Has to be the name that RunGuard builds from the temp folder and the user id, or the
        // helper would make a fresh folder beside it and the case would test nothing.
        const QString squatted = temp.filePath("kelpalumo-" + QString::number(::getuid()));
        if (squat == "other-user") {
            // Only root can give a folder to another user.
            KL_REQUIRE_CONDITION(::getuid() == 0, QStringLiteral("needs root to make a folder for another user"));
            QVERIFY(QDir().mkdir(squatted));
            QCOMPARE(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
        } else if (squat == "symlink") {
            QVERIFY(QFile::link(data.path(), squatted));
        } else {
            QVERIFY(QDir().mkdir(squatted));
            // The mode given by mkdir() is cut by the umask, so the open mode is set in a step of
            // its own.
            QCOMPARE(::chmod(QFile::encodeName(squatted).constData(), 0777), 0);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without this variable the helper turns to the folder under TMPDIR, which is the occupied
        // one.
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temp.path());
        env.insert("XDG_DATA_HOME", data.path());

        auto first = startHelper({"-", "KelpaLumo.test.squat"}, env);
        QVERIFY2(holdsGuard(*first), "the start was refused");
        // The path contains the name of the asking program, here the helper;
        // ownFoldersAreChosenInOrder() asks from the test program and gets "test_runguard/Run".
        const QString fallback = data.filePath("kl_runguard_helper/Run");
        struct stat st {};
        // lstat() does not follow links, so a symlink in place of a real folder fails the S_ISDIR
        // check.
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QCOMPARE(st.st_uid, ::getuid());
        QVERIFY(QDir(squatted).entryList({"*.lock"}, QDir::Files).isEmpty());

        // The fallback guards as well.
        auto second = startHelper({"-", "KelpaLumo.test.squat"}, env);
        QVERIFY(wasRefused(*second));
        killHard(*first);
    }

    void noFolderAnywhereIsNoGuardAndSaysWhy()
    {
        QTemporaryDir temp;
        QTemporaryDir data;
        // The link spoils the folder under TMPDIR; the file below spoils the fallback, because no
        // folder can be made beneath a plain file.
        QVERIFY(QFile::link(data.path(), temp.filePath("kelpalumo-" + QString::number(::getuid()))));
        // A file where the fallback folder's parent would go.
        QFile blocker(data.filePath("kl_runguard_helper"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temp.path());
        env.insert("XDG_DATA_HOME", data.path());
        // Started by hand and not with startHelper(), which forwards standard error: here that
        // text is what the test reads.
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(helperPath, {"-", "KelpaLumo.test.none"});
        QVERIFY(foundNoGuard(helper));
        const QString notice = QString::fromLocal8Bit(helper.readAllStandardError());
        QVERIFY2(notice.contains("no single-instance guard"), qPrintable(notice));
        QVERIFY2(notice.contains("XDG_RUNTIME_DIR is not set"), qPrintable(notice));
        QVERIFY2(notice.contains(temp.path()), qPrintable(notice));
    }

    // Goes down the three choices by taking away one after the other: XDG_RUNTIME_DIR, the folder
    // under TMPDIR, the data folder. It changes the environment of the test program itself, so the
    // old values are kept and put back at the end. The first check needs XDG_RUNTIME_DIR to name a
    // usable folder when the test starts.
    void ownFoldersAreChosenInOrder()
    {
        QTemporaryDir temp;
        QTemporaryDir data;
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTemp = qgetenv("TMPDIR");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

        QString notice;
        QCOMPARE(RunGuard::defaultLockFolder(&notice), QString::fromLocal8Bit(oldRuntime));
        QVERIFY(notice.isEmpty());

        qunsetenv("XDG_RUNTIME_DIR");
        const QString own = temp.filePath("kelpalumo-" + QString::number(::getuid()));
        QCOMPARE(RunGuard::defaultLockFolder(&notice), own);
        QVERIFY2(notice.contains("XDG_RUNTIME_DIR is not set"), qPrintable(notice));

        // A folder left at this path would stop the link from being made.
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QFile::link(data.path(), own));
        QCOMPARE(RunGuard::defaultLockFolder(&notice), data.filePath("test_runguard/Run"));
        QVERIFY2(notice.contains("using " + data.filePath("test_runguard/Run")), qPrintable(notice));

        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("TMPDIR", oldTemp);
        // qgetenv() gives a null array for a variable that is not set; putting that back sets it
        // to empty, so it is removed again.
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        qputenv("XDG_DATA_HOME", oldData);
    }

    void secondProcessExitsAndKilledHolderDoesNotBlock()
    {
        QTemporaryDir dir;
        const QStringList args{dir.path(), "Zevo.Kelpa", "1000"};

        auto first = startHelper(args);
        QVERIFY(holdsGuard(*first));

        auto second = startHelper(args);
        QVERIFY(wasRefused(*second));

        // SIGKILL leaves the holder's traces in place; the next start has to see that their owner
        // is dead and take over.
        killHard(*first);
        auto third = startHelper(args);
        QVERIFY(holdsGuard(*third));

        // A normal end releases as well.
        third->closeWriteChannel();
        QVERIFY(third->waitForFinished(HangLimit::kMs));
        // Status 0 tells this ordinary end from the 3 of a refusal and the 4 of a missing guard.
        QCOMPARE(third->exitCode(), 0);
        auto fourth = startHelper(args);
        QVERIFY(holdsGuard(*fourth));
        killHard(*fourth);
    }

    void otherUserIsNotRefused()
    {
        QTemporaryDir dir;
        auto mine = startHelper({dir.path(), "Zevo.Kelpa", "1000"});
        QVERIFY(holdsGuard(*mine));
        // Same folder and key, so the user id alone keeps the two apart. Both helpers really run
        // as the same user here; the next case uses two.
        auto theirs = startHelper({dir.path(), "Zevo.Kelpa", "1001"});
        QVERIFY(holdsGuard(*theirs));
        killHard(*theirs);
        killHard(*mine);
    }

    void realOtherUserWithDefaultFolderIsNotRefused()
    {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        KL_REQUIRE_CONDITION(::getuid() == 0 && !setpriv.isEmpty(),
                             QStringLiteral("needs root and setpriv to start a process as another user"));

        // Declared before the processes, so it is destroyed after them and the placed files stay
        // while they run.
        const ReachableHelper reachable;
        QVERIFY2(!reachable.program.isEmpty(), "the helper could not be placed in a folder of /tmp");
        const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
        QProcess reach;
        reach.setProcessEnvironment(reachable.environment());
        // Probes the access first, so that a failure further down means a refusal and not a file
        // the other user cannot reach.
        reach.start(setpriv, asNobody + QStringList{"test", "-x", reachable.program});
        QVERIFY2(reach.waitForFinished(HangLimit::kMs) && reach.exitCode() == 0,
                 "the other user cannot reach the helper placed in /tmp");

        auto mine = startHelper({"-", "KelpaLumo.test.guard"});
        QVERIFY(holdsGuard(*mine));
        auto mineAgain = startHelper({"-", "KelpaLumo.test.guard"});
        QVERIFY(wasRefused(*mineAgain));

        // setpriv replaces itself with the helper, so the process killed below is the helper. It
        // inherits the test's environment, with XDG_RUNTIME_DIR if that is set, and still must not
        // be refused.
        auto nobody = startProcess(setpriv, asNobody + QStringList{reachable.program, "-", "KelpaLumo.test.guard"},
                                   reachable.environment());
        QVERIFY2(holdsGuard(*nobody), "a start by another user was refused");
        killHard(*nobody);
        killHard(*mine);
    }
};

QTEST_GUILESS_MAIN(TestRunGuard)
#include "TestRunGuard.moc"
