#include "online/SearchService.h"

#include "online/HttpRequest.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

QAtomicInt s_fetchTimeoutMs(30000);

} // namespace

SearchService::SearchService() = default;

SearchService::~SearchService() = default;

void SearchService::setImageFilter(const QString &filter)
{
    Q_UNUSED(filter)
}

bool SearchService::hasImageFilter() const
{
    return false;
}

QList<MediaDataPtr> SearchService::search(const QString &text)
{
    const QString copy = text;
    try {
        return doSearch(copy);
    } catch (const std::exception &e) {
        qWarning("search service %s failed: %s", qPrintable(name()), e.what());
    } catch (...) {
        qWarning("search service %s failed", qPrintable(name()));
    }
    return {};
}

QByteArray SearchService::fetch(const QUrl &url)
{
    // Addresses also come from answers (detail and asset links): only web
    // addresses are fetched, never local files or other schemes.
    if (!HttpRequest::isFetchable(url))
        return QByteArray();
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(fetchTimeoutMs());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, &loop, [&loop, reply] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            reply->abort();
            loop.quit();
        }
    });
    interruption.start(100);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray data = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return data;
}

void SearchService::setResultCount(int count)
{
    m_resultCount = qMin(qMax(count, 1), m_maxResults);
}

QString SearchService::encodeQuery(const QString &query)
{
    // One query value: only unreserved characters stay as they are, so a '&',
    // '=' or '#' in the user's words cannot add or end request parameters.
    return QString::fromLatin1(QUrl::toPercentEncoding(query));
}

int SearchService::fetchTimeoutMs()
{
    return s_fetchTimeoutMs.loadRelaxed();
}

void SearchService::setFetchTimeoutMs(int milliseconds)
{
    s_fetchTimeoutMs.storeRelaxed(milliseconds);
}

QString SearchService::loggable(const QUrl &url)
{
    return url.host() + url.path();
}
