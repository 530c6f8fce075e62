#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;
class Video;

/// Gets direct playback addresses of online videos by running the external
/// tool yt-dlp: the first line of its standard output that starts with
/// "http://" or "https://" is handed to the requesting Video
/// (Video::playbackLinkExtracted); a failure reaches it as a message
/// (Video::playbackLinkError). At most two tools run at once; further
/// requests wait, one per video (a newer one replaces the waiting address).
/// A tool that cannot start or runs longer than the time limit ends with an
/// error and frees its place. The tool is started as a program with an
/// argument list (no shell). One process-wide instance. GUI thread.
///
/// Video ids come from lessons and packages, so they are checked before any
/// tool runs: the tool is only ever handed the watch page of the configured
/// video host (videoHost(), app/Settings.h) for a well-formed id. Anything
/// else reaches the video as "This video cannot be played." and nothing runs.
class YouTubeDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxRunning = 2;
    static constexpr int kDefaultTimeLimitMs = 60000;

    explicit YouTubeDownloader(QObject *parent = nullptr);
    static YouTubeDownloader *instance();

    void requestPlaybackLink(const QString &pageAddress, Video *video);

    /// The tool to run; by default youTubeDownloaderPath().
    void setToolPath(const QString &path) { m_toolPath = path; }
    QString toolPath() const;
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }
    int runningCount() const { return m_running; }
    int waitingCount() const { return m_waiting.size(); }

    /// The tool's arguments for a page address ("--" before one that starts
    /// with "-", so it is never read as an option).
    static QStringList arguments(const QString &pageAddress);

    /// The video id in `idOrAddress`: the text itself when it is an id (11
    /// of A-Z, a-z, 0-9, "_" and "-"), or the id an https address on `host`
    /// names (its watch, embed, shorts or /v/ page; "www." and "m." before
    /// the host make no difference); empty for anything else.
    static QString videoId(const QString &idOrAddress, const QString &host);
    /// "https://<host>/watch?v=<id>" for what videoId() accepts; empty when
    /// it accepts nothing or `host` is no plain host name (with an optional
    /// port).
    static QString watchAddress(const QString &idOrAddress, const QString &host);

public slots:
    void processFinished(int exitCode);

private:
    void startExtraction(const QString &pageAddress, Video *video);
    void startNextWaiting();
    void deliverError(QProcess *process, const QPointer<Video> &video, const QString &message);

    int m_running = 0;
    QMap<Video *, QString> m_waiting;
    QString m_toolPath;
    int m_timeLimitMs = kDefaultTimeLimitMs;
};

/// The link tool: "yt-dlp" in the application folder when it exists there,
/// else the first "yt-dlp" on PATH; empty when neither exists.
QString youTubeDownloaderPath();
