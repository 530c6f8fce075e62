// The sound and video shapes over libvlc: player states, the bars, the media
// locations, their lesson package entries and a whole lesson round trip.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/CommandBarButton.h"
#include "shapes/media/Audio.h"
#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/Video.h"
#include "tests/HangLimit.h"
#include "tests/QuietWait.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// A file that cannot be opened reads as empty, just like an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Failures give marker texts instead of an empty array, so that a test can tell an entry that is
// there but empty from one that is not there.
QByteArray readEntry(const QString &package, const QString &entry)
{
    QuaZip zip(package);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return QByteArray("<missing>");
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Looks at the first page only. An index past the end gives an empty object, whose values then
// fail the comparison in the test.
QJsonObject shapeJson(const QString &package, int index)
{
    const QJsonObject drawing = QJsonDocument::fromJson(readEntry(package, QStringLiteral("drawing.json"))).object();
    return drawing.value(QStringLiteral("pages")).toArray().at(0).toObject().value(QStringLiteral("shapes")).toArray().at(index).toObject();
}

} // namespace

class TestMediaPlayers : public QObject
{
    Q_OBJECT

private:
    // Holds every clip and package of these tests and removes them when the test object goes.
    QTemporaryDir m_folder;
    QString m_mp4;
    // for the cases that act on the clip while it plays
    QString m_pausable;
    QString m_ogg;

    // Runs the event loop until the player reports the state. It looks from time to time, so a
    // state that passes quickly can be missed; tests for such states use a signal spy instead.
    static bool waitForState(MediaPlayer &shape, Vlc::State state, int ms = HangLimit::kMs)
    {
        return QTest::qWaitFor([&] { return shape.player() && shape.player()->state() == state; }, ms);
    }
    // A tap here plays or pauses, as the centre lies clear of the volume bar at the top and the
    // position bar at the bottom.
    static QPointF centreOf(const MediaPlayer &shape) { return shape.boundingRect().center(); }

private slots:
    // Makes the clips once for all cases and creates the VLC instance before any shape asks for a
    // player. The sport controls are fixed at 0 because the button test counts on a set list.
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
        Video::setSportControlsOverride(0);
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void tapsPlayPauseAndResume()
    {
        auto video = std::make_shared<Video>(m_pausable);
        QVERIFY(video->player());
        // Making the shape loads nothing into play: the player stays idle until the first tap.
        QCOMPARE(video->player()->state(), Vlc::Idle);
        QVERIFY(video->tap(centreOf(*video), video));
        QVERIFY(waitForState(*video, Vlc::Playing));
        QVERIFY(video->isPlaybackStarted());
        QVERIFY(video->tap(centreOf(*video), video));
        QVERIFY(waitForState(*video, Vlc::Paused));
        QVERIFY(video->tap(centreOf(*video), video));
        QVERIFY(waitForState(*video, Vlc::Playing));
    }

    void endWithRepeatOffWaitsAndTheNextTapRestarts()
    {
        auto video = std::make_shared<Video>(m_mp4);
        video->playPause(true);
        // Relies on the short clip, which has to run to its end within the hang limit.
        QVERIFY(waitForState(*video, Vlc::Ended));
        // No restart by itself.
        QVERIFY(expectQuietFor([&] { return video->player()->state() == Vlc::Ended; }, 200));
        // (the short clip may be over again before the test looks: the
        // player's report of the start is what counts)
        QSignalSpy states(video->player(), &VlcMediaPlayer::stateChanged);
        video->tap(centreOf(*video), video);
        QVERIFY(QTest::qWaitFor([&] { return states.contains(QVariantList{QVariant::fromValue(Vlc::Playing)}); }, HangLimit::kMs));
    }

    // With repeat on, the end of the clip leads straight to a new start. The spy is needed for
    // Ended because the restart can replace that state before a poll sees it.
    void endWithRepeatOnRestartsByItself()
    {
        auto audio = std::make_shared<Audio>(m_mp4);
        audio->toggleRepeatMode();
        QVERIFY(audio->isRepeat());
        QSignalSpy states(audio->player(), &VlcMediaPlayer::stateChanged);
        audio->playPause(true);
        QVERIFY(QTest::qWaitFor([&] { return states.contains(QVariantList{QVariant::fromValue(Vlc::Ended)}); }, HangLimit::kMs));
        // Ended has been seen by now, so this Playing belongs to the second run.
        QVERIFY(waitForState(*audio, Vlc::Playing));
    }

    void takingAPlayingShapeOffThePagePausesIt()
    {
        auto video = std::make_shared<Video>(m_pausable);
        video->playPause(true);
        QVERIFY(waitForState(*video, Vlc::Playing));
        // Called directly, as the page would on taking the shape off; no page is involved in this
        // case.
        video->removedFromPage();
        QVERIFY(waitForState(*video, Vlc::Paused));
        video->addedToPage(video);
        // Back on the page, it does not play again.
        QVERIFY(expectQuietFor([&] { return video->player()->state() == Vlc::Paused; }, 200));
    }

    // A clone takes over the media location but gets a player of its own, and repeat does not
    // carry over from the original.
    void cloneHasItsOwnIdlePlayerAndNoRepeat()
    {
        auto audio = std::make_shared<Audio>(m_ogg);
        audio->toggleRepeatMode();
        auto copy = std::dynamic_pointer_cast<Audio>(audio->clone(false));
        QVERIFY(copy->player());
        QVERIFY(copy->player() != audio->player());
        QVERIFY(!copy->isRepeat());
        QCOMPARE(copy->mediaLocation(), m_ogg);
        audio->toggleRepeatMode();
        QVERIFY(!audio->isRepeat());
    }

    void volumeAndPositionSliders()
    {
        auto video = std::make_shared<Video>(m_mp4);
        // With this size and centre the frame covers x 0 to 300 and y 0 to 200, so the points
        // below can be read as places inside it: y 2 is on the top bar and y 190 on the bottom
        // one.
        video->setFrameSize(QSizeF(300, 200));
        video->setCenter(QPointF(150, 100));
        std::shared_ptr<Tool> volume = video->interactionTool(QPointF(5, 2), video);
        QVERIFY(volume);
        // The volume is the share of the width: 30 of 300 gives 10.
        volume->addPoint(QPointF(30, 2), 1);
        QCOMPARE(video->player()->audio()->volume(), 10);
        // Past the right edge the volume stops at 100; 400 of 300 would otherwise give 133.
        volume->addPoint(QPointF(400, 2), 1);
        QCOMPARE(video->player()->audio()->volume(), 100);
        // The bottom bar offers a tool as well, while the middle of the frame offers none and
        // leaves the press to tap().
        QVERIFY(video->interactionTool(QPointF(5, 190), video));
        QVERIFY(!video->interactionTool(QPointF(150, 100), video));
        // A video without media has no sliders, even where the volume bar would be.
        QVERIFY(!std::make_shared<Video>(QString())->interactionTool(QPointF(5, 2), nullptr));
    }

    // Until the length is known the player gives its position as -1. Used as it is, that would
    // make a bar of negative width, so the drawing has to treat it as nothing played.
    void positionBeforeLengthDrawsAnEmptyBar()
    {
        auto video = std::make_shared<Video>(m_mp4);
        video->setFrameSize(QSizeF(300, 200));
        video->setCenter(QPointF(150, 150));
        video->playPause(true);
        // Stopped right after the start, before the clip has had time to report a length.
        video->player()->stop();
        QCOMPARE(video->player()->position(), -1.0f);
        QImage canvas(400, 400, QImage::Format_ARGB32);
        // White differs from the track colour, so a bar that was not drawn at all fails too.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        video->paintDecorations(&painter);
        // Ends painting before the pixels are read. The frame covers y 50 to 250 here, which puts
        // y 248 inside the bottom bar.
        painter.end();
        // The bottom bar is the track colour all along: no "#008ab8" fill.
        QCOMPARE(canvas.pixelColor(150, 248), QColor(QStringLiteral("#696969")));
        QCOMPARE(canvas.pixelColor(50, 248), QColor(QStringLiteral("#696969")));
    }

    void locations_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("address");
        QTest::newRow("https") << "https://example.org/a.mp4" << true;
        QTest::newRow("http") << "http://example.org/a.mp4" << true;
        QTest::newRow("upper-case scheme is a file") << "HTTP://example.org/a.mp4" << false;
        QTest::newRow("file") << "/tmp/a.mp4" << false;
    }
    void locations()
    {
        QFETCH(QString, location);
        QFETCH(bool, address);
        QCOMPARE(MediaPlayer::isAddress(location), address);
        Audio audio(location);
        // Media are made even for a path with no file behind it, so a missing file shows up later
        // than this.
        QVERIFY(audio.media());
        QCOMPARE(audio.media()->isLocalFile(), !address);
    }

    void contextButtonsWithSportOff()
    {
        auto video = std::make_shared<Video>(m_pausable);
        QStringList names;
        // contextButtons() makes new buttons on each call and the caller owns them, hence the
        // delete.
        for (CommandBarButton *button : video->contextButtons()) {
            names << button->name();
            delete button;
        }
        // The first five come from the controls, in the order of controls(); the fullscreen button
        // follows them and is the one added in the count below.
        QCOMPARE(names.mid(0, 5), (QStringList{"ctPlay", "video_repeat", "ctCaptureImage", "ctSolidLine", "video_mute"}));
        QCOMPARE(names.mid(5), (QStringList{"ctFullscreen"}));
        QCOMPARE(video->controls(), (std::vector<int>{0, 1, 2, 3, 7}));
        QCOMPARE(video->controlButtonCount(), 5 + 1);

        // The play button shows pause while playing; mute and repeat light up.
        QList<CommandBarButton *> buttons = video->contextButtons();
        QVERIFY(!buttons.at(0)->isActive());
        QVERIFY(!buttons.at(4)->isActive());
        video->toggleMute();
        video->toggleRepeatMode();
        QVERIFY(buttons.at(4)->isActive());
        QVERIFY(buttons.at(1)->isActive());
        video->playPause(true);
        QVERIFY(waitForState(*video, Vlc::Playing));
        QVERIFY(buttons.at(0)->isActive());
        qDeleteAll(buttons);
        Audio audio(m_ogg);
        QStringList audioNames;
        for (CommandBarButton *button : audio.contextButtons()) {
            audioNames << button->name();
            delete button;
        }
        QCOMPARE(audioNames, (QStringList{"ctPlay", "video_repeat", "ctFullscreen"}));
    }

    // Muting sets the player to 0 and remembers the volume; moving the slider unmutes. The steps
    // run mute 0, slider 40, mute 0, unmute 40, so the value that returns is the slider's and not
    // the one from before the first mute.
    void muteSliderMuteKeepsTheSlidersVolume()
    {
        auto video = std::make_shared<Video>(m_mp4);
        video->setFrameSize(QSizeF(300, 200));
        video->setCenter(QPointF(150, 100));
        video->toggleMute();
        QVERIFY(video->isMuted());
        QCOMPARE(video->player()->audio()->volume(), 0);
        video->volumeFromSlider(40);
        QVERIFY(!video->isMuted());
        QCOMPARE(video->player()->audio()->volume(), 40);
        video->toggleMute();
        QCOMPARE(video->player()->audio()->volume(), 0);
        video->toggleMute();
        QCOMPARE(video->player()->audio()->volume(), 40);
    }

    // Steps back near the start and forward near the end, and checks that neither leaves the clip.
    // The player is paused first, as the time would otherwise move on by itself.
    void frameSteps()
    {
        auto video = std::make_shared<Video>(m_pausable);
        video->playPause(true);
        QVERIFY(waitForState(*video, Vlc::Playing));
        video->player()->pause();
        QVERIFY(waitForState(*video, Vlc::Paused));
        video->player()->setTime(10);
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->time() < 33, HangLimit::kMs); // the seek has landed
        video->stepBack();
        // One step back from about 10 would go below zero, so it has to stop at the start.
        QVERIFY(QTest::qWaitFor([&] { return video->player()->time() <= 1; }, HangLimit::kMs));
        // Read after playback has begun, when the player knows the length. Both ends must lie well
        // apart for the two halves of the test.
        const int length = video->player()->length();
        QVERIFY(length > 1500);
        video->player()->setTime(length - 10);
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->time() > length - 33, HangLimit::kMs);
        // Set up after the seek has landed, so that it records the times reported from the step
        // on.
        QSignalSpy reported(video->player(), &VlcMediaPlayer::timeChanged);
        video->stepFore();
        // A step at the end goes no further than the end.
        QVERIFY(expectQuietFor([&] { return video->player()->time() <= length; }, 300));
        // The final time alone is not enough: no report on the way may pass the end either, as
        // anything that listens to the signal would show it.
        for (const QList<QVariant> &time : qAsConst(reported))
            QVERIFY2(time.first().toInt() <= length, qPrintable(time.first().toString()));
    }

    // A format that does not fit is dropped whole, not cut short: ten letters stay, eleven give an
    // empty suffix, and so does anything with a slash or dots.
    void suffixesOfTemporaryFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("mp4") << "mp4" << "mp4";
        QTest::newRow("climbing out") << "../../x" << "";
        QTest::newRow("folder") << "a/b" << "";
        QTest::newRow("eleven letters") << "abcdefghijk" << "";
        QTest::newRow("ten letters") << "abcdefghij" << "abcdefghij";
    }
    void suffixesOfTemporaryFiles()
    {
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QCOMPARE(MediaPlayer::safeSuffix(format), suffix);
    }

    void packageEntriesAndRoundTrip()
    {
        // Given a lesson with two local videos, a local sound, an address video
        // and a video whose file is gone
        const QString secondMp4 = m_folder.filePath(QStringLiteral("second.mp4"));
        QVERIFY(QFile::copy(m_mp4, secondMp4));
        const QString gone = m_folder.filePath(QStringLiteral("gone.mp4"));
        Document document;
        PagePtr page = document.pageAt(0);
        page->addShape(std::make_shared<Video>(m_mp4));
        page->addShape(std::make_shared<Video>(secondMp4));
        page->addShape(std::make_shared<Audio>(m_ogg));
        page->addShape(std::make_shared<Video>(QStringLiteral("https://example.org/v.mp4")));
        page->addShape(std::make_shared<Video>(gone));
        const QString path = m_folder.filePath(QStringLiteral("media.klp"));

        // When it is saved twice
        SaveReport report;
        // The same report goes to both saves. The single warning expected below shows that
        // warnings do not pile up from one save to the next.
        for (int round = 0; round < 2; ++round)
            QVERIFY2(Document::writeSnapshot(document.snapshot(), path, QPixmap(), {}, &report), qPrintable(report.error));

        // Then the entries are numbered from 0 each time, stored byte for byte
        QCOMPARE(shapeJson(path, 0).value("video").toString(), QStringLiteral("video0.mp4"));
        QCOMPARE(shapeJson(path, 1).value("video").toString(), QStringLiteral("video1.mp4"));
        QCOMPARE(shapeJson(path, 2).value("audio").toString(), QStringLiteral("audio0.ogg"));
        QCOMPARE(shapeJson(path, 4).value("video").toString(), QStringLiteral("video2.mp4"));
        QVERIFY(readEntry(path, QStringLiteral("video0.mp4")) == readFile(m_mp4));
        QVERIFY(readEntry(path, QStringLiteral("audio0.ogg")) == readFile(m_ogg));
        // the address has neither "format" nor an entry
        const QJsonObject address = shapeJson(path, 3);
        QCOMPARE(address.value("video").toString(), QStringLiteral("https://example.org/v.mp4"));
        QVERIFY(!address.contains("format"));
        // The bookmark list is written even for a video that has none.
        QVERIFY(address.value("bookmarks").isArray());
        // the missing file is an empty entry and a warning
        QCOMPARE(readEntry(path, QStringLiteral("video2.mp4")), QByteArray());
        QCOMPARE(report.warnings.size(), 1);
        QVERIFY(report.warnings.first().contains(gone));

        // When the lesson is opened again
        Document reopened;
        QString error;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        // This list holds a reference to each shape, which is why it has to be cleared before the
        // temporary files can go.
        QList<ShapePtr> shapes = reopened.pageAt(0)->shapes();
        QCOMPARE(shapes.size(), 5);
        auto video = std::dynamic_pointer_cast<Video>(shapes.at(0));
        auto audio = std::dynamic_pointer_cast<Audio>(shapes.at(2));
        QVERIFY(video && audio);
        // Then the media play from temporary copies, not the working folder
        const QString temporary = video->temporaryFilePath();
        QVERIFY(!temporary.isEmpty());
        QVERIFY(temporary.endsWith(".mp4"));
        QVERIFY(readFile(temporary) == readFile(m_mp4));
        QVERIFY(!audio->temporaryFilePath().startsWith(QDir::currentPath()));
        QVERIFY(readFile(audio->temporaryFilePath()) == readFile(m_ogg));
        QCOMPARE(std::dynamic_pointer_cast<Video>(shapes.at(3))->mediaLocation(), QStringLiteral("https://example.org/v.mp4"));

        // And the reopened video shows its first frame through libvlc
        video->startPreload();
        // The frame arrives through the event loop some time after the call, so the test waits for
        // the picture and not for a state.
        QVERIFY(QTest::qWaitFor([&] { return !video->cachedFrame().isNull(); }, HangLimit::kMs));
        QCOMPARE(video->cachedFrame().size(), QSize(320, 240));
        QVERIFY(!video->isPreloading());
        // The preload must leave the volume at 100.
        QCOMPARE(video->player()->audio()->volume(), 100);
        const QColor centre = video->cachedFrame().toImage().pixelColor(160, 120);
        // Video coding shifts colours a little, so the red centre is checked by limits and not by
        // an exact value.
        QVERIFY2(centre.red() > 200 && centre.green() < 60, qPrintable(centre.name()));

        // and a temporary copy goes with its shape and the last copy of it:
        // a pasted copy still plays once the original is deleted
        ShapePtr copy = video->clone(false);
        // Takes the shapes out of the document. Together with the resets below this leaves the
        // clone as the last user of the temporary file.
        reopened.replacePages({std::make_shared<Page>(&reopened)}, 0);
        video.reset();
        audio.reset();
        shapes.clear();
        QVERIFY(readFile(std::static_pointer_cast<Video>(copy)->mediaLocation()) == readFile(m_mp4));
        copy.reset();
        // The file need not vanish at the very moment the last shape goes, so its removal is
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(temporary), HangLimit::kMs);
    }

    // The format comes from the package and ends up in a file name. Here the JSON is changed after
    // saving and loaded against the untouched package, so the sound entry itself is still found.
    void loadedFormatCannotLeaveTheTemporaryFolder()
    {
        Document document;
        auto audio = std::make_shared<Audio>(m_ogg);
        document.pageAt(0)->addShape(audio);
        const QString path = m_folder.filePath(QStringLiteral("format.klp"));
        QVERIFY(document.save(path, QPixmap()));
        // A package whose "format" climbs out of the folder
        QuaZip zip(path);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QJsonObject json = shapeJson(path, 0);
        zip.close();
        json.insert("format", "../../x");
        auto loaded = std::make_shared<Audio>(QString());
        {
            // The package has to stay open, with the reading operation in force, for as long as
            // load() copies the entry. The checks after the block show that the copy lives on
            // without it.
            QuaZip reading(path);
            QVERIFY(reading.open(QuaZip::mdUnzip));
            ArchiveContext::Operation operation(ArchiveContext::Mode::Reading, &reading);
            loaded->load(json, operation.context());
        }
        const QString temporary = loaded->temporaryFilePath();
        QVERIFY(!temporary.isEmpty());
        QVERIFY(!temporary.contains(".."));
        // The odd format costs only the suffix; the sound is still copied whole, as the next check
        // shows.
        QCOMPARE(QFileInfo(temporary).suffix(), QString());
        QVERIFY(readFile(temporary) == readFile(m_ogg));
    }
};

QTEST_MAIN(TestMediaPlayers)
#include "TestMediaPlayers.moc"
