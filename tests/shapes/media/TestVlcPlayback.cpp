// The libvlc layer plays real files: states arrive as queued signals, pictures
// reach every output of one source, sound-only media have no picture.

#include "MediaFiles.h"
#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcCommon.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "tests/HangLimit.h"
#include "tests/QuietWait.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestVlcPlayback : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_mp4;
    // for the case that acts on the clip while it plays
    QString m_pausable;
    QString m_ogg;
    std::unique_ptr<VlcInstance> m_instance;

    static bool waitForState(VlcMediaPlayer &player, Vlc::State state, int ms = HangLimit::kMs)
    {
        return QTest::qWaitFor([&] { return player.state() == state; }, ms);
    }

private slots:
    void initTestCase()
    {
        qputenv("KELPALUMO_VLC_ARGS", "--aout=dummy");
        QVERIFY(m_folder.isValid());
        m_mp4 = m_folder.filePath(QStringLiteral("red.mp4"));
        m_pausable = m_folder.filePath(QStringLiteral("pausable.mp4"));
        m_ogg = m_folder.filePath(QStringLiteral("tone.ogg"));
        QVERIFY2(MediaFixtures::makeMp4(m_mp4), "ffmpeg could not make the MP4");
        QVERIFY2(MediaFixtures::makeMp4(m_pausable, 320, 240, MediaFixtures::pausableSeconds),
                 "ffmpeg could not make the MP4");
        QVERIFY2(MediaFixtures::makeOgg(m_ogg), "ffmpeg could not make the OGG");
        m_instance = std::make_unique<VlcInstance>(VlcCommon::args());
        QVERIFY2(m_instance->isValid(), "libvlc could not be set up");
    }

    void pictureReachesEveryOutputOfOneSource()
    {
        // Given a player feeding one source shown by two items
        VlcMediaPlayer player(m_instance.get());
        VlcMedia media(m_pausable, true, m_instance.get());
        VlcQmlSource source;
        source.setPlayer(&player);
        VlcQmlVideoOutput first;
        VlcQmlVideoOutput second;
        first.setSource(&source);
        second.setSource(&source);
        QSignalSpy states(&player, &VlcMediaPlayer::stateChanged);

        // When it plays
        player.open(&media);

        // Then both items get the same decoded frame at the file's size
        QVERIFY(QTest::qWaitFor([&] { return first.frame() && second.frame(); }, HangLimit::kMs));
        QCOMPARE(first.frame()->width, 320);
        QCOMPARE(first.frame()->height, 240);
        QVERIFY(first.frame()->pitches[0] >= 320);
        QVERIFY(QTest::qWaitFor([&] { return first.frame() == second.frame(); }, HangLimit::kMs));
        QVERIFY(states.count() > 0);
        QCOMPARE(player.state(), Vlc::Playing);
        QVERIFY(player.videoTrackCount() > 0);
        QCOMPARE(player.videoSize(), QSize(320, 240));

        // And the picture is the file's red
        const QImage image = source.image();
        QCOMPARE(image.size(), QSize(320, 240));
        const QColor centre = image.pixelColor(160, 120);
        QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60,
                 qPrintable(centre.name()));

        // Pause and resume
        player.togglePause();
        QVERIFY(waitForState(player, Vlc::Paused));
        player.togglePause();
        QVERIFY(waitForState(player, Vlc::Playing));

        // The end is reported and the last frame stays (from the clip's
        // last second on)
        QSignalSpy ended(&player, &VlcMediaPlayer::end);
        player.setTime(player.length() - 1000);
        QVERIFY(ended.wait(HangLimit::kMs));
        QCOMPARE(player.state(), Vlc::Ended);
        QVERIFY(source.frame());
        QVERIFY(source.framesPresented() > 10);
    }

    void mediumReportsItsStatesToo()
    {
        VlcMediaPlayer player(m_instance.get());
        VlcMedia media(m_mp4, true, m_instance.get());
        QSignalSpy states(&media, &VlcMedia::stateChanged);
        player.open(&media);
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QList<QVariant> &args : states)
                    if (args.at(0).value<Vlc::State>() == Vlc::Playing)
                        return true;
                return false;
            },
            HangLimit::kMs));
        QCOMPARE(player.currentMedia(), &media);
    }

    void soundOnlyMediumHasNoPicture()
    {
        VlcMediaPlayer player(m_instance.get());
        VlcMedia media(m_ogg, true, m_instance.get());
        VlcQmlSource source;
        source.setPlayer(&player);
        QSignalSpy states(&player, &VlcMediaPlayer::stateChanged);
        player.open(&media);
        // (reported: the medium may be over before the test looks)
        QVERIFY(QTest::qWaitFor([&] { return states.contains(QVariantList{QVariant::fromValue(Vlc::Playing)}); }, HangLimit::kMs));
        // The dummy sound output does not keep time: the medium runs to its end at once.
        QVERIFY(QTest::qWaitFor([&] { return player.state() == Vlc::Ended; }, HangLimit::kMs));
        QVERIFY(player.length() > 1500);
        QCOMPARE(player.videoTrackCount(), 0);
        QVERIFY(!source.frame());
    }

    void volumeIsKeptBeforeSoundStarts()
    {
        VlcMediaPlayer player(m_instance.get());
        player.audio()->setVolume(0);
        QCOMPARE(player.audio()->volume(), 0);
        player.audio()->setVolume(250);
        QCOMPARE(player.audio()->volume(), 200);
    }

    void sourceDeletedWhilePlayingStopsCleanly()
    {
        VlcMediaPlayer player(m_instance.get());
        VlcMedia media(m_mp4, true, m_instance.get());
        auto source = std::make_unique<VlcQmlSource>();
        VlcQmlVideoOutput output;
        output.setSource(source.get());
        source->setPlayer(&player);
        player.open(&media);
        QVERIFY(QTest::qWaitFor([&] { return source->framesPresented() > 0; }, HangLimit::kMs));
        source.reset();
        QVERIFY(!output.source());
        QCOMPARE(player.state() == Vlc::Playing, false);
        // What libvlc still had under way reaches no source (the sanitizers
        // watch), and nothing starts it again.
        QVERIFY(expectQuietFor([&] { return player.state() != Vlc::Playing; }, 100));
    }

    void missingFileReportsAnError()
    {
        VlcMediaPlayer player(m_instance.get());
        VlcMedia media(m_folder.filePath(QStringLiteral("gone.mp4")), true, m_instance.get());
        QSignalSpy errors(&player, &VlcMediaPlayer::error);
        QSignalSpy states(&player, &VlcMediaPlayer::stateChanged);
        player.open(&media);
        QVERIFY(errors.wait(HangLimit::kMs));
        QVERIFY(states.contains(QVariantList{QVariant::fromValue(Vlc::Error)}));
    }

    void playerWithoutLibvlcDoesNothing()
    {
        VlcMediaPlayer player(nullptr);
        VlcMedia media(m_mp4, true, nullptr);
        player.open(&media);
        player.togglePause();
        QCOMPARE(player.state(), Vlc::Idle);
        QCOMPARE(player.position(), -1.0f);
        QVERIFY(!media.core());
    }
};

QTEST_MAIN(TestVlcPlayback)
#include "TestVlcPlayback.moc"
