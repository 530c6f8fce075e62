// The job queue runs one job at a time, drops jobs whose owner goes, and ends
// a stuck job at its limit; videos preload their first frame through it.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "app/Clock.h"
#include "shapes/media/AsyncJob.h"
#include "shapes/media/AsyncJobQueue.h"
#include "shapes/media/PreloadJob.h"
#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/Video.h"
#include "tests/HangLimit.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A job that records its start and ends when told.
class ManualJob : public AsyncJob
{
public:
    explicit ManualJob(QStringList *log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    void start() override { m_log->append(m_name); }
    void end() { emit finished(this); }
    void cancel() { emit canceled(this); }

private:
    QStringList *m_log;
    QString m_name;
};

} // namespace

class TestPreloadQueue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_mp4;
    // for the cases that look at a playback after the first frame
    QString m_pausable;
    QString m_ogg;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_mp4 = m_folder.filePath(QStringLiteral("clip.mp4"));
        m_pausable = m_folder.filePath(QStringLiteral("pausable.mp4"));
        m_ogg = m_folder.filePath(QStringLiteral("tone.ogg"));
        QVERIFY(MediaFixtures::makeMp4(m_mp4));
        QVERIFY(MediaFixtures::makeMp4(m_pausable, 320, 240, MediaFixtures::pausableSeconds));
        QVERIFY(MediaFixtures::makeOgg(m_ogg));
        QVERIFY(makeTestVlcInstance());
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void jobsRunOneAfterAnother()
    {
        AsyncJobQueue queue;
        QStringList started;
        QPointer<ManualJob> a = new ManualJob(&started, "a");
        QPointer<ManualJob> b = new ManualJob(&started, "b");
        QPointer<ManualJob> c = new ManualJob(&started, "c");
        queue.enqueue(a);
        queue.enqueue(b);
        queue.enqueue(c);
        QCOMPARE(started, QStringList{"a"});
        QCOMPARE(queue.queuedCount(), 2);
        a->end();
        QCOMPARE(started, (QStringList{"a", "b"}));
        // A second report of the same job changes nothing.
        emit a->finished(a);
        QCOMPARE(queue.runningCount(), 1);
        b->end();
        c->end();
        QCOMPARE(started, (QStringList{"a", "b", "c"}));
        QCOMPARE(queue.runningCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!a && !b && !c, HangLimit::kMs);
    }

    void cancelingAWaitingAndARunningJob()
    {
        AsyncJobQueue queue;
        QStringList started;
        QPointer<ManualJob> a = new ManualJob(&started, "a");
        QPointer<ManualJob> b = new ManualJob(&started, "b");
        QPointer<ManualJob> c = new ManualJob(&started, "c");
        queue.enqueue(a);
        queue.enqueue(b);
        queue.enqueue(c);
        b->cancel();
        QCOMPARE(started, QStringList{"a"});
        QCOMPARE(queue.queuedCount(), 1);
        QCOMPARE(queue.runningCount(), 1);
        a->cancel();
        QCOMPARE(started, (QStringList{"a", "c"}));
        QTRY_VERIFY_WITH_TIMEOUT(!a && !b, HangLimit::kMs);
    }

    void stuckJobEndsAtTheLimit()
    {
        ManualClock clock;
        AsyncJobQueue queue;
        QStringList started;
        QPointer<ManualJob> stuck = new ManualJob(&started, "stuck");
        QPointer<ManualJob> next = new ManualJob(&started, "next");
        queue.enqueue(stuck);
        queue.enqueue(next);
        clock.advance(AsyncJobQueue::kJobLimitMs - 1);
        queue.checkLimits();
        QCOMPARE(started, QStringList{"stuck"});
        clock.advance(1);
        queue.checkLimits();
        QCOMPARE(started, (QStringList{"stuck", "next"}));
    }

    void videosPreloadOneAfterAnother()
    {
        auto queue = AsyncJobQueue::instance();
        std::vector<std::shared_ptr<Video>> videos;
        for (int i = 0; i < 3; ++i)
            videos.push_back(std::make_shared<Video>(m_mp4));
        for (auto &video : videos)
            video->startPreload();
        QCOMPARE(queue->runningCount(), 1);
        QCOMPARE(queue->queuedCount(), 2);
        QVERIFY(videos[0]->isPreloading());
        QVERIFY(!videos[1]->isPreloading());
        // No second job for one video
        PreloadJob *job = videos[1]->preloadJob();
        videos[1]->startPreload();
        QCOMPARE(videos[1]->preloadJob(), job);
        QCOMPARE(queue->queuedCount(), 2);
        for (auto &video : videos)
            QTRY_VERIFY_WITH_TIMEOUT(!video->cachedFrame().isNull(), HangLimit::kMs);
        for (auto &video : videos) {
            QVERIFY(!video->isPreloading());
            QVERIFY(!video->isPlaybackStarted());
            QCOMPARE(video->player()->audio()->volume(), 100);
            QVERIFY(!video->preloadJob());
        }
        QCOMPARE(queue->runningCount(), 0);
    }

    // A computer that presents the first frame later than a second after the
    // playback began (here: a picture that starts 3 s in) still gets the
    // video's preview, and the preload ends once it has it.
    void aLateFirstFrameIsStillCaught()
    {
        const QString late = m_folder.filePath(QStringLiteral("late.mp4"));
        QVERIFY(MediaFixtures::makeLatePictureMp4(late, 3));
        auto video = std::make_shared<Video>(late);
        video->startPreload();
        QVERIFY(video->isPreloading());
        QTRY_VERIFY_WITH_TIMEOUT(!video->isPreloading(), HangLimit::kMs);
        QCOMPARE(video->cachedFrame().size(), QSize(320, 240));
        QVERIFY(!video->isPlaybackStarted());
        QCOMPARE(video->player()->audio()->volume(), 100);
        QVERIFY(!video->preloadJob());
    }

    void deletingAWaitingAndARunningVideo()
    {
        auto queue = AsyncJobQueue::instance();
        auto running = std::make_shared<Video>(m_mp4);
        auto waiting = std::make_shared<Video>(m_mp4);
        auto last = std::make_shared<Video>(m_mp4);
        running->startPreload();
        waiting->startPreload();
        last->startPreload();
        QCOMPARE(queue->queuedCount(), 2);
        waiting.reset();
        QCOMPARE(queue->queuedCount(), 1);
        QCOMPARE(queue->runningCount(), 1);
        running.reset();
        QCOMPARE(queue->runningCount(), 1);
        QVERIFY(last->isPreloading());
        QTRY_VERIFY_WITH_TIMEOUT(!last->cachedFrame().isNull(), HangLimit::kMs);
    }

    // Regression: a play asked for while the muted preload played paused it,
    // and the preload then stopped it at its first frame. One asked for while
    // the preload waited its turn was played muted and stopped when the turn
    // came before the first frame; when the first frame came first, the job
    // stayed in the queue and, once its turn came, held it for good. The
    // user's play keeps playing, with sound, the first frame is still taken
    // and the queue goes on.
    void aPlayDuringThePreloadKeepsPlaying_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while the preload plays") << "playing";
        QTest::newRow("while it waits, its turn before the first frame") << "turn first";
        QTest::newRow("while it waits, the first frame before its turn") << "frame first";
    }
    void aPlayDuringThePreloadKeepsPlaying()
    {
        QFETCH(QString, when);
        auto queue = AsyncJobQueue::instance();
        // A job ahead of the preload holds the queue until it is ended.
        QStringList started;
        QPointer<ManualJob> ahead;
        if (when != QLatin1String("playing")) {
            ahead = new ManualJob(&started, QStringLiteral("ahead"));
            queue->enqueue(ahead);
        }
        auto video = std::make_shared<Video>(m_pausable);
        video->startPreload();
        QCOMPARE(video->isPreloading(), when == QLatin1String("playing"));
        if (when == QLatin1String("playing"))
            QTRY_VERIFY_WITH_TIMEOUT(video->player()->state() == Vlc::Playing, HangLimit::kMs);

        video->playPause(true);
        QVERIFY(video->isPlaybackStarted());
        QVERIFY(!video->isPreloading());
        QCOMPARE(video->player()->audio()->volume(), 100);
        if (when == QLatin1String("turn first")) {
            // The job ahead ends: the video's turn comes.
            ahead->end();
            QVERIFY(!video->isPreloading());
            QCOMPARE(video->player()->audio()->volume(), 100);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!video->cachedFrame().isNull(), HangLimit::kMs);
        QVERIFY(!video->preloadJob());
        QCOMPARE(queue->queuedCount(), 0);
        QCOMPARE(video->player()->state(), Vlc::Playing);
        QVERIFY(!video->isPreloading());
        QVERIFY(video->isPlaybackStarted());
        QCOMPARE(video->player()->audio()->volume(), 100);
        if (when == QLatin1String("frame first"))
            ahead->end();
        QCOMPARE(queue->runningCount(), 0);
        QCOMPARE(video->player()->state(), Vlc::Playing);
    }

    void soundOnlyMediumStopsAndRestoresTheVolume()
    {
        auto video = std::make_shared<Video>(m_ogg);
        video->startPreload();
        QTRY_VERIFY_WITH_TIMEOUT(video->isFirstFrameDone() && !video->preloadJob(), HangLimit::kMs);
        QVERIFY(!video->isPreloading());
        QVERIFY(!video->isPlaybackStarted());
        QCOMPARE(video->player()->audio()->volume(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->state() != Vlc::Playing, HangLimit::kMs);
        QVERIFY(video->cachedFrame().isNull());
        // The first play tap plays it (it was not left playing muted).
        video->playPause(true);
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->state() == Vlc::Playing || video->player()->state() == Vlc::Ended, HangLimit::kMs);
    }

    void preloadOfABrokenMediumEnds()
    {
        auto video = std::make_shared<Video>(m_folder.filePath(QStringLiteral("missing.mp4")));
        video->startPreload();
        QTRY_VERIFY_WITH_TIMEOUT(!video->preloadJob(), HangLimit::kMs);
        QVERIFY(!video->isPreloading());
        QCOMPARE(video->player()->audio()->volume(), 100);
        QCOMPARE(AsyncJobQueue::instance()->runningCount(), 0);
    }

    void preloadThatNeverPlaysEndsAtTheLimit()
    {
        ManualClock clock;
        auto queue = AsyncJobQueue::instance();
        // An address nobody answers: the medium stays opening.
        auto video = std::make_shared<Video>(QStringLiteral("http://10.255.255.1:9/never.mp4"));
        auto next = std::make_shared<Video>(m_mp4);
        video->startPreload();
        next->startPreload();
        QCOMPARE(queue->queuedCount(), 1);
        clock.advance(AsyncJobQueue::kJobLimitMs);
        queue->checkLimits();
        QVERIFY(!video->preloadJob());
        QVERIFY(!video->isPreloading());
        QCOMPARE(video->player()->audio()->volume(), 100);
        QVERIFY(next->isPreloading());
    }
};

QTEST_MAIN(TestPreloadQueue)
#include "TestPreloadQueue.moc"
