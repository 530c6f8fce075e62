#pragma once

#include <QFuture>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>

typedef struct _GstElement GstElement;

/// Records one monitor, with the sound of the default audio input when there
/// is one, into "kelpa-<ms>.mp4" (H.264 at 25 frames per second in the
/// recording size setting, AAC sound) in the user's desktop folder.
///
/// Design. `start` builds a GStreamer pipeline (screen source, videorate,
/// videoscale, caps filter, queue, videoconvert, x264enc, mp4mux, filesink,
/// plus an optional audio chain on a requested "audio_%u" muxer pad) and
/// counts as started only once the pipeline has reached PLAYING within
/// `Environment::startTimeoutMs` without an error on its bus. While it records,
/// a timer polls the bus on the GUI thread; an error there releases the
/// pipeline, deletes the unfinished file and emits `failed`. `stop` hands the
/// pipeline to a task on the global thread pool, which sends end-of-stream
/// once the sound has had its first frame (a sound track without one makes
/// a file no player opens; it waits a bounded time for it), then waits (at
/// most `Environment::finishTimeoutMs`) for the muxer to write its index,
/// then for NULL. Every path that releases a pipeline without a
/// finished end-of-stream deletes the file it began, so no unplayable file
/// stays on the desktop.
///
/// GUI thread, except the finishing task, which owns its pipeline alone.
class ScreenRecorder : public QObject
{
    Q_OBJECT

public:
    /// What the recorder takes from the outside world; tests replace parts.
    struct Environment {
        /// Makes the video source for the screen geometry (device pixels);
        /// empty: "ximagesrc" over that rectangle.
        std::function<GstElement *(const QRect &geometry)> videoSource;
        /// Makes the audio source; empty: "autoaudiosrc".
        std::function<GstElement *()> audioSource;
        /// Whether an audio input exists; empty: QAudioDeviceInfo's input list.
        std::function<bool()> hasAudioInput;
        /// Geometry of the monitor at an index in device pixels, null when the
        /// index names no screen; empty: the application's screen list.
        std::function<QRect(int monitor)> screenGeometry;
        /// Folder of the recordings; empty: the desktop folder (made when missing).
        QString folder;
        int startTimeoutMs = 5000;
        int finishTimeoutMs = 10000;
        /// How often the bus is read while recording.
        int busPollMs = 100;
    };

    /// The environment of recorders made from now on (tests); a default
    /// Environment restores the real one.
    static void setEnvironment(const Environment &environment);

    /// `monitor`: index of the screen to record in the application's screen list.
    ScreenRecorder(int monitor, QObject *parent);
    /// Stops a running recording first (with end-of-stream).
    ~ScreenRecorder() override;

    /// Builds and starts the pipeline. True once it records; false (with
    /// the log line "Failed to create GStreamer pipeline" when it could not
    /// be built) when it did not reach PLAYING, and no file is left.
    bool start();
    /// Ends the recording: a playing pipeline is finished in the background,
    /// any other is released and its file deleted. Nothing when idle.
    void stop();

    /// The file name without folder ("kelpa-<ms>.mp4"); empty before start.
    QString fileName() const { return m_fileName; }
    /// The full path of the file.
    QString filePath() const { return m_filePath; }
    bool isRecording() const { return m_pipeline != nullptr; }
    /// The running pipeline (null when idle), for inspection.
    GstElement *pipeline() const { return m_pipeline; }
    /// The task finishing the last stopped recording: true when the file was
    /// finished, false when it was deleted (error or time-out).
    QFuture<bool> finishing() const { return m_finishing; }
    /// The last error text read from the bus.
    QString lastError() const { return m_lastError; }

    /// The frame size of a recording: the screen's picture fitted into the
    /// setting with the screen's aspect ratio (even sides), or the screen's
    /// size when the setting's height is 0 (640 x 480 without a screen; the
    /// setting as it is when the screen is unknown).
    static QSize frameSize(const QSize &setting, const QRect &screenGeometry);

signals:
    /// The pipeline failed while recording; it is released and the file deleted.
    void failed(const QString &error);

private:
    void pollBus();
    // Releases the pipeline without end-of-stream and deletes its file.
    void abandon();
    GstElement *buildPipeline(const QSize &size, const QRect &geometry);

    Environment m_environment;
    GstElement *m_pipeline = nullptr;
    int m_monitor;
    QString m_fileName;
    QString m_filePath;
    QString m_lastError;
    QTimer m_busTimer;
    QFuture<bool> m_finishing;
};
