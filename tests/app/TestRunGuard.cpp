#include "app/RunGuard.h"
#include "tests/TestFolders.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

const QString helperPath = TestFolders::program(QStringLiteral("kl_runguard_helper"));

// Starts a process; returns it once it has printed a line (or has exited).
std::unique_ptr<QProcess> startProcess(const QString &program, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    if (!p->waitForStarted(5000))
        return p;
    while (p->state() == QProcess::Running && !p->canReadLine())
        p->waitForReadyRead(100);
    return p;
}

std::unique_ptr<QProcess> startHelper(const QStringList &args)
{
    return startProcess(helperPath, args);
}

bool holdsGuard(QProcess &p)
{
    return p.state() == QProcess::Running && p.readLine().trimmed() == "running";
}

// The helper refused to start: it ended by itself, quickly, with status 3.
bool wasRefused(QProcess &p)
{
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(5000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 3;
}

void killHard(QProcess &p)
{
    p.kill(); // SIGKILL: no destructor, no release
    p.waitForFinished(5000);
}

} // namespace

class TestRunGuard : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(a.memLockKey().size(), 40);
        QCOMPARE(a.memLockKey(), RunGuard::generateKeyHash("Zevo.Kelpa@uid1000", "_memLockKey"));
        QVERIFY(otherUser.memLockKey() != a.memLockKey());
        QVERIFY(otherUser.sharedmemKey() != a.sharedmemKey());
    }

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
        QVERIFY(!second.tryToRun());

        first->release();
        QVERIFY(!second.isAnotherRunning());
        QVERIFY(second.tryToRun());
        QVERIFY(first->isAnotherRunning());
        second.release();

        // The destructor releases too.
        QVERIFY(first->tryToRun());
        first.reset();
        QVERIFY(second.tryToRun());
    }

    void unusableFolderRefusesWithoutCrash()
    {
        RunGuard guard("app", "/nonexistent/folder", 1000);
        QVERIFY(!guard.tryToRun());
        QVERIFY(!guard.isAnotherRunning());
        guard.release();
    }

    void secondProcessExitsAndKilledHolderDoesNotBlock()
    {
        QTemporaryDir dir;
        const QStringList args{dir.path(), "Zevo.Kelpa", "1000"};

        auto first = startHelper(args);
        QVERIFY(holdsGuard(*first));

        auto second = startHelper(args);
        QVERIFY(wasRefused(*second));

        killHard(*first);
        auto third = startHelper(args);
        QVERIFY(holdsGuard(*third));

        // A normal end releases as well.
        third->closeWriteChannel();
        QVERIFY(third->waitForFinished(5000));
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
        auto theirs = startHelper({dir.path(), "Zevo.Kelpa", "1001"});
        QVERIFY(holdsGuard(*theirs));
        killHard(*theirs);
        killHard(*mine);
    }

    void realOtherUserWithDefaultFolderIsNotRefused()
    {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (::getuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root and setpriv to start a process as another user");

        // A build tree inside a private folder (mktemp -d) is out of the other user's reach.
        const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
        QProcess reach;
        reach.start(setpriv, asNobody + QStringList{"test", "-x", helperPath});
        if (!reach.waitForFinished(5000) || reach.exitCode() != 0)
            QSKIP("the other user cannot reach the helper program in this build tree");

        auto mine = startHelper({"-", "KelpaLumo.test.guard"});
        QVERIFY(holdsGuard(*mine));
        auto mineAgain = startHelper({"-", "KelpaLumo.test.guard"});
        QVERIFY(wasRefused(*mineAgain));

        auto nobody = startProcess(setpriv, asNobody + QStringList{helperPath, "-", "KelpaLumo.test.guard"});
        QVERIFY2(holdsGuard(*nobody), "a start by another user was refused");
        killHard(*nobody);
        killHard(*mine);
    }
};

QTEST_GUILESS_MAIN(TestRunGuard)
#include "TestRunGuard.moc"
