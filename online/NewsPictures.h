#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQuickImageProvider>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;

/// The pictures of news entries (their enclosures), loaded off the GUI
/// thread and kept for the news page and for the cards made from entries.
///
/// Pictures are decoded to fit pictureBox and kept up to memoryBudget bytes;
/// beyond that the least recently used ones are dropped (and load again when
/// asked for). Shared (std::shared_ptr) by the news model, the page's image
/// provider and the entries handed to the board. image() may be called from
/// any thread; everything else on the GUI thread.
class NewsPictures : public QObject
{
    Q_OBJECT

public:
    enum class State { Unknown, Loading, Loaded, Failed };

    /// The box pictures are decoded to fit (twice the page's 180 x 120).
    static constexpr QSize pictureBox() { return QSize(360, 240); }
    static constexpr qint64 memoryBudget = 64LL * 1024 * 1024;

    NewsPictures();
    ~NewsPictures() override;

    /// The picture of `url`, null unless loaded. Any thread.
    QImage image(const QString &url) const;
    State state(const QString &url) const;

    /// Marks `url` as being loaded.
    void setLoading(const QString &url);
    /// Keeps the picture of `url` (a null image marks it failed) and
    /// announces it with finished().
    void store(const QString &url, const QImage &image);
    /// Every picture still loading fails (its loader went).
    void failLoading();

signals:
    /// The picture of `url` arrived (ok) or will not come.
    void finished(const QString &url, bool ok);
    /// The picture of `url` was dropped to stay within the budget.
    void dropped(const QString &url);

private:
    struct Picture
    {
        State state = State::Unknown;
        QImage image;
        quint64 used = 0;
    };

    mutable QMutex m_mutex;
    QHash<QString, Picture> m_pictures;
    qint64 m_bytes = 0;
    mutable quint64 m_clock = 0;
};

using NewsPicturesPtr = std::shared_ptr<NewsPictures>;

/// Downloads and decodes entry pictures on a thread of its own: at most
/// maxParallel transfers at a time, each an http or https GET of at most
/// maxPictureBytes, following at most three redirects (never from https to
/// http), ended when it makes no progress for stallTimeoutMs or runs longer
/// than deadlineMs. Answers come back as queued calls on the GUI thread into
/// the NewsPictures it was made for. One loader serves one feed load;
/// stop() ends it (its thread and the loader delete themselves).
class NewsPictureLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxParallel = 4;
    static constexpr qint64 maxPictureBytes = 8LL * 1024 * 1024;
    static constexpr int stallTimeoutMs = 15000;
    static constexpr int deadlineMs = 30000;

    /// Starts the loader's thread.
    static NewsPictureLoader *start(const NewsPicturesPtr &pictures);

    /// Queues the picture of `url` (GUI thread; the work runs on the loader's
    /// thread). A url that is no http or https address fails at once.
    void load(const QString &url);
    /// Drops what is queued and running and ends the thread (GUI thread).
    /// The loader must not be used afterwards.
    void stop();

private:
    explicit NewsPictureLoader(const NewsPicturesPtr &pictures);
    void enqueue(const QString &url);
    void startNext();
    void finish(QNetworkReply *reply, const QString &url);
    void deliver(const QString &url, const QImage &image);
    void shutDown();

    std::weak_ptr<NewsPictures> m_pictures;
    QThread *m_thread = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QStringList m_queue;
    QHash<QNetworkReply *, QTimer *> m_running;
    bool m_stopping = false;
};

/// Serves "image://<name>/<percent-encoded url>" from a NewsPictures to the
/// news page; a picture not there gives a null image.
class NewsPictureProvider : public QQuickImageProvider
{
public:
    explicit NewsPictureProvider(const NewsPicturesPtr &pictures);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// The id under which `url`'s picture is served.
    static QString idFor(const QString &url);

private:
    NewsPicturesPtr m_pictures;
};
