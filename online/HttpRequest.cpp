#include "online/HttpRequest.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcHttp, "kelpalumo.online.http")

std::atomic<qint64> s_maxBodyBytes{32 * 1024 * 1024};
QAtomicInt s_transferTimeoutMs(30000);
QAtomicInt s_callDeadlineMs(2 * 60 * 1000);

const char *const kReplyTooLarge = "klBodyTooLarge";
const char *const kReplyTooLate = "klTooLate";
// How often a blocking call looks whether its thread is asked to stop.
const int kInterruptionCheckMs = 100;
// What a reply may hold beyond the body limit, so that the read that passes
// the limit is seen (and ends the transfer) rather than held back.
const qint64 kReadAheadBytes = 256 * 1024;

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
    // Qt's network thread reads ahead of this one; a bounded buffer makes it
    // wait, so no more than the limit (and one read ahead) is ever held.
    reply->setReadBufferSize(limit + kReadAheadBytes);
    const auto tooLarge = [reply] {
        reply->setProperty(kReplyTooLarge, true);
        reply->abort();
    };
    // The announced size ends it at once; what arrived is counted as it
    // comes (Qt spaces its progress signals out, its readyRead it does not).
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [limit, tooLarge](qint64, qint64 total) {
        if (total > limit)
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit, tooLarge] {
        if (reply->bytesAvailable() > limit)
            tooLarge();
    });
}

/// The body of a finished reply; empty (and logged) when it outgrew the limit.
QByteArray bodyOf(QNetworkReply *reply, bool *logged = nullptr)
{
    // What came of an answer cut off at the deadline is no body.
    if (reply->property(kReplyTooLate).toBool())
        return {};
    if (reply->property(kReplyTooLarge).toBool() || reply->bytesAvailable() > HttpRequest::maxBodyBytes()) {
        qCInfo(lcHttp) << "response too large, url:" << HttpRequest::loggableUrl(reply->url());
        if (logged)
            *logged = true;
        return {};
    }
    return reply->readAll();
}

enum class WaitEnd { Finished, DeadlinePassed, Interrupted };

/// Runs a nested event loop until reply has finished. When the deadline
/// passes first, or the thread is asked to stop, the reply is aborted (it
/// then reads empty) and the reason returned.
WaitEnd waitFor(QNetworkReply *reply, const QDeadlineTimer &deadline)
{
    if (reply->isFinished())
        return WaitEnd::Finished;
    WaitEnd end = WaitEnd::Finished;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    const auto stop = [&](WaitEnd why) {
        if (reply->isFinished())
            return;
        end = why;
        reply->abort();
        loop.quit();
    };
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, [&] { stop(WaitEnd::DeadlinePassed); });
    if (!deadline.isForever())
        deadlineTimer.start(int(qBound<qint64>(0, deadline.remainingTime(), std::numeric_limits<int>::max())));
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            stop(WaitEnd::Interrupted);
    });
    interruption.start(kInterruptionCheckMs);
    if (!reply->isFinished())
        loop.exec();
    return end;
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
        qCInfo(lcHttp) << "refused to fetch, url:" << HttpRequest::loggableUrl(url);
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
    if (!reply)
        return;
    limitBody(reply);
    // The reply is the timer's context: a reply that has gone takes it along.
    const int deadline = callDeadlineMs();
    if (deadline >= 0) {
        QTimer::singleShot(deadline, reply, [reply] {
            if (!reply->isFinished()) {
                qCInfo(lcHttp) << "no whole answer in time, url:" << HttpRequest::loggableUrl(reply->url());
                reply->setProperty(kReplyTooLate, true);
                reply->abort();
            }
        });
    }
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
        qCInfo(lcHttp) << "refused to fetch, url:" << HttpRequest::loggableUrl(url);
        return {};
    }
    QMap<QByteArray, QByteArray> callerHeaders;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        const QByteArray value = it.value().toLatin1();
        if (name.isEmpty() || !isHeaderSafe(name) || !isHeaderSafe(value)) {
            qCWarning(lcHttp) << "dropped a malformed request header, url:" << HttpRequest::loggableUrl(url);
            continue;
        }
        callerHeaders.insert(name, value);
    }

    // Redirects are followed here, one fresh GET per hop, rather than by Qt:
    // its own following resent the last GET on a kept-alive connection and
    // now and then ended with an empty body, and it hands the redirect
    // handler the new address as the reply's, which hides a downgrade.
    QNetworkAccessManager manager;
    // One deadline for the whole call: a server that drips its answer, or
    // sends redirect after redirect slowly, still ends within it.
    const QDeadlineTimer deadline(callDeadlineMs());
    QUrl current = url;
    for (int hop = 0;; ++hop) {
        if (deadline.hasExpired() || QThread::currentThread()->isInterruptionRequested()) {
            qCInfo(lcHttp) << "gave up before the answer, url:" << HttpRequest::loggableUrl(url);
            return {};
        }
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
            qCInfo(lcHttp) << "null response from network, url:" << HttpRequest::loggableUrl(current);
            return {};
        }
        limitBody(reply);
        const WaitEnd end = waitFor(reply, deadline);
        if (end != WaitEnd::Finished) {
            qCInfo(lcHttp) << (end == WaitEnd::DeadlinePassed ? "no whole answer in time, url:" : "stopped, url:")
                           << HttpRequest::loggableUrl(current);
            delete reply;
            return {};
        }

        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (isRedirectStatus(status) && location.isValid() && !location.isEmpty()
            && reply->error() == QNetworkReply::NoError) {
            const QUrl target = current.resolved(location);
            delete reply;
            if (hop >= kMaxRedirects) {
                qCInfo(lcHttp) << "too many redirects, url:" << HttpRequest::loggableUrl(url);
                return {};
            }
            const bool downgrade = current.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                                   && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
            if (!isFetchable(target) || downgrade) {
                qCInfo(lcHttp) << "refused a redirect to" << HttpRequest::loggableUrl(target);
                return {};
            }
            current = target;
            continue;
        }

        bool logged = false;
        const QByteArray body = bodyOf(reply, &logged);
        if (body.isEmpty() && !logged)
            qCInfo(lcHttp) << "empty response from network, url:" << HttpRequest::loggableUrl(current) << reply->error();
        if (httpStatus)
            *httpStatus = status;
        delete reply;
        return body;
    }
}

QString HttpRequest::loggableUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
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

int HttpRequest::callDeadlineMs()
{
    return s_callDeadlineMs.loadRelaxed();
}

void HttpRequest::setCallDeadlineMs(int milliseconds)
{
    s_callDeadlineMs.storeRelaxed(milliseconds);
}
