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

const int kMaxRedirects = 3;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme().toLower() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme().toLower() == QLatin1String("https") ? 443 : 80);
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
    if (httpStatus)
        *httpStatus = 0;
    if (!isFetchable(url)) {
        qCInfo(lcHttp) << "refused to fetch, url:" << loggable(url);
        return {};
    }
    QMap<QByteArray, QByteArray> callerHeaders;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        const QByteArray value = it.value().toLatin1();
        if (name.isEmpty() || !isHeaderSafe(name) || !isHeaderSafe(value)) {
            qCWarning(lcHttp) << "dropped a malformed request header, url:" << loggable(url);
            continue;
        }
        callerHeaders.insert(name, value);
    }

    // Redirects are followed here, one fresh GET per hop, rather than by Qt:
    // its own following resent the last GET on a kept-alive connection and
    // now and then ended with an empty body, and it hands the redirect
    // handler the new address as the reply's, which hides a downgrade.
    QNetworkAccessManager manager;
    QUrl current = url;
    for (int hop = 0;; ++hop) {
        QNetworkRequest request(current);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        setCommonHeaders(request);
        // The caller's headers (keys among them) go only to the host they were meant for.
        if (sameOrigin(current, url)) {
            for (auto it = callerHeaders.cbegin(); it != callerHeaders.cend(); ++it)
                request.setRawHeader(it.key(), it.value());
        }

        QNetworkReply *reply = manager.get(request);
        if (!reply) {
            qCInfo(lcHttp) << "null response from network, url:" << loggable(current);
            return {};
        }
        limitBody(reply);
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }

        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (isRedirectStatus(status) && location.isValid() && !location.isEmpty()
            && reply->error() == QNetworkReply::NoError) {
            const QUrl target = current.resolved(location);
            delete reply;
            if (hop >= kMaxRedirects) {
                qCInfo(lcHttp) << "too many redirects, url:" << loggable(url);
                return {};
            }
            const bool downgrade = current.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                                   && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
            if (!isFetchable(target) || downgrade) {
                qCInfo(lcHttp) << "refused a redirect to" << loggable(target);
                return {};
            }
            current = target;
            continue;
        }

        const QByteArray body = bodyOf(reply);
        if (body.isEmpty())
            qCInfo(lcHttp) << "empty response from network, url:" << loggable(current) << reply->error();
        if (httpStatus)
            *httpStatus = status;
        delete reply;
        return body;
    }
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
