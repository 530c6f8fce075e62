// GStreamer is set up once per process, so the whole life of the set-up is one
// test: deferred start, callers on two threads, shut-down.

#include "app/GStreamerSetup.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>

class TestGStreamerSetup : public QObject
{
    Q_OBJECT

private slots:
    void deferredStartServesEveryCallerAndShutsDownOnce()
    {
        // Given a start that waits for the event loop
        startGStreamer();
        startGStreamer(); // a second start changes nothing

        // When two threads need GStreamer before the loop has run
        std::atomic<int> otherResult{-1};
        QThread *other = QThread::create([&otherResult] { otherResult = initGStreamer() ? 1 : 0; });
        other->start();
        const bool here = initGStreamer();
        QVERIFY(other->wait(30000));
        delete other;

        // Then both find it set up, and the deferred worker later has nothing to do
        QVERIFY(here);
        QCOMPARE(otherResult.load(), 1);
        QVERIFY(initGStreamer());
        QCoreApplication::processEvents();
        QVERIFY(initGStreamer());

        // After the shut-down nobody is handed a GStreamer that is gone
        deinitGStreamer();
        QVERIFY(!initGStreamer());
        deinitGStreamer(); // harmless a second time
    }
};

QTEST_GUILESS_MAIN(TestGStreamerSetup)
#include "TestGStreamerSetup.moc"
