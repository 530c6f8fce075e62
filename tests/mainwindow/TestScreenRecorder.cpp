// The screen recorder with test sources in place of the screen and the audio
// input: the files it leaves are read back with ffprobe.

#include <gst/gst.h>

#include "app/GStreamerSetup.h"
#include "app/Settings.h"
#include "mainwindow/ScreenRecorder.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/mainwindow/EncodedFrames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// Records GStreamer's live test sources through ScreenRecorder and judges the result by the files
// left in a temporary folder. init() installs an Environment whose callbacks supply the sources
// and the screen; a test that needs other conditions builds its own from environment() and
// installs it before it creates the recorder. A typical run starts the recorder, waits for encoded
// frames, stops it, waits on finishing() and then reads the file with probe(). cleanup() empties
// the folder, so recordings() lists files of the current test or data row.
const QString kFfprobe = QStringLiteral("/usr/bin/ffprobe");

GstElement *liveVideo()
{
    // The name "source" matters: busErrorWhileRecordingIsReported() finds the element in the
    // pipeline by it.
    GstElement *source = gst_element_factory_make("videotestsrc", "source");
    // A live source makes frames at the pace of the pipeline's clock, as a capture does, and not
    // as fast as the encoder can take them.
    g_object_set(source, "is-live", TRUE, nullptr);
    return source;
}

GstElement *liveAudio()
{
    GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(source, "is-live", TRUE, nullptr);
    return source;
}

// Pad probe that swallows the end-of-stream event and lets other events pass, so the elements
// downstream wait for an end that does not come.
GstPadProbeReturn dropEndOfStream(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    return event && GST_EVENT_TYPE(event) == GST_EVENT_EOS ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// What ffprobe says about one file. The texts keep ffprobe's own form, such as "25/1" for the
// frame rate.
struct Probe {
    bool ok = false;
    QString videoCodec;
    QString frameRate;
    QSize size;
    QString sampleAspect;
    int audioStreams = 0;
};

Probe probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(kFfprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                             QStringLiteral("-of"), QStringLiteral("json"), path});
    Probe result;
    // A time-out or a non-zero exit code returns the untouched result, whose ok is still false.
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return result;
    const QJsonArray streams = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value("streams").toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == QLatin1String("video")) {
            result.videoCodec = stream.value("codec_name").toString();
            result.frameRate = stream.value("r_frame_rate").toString();
            result.size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
            result.sampleAspect = stream.value("sample_aspect_ratio").toString();
        } else if (stream.value("codec_type").toString() == QLatin1String("audio")) {
            ++result.audioStreams;
        }
    }
    // A video stream is required: a file that holds sound alone, or output without streams, counts
    // as unreadable.
    result.ok = !result.videoCodec.isEmpty();
    return result;
}

// Tells whether the recorder built a sound branch, from the pipeline's structure and not from its
// data. The muxer's audio pads exist on request, so a pad named "audio_..." is there if something
// asked for it. The iterator does not go into nested bins, so the muxer has to lie directly in the
// pipeline.
bool muxerHasAudioPad(GstElement *pipeline)
{
    bool found = false;
    GstIterator *elements = gst_bin_iterate_elements(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && QByteArray(GST_OBJECT_NAME(factory)) == "mp4mux") {
            for (GList *pad = element->sinkpads; pad; pad = pad->next)
                found = found || QByteArray(GST_PAD_NAME(pad->data)).startsWith("audio_");
        }
        // Drops the reference to the element that the iterator put into the value, and keeps the
        // value's type for the next round.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return found;
}

} // namespace

class TestScreenRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordsPlayableFile_data();
    void recordsPlayableFile();
    void missingVideoElementFailsToStart();
    void pipelineFailingOnStartIsReported();
    void busErrorWhileRecordingIsReported();
    void endOfStreamNeverComingIsBounded();
    void stopBeforePlayingLeavesNoFile();
    void stopRightAfterStartLeavesNoBrokenFile();
    void stopBeforeTheFirstSoundMakesAPlayableFile();
    void frameSize_data();
    void frameSize();

private:
    ScreenRecorder::Environment environment() const;
    QStringList recordings() const;
    // Shared by the tests; cleanup() empties it after each one.
    QTemporaryDir m_root;
    // environment() copies this path, so a test that changes it must install a new environment
    // before the change has an effect.
    QString m_folder;
};

void TestScreenRecorder::initTestCase()
{
    // Must come first: the factory lookups below need GStreamer's registry.
    QVERIFY(initGStreamer());
    KL_REQUIRE_PEER(PeerCheck::programExists(kFfprobe), "ffprobe (ffmpeg) is not installed");
    for (const char *factory : {"x264enc", "mp4mux", "voaacenc", "videotestsrc", "audiotestsrc"}) {
        GstElementFactory *found = gst_element_factory_find(factory);
        KL_REQUIRE_PEER(found != nullptr, QStringLiteral("GStreamer element %1 is missing").arg(factory));
        // The lookup returned a reference of its own, which is given back here.
        gst_object_unref(found);
    }
}

ScreenRecorder::Environment TestScreenRecorder::environment() const
{
    ScreenRecorder::Environment environment;
    environment.videoSource = [](const QRect &) { return liveVideo(); };
    environment.audioSource = [] { return liveAudio(); };
    environment.hasAudioInput = [] { return true; };
    // The same screen for any index. Its 16:9 shape turns the 640 x 480 set in init() into 640 x
    // 360.
    environment.screenGeometry = [](int) { return QRect(0, 0, 1920, 1080); };
    environment.folder = m_folder;
    return environment;
}

QStringList TestScreenRecorder::recordings() const
{
    // A folder that does not exist gives an empty list, so this may be asked before a recording
    // has created it.
    return QDir(m_folder).entryList({QStringLiteral("kelpa-*.mp4")}, QDir::Files);
}

void TestScreenRecorder::init()
{
    // The folder itself is not created here, so a successful recording also shows that a missing
    // folder gets made.
    m_folder = m_root.path() + QStringLiteral("/Desktop");
    setDefaultRecordingSize(QSize(640, 480));
    ScreenRecorder::setEnvironment(environment());
}

void TestScreenRecorder::cleanup()
{
    ScreenRecorder::setEnvironment({});
    // This removes the root folder as well as its contents, so it has to be made again for the
    // next test.
    QDir(m_root.path()).removeRecursively();
    QDir().mkpath(m_root.path());
}

void TestScreenRecorder::recordsPlayableFile_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QSize>("setting");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("audio"); // 0 none, 1 input, 2 input but no encoder element
    QTest::addColumn<QSize>("expected");

    const QString desktop = QStringLiteral("Desktop");
    QTest::newRow("with sound") << desktop << QSize(640, 480) << QRect(0, 0, 1920, 1080) << 1 << QSize(640, 360);
    // An empty screen rectangle offers no aspect ratio to fit, so the set size is expected
    // unchanged.
    QTest::newRow("no audio input") << desktop << QSize(640, 480) << QRect() << 0 << QSize(640, 480);
    QTest::newRow("audio element missing") << desktop << QSize(640, 480) << QRect() << 2 << QSize(640, 480);
    QTest::newRow("height 0 records the screen size")
        << desktop << QSize(0, 0) << QRect(0, 0, 1920, 1200) << 0 << QSize(1920, 1200);
    // The height is the limit: 720 * 1920 / 1200 = 1152, which is within the 1280 allowed.
    QTest::newRow("1280 x 720 scales") << desktop << QSize(1280, 720) << QRect(0, 0, 1920, 1200) << 0
                                       << QSize(1152, 720);
    // The file sink once got the path as Latin-1 and opened no file here.
    QTest::newRow("folder outside Latin-1")
        << QStringLiteral("Рабочий стол 桌面") << QSize(640, 480) << QRect() << 0 << QSize(640, 480);
}

void TestScreenRecorder::recordsPlayableFile()
{
    QFETCH(QString, folderName);
    QFETCH(QSize, setting);
    QFETCH(QRect, screen);
    QFETCH(int, audio);
    QFETCH(QSize, expected);

    m_folder = m_root.path() + QLatin1Char('/') + folderName;
    ScreenRecorder::Environment env = environment();
    env.screenGeometry = [screen](int) { return screen; };
    env.hasAudioInput = [audio] { return audio != 0; };
    // The audio input is still reported as present, but its element cannot be made. The recording
    // must then go on without sound instead of failing to start.
    if (audio == 2)
        env.audioSource = [] { return static_cast<GstElement *>(nullptr); };
    ScreenRecorder::setEnvironment(env);
    setDefaultRecordingSize(setting);

    ScreenRecorder recorder(0, nullptr);
    QVERIFY(recorder.start());
    QVERIFY(recorder.isRecording());
    QVERIFY(QRegularExpression(QStringLiteral("^kelpa-\\d{13}\\.mp4$")).match(recorder.fileName()).hasMatch());
    // In the two cases without sound the muxer must have no audio pad at all, since it would wait
    // for data on it.
    QCOMPARE(muxerHasAudioPad(recorder.pipeline()), audio == 1);
    const EncodedFrames frames = countEncodedFrames(recorder.pipeline());
    QVERIFY(frames);
    // Ten frames are 0.4 seconds of picture at 25 frames a second; the 30 seconds are a ceiling
    // for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(*frames >= 10, 30000);
    recorder.stop();
    // The recorder no longer counts as recording although the file may still be in the making. It
    // is complete, and ready for ffprobe, when finishing() has ended.
    QVERIFY(!recorder.isRecording());
    recorder.finishing().waitForFinished();
    QVERIFY(recorder.finishing().result());

    QCOMPARE(recordings(), QStringList{recorder.fileName()});
    const Probe info = probe(m_folder + QLatin1Char('/') + recorder.fileName());
    QVERIFY2(info.ok, "ffprobe could not read the recording");
    QCOMPARE(info.videoCodec, QStringLiteral("h264"));
    QCOMPARE(info.frameRate, QStringLiteral("25/1"));
    QCOMPARE(info.size, expected);
    // Square pixels (or none stated, which players take as square).
    QVERIFY2(info.sampleAspect.isEmpty() || info.sampleAspect == QLatin1String("1:1")
                 || info.sampleAspect == QLatin1String("0:1"),
             qPrintable(info.sampleAspect));
    QCOMPARE(info.audioStreams, audio == 1 ? 1 : 0);
}

void TestScreenRecorder::missingVideoElementFailsToStart()
{
    ScreenRecorder::Environment env = environment();
    env.videoSource = [](const QRect &) { return static_cast<GstElement *>(nullptr); };
    ScreenRecorder::setEnvironment(env);

    ScreenRecorder recorder(0, nullptr);
    // An expected message is also a required one: the test fails if it does not appear. It has to
    // be announced before the call that prints it.
    QTest::ignoreMessage(QtInfoMsg, "Failed to create GStreamer pipeline");
    QVERIFY(!recorder.start());
    QVERIFY(!recorder.isRecording());
    QVERIFY(recordings().isEmpty());
}

void TestScreenRecorder::pipelineFailingOnStartIsReported()
{
    // The folder cannot be made (a file is in the way): the file sink fails
    // on the way to PLAYING, which once still counted as recording.
    QFile blocker(m_root.path() + QStringLiteral("/blocker"));
    // An empty file takes the place of the parent folder, so no folder can be made below it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_folder = blocker.fileName() + QStringLiteral("/Desktop");
    // The environment from init() still holds the old folder, so it is replaced.
    ScreenRecorder::setEnvironment(environment());

    ScreenRecorder recorder(0, nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Screen recording could not start"));
    QVERIFY(!recorder.start());
    QVERIFY(!recorder.isRecording());
    QVERIFY(!recorder.lastError().isEmpty());
    QVERIFY(!QFile::exists(recorder.filePath()));
}

void TestScreenRecorder::busErrorWhileRecordingIsReported()
{
    ScreenRecorder recorder(0, nullptr);
    QSignalSpy failed(&recorder, &ScreenRecorder::failed);
    QVERIFY(recorder.start());
    // Once frames come through, the file sink has opened the file.
    const EncodedFrames frames = countEncodedFrames(recorder.pipeline());
    QVERIFY(frames);
    QTRY_VERIFY_WITH_TIMEOUT(*frames >= 1, 30000);
    // Proves that there is a file to remove; otherwise the empty list at the end would say
    // nothing.
    QVERIFY(QFile::exists(recorder.filePath()));

    GstElement *source = gst_bin_get_by_name(GST_BIN(recorder.pipeline()), "source");
    QVERIFY(source);
    GError *error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "capture lost");
    // Posts the error in the source's name, so the recorder sees a failed capture while the
    // pipeline is in fact running. The message keeps its own copy of the error, which is why the
    // original is freed next.
    gst_element_post_message(source, gst_message_new_error(GST_OBJECT(source), error, "test"));
    g_error_free(error);
    gst_object_unref(source);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Screen recording failed: capture lost"));
    QVERIFY(failed.wait(HangLimit::kMs));
    QVERIFY(!recorder.isRecording());
    QVERIFY(recordings().isEmpty());
    recorder.stop(); // nothing left to stop
}

void TestScreenRecorder::endOfStreamNeverComingIsBounded()
{
    ScreenRecorder::Environment env = environment();
    // With the picture as the one branch, a probe on its source is enough to keep end-of-stream
    // from the muxer.
    env.hasAudioInput = [] { return false; };
    env.finishTimeoutMs = 1500;
    env.videoSource = [](const QRect &) {
        GstElement *source = liveVideo();
        GstPad *pad = gst_element_get_static_pad(source, "src");
        // The probe sits on the source's own output pad, ahead of the encoder and the muxer.
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, dropEndOfStream, nullptr, nullptr);
        gst_object_unref(pad);
        return source;
    };
    ScreenRecorder::setEnvironment(env);

    ScreenRecorder recorder(0, nullptr);
    QVERIFY(recorder.start());
    const EncodedFrames frames = countEncodedFrames(recorder.pipeline());
    QVERIFY(frames);
    QTRY_VERIFY_WITH_TIMEOUT(*frames >= 1, 30000);
    QElapsedTimer waited;
    waited.start();
    // The time-out ends the wait (bench_screen_recording measures how soon).
    QTest::ignoreMessage(QtWarningMsg, "Screen recording did not finish within 1500 ms; stopped it");
    recorder.stop();
    recorder.finishing().waitForFinished();
    QVERIFY(!recorder.finishing().result());
    // A wide limit that catches a hang and leaves room for a slow machine; the 1500 ms show in the
    // expected message.
    QVERIFY2(waited.elapsed() < 30000, "hung without end-of-stream");
    // Without end-of-stream the file has no index: it is not left behind.
    QVERIFY(recordings().isEmpty());
}

void TestScreenRecorder::stopBeforePlayingLeavesNoFile()
{
    ScreenRecorder recorder(0, nullptr);
    QVERIFY(recorder.start());
    // Takes the pipeline back out of PLAYING, to stand for a Stop that comes before it got there.
    // The next call waits up to two seconds for the change to settle.
    gst_element_set_state(recorder.pipeline(), GST_STATE_PAUSED);
    gst_element_get_state(recorder.pipeline(), nullptr, nullptr, 2 * GST_SECOND);
    recorder.stop();
    QVERIFY(!recorder.isRecording());
    // There is no wait on finishing() here, so the file must be gone by the time stop() returns.
    QVERIFY(recordings().isEmpty());
}

void TestScreenRecorder::stopRightAfterStartLeavesNoBrokenFile()
{
    // Two presses at once once left a file with no frame, which no player opens.
    for (int round = 0; round < 5; ++round) {
        ScreenRecorder recorder(0, nullptr);
        QVERIFY(recorder.start());
        // No frame is awaited before this, so chance decides how far the pipeline has come. That
        // is why the test runs five rounds.
        recorder.stop();
        recorder.finishing().waitForFinished();
        // No file at all is a good result too; a file that is there must be readable.
        const QStringList left = recordings();
        for (const QString &name : left) {
            QVERIFY2(probe(m_folder + QLatin1Char('/') + name).ok, qPrintable(name));
            // Removed so that the next round looks at its own file.
            QFile::remove(m_folder + QLatin1Char('/') + name);
        }
    }
}

static GstPadProbeReturn holdSound(GstPad *, GstPadProbeInfo *, gpointer held)
{
    // Drops sound buffers as long as the flag is set. The probe runs on a streaming thread while
    // the test changes the flag, hence the atomic.
    return static_cast<std::atomic<bool> *>(held)->load() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void TestScreenRecorder::stopBeforeTheFirstSoundMakesAPlayableFile()
{
    // The picture has been encoded, the sound has not had its first frame yet
    // (as a loaded machine has it right after the start) when Stop comes.
    static std::atomic<bool> held;
    // The flag is static so that the lambda can use it without a capture and it outlives any probe
    // that points to it. A static keeps its last value, so it is set here on each run.
    held = true;
    ScreenRecorder::Environment env = environment();
    env.audioSource = [] {
        GstElement *source = liveAudio();
        GstPad *pad = gst_element_get_static_pad(source, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, holdSound, &held, nullptr);
        gst_object_unref(pad);
        return source;
    };
    ScreenRecorder::setEnvironment(env);

    ScreenRecorder recorder(0, nullptr);
    QVERIFY(recorder.start());
    const EncodedFrames frames = countEncodedFrames(recorder.pipeline());
    QVERIFY(frames);
    QTRY_VERIFY_WITH_TIMEOUT(*frames >= 1, 30000);
    recorder.stop();
    // Let go after stop(), not before: at the moment of the stop no sound has passed the probe. It
    // can then flow while the recorder finishes, and the file must end up with both streams.
    held = false;
    recorder.finishing().waitForFinished();
    QVERIFY(recorder.finishing().result());

    // The file plays, with its picture and its sound.
    const QStringList left = recordings();
    QCOMPARE(left.size(), 1);
    const Probe probed = probe(m_folder + QLatin1Char('/') + left.first());
    QVERIFY2(probed.ok, qPrintable(left.first()));
    QCOMPARE(probed.audioStreams, 1);
}

void TestScreenRecorder::frameSize_data()
{
    QTest::addColumn<QSize>("setting");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("height 0: the screen") << QSize(0, 0) << QRect(0, 0, 1920, 1200) << QSize(1920, 1200);
    // The screen's offset of 1920 must not enter into the size.
    QTest::newRow("height 0 on a second screen") << QSize(0, 0) << QRect(1920, 0, 1280, 1024) << QSize(1280, 1024);
    // With neither a set size nor a screen to go by, 640 x 480 is the fallback.
    QTest::newRow("height 0 without screen") << QSize(0, 0) << QRect() << QSize(640, 480);
    // A set size holds the screen's picture with its own aspect ratio.
    QTest::newRow("16:10 screen in 16:9") << QSize(1280, 720) << QRect(0, 0, 1920, 1200) << QSize(1152, 720);
    // The width is the limit: 640 * 1080 / 1920 = 360, below the 480 allowed.
    QTest::newRow("16:9 screen in 4:3") << QSize(640, 480) << QRect(0, 0, 1920, 1080) << QSize(640, 360);
    // The height is the limit: 720 * 1024 / 768 = 960, below the 1280 allowed.
    QTest::newRow("4:3 screen in 16:9") << QSize(1280, 720) << QRect(0, 0, 1024, 768) << QSize(960, 720);
    QTest::newRow("same shape") << QSize(1280, 720) << QRect(0, 0, 1920, 1080) << QSize(1280, 720);
    // 640 * 768 / 1366 is about 359.8. The expected 358 is that value cut to 359 and then lowered
    // to an even number; rounding to the nearest would give 360.
    QTest::newRow("odd side made even") << QSize(640, 480) << QRect(0, 0, 1366, 768) << QSize(640, 358);
    QTest::newRow("screen unknown") << QSize(640, 480) << QRect() << QSize(640, 480);
}

void TestScreenRecorder::frameSize()
{
    QFETCH(QSize, setting);
    QFETCH(QRect, screen);
    QFETCH(QSize, expected);
    // The size is worked out from the two arguments without a recorder or a pipeline, so these
    // shapes are checked without encoding anything.
    QCOMPARE(ScreenRecorder::frameSize(setting, screen), expected);
}

QTEST_MAIN(TestScreenRecorder)
#include "TestScreenRecorder.moc"
