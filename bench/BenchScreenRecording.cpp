// Ten seconds of recording a 1920 x 1080 X screen with ximagesrc, x264
// (zerolatency) at 25 fps in the screen's size: CPU use, frames in the file
// (target >= 245 of 250) and the time from stop to a finished file (target
// <= 1 s); then how soon the finish time-out ends a stop whose end-of-stream
// never comes (target: the 1.5 s set, plus <= 0.5 s). Without a display it
// runs itself on an X server of its own at 1920 x 1080.

#include <gst/gst.h>

#include "BenchSupport.h"
#include "app/GStreamerSetup.h"
#include "app/Settings.h"
#include "mainwindow/ScreenRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Sums user and system time over all threads of this process, so streaming threads count as well
// as the GUI thread. Child processes such as ffprobe are not included. Only the difference between
// two calls is useful, and it can exceed the wall time when several threads are busy.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Has ffprobe decode the whole first video stream and count what comes out, rather than trust a
// frame count in the container. Returns -1 when the output has no count line, for instance when
// ffprobe cannot be started.
int countFrames(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames,width,height,r_frame_rate"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    ffprobe.waitForFinished(120000);
    const QString out = QString::fromUtf8(ffprobe.readAllStandardOutput());
    std::printf("  ffprobe: %s\n", qPrintable(out.simplified()));
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        // The prefix is 15 characters long, so "nb_read_frames=250" yields 250.
        if (line.startsWith(QLatin1String("nb_read_frames=")))
            return line.mid(15).toInt();
    }
    return -1;
}

// Paints the whole screen in a new colour, with moving bars, on every update.
class Changing : public QRasterWindow
{
protected:
    // Each paint turns the hue by 7 degrees and moves the bars 13 px to the right, wrapping at the
    // window's width. On frame 52 the hue is 364 % 360 = 4; on frame 1 the bars start at x = 13,
    // 110, 207 and so on.
    void paintEvent(QPaintEvent *) override
    {
        ++m_frame;
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor::fromHsv(m_frame * 7 % 360, 200, 200));
        for (int i = 0; i < 20; ++i)
            painter.fillRect((m_frame * 13 + i * 97) % width(), 0, 40, height(), Qt::black);
    }

private:
    int m_frame = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return BenchSupport::runUnderXvfb(argc, argv, QSize(1920, 1080));
    // Must be set before the application object exists, because the platform plugin is chosen in
    // its constructor. Another plugin, such as offscreen, would put no window on the X screen
    // being recorded.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (!initGStreamer())
        return 2;
    // Declared before the recorders so that it is destroyed after them; its destructor deletes the
    // folder with the recordings.
    QTemporaryDir folder;
    ScreenRecorder::Environment environment;
    environment.folder = folder.path();
    environment.hasAudioInput = [] { return false; };
    environment.screenGeometry = [](int) { return QRect(0, 0, 1920, 1080); };
    ScreenRecorder::setEnvironment(environment);
    setDefaultRecordingSize(QSize(0, 0));

    // Something that changes on the whole screen while it is recorded.
    Changing window;
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
    // Every 20 ms is twice the recording's frame rate, so successive recorded frames should
    // differ. The timer fires only while an event loop runs.
    repaint.start(20);

    ScreenRecorder recorder(0, nullptr);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (!recorder.start()) {
        std::printf("screen recording: could not start (%s)\n", qPrintable(recorder.lastError()));
        return 1;
    }
    QEventLoop loop;
    // A coarse timer may be off by 5 %, which is 500 ms here or about 12 frames at 25 fps, more
    // than the 5 frames the target allows.
    QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // Both figures are taken before stop(), so finishing the file does not count towards the
    // recording's CPU load.
    const double recordedSeconds = wall.elapsed() / 1000.0;
    const double cpuRecording = cpuSeconds() - cpuBefore;
    QElapsedTimer finishing;
    finishing.start();
    recorder.stop();
    // Blocks this thread without running its event loop, so the window is not repainted while the
    // file is finished.
    recorder.finishing().waitForFinished();
    const qint64 finishMs = finishing.elapsed();
    repaint.stop();
    const bool finished = recorder.finishing().result();
    const int frames = finished ? countFrames(recorder.filePath()) : -1;
    const int expected = 250;
    std::printf("screen recording 1920 x 1080, %.1f s, x264 zerolatency, 25 fps\n", recordedSeconds);
    std::printf("  CPU while recording: %.0f %% of one core (%.1f s in %.1f s; %d cores)\n",
                100.0 * cpuRecording / recordedSeconds, cpuRecording, recordedSeconds,
                int(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("  frames in the file: %d of %d (target >= %d)\n", frames, expected, expected - 5);
    std::printf("  (the CPU figure includes the test window that repaints the whole screen 50 times a second)\n");
    std::printf("  stop to finished file: %lld ms (target <= 1000 ms)\n", static_cast<long long>(finishMs));

    // A source that drops end-of-stream: the finish time-out ends the stop.
    ScreenRecorder::Environment bounded = environment;
    // The copy keeps the folder, the geometry and the lack of audio input; only the time-out and
    // the video source differ.
    bounded.finishTimeoutMs = 1500;
    bounded.videoSource = [](const QRect &) {
        GstElement *source = gst_element_factory_make("videotestsrc", "source");
        g_object_set(source, "is-live", TRUE, nullptr);
        GstPad *pad = gst_element_get_static_pad(source, "src");
        // Drops just the end-of-stream event as it leaves the source and lets other events pass,
        // so nothing downstream learns that the stream has ended.
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
            [](GstPad *, GstPadProbeInfo *info, gpointer) {
                GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
                return event && GST_EVENT_TYPE(event) == GST_EVENT_EOS ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
            },
            nullptr, nullptr);
        // Releases only the reference gst_element_get_static_pad returned; the element keeps its
        // pad, and the probe stays on it.
        gst_object_unref(pad);
        return source;
    };
    ScreenRecorder::setEnvironment(bounded);
    // Stays -1 if the second recorder does not start, which prints MISSED and makes the exit code
    // 1.
    qint64 boundedMs = -1;
    {
        ScreenRecorder stuck(0, nullptr);
        if (stuck.start()) {
            QEventLoop recording;
            QTimer::singleShot(1000, &recording, &QEventLoop::quit);
            recording.exec();
            QElapsedTimer stopping;
            stopping.start();
            stuck.stop();
            stuck.finishing().waitForFinished();
            boundedMs = stopping.elapsed();
        }
    }
    std::printf("  stop without end-of-stream (time-out 1500 ms): %lld ms (target <= 2000 ms) %s\n",
                static_cast<long long>(boundedMs), boundedMs >= 0 && boundedMs <= 2000 ? "ok" : "MISSED");
    // The exit code reflects whether the first recording finished and the second one started;
    // missed targets show only in the printed lines.
    return finished && boundedMs >= 0 ? 0 : 1;
}
