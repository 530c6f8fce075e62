/*
 * Downloads and decodes the preview pictures of search results and turns them into icons, keeping
 * pixmap work on the GUI thread. On a worker, loadIcon() runs fetchThumbnail(), which downloads,
 * decodes and caches, and leaves the result as a pending QImage. A later icon() or ownIcon() on
 * the GUI thread turns that image into the QIcon. An item that arrives with neither is passed to
 * ThumbnailFetcher by icon(), and m_pictureTried keeps that to one request.
 */
#include "online/MediaData.h"

#include "document/PictureDecoding.h"
#include "online/HttpRequest.h"
#include "online/ThumbnailCache.h"
#include "online/ThumbnailFetcher.h"
#include "ui/IconSet.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QThread>
#include <QTimer>

namespace {

// Atomic because downloads on several threads may read it while another sets it; relaxed order is
// enough, as no other data depends on it.
QAtomicInt s_thumbnailTimeoutMs(30000);

// How often a download looks whether its thread is asked to stop.
constexpr int kInterruptionCheckMs = 100;

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

/// The body of a GET of url, empty on any failure (see fetchThumbnail()).
QByteArray download(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(MediaData::thumbnailTimeoutMs());
    QNetworkReply *reply = network.get(request);
    // The redirect target may be relative, so it is resolved against the current address before it
    // is checked.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (!HttpRequest::isFetchable(reply->url().resolved(target)))
            reply->abort();
    });
    // Nothing is read before the end, so bytesAvailable() is the whole body so far.
    const auto tooLarge = [reply] {
        if (reply->bytesAvailable() > MediaData::maxThumbnailBytes)
            reply->abort();
    };
    // An announced 20 MiB (20971520 bytes) exceeds the limit of 16777216 and is stopped early. An
    // unknown length arrives as -1 and passes here, which leaves it to the readyRead check.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64, qint64 total) {
        if (total > MediaData::maxThumbnailBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, tooLarge);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Limits the whole call, whereas the transfer timeout starts again with each progress. A
    // negative callDeadlineMs() means no such limit.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    if (HttpRequest::callDeadlineMs() >= 0)
        deadline.start(HttpRequest::callDeadlineMs());
    // An interruption request emits no signal, so it has to be polled. The timer fires in the
    // calling thread, which makes currentThread() the one asked to stop.
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, reply, [reply] {
        if (QThread::currentThread()->isInterruptionRequested())
            reply->abort();
    });
    interruption.start(kInterruptionCheckMs);
    // abort() also emits finished(), so each early stop above ends this loop too.
    if (!reply->isFinished())
        loop.exec();
    // A redirect past the limit or a failed transfer gives no picture, even
    // when the server sent a body (an error page).
    const bool ok = reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= MediaData::maxThumbnailBytes;
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    delete reply;
    return bytes;
}

} // namespace

MediaData::MediaData(const QUrl &thumbnailUrl)
    : m_thumbnailUrl(thumbnailUrl)
{
}

QIcon MediaData::icon()
{
    takePendingImage();
    if (m_icon.isNull() && m_pendingImage.isNull() && !m_pictureTried && onGuiThread()
        && HttpRequest::isFetchable(thumbnailUrl())) {
        // Made on the stack (no shared pointer), an item cannot wait for a picture.
        if (const MediaDataPtr self = weak_from_this().lock()) {
            // Set before the request, so that repeated painting does not ask again while the
            // picture is on its way.
            m_pictureTried = true;
            ThumbnailFetcher::instance()->request(self);
        }
    }
    return m_icon.isNull() ? fallbackIcon() : m_icon;
}

QIcon MediaData::ownIcon()
{
    takePendingImage();
    return m_icon;
}

QIcon MediaData::fallbackIcon() const
{
    return defaultOnedriveThumbnailIcon ? *defaultOnedriveThumbnailIcon : QIcon();
}

void MediaData::loadIcon()
{
    if (!m_icon.isNull() || !m_pendingImage.isNull())
        return;
    const QUrl url = thumbnailUrl();
    if (!HttpRequest::isFetchable(url))
        return;
    // Set before the download, so a failed one counts as tried as well; an address that is not
    // fetchable returns earlier and leaves the flag alone.
    m_pictureTried = true;
    const QImage image = fetchThumbnail(url);
    if (image.isNull())
        return;
    if (onGuiThread())
        m_icon = QIcon(QPixmap::fromImage(image));
    else
        m_pendingImage = image;
}

QImage MediaData::fetchThumbnail(const QUrl &url)
{
    if (!HttpRequest::isFetchable(url))
        return {};
    const QByteArray bytes = download(url);
    if (bytes.isEmpty())
        return {};
    const QImage image = decodePictureBytes(bytes);
    if (image.isNull())
        return {};
    // Reached only after decoding worked, so an error page or damaged file never enters the cache.
    ThumbnailCache cache;
    cache.put(url.toString(), bytes, QString());
    return image;
}

int MediaData::thumbnailTimeoutMs()
{
    return s_thumbnailTimeoutMs.loadRelaxed();
}

void MediaData::setThumbnailTimeoutMs(int milliseconds)
{
    s_thumbnailTimeoutMs.storeRelaxed(milliseconds);
}

void MediaData::takePendingImage()
{
    if (m_pendingImage.isNull() || !onGuiThread())
        return;
    m_icon = QIcon(QPixmap::fromImage(m_pendingImage));
    // Cleared so that a later call does not overwrite an icon given through setIcon() in the
    // meantime.
    m_pendingImage = QImage();
}
