#include "online/FileDownloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
}

FileDownloader::~FileDownloader() = default;

void FileDownloader::download(DownloadableMedia *item)
{
    if (m_reply)
        m_reply->abort();
    m_busy = true;
    m_ok = false;
    m_data.clear();
    const quint64 number = ++m_number;
    if (!item) {
        QTimer::singleShot(0, this, [this, number] {
            if (number == m_number)
                deliver(QByteArray(), false);
        });
        return;
    }
    QPointer<FileDownloader> self(this);
    item->download([self, number](QByteArray data, bool ok) {
        if (self && number == self->m_number)
            self->deliver(data, ok);
    });
}

void FileDownloader::deliver(const QByteArray &data, bool ok)
{
    m_data = ok ? data : QByteArray();
    m_ok = ok;
    m_busy = false;
    emit downloaded();
}

void FileDownloader::download(const QUrl &url)
{
    if (m_reply)
        m_reply->abort();
    m_busy = true;
    m_ok = false;
    m_data.clear();
    const quint64 number = ++m_number;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, number] { webFinished(reply, number); });
}

void FileDownloader::webFinished(QNetworkReply *reply, quint64 number)
{
    reply->deleteLater();
    if (number != m_number)
        return;
    m_reply = nullptr;
    const bool ok = reply->error() == QNetworkReply::NoError;
    m_data = ok ? reply->readAll() : QByteArray();
    m_ok = ok;
    m_busy = false;
    if (ok)
        emit downloaded();
    else
        emit downloadError();
}
