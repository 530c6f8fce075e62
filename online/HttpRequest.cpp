#include "online/HttpRequest.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcHttp, "kelpalumo.online.http")

std::atomic<qint64> s_maxBodyBytes{32 * 1024 * 1024};
QAtomicInt s_transferTimeoutMs(30000);

const char *const kReplyTooLarge = "klBodyTooLarge";

/// The address as it may appear in the log: no user name, password or query
/// (search services carry their keys and the searched words there).
QString loggable(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isHeaderSafe(const QByteArray &bytes)
{
    return !bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\0');
}

void setCommonHeaders(QNetworkRequest &request)
{
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent",
                         "Mozilla/5.0 (Windows NT 10.0; WOW64; rv:44.0) Gecko/20100101 Firefox/44.0");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(HttpRequest::transferTimeoutMs());
}

/// Aborts reply once its body outgrows the limit; its body then reads empty.
void limitBody(QNetworkReply *reply)
{
    const qint64 limit = HttpRequest::maxBodyBytes();
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit](qint64 received, qint64 total) {
                         if (received > limit || total > limit) {
                             reply->setProperty(kReplyTooLarge, true);
                             reply->abort();
                         }
                     });
}

QByteArray bodyOf(QNetworkReply *reply)
{
    if (reply->property(kReplyTooLarge).toBool() || reply->bytesAvailable() > HttpRequest::maxBodyBytes()) {
        qCInfo(lcHttp) << "response too large, url:" << loggable(reply->url());
        return {};
    }
    return reply->readAll();
}

} // namespace

HttpRequest::HttpRequest()
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &HttpRequest::replyReceived);
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::get(const QUrl &url)
{
    if (!isFetchable(url)) {
        qCInfo(lcHttp) << "refused to fetch, url:" << loggable(url);
        // Announced later, as for any other failed transfer.
        QPointer<HttpRequest> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (!self)
                return;
            self->m_response.clear();
            emit self->responseReceived();
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    setCommonHeaders(request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager.get(request);
    if (reply)
        limitBody(reply);
}

void HttpRequest::replyReceived(QNetworkReply *reply)
{
    m_response = bodyOf(reply);
    reply->deleteLater();
    emit responseReceived();
}

QByteArray HttpRequest::getSync(const QUrl &url)
{
    return getSync(url, {}, nullptr);
}

QByteArray HttpRequest::getSync(const QUrl &url, const QMap<QString, QString> &headers, int *httpStatus)
{
    if (!isFetchable(url)) {
        qCInfo(lcHttp) << "refused to fetch, url:" << loggable(url);
        if (httpStatus)
            *httpStatus = 0;
        return {};
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Each redirect is checked below: http or https only, never down from https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    setCommonHeaders(request);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        const QByteArray value = it.value().toLatin1();
        if (name.isEmpty() || !isHeaderSafe(name) || !isHeaderSafe(value)) {
            qCWarning(lcHttp) << "dropped a malformed request header, url:" << loggable(url);
            continue;
        }
        request.setRawHeader(name, value);
    }

    QNetworkReply *reply = manager.get(request);
    if (!reply) {
        qCInfo(lcHttp) << "null response from network, url:" << loggable(url);
        return {};
    }
    limitBody(reply);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        const bool downgrade = reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                               && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
        if (isFetchable(target) && !downgrade) {
            emit reply->redirectAllowed();
        } else {
            qCInfo(lcHttp) << "refused a redirect to" << loggable(target);
            reply->abort();
        }
    });

    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray body = bodyOf(reply);
    if (body.isEmpty())
        qCInfo(lcHttp) << "empty response from network, url:" << loggable(url) << reply->error();
    if (httpStatus) {
        *httpStatus = 0;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            *httpStatus = status.toInt();
    }
    delete reply;
    return body;
}

bool HttpRequest::isFetchable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

qint64 HttpRequest::maxBodyBytes()
{
    return s_maxBodyBytes.load(std::memory_order_relaxed);
}

void HttpRequest::setMaxBodyBytes(qint64 bytes)
{
    s_maxBodyBytes.store(bytes, std::memory_order_relaxed);
}

int HttpRequest::transferTimeoutMs()
{
    return s_transferTimeoutMs.loadRelaxed();
}

void HttpRequest::setTransferTimeoutMs(int milliseconds)
{
    s_transferTimeoutMs.storeRelaxed(milliseconds);
}
