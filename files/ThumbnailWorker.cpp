#include "files/ThumbnailWorker.h"

#include "app/Platform.h"
#include "app/RegularFile.h"
#include "document/LessonThumbnail.h"
#include "document/PictureDecoding.h"
#include "files/ThumbnailMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace {

const QStringList &pictureSuffixes()
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                      QStringLiteral("gif"), QStringLiteral("tif")};
    return suffixes;
}

const QString lessonSuffix = QStringLiteral("klp");

struct Candidate
{
    QString path;
    bool lesson = false;
};

QImage makeThumbnail(const Candidate &candidate, const QSize &box)
{
    if (hasThumbnailLocked(candidate.path))
        return {};
    if (candidate.lesson)
        return readLessonThumbnailImage(candidate.path, box);
    QFile file;
    if (!openRegularFile(file, candidate.path, ThumbnailWorker::maxPictureFileBytes))
        return {};
    try {
        return decodePictureToFit(&file, box);
    } catch (...) {
        return {};
    }
}

} // namespace

ThumbnailWorker::ThumbnailWorker(const QString &folder, int width, int height)
    : m_folder(thumbnailFolderKey(folder))
    , m_width(width)
    , m_height(height)
{
}

ThumbnailWorker::~ThumbnailWorker() = default;

void ThumbnailWorker::generateThumbnails()
{
    m_made = 0;
    QList<Candidate> candidates;
    if (!m_folder.isEmpty()) {
        const QFileInfoList entries = QDir(m_folder).entryInfoList();
        for (const QFileInfo &entry : entries) {
            const QString suffix = entry.suffix().toLower();
            const bool lesson = suffix == lessonSuffix;
            if (!lesson && !pictureSuffixes().contains(suffix))
                continue;
            candidates.append({entry.filePath(), lesson});
        }
    }

    const QSize box(m_width, m_height);
    QThreadPool pool;
    // A third of the cores, each thread at a lowered priority: enough to finish
    // a folder of thousands of lessons in well under a second, while the GUI
    // thread, which lays out and paints meanwhile, does not wait for a core even
    // on a busy machine (measured by bench_file_view).
    pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 3, 4));
    std::atomic<bool> stop{false};
    auto decode = [&stop, box](const Candidate &candidate) {
        // The pool's threads are this run's own; each yields to the GUI thread.
        thread_local bool lowered = false;
        if (!lowered) {
            Platform::lowerCurrentThreadPriority();
            lowered = true;
        }
        return stop.load() ? QImage() : makeThumbnail(candidate, box);
    };

    // Decodes run ahead of the walk by a few files at most, so little is
    // decoded in vain when the run is interrupted and few pictures wait.
    const int window = pool.maxThreadCount() * 2;
    std::deque<QFuture<QImage>> inFlight;
    int next = 0;
    auto fill = [&] {
        while (next < candidates.size() && int(inFlight.size()) < window)
            inFlight.push_back(QtConcurrent::run(&pool, decode, candidates.at(next++)));
    };

    int made = 0;
    fill();
    for (int i = 0; i < candidates.size(); ++i) {
        const QImage image = inFlight.front().result();
        inFlight.pop_front();
        fill();
        if (image.isNull())
            continue;
        queuePendingThumbnail(candidates.at(i).path, image);
        m_made = ++made;
        if (made % 10 == 0) {
            emit thumbnailsAvailable();
            if (QThread::currentThread()->isInterruptionRequested())
                break;
        }
    }
    stop = true;
    pool.waitForDone();

    if (made > 0)
        emit thumbnailsAvailable();
    emit finished();
}
