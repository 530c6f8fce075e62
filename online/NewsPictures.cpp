#include "online/NewsPictures.h"

#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

// --- NewsPictures ------------------------------------------------------------

NewsPictures::NewsPictures() = default;

NewsPictures::~NewsPictures() = default;

QImage NewsPictures::image(const QString &url) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_pictures.find(url);
    if (it == m_pictures.end() || it->state != State::Loaded)
        return QImage();
    // Counts as a use: the least recently shown pictures go first.
    const_cast<Picture &>(*it).used = ++m_clock;
    return it->image;
}

NewsPictures::State NewsPictures::state(const QString &url) const
{
    QMutexLocker lock(&m_mutex);
    return m_pictures.value(url).state;
}

void NewsPictures::setLoading(const QString &url)
{
    QMutexLocker lock(&m_mutex);
    Picture &picture = m_pictures[url];
    if (picture.state != State::Loaded)
        picture.state = State::Loading;
}

void NewsPictures::store(const QString &url, const QImage &image)
{
    QStringList droppedUrls;
    {
        QMutexLocker lock(&m_mutex);
        Picture &picture = m_pictures[url];
        if (picture.state == State::Loaded)
            m_bytes -= picture.image.sizeInBytes();
        picture.image = image;
        picture.state = image.isNull() ? State::Failed : State::Loaded;
        picture.used = ++m_clock;
        m_bytes += image.sizeInBytes();
        while (m_bytes > memoryBudget) {
            auto oldest = m_pictures.end();
            for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
                if (it->state == State::Loaded && it.key() != url && (oldest == m_pictures.end() || it->used < oldest->used))
                    oldest = it;
            }
            if (oldest == m_pictures.end())
                break;
            m_bytes -= oldest->image.sizeInBytes();
            droppedUrls.append(oldest.key());
            m_pictures.erase(oldest);
        }
    }
    for (const QString &gone : qAsConst(droppedUrls))
        emit dropped(gone);
    emit finished(url, !image.isNull());
}

void NewsPictures::failLoading()
{
    QStringList failed;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
            if (it->state == State::Loading) {
                it->state = State::Failed;
                failed.append(it.key());
            }
        }
    }
    for (const QString &url : qAsConst(failed))
        emit finished(url, false);
}

// --- NewsPictureLoader --------------------------------------------------------

namespace {

bool isWebPicture(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

NewsPictureLoader::NewsPictureLoader(const NewsPicturesPtr &pictures)
    : m_pictures(pictures)
{
}

NewsPictureLoader *NewsPictureLoader::start(const NewsPicturesPtr &pictures)
{
    auto *loader = new NewsPictureLoader(pictures);
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("news pictures"));
    loader->m_thread = thread;
    loader->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, loader, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return loader;
}

void NewsPictureLoader::load(const QString &url)
{
    NewsPicturesPtr pictures = m_pictures.lock();
    if (!pictures || pictures->state(url) == NewsPictures::State::Loaded
        || pictures->state(url) == NewsPictures::State::Loading)
        return;
    if (!isWebPicture(QUrl(url, QUrl::StrictMode))) {
        pictures->store(url, QImage());
        return;
    }
    pictures->setLoading(url);
    QMetaObject::invokeMethod(this, [this, url] { enqueue(url); }, Qt::QueuedConnection);
}

void NewsPictureLoader::stop()
{
    QMetaObject::invokeMethod(this, [this] { shutDown(); }, Qt::QueuedConnection);
}

void NewsPictureLoader::enqueue(const QString &url)
{
    if (m_stopping)
        return;
    m_queue.append(url);
    startNext();
}

void NewsPictureLoader::startNext()
{
    while (!m_stopping && m_running.size() < maxParallel && !m_queue.isEmpty()) {
        const QString url = m_queue.takeFirst();
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(3);
        request.setTransferTimeout(stallTimeoutMs);
        QNetworkReply *reply = m_network->get(request);
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(deadlineMs);
        m_running.insert(reply, deadline);
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
            const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (declared > maxPictureBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > maxPictureBytes || total > maxPictureBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
    }
}

void NewsPictureLoader::finish(QNetworkReply *reply, const QString &url)
{
    m_running.remove(reply);
    reply->deleteLater();
    if (m_stopping)
        return;
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        QByteArray bytes = reply->read(maxPictureBytes + 1);
        if (bytes.size() <= maxPictureBytes) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            image = decodePictureToFit(&buffer, NewsPictures::pictureBox());
        }
    }
    deliver(url, image);
    startNext();
}

void NewsPictureLoader::deliver(const QString &url, const QImage &image)
{
    std::weak_ptr<NewsPictures> pictures = m_pictures;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pictures, url, image] {
            if (NewsPicturesPtr store = pictures.lock())
                store->store(url, image);
        },
        Qt::QueuedConnection);
}

void NewsPictureLoader::shutDown()
{
    m_stopping = true;
    m_queue.clear();
    const QList<QNetworkReply *> running = m_running.keys();
    m_running.clear();
    for (QNetworkReply *reply : running) {
        reply->abort();
        reply->deleteLater();
    }
    m_thread->quit();
}

// --- NewsPictureProvider -------------------------------------------------------

NewsPictureProvider::NewsPictureProvider(const NewsPicturesPtr &pictures)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_pictures(pictures)
{
}

QString NewsPictureProvider::idFor(const QString &url)
{
    // Base64url: nothing that a URL parser would change on the way.
    return QString::fromLatin1(
        url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QImage NewsPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString url = QString::fromUtf8(
        QByteArray::fromBase64(id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    QImage image = m_pictures->image(url);
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty()
        && (image.width() > requestedSize.width() || image.height() > requestedSize.height()))
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}
