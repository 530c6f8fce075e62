#include "shapes/media/YouTubeDownloader.h"

#include "shapes/media/Video.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace {
const char *const extractedProperty = "playbackLinkExtracted";
const char *const stdoutProperty = "stdoutOutput";
const char *const stderrProperty = "stderrOutput";
const char *const doneProperty = "requestDone";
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
    QStringList arguments{QStringLiteral("--no-playlist"), QStringLiteral("--no-warnings"),
                          QStringLiteral("--get-url"), QStringLiteral("--extractor-args"),
                          QStringLiteral("youtube:player_client=android_vr"), QStringLiteral("-f"),
                          QStringLiteral("18/best[ext=mp4]/best")};
    if (pageAddress.startsWith(QLatin1Char('-')))
        arguments.append(QStringLiteral("--"));
    arguments.append(pageAddress);
    return arguments;
}

void YouTubeDownloader::requestPlaybackLink(const QString &pageAddress, Video *video)
{
    if (!video)
        return;
    if (m_running < kMaxRunning) {
        startExtraction(pageAddress, video);
        return;
    }
    if (!m_waiting.contains(video))
        connect(video, &QObject::destroyed, this, [this, video] { m_waiting.remove(video); });
    m_waiting.insert(video, pageAddress);
}

void YouTubeDownloader::startNextWaiting()
{
    while (m_running < kMaxRunning && !m_waiting.isEmpty()) {
        auto first = m_waiting.begin();
        Video *video = first.key();
        const QString address = first.value();
        m_waiting.erase(first);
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
        startNextWaiting();
        return;
    }
    auto *process = new QProcess;
    QPointer<Video> guarded(video);
    process->setProperty(extractedProperty, false);

    connect(video, &QObject::destroyed, process, &QProcess::kill);
    // The process counts as running until it has finished or failed to start.
    auto release = [this, process] {
        if (process->property("released").toBool())
            return;
        process->setProperty("released", true);
        processFinished(0);
    };
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [release](int, QProcess::ExitStatus) { release(); });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
            [this, process, guarded](int exitCode, QProcess::ExitStatus status) {
                if (exitCode != 0 || status != QProcess::NormalExit) {
                    QString message = process->property(stderrProperty).toString().trimmed();
                    if (message.isEmpty())
                        message = tr("YouTube playback link could not be extracted.");
                    deliverError(process, guarded, message);
                } else if (!process->property(extractedProperty).toBool()) {
                    deliverError(process, guarded, tr("YouTube playback link could not be extracted."));
                }
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, process, [this, process, guarded, release](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // No finished signal follows a failed start: free the place here.
        deliverError(process, guarded, tr("YouTube downloader could not be started."));
        release();
        process->deleteLater();
    });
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
                process->setProperty(extractedProperty, true);
                if (guarded)
                    guarded->playbackLinkExtracted(line);
                return;
            }
        }
    });
    connect(process, &QProcess::readyReadStandardError, video, [process] {
        const QString errors = QString(process->property(stderrProperty).toString()
                                       + QString::fromUtf8(process->readAllStandardError()));
        process->setProperty(stderrProperty, errors);
    });
    // A hung tool is ended with an error after the time limit.
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, [this, process, guarded] {
        deliverError(process, guarded, tr("YouTube playback link could not be extracted in time."));
        process->kill();
    });
    limit->start(m_timeLimitMs);

    ++m_running;
    process->start(tool, arguments(pageAddress), QIODevice::ReadWrite);
}
