#include <gst/gst.h>

#include "mainwindow/ScreenRecorder.h"

#include "app/GStreamerSetup.h"
#include "app/Settings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

namespace {

// Owning references to GStreamer objects; nothing below unrefs by hand.
struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementRef = std::unique_ptr<GstElement, ObjectUnref>;
using BusRef = std::unique_ptr<GstBus, ObjectUnref>;
using PadRef = std::unique_ptr<GstPad, ObjectUnref>;
struct MessageUnref {
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
using MessageRef = std::unique_ptr<GstMessage, MessageUnref>;

ScreenRecorder::Environment &sharedEnvironment()
{
    static ScreenRecorder::Environment environment;
    return environment;
}

QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString text = QString::fromUtf8(error ? error->message : "unknown error");
    if (debug && *debug)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug));
    g_clear_error(&error);
    g_free(debug);
    return text;
}

// The first error waiting on the pipeline's bus, or empty.
QString takeBusError(GstElement *pipeline)
{
    BusRef bus(gst_element_get_bus(pipeline));
    if (!bus)
        return {};
    MessageRef message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    return message ? errorText(message.get()) : QString();
}

// Encoded video frames that reached the muxer; lives as long as the probe
// that counts them (freed with the encoder's pad).
GstPadProbeReturn countFrame(GstPad *, GstPadProbeInfo *, gpointer counter)
{
    static_cast<std::atomic<int> *>(counter)->fetch_add(1);
    return GST_PAD_PROBE_OK;
}

void deleteCounter(gpointer counter)
{
    delete static_cast<std::atomic<int> *>(counter);
}

// The frame counter on the encoder of `pipeline`, or null.
std::atomic<int> *frameCounter(GstElement *pipeline)
{
    return static_cast<std::atomic<int> *>(g_object_get_data(G_OBJECT(pipeline), "kelpa-frames"));
}

// The counter of encoded sound frames of `pipeline`, or null when it records
// no sound.
std::atomic<int> *soundCounter(GstElement *pipeline)
{
    return static_cast<std::atomic<int> *>(g_object_get_data(G_OBJECT(pipeline), "kelpa-sound"));
}

// Counts the buffers leaving `encoder` into a counter stored on `pipeline`
// under `key` (freed with the encoder's pad).
void countBuffers(GstElement *pipeline, GstElement *encoder, const char *key)
{
    if (PadRef encoded{gst_element_get_static_pad(encoder, "src")}) {
        auto *counter = new std::atomic<int>(0);
        gst_pad_add_probe(encoded.get(), GST_PAD_PROBE_TYPE_BUFFER, countFrame, counter, deleteCounter);
        g_object_set_data(G_OBJECT(pipeline), key, counter);
    }
}

// The longest a stop waits for the sound's first frame.
constexpr int kFirstSoundWaitMs = 2000;

GstElement *makeElement(const char *factory, const char *name = nullptr)
{
    return gst_element_factory_make(factory, name);
}

bool anyAudioInput()
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    bool found = false;
    if (gst_device_monitor_start(monitor)) {
        GList *devices = gst_device_monitor_get_devices(monitor);
        found = devices != nullptr;
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return found;
}

QRect applicationScreenGeometry(int monitor)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (monitor < 0 || monitor >= screens.size())
        return {};
    QScreen *screen = screens.at(monitor);
    const qreal ratio = screen->devicePixelRatio();
    const QRect geometry = screen->geometry();
    return QRect(qRound(geometry.x() * ratio), qRound(geometry.y() * ratio), qRound(geometry.width() * ratio),
                 qRound(geometry.height() * ratio));
}

GstElement *screenSource(const QRect &geometry)
{
    GstElement *source = makeElement("ximagesrc", "source");
    if (source && geometry.isValid()) {
        g_object_set(source, "startx", guint(qMax(0, geometry.left())), "starty", guint(qMax(0, geometry.top())),
                     "endx", guint(qMax(0, geometry.right())), "endy", guint(qMax(0, geometry.bottom())),
                     "use-damage", FALSE, nullptr);
    }
    return source;
}

void setUnlimited(GstElement *queue)
{
    g_object_set(queue, "max-size-bytes", guint(0), "max-size-buffers", guint(0), "max-size-time", guint64(0),
                 nullptr);
}

// Sets the pipeline to NULL and waits for it (bounded); true when it got there.
bool toNull(GstElement *pipeline, int timeoutMs)
{
    if (gst_element_set_state(pipeline, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
        return false;
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &state, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
    return state == GST_STATE_NULL;
}

// Ends the recording with end-of-stream, waits for the muxer to finish (at
// most timeoutMs), then takes the pipeline down. Runs on a pool thread; owns
// the pipeline.
bool finishRecording(GstElement *pipeline, const QString &path, int timeoutMs)
{
    ElementRef owned(pipeline);
    // A sound track that has not had its first frame when the stream ends is
    // written without a description of its sound, and no player opens such a
    // file. The sound comes a moment after the picture (the encoder gathers
    // a frame of samples first), so a stop right after the start waits for
    // it, for a bounded time.
    if (std::atomic<int> *sound = soundCounter(pipeline)) {
        QElapsedTimer forSound;
        forSound.start();
        const int bound = qMin(kFirstSoundWaitMs, timeoutMs / 4);
        while (sound->load() == 0 && forSound.elapsed() < bound)
            QThread::msleep(5);
        if (sound->load() == 0)
            qWarning() << "Screen recording: no sound reached the recording";
    }
    gst_element_send_event(pipeline, gst_event_new_eos());
    BusRef bus(gst_element_get_bus(pipeline));
    QElapsedTimer waited;
    waited.start();
    bool finished = false;
    bool answered = false;
    while (!answered) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            break;
        // Bounded blocking read: the limit holds however the pipeline behaves.
        MessageRef message(gst_bus_timed_pop_filtered(bus.get(), GstClockTime(qMin<qint64>(left, 300)) * GST_MSECOND,
                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message)
            continue;
        answered = true;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
            finished = true;
        else
            qWarning().noquote() << "Screen recording failed while finishing:" << errorText(message.get());
    }
    if (!answered)
        qWarning().noquote() << "Screen recording did not finish within" << timeoutMs << "ms; stopped it";
    // A stop right after the start finishes a file without a single frame,
    // which no player opens.
    if (finished) {
        std::atomic<int> *frames = frameCounter(pipeline);
        if (frames && frames->load() == 0) {
            qInfo() << "Screen recording stopped before its first frame; no file kept";
            finished = false;
        }
    }
    if (!toNull(pipeline, timeoutMs))
        qWarning() << "Screen recording pipeline did not reach NULL in time";
    owned.reset();
    if (!finished && QFile::exists(path)) {
        // Without end-of-stream the muxer never wrote its index: the file cannot be played.
        QFile::remove(path);
    }
    return finished;
}

} // namespace

void ScreenRecorder::setEnvironment(const Environment &environment)
{
    sharedEnvironment() = environment;
}

ScreenRecorder::ScreenRecorder(int monitor, QObject *parent)
    : QObject(parent)
    , m_environment(sharedEnvironment())
    , m_monitor(monitor)
{
    m_busTimer.setInterval(qMax(10, m_environment.busPollMs));
    connect(&m_busTimer, &QTimer::timeout, this, &ScreenRecorder::pollBus);
}

ScreenRecorder::~ScreenRecorder()
{
    stop();
}

QSize ScreenRecorder::frameSize(const QSize &setting, const QRect &screenGeometry)
{
    if (setting.height() == 0)
        return screenGeometry.isValid() ? screenGeometry.size() : QSize(640, 480);
    if (!screenGeometry.isValid() || setting.width() <= 0)
        return setting;
    // The screen's picture fits into the chosen size with its own shape: a
    // 16:9 screen recorded at 640 x 480 gives 640 x 360, not a squashed
    // picture. The encoder takes even sides only.
    QSize fitted = screenGeometry.size().scaled(setting, Qt::KeepAspectRatio);
    fitted.setWidth(std::max(2, fitted.width() & ~1));
    fitted.setHeight(std::max(2, fitted.height() & ~1));
    return fitted;
}

GstElement *ScreenRecorder::buildPipeline(const QSize &size, const QRect &geometry)
{
    ElementRef pipeline(gst_pipeline_new("recording-pipeline"));
    GstElement *video[9] = {
        m_environment.videoSource ? m_environment.videoSource(geometry) : screenSource(geometry),
        makeElement("videorate"),
        makeElement("videoscale"),
        makeElement("capsfilter"),
        makeElement("queue", "queue_record"),
        makeElement("videoconvert"),
        makeElement("x264enc"),
        makeElement("mp4mux"),
        makeElement("filesink"),
    };
    bool complete = pipeline != nullptr;
    for (GstElement *element : video)
        complete = complete && element;
    if (!complete) {
        for (GstElement *element : video) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        return nullptr;
    }
    GstElement *muxer = video[7];
    // Square pixels: the frame size alone carries the picture's shape.
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                                        size.height(), "framerate", GST_TYPE_FRACTION, 25, 1, "pixel-aspect-ratio",
                                        GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(video[3], "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_util_set_object_arg(G_OBJECT(video[6]), "tune", "zerolatency");
    // The file sink opens its location with the C library: it needs the path
    // in the GLib file-name encoding, not Latin-1.
    gchar *location = g_filename_from_utf8(m_filePath.toUtf8().constData(), -1, nullptr, nullptr, nullptr);
    if (!location) {
        for (GstElement *element : video)
            gst_object_unref(gst_object_ref_sink(element));
        return nullptr;
    }
    g_object_set(video[8], "location", location, "async", FALSE, nullptr);
    g_free(location);
    for (GstElement *element : video)
        gst_bin_add(GST_BIN(pipeline.get()), element);

    const bool wantAudio = m_environment.hasAudioInput ? m_environment.hasAudioInput() : anyAudioInput();
    GstElement *audioQueue = nullptr;
    GstElement *audioChain[6] = {};
    if (wantAudio) {
        GstElement *audio[6] = {
            m_environment.audioSource ? m_environment.audioSource() : makeElement("autoaudiosrc"),
            makeElement("queue", "src_queue"),
            makeElement("audiorate"),
            makeElement("audioconvert"),
            makeElement("voaacenc"),
            makeElement("queue", "audio_queue"),
        };
        bool allAudio = true;
        for (GstElement *element : audio)
            allAudio = allAudio && element;
        if (allAudio) {
            setUnlimited(audio[1]);
            setUnlimited(audio[5]);
            for (GstElement *element : audio)
                gst_bin_add(GST_BIN(pipeline.get()), element);
            if (gst_element_link_many(audio[0], audio[1], audio[2], audio[3], audio[4], audio[5], nullptr)) {
                audioQueue = audio[5];
                std::copy(std::begin(audio), std::end(audio), std::begin(audioChain));
            } else {
                for (GstElement *element : audio) {
                    gst_element_set_state(element, GST_STATE_NULL);
                    gst_bin_remove(GST_BIN(pipeline.get()), element);
                }
                qInfo() << "Screen recording: the audio chain does not link; recording without sound";
            }
        } else {
            for (GstElement *element : audio) {
                if (element)
                    gst_object_unref(gst_object_ref_sink(element));
            }
            qInfo() << "Screen recording: an audio element is missing; recording without sound";
        }
    }

    if (!gst_element_link_many(video[0], video[1], video[2], video[3], video[4], video[5], video[6], video[7],
                               video[8], nullptr))
        return nullptr; // the pipeline reference frees every element in it
    countBuffers(pipeline.get(), video[6], "kelpa-frames");

    if (audioQueue) {
        PadRef muxerPad(gst_element_request_pad_simple(muxer, "audio_%u"));
        PadRef source(gst_element_get_static_pad(audioQueue, "src"));
        if (!muxerPad || !source || gst_pad_link(source.get(), muxerPad.get()) != GST_PAD_LINK_OK) {
            if (muxerPad)
                gst_element_release_request_pad(muxer, muxerPad.get());
            qInfo() << "Screen recording: the muxer takes no sound; recording without sound";
            for (GstElement *element : audioChain) {
                gst_element_set_state(element, GST_STATE_NULL);
                gst_bin_remove(GST_BIN(pipeline.get()), element);
            }
        } else {
            countBuffers(pipeline.get(), audioChain[4], "kelpa-sound");
        }
    }
    return pipeline.release();
}

bool ScreenRecorder::start()
{
    if (m_pipeline)
        stop();
    if (!initGStreamer()) {
        qInfo() << "Failed to create GStreamer pipeline";
        return false;
    }
    QString folder = m_environment.folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir().mkpath(folder);
    // A name of its own: a file already there (two starts in one millisecond) is never overwritten.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    do {
        m_fileName = QStringLiteral("kelpa-%1.mp4").arg(stamp++);
        m_filePath = QStringLiteral("%1/%2").arg(folder, m_fileName);
    } while (QFile::exists(m_filePath));

    const QRect geometry =
        m_environment.screenGeometry ? m_environment.screenGeometry(m_monitor) : applicationScreenGeometry(m_monitor);
    const QSize size = frameSize(videoRecordingSize(), geometry);
    GstElement *pipeline = buildPipeline(size, geometry);
    if (!pipeline) {
        qInfo() << "Failed to create GStreamer pipeline";
        return false;
    }
    m_pipeline = pipeline;
    m_lastError.clear();

    GstStateChangeReturn change = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstState state = GST_STATE_VOID_PENDING;
    if (change != GST_STATE_CHANGE_FAILURE) {
        change = gst_element_get_state(pipeline, &state, nullptr,
                                       GstClockTime(m_environment.startTimeoutMs) * GST_MSECOND);
    }
    QString error = takeBusError(pipeline);
    if (change == GST_STATE_CHANGE_FAILURE || state != GST_STATE_PLAYING || !error.isEmpty()) {
        m_lastError = error.isEmpty() ? QStringLiteral("the pipeline did not start") : error;
        qWarning().noquote() << "Screen recording could not start:" << m_lastError;
        abandon();
        return false;
    }
    m_busTimer.start();
    return true;
}

void ScreenRecorder::pollBus()
{
    if (!m_pipeline) {
        m_busTimer.stop();
        return;
    }
    const QString error = takeBusError(m_pipeline);
    if (error.isEmpty())
        return;
    m_lastError = error;
    qWarning().noquote() << "Screen recording failed:" << error;
    abandon();
    emit failed(error);
}

void ScreenRecorder::abandon()
{
    m_busTimer.stop();
    if (!m_pipeline)
        return;
    ElementRef pipeline(m_pipeline);
    m_pipeline = nullptr;
    toNull(pipeline.get(), m_environment.finishTimeoutMs);
    pipeline.reset();
    if (QFile::exists(m_filePath))
        QFile::remove(m_filePath);
}

void ScreenRecorder::stop()
{
    m_busTimer.stop();
    if (!m_pipeline)
        return;
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(m_pipeline, &state, nullptr, 0);
    if (state != GST_STATE_PLAYING || !takeBusError(m_pipeline).isEmpty()) {
        abandon();
        return;
    }
    GstElement *pipeline = m_pipeline;
    m_pipeline = nullptr;
    const QString path = m_filePath;
    const int limit = m_environment.finishTimeoutMs;
    m_finishing = QtConcurrent::run([pipeline, path, limit] { return finishRecording(pipeline, path, limit); });
}
