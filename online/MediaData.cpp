#include "online/MediaData.h"

#include "document/PictureDecoding.h"
#include "online/ThumbnailCache.h"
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

QAtomicInt s_thumbnailTimeoutMs(30000);

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Thumbnails are small; a larger answer is no preview.
constexpr qint64 kMaxThumbnailBytes = 16 * 1024 * 1024;

} // namespace

MediaData::MediaData(const QUrl &thumbnailUrl)
    : m_thumbnailUrl(thumbnailUrl)
{
}

QIcon MediaData::icon()
{
    takePendingImage();
    if (m_icon.isNull() && m_pendingImage.isNull()) {
        loadIcon();
        takePendingImage();
    }
    return m_icon.isNull() ? fallbackIcon() : m_icon;
}

QIcon MediaData::fallbackIcon() const
{
    return defaultOnedriveThumbnailIcon ? *defaultOnedriveThumbnailIcon : QIcon();
}

QIcon MediaData::listIcon()
{
    if (!m_downloadTried)
        return icon();
    takePendingImage();
    return m_icon.isNull() ? fallbackIcon() : m_icon;
}

void MediaData::loadIcon()
{
    if (!m_icon.isNull() || !m_pendingImage.isNull())
        return;
    const QUrl url = thumbnailUrl();
    if (url.isEmpty() || !url.isValid())
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;

    m_downloadTried = true;
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(thumbnailTimeoutMs());
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply](qint64 received, qint64) {
        if (received > kMaxThumbnailBytes)
            reply->abort();
    });
    if (!reply->isFinished())
        loop.exec();
    // A redirect past the limit or a failed transfer gives no picture, even
    // when the server sent a body (an error page).
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    delete reply;
    if (bytes.isEmpty())
        return;
    const QImage image = decodePictureBytes(bytes);
    if (image.isNull())
        return;
    if (onGuiThread())
        m_icon = QIcon(QPixmap::fromImage(image));
    else
        m_pendingImage = image;
    ThumbnailCache cache;
    cache.put(url.toString(), bytes, QString());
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
    m_pendingImage = QImage();
}
