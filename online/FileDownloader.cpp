#include "online/FileDownloader.h"

#include "online/HttpRequest.h"

#include <QAtomicInt>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcDownload, "kelpalumo.online.download")

QAtomicInt s_defaultDeadlineMs(10 * 60 * 1000);

} // namespace

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
    , m_deadlineMs(defaultDeadlineMs())
{
}

FileDownloader::~FileDownloader() = default;

int FileDownloader::defaultDeadlineMs()
{
    return s_defaultDeadlineMs.loadRelaxed();
}

void FileDownloader::setDefaultDeadlineMs(int milliseconds)
{
    s_defaultDeadlineMs.storeRelaxed(milliseconds);
}

void FileDownloader::setDeadlineMs(int milliseconds)
{
    m_deadlineMs = milliseconds;
}

quint64 FileDownloader::begin()
{
    // Counted first, so the end of a download still running is dropped.
    const quint64 number = ++m_number;
    if (m_reply) {
        QNetworkReply *running = m_reply;
        m_reply = nullptr;
        running->abort();
    }
    m_busy = true;
    m_ok = false;
    m_data.clear();
    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        // A coarse timer may end a 10 minute deadline half a minute late.
        m_deadline->setTimerType(Qt::PreciseTimer);
        connect(m_deadline, &QTimer::timeout, this, &FileDownloader::deadlinePassed);
    }
    m_deadline->stop();
    if (m_deadlineMs >= 0)
        m_deadline->start(m_deadlineMs);
    return number;
}

void FileDownloader::download(DownloadableMedia *item)
{
    const quint64 number = begin();
    if (!item) {
        QTimer::singleShot(0, this, [this, number] {
            if (number == m_number)
                deliver(QByteArray(), false);
        });
        return;
    }
    QPointer<FileDownloader> self(this);
    item->download([self, number](QByteArray data, bool ok) {
        if (self && number == self->m_number && self->m_busy)
            self->deliver(data, ok);
    });
}

void FileDownloader::deliver(const QByteArray &data, bool ok)
{
    // A source that could not deliver fails as every other download does:
    // downloaded() always means bytes.
    if (!ok) {
        fail(m_number);
        return;
    }
    if (m_deadline)
        m_deadline->stop();
    m_data = data;
    m_ok = true;
    m_busy = false;
    emit downloaded();
}

void FileDownloader::fail(quint64 number)
{
    if (number != m_number || !m_busy)
        return;
    if (m_deadline)
        m_deadline->stop();
    m_reply = nullptr;
    m_data.clear();
    m_ok = false;
    m_busy = false;
    emit downloadError();
}

void FileDownloader::download(const QUrl &url)
{
    const quint64 number = begin();
    // Addresses come from search answers and feeds: only the web is read,
    // never a local file, data or another scheme.
    if (!HttpRequest::isFetchable(url)) {
        qCInfo(lcDownload) << "refused to download, url:" << HttpRequest::loggableUrl(url);
        QTimer::singleShot(0, this, [this, number] { fail(number); });
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Qt follows the redirects, never from https down to http; one away from
    // the web is ended here.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setTransferTimeout(HttpRequest::transferTimeoutMs());
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (!HttpRequest::isFetchable(reply->url().resolved(target))) {
            qCInfo(lcDownload) << "refused a redirect to" << HttpRequest::loggableUrl(target);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64, qint64 total) {
        if (total > maxBytes)
            reply->abort();
    });
    // Counted as it arrives: Qt spaces its progress signals out.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, number] { webFinished(reply, number); });
}

void FileDownloader::webFinished(QNetworkReply *reply, quint64 number)
{
    reply->deleteLater();
    if (number != m_number || !m_busy)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcDownload) << "download failed, url:" << HttpRequest::loggableUrl(reply->url()) << reply->error();
        fail(number);
        return;
    }
    m_reply = nullptr;
    if (m_deadline)
        m_deadline->stop();
    m_data = reply->readAll();
    m_ok = true;
    m_busy = false;
    emit downloaded();
}

void FileDownloader::deadlinePassed()
{
    if (!m_busy)
        return;
    qCInfo(lcDownload) << "download given up: no whole answer within" << m_deadlineMs << "ms";
    const quint64 number = m_number;
    if (m_reply) {
        // The aborted reply's end reports the failure (now or later); failing
        // here as well is harmless, the second report is dropped.
        QPointer<QNetworkReply> reply = m_reply;
        reply->abort();
    }
    // A cloud item's late answer finds the download over and is dropped.
    fail(number);
}
