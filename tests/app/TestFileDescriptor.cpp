#include "app/FileDescriptor.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

bool isOpen(int fd)
{
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

int openNull()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

/// The descriptor handle: every descriptor it is given is closed exactly once,
/// by whichever handle owns it last.
class TestFileDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void closesWhenItGoesOutOfScope()
    {
        int raw = -1;
        {
            FileDescriptor fd(openNull());
            raw = fd.get();
            QVERIFY(fd.isValid());
            QVERIFY(isOpen(raw));
        }
        QVERIFY(!isOpen(raw));
        QVERIFY(!FileDescriptor().isValid());
        QCOMPARE(FileDescriptor(-5).get(), -1);
    }

    void movingHandsTheDescriptorOn()
    {
        FileDescriptor first(openNull());
        const int raw = first.get();
        FileDescriptor second(std::move(first));
        QCOMPARE(first.get(), -1);
        QCOMPARE(second.get(), raw);
        {
            FileDescriptor third;
            third = std::move(second);
            QVERIFY(!second.isValid());
            QVERIFY(isOpen(raw)); // the emptied handles closed nothing
        }
        QVERIFY(!isOpen(raw));
    }

    void assignmentClosesTheOldDescriptor()
    {
        FileDescriptor target(openNull());
        const int old = target.get();
        FileDescriptor source(openNull());
        const int kept = source.get();
        target = std::move(source);
        QVERIFY(!isOpen(old));
        QCOMPARE(target.get(), kept);
        QVERIFY(isOpen(kept));

        FileDescriptor &alias = target;
        target = std::move(alias); // self-move keeps it
        QCOMPARE(target.get(), kept);
        QVERIFY(isOpen(kept));
    }

    void releaseAndResetChangeOwnership()
    {
        FileDescriptor fd(openNull());
        const int raw = fd.release();
        QVERIFY(!fd.isValid());
        QVERIFY(isOpen(raw)); // the caller owns it now

        fd.reset(raw);
        QCOMPARE(fd.get(), raw);
        fd.reset(raw); // the same number again: still owned, not closed
        QVERIFY(isOpen(raw));
        fd.reset();
        QVERIFY(!isOpen(raw));
    }

    void closeReportsOnceAndKeepsErrnoInTheDestructor()
    {
        FileDescriptor fd(openNull());
        const int raw = fd.get();
        QVERIFY(fd.close());
        QVERIFY(!isOpen(raw));
        QVERIFY(fd.close()); // empty now: nothing closed twice

        {
            FileDescriptor scoped(openNull());
            errno = ENOSPC;
        }
        QCOMPARE(errno, ENOSPC);
    }
};

QTEST_GUILESS_MAIN(TestFileDescriptor)
#include "TestFileDescriptor.moc"
