/*
 * Turns a video id or page address into a direct link through a checked watch address, a waiting
 * map and a child process. requestPlaybackLink() validates the request, then starts it or parks it
 * in m_waiting. startExtraction() wires up one QProcess, which reports a link or an error to the
 * Video. The end of a run passes through processFinished(), which lowers m_running and lets
 * startNextWaiting() fill the free place.
 */
#include "shapes/media/YouTubeDownloader.h"

#include "app/Settings.h"
#include "shapes/media/Video.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {
// The state of one run is kept in dynamic properties of its QProcess, so the separate signal
// handlers share it and it goes away with the process.
const char *const extractedProperty = "playbackLinkExtracted";
const char *const stdoutProperty = "stdoutOutput";
const char *const stderrProperty = "stderrOutput";
const char *const doneProperty = "requestDone";

bool isVideoId(const QString &text)
{
    // \A and \z tie the match to the whole text; "$" would also accept a line break at the end.
    static const QRegularExpression id(QStringLiteral("\\A[A-Za-z0-9_-]{11}\\z"));
    return id.match(text).hasMatch();
}

/// The configured host as a URL authority ("https://<host>"), invalid when
/// the text is anything but a host name with an optional port.
QUrl hostUrl(const QString &host)
{
    const QString text = host.trimmed();
    // These characters would end the authority or begin user info, so they are refused before the
    // text is joined to the scheme.
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("[/?#@\\\\\\s]"))))
        return QUrl();
    const QUrl url(QStringLiteral("https://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty())
        return QUrl();
    return url;
}

/// A host name without a leading "www." or "m.".
QString bareHost(QString host)
{
    host = host.toLower();
    // At most one prefix is removed, as the first match returns.
    for (const QLatin1String prefix : {QLatin1String("www."), QLatin1String("m.")}) {
        if (host.startsWith(prefix))
            return host.mid(prefix.size());
    }
    return host;
}
} // namespace

QString youTubeDownloaderPath()
{
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/yt-dlp");
    if (QFileInfo(local).isFile())
        return local;
    return QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
}

YouTubeDownloader::YouTubeDownloader(QObject *parent)
    : QObject(parent)
{
}

YouTubeDownloader *YouTubeDownloader::instance()
{
    // The application object owns the downloader; the QPointer turns null when it is deleted, so
    // no dangling pointer is returned.
    static QPointer<YouTubeDownloader> downloader;
    if (!downloader)
        downloader = new YouTubeDownloader(QCoreApplication::instance());
    return downloader;
}

QString YouTubeDownloader::toolPath() const
{
    return m_toolPath.isEmpty() ? youTubeDownloaderPath() : m_toolPath;
}

QStringList YouTubeDownloader::arguments(const QString &pageAddress)
{
    // --get-url prints the link instead of downloading. The slashes after -f separate fallbacks:
    // format 18, then the best mp4, then the best of any kind.
    QStringList arguments{QStringLiteral("--no-playlist"), QStringLiteral("--no-warnings"),
                          QStringLiteral("--get-url"), QStringLiteral("--extractor-args"),
                          QStringLiteral("youtube:player_client=android_vr"), QStringLiteral("-f"),
                          QStringLiteral("18/best[ext=mp4]/best")};
    if (pageAddress.startsWith(QLatin1Char('-')))
        arguments.append(QStringLiteral("--"));
    arguments.append(pageAddress);
    return arguments;
}

QString YouTubeDownloader::videoId(const QString &idOrAddress, const QString &host)
{
    const QString text = idOrAddress.trimmed();
    if (isVideoId(text))
        return text;
    const QUrl service = hostUrl(host);
    const QUrl url(text, QUrl::StrictMode);
    // port(443) fills in the https default, so an address without a port equals one that names
    // 443, while a configured host with another port needs that same port in the address.
    if (!service.isValid() || !url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()
        || bareHost(url.host()) != bareHost(service.host()) || url.port(443) != service.port(443))
        return QString();
    // Empty parts are skipped, so a trailing slash after the id does no harm.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString id;
    if (parts == QStringList{QStringLiteral("watch")})
        id = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    else if (parts.size() == 2
             && (parts.first() == QLatin1String("embed") || parts.first() == QLatin1String("shorts")
                 || parts.first() == QLatin1String("v")))
        id = parts.last();
    // What the address yields is checked like a bare id; a watch page without "v" ends here as an
    // empty string.
    return isVideoId(id) ? id : QString();
}

QString YouTubeDownloader::watchAddress(const QString &idOrAddress, const QString &host)
{
    const QUrl service = hostUrl(host);
    const QString id = videoId(idOrAddress, host);
    if (!service.isValid() || id.isEmpty())
        return QString();
    // Built only from the configured host and the id, so other query items of the given address,
    // such as a playlist, are dropped.
    return service.toString(QUrl::FullyEncoded) + QStringLiteral("/watch?v=") + id;
}

void YouTubeDownloader::requestPlaybackLink(const QString &pageAddress, Video *video)
{
    if (!video)
        return;
    // Only the watch page of a well-formed id ever reaches the tool: never
    // an address, an option or a search of a lesson's own.
    if (hostUrl(videoHost()).isEmpty()) {
        video->playbackLinkError(tr("This video cannot be played: no video service is set up."));
        return;
    }
    const QString address = watchAddress(pageAddress, videoHost());
    if (address.isEmpty()) {
        qInfo().noquote() << "Not an online video id:" << pageAddress.left(200);
        video->playbackLinkError(tr("This video cannot be played."));
        return;
    }
    if (m_running < kMaxRunning) {
        startExtraction(address, video);
        return;
    }
    // The map's keys are raw pointers, so an entry must go when its video is destroyed. The
    // connection is made only on first entry; a repeated request just replaces the address.
    if (!m_waiting.contains(video))
        connect(video, &QObject::destroyed, this, [this, video] { m_waiting.remove(video); });
    m_waiting.insert(video, address);
}

void YouTubeDownloader::startNextWaiting()
{
    while (m_running < kMaxRunning && !m_waiting.isEmpty()) {
        // QMap sorts by key, so the next request is chosen by pointer value and not by time of
        // arrival.
        auto first = m_waiting.begin();
        Video *video = first.key();
        const QString address = first.value();
        // The entry must be gone before startExtraction(), which calls back into this method when
        // the tool is missing.
        m_waiting.erase(first);
        // Removes the connection made while waiting; startExtraction() makes its own from the
        // video to the process.
        disconnect(video, &QObject::destroyed, this, nullptr);
        startExtraction(address, video);
    }
}

void YouTubeDownloader::processFinished(int)
{
    if (m_running > 0)
        --m_running;
    startNextWaiting();
}

void YouTubeDownloader::deliverError(QProcess *process, const QPointer<Video> &video, const QString &message)
{
    // One run can fail twice, as when the time limit reports an error and the kill then ends the
    // process abnormally. Only the first message is delivered, and none after a link.
    if (process->property(doneProperty).toBool())
        return;
    process->setProperty(doneProperty, true);
    if (video && !process->property(extractedProperty).toBool())
        video->playbackLinkError(message);
}

void YouTubeDownloader::startExtraction(const QString &pageAddress, Video *video)
{
    const QString tool = toolPath();
    if (tool.isEmpty() || !QFileInfo(tool).isFile()) {
        video->playbackLinkError(tr("YouTube downloader is missing."));
        // No process was started and m_running was not raised, so no finished signal will move the
        // queue on. With the tool missing, each waiting video gets its error in turn this way.
        startNextWaiting();
        return;
    }
    // The downloader's own: a downloader that goes ends its tools with it
    // (QProcess kills what still runs), after its handlers below are gone.
    auto *process = new QProcess(this);
    // The video may be destroyed while the tool runs; the handlers see null then.
    QPointer<Video> guarded(video);
    process->setProperty(extractedProperty, false);

    // Nobody is left to receive the link. The kill still leads to finished, which frees the place.
    connect(video, &QObject::destroyed, process, &QProcess::kill);
    // The process counts as running until it has finished or failed to start.
    auto release = [this, process] {
        // Guards against lowering m_running twice for one process.
        if (process->property("released").toBool())
            return;
        process->setProperty("released", true);
        processFinished(0);
    };
    // Slots run in the order they were connected, so the place is freed, and a waiting request may
    // start, before the handler below reports an error.
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [release](int, QProcess::ExitStatus) { release(); });
    // The handlers that reach the downloader go with it.
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process, guarded](int exitCode, QProcess::ExitStatus status) {
                if (exitCode != 0 || status != QProcess::NormalExit) {
                    QString message = process->property(stderrProperty).toString().trimmed();
                    if (message.isEmpty())
                        message = tr("YouTube playback link could not be extracted.");
                    deliverError(process, guarded, message);
                } else if (!process->property(extractedProperty).toBool()) {
                    // The tool ended normally but printed no link.
                    deliverError(process, guarded, tr("YouTube playback link could not be extracted."));
                }
                // Deleted later because the process is still emitting its signal; the time limit's
                // timer is its child and goes too.
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, guarded, release](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished and handled there.
        if (error != QProcess::FailedToStart)
            return;
        // No finished signal follows a failed start: free the place here.
        deliverError(process, guarded, tr("YouTube downloader could not be started."));
        release();
        process->deleteLater();
    });
    // With the video as context object, this connection ends when the video is destroyed.
    connect(process, &QProcess::readyReadStandardOutput, video, [process, guarded] {
        if (process->property(extractedProperty).toBool())
            return;
        const QString output = QString(process->property(stdoutProperty).toString()
                                       + QString::fromUtf8(process->readAllStandardOutput()));
        process->setProperty(stdoutProperty, output);
        static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]"));
        for (const QString &piece : output.split(lineEnds, Qt::SkipEmptyParts)) {
            const QString line = piece.trimmed();
            if (line.startsWith(QLatin1String("http://")) || line.startsWith(QLatin1String("https://"))) {
                // Set before the video is called, so a later failure or timeout of the tool cannot
                // send an error after the link.
                process->setProperty(extractedProperty, true);
                if (guarded)
                    guarded->playbackLinkExtracted(line);
                return;
            }
        }
    });
    // Collected for the finished handler, which shows this text as the message when the tool
    // fails.
    connect(process, &QProcess::readyReadStandardError, video, [process] {
        const QString errors = QString(process->property(stderrProperty).toString()
                                       + QString::fromUtf8(process->readAllStandardError()));
        process->setProperty(stderrProperty, errors);
    });
    // A hung tool is ended with an error after the time limit.
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, process, guarded] {
        // The error goes first: it marks the run as done, so the finished signal caused by the
        // kill adds no second message. That signal also frees the place.
        deliverError(process, guarded, tr("YouTube playback link could not be extracted in time."));
        process->kill();
    });
    limit->start(m_timeLimitMs);

    // Counted before start(), because a failed start may be reported from within that call and
    // release() lowers the count again.
    ++m_running;
    process->start(tool, arguments(pageAddress), QIODevice::ReadWrite);
}
