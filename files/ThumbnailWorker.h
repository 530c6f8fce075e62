#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>

/// Makes the thumbnails of the picture and lesson files of one folder, on a
/// worker thread, for the file view (see files/ThumbnailMap.h).
///
/// Pictures (png, jpg, jpeg, bmp, gif, tif; the suffix in any case) are
/// decoded straight into the width x height box; lessons (klp) give their
/// stored preview, scaled into the box when it is larger. Only regular files
/// are opened, pictures whose header declares more than the decoding limits
/// (document/PictureDecoding.h) are refused, and a file that has a thumbnail,
/// or one on its way to the GUI thread, is not read again. Decoding runs on a
/// small pool of threads of the worker's own; the worker walks the results in
/// folder order and makes no pixmap: the pictures go to the GUI thread through
/// queuePendingThumbnail().
///
/// After every tenth new thumbnail it emits thumbnailsAvailable() and then
/// honours an interruption request of its thread; at the end it emits
/// thumbnailsAvailable() once more when it made any, then finished(). The
/// owner connects thumbnailsAvailable to the GUI thread (queued), calls
/// publishPendingThumbnails() there and tells its views.
///
/// Lives on the thread it is moved to; made without a parent.
class ThumbnailWorker : public QObject
{
    Q_OBJECT

public:
    /// `folder` may be relative, use native separators or end in a slash: the
    /// keys are built from its normalised form (thumbnailFolderKey()).
    ThumbnailWorker(const QString &folder, int width, int height);
    ~ThumbnailWorker() override;

    QString folder() const { return m_folder; }
    QSize thumbnailSize() const { return QSize(m_width, m_height); }
    /// Thumbnails made by the last run (any thread; for tests and benchmarks).
    int madeCount() const { return m_made.load(); }

    /// Largest picture file read, in bytes.
    static constexpr qint64 maxPictureFileBytes = 512LL * 1024 * 1024;

signals:
    void thumbnailsAvailable();
    void finished();

public slots:
    void generateThumbnails();

private:
    QString m_folder;
    int m_width;
    int m_height;
    std::atomic<int> m_made{0};
};
