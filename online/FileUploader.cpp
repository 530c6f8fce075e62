/*
 * Posts a file as a one-part multipart form and turns the outcome into one of two signals.
 * upload() checks the address, builds the body and hands it to the shared network manager. The
 * reply, even one aborted at the deadline, comes back through the manager's finished signal to
 * fileUploaded(), which judges it. Uploads may overlap, since the body and the timer of each hang
 * on its own reply.
 */
#include "online/FileUploader.h"

#include "online/FileDownloader.h"
#include "online/HttpRequest.h"

#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcUpload, "kelpalumo.online.upload")

/// A name fit to stand between the double quotes of a header parameter.
QByteArray quotable(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return bytes;
}

} // namespace

FileUploader::FileUploader(QObject *parent)
    : QObject(parent)
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &FileUploader::fileUploaded);
}

FileUploader::~FileUploader() = default;

QByteArray FileUploader::contentDisposition(const QString &name, const QString &fileName)
{
    return "form-data; name=\"" + quotable(name) + "\"; filename=\"" + quotable(fileName) + "\"";
}

void FileUploader::upload(const QUrl &url, const QString &name, const QString &fileName, const QByteArray &data)
{
    if (!HttpRequest::isFetchable(url)) {
        qCInfo(lcUpload) << "refused to upload, url:" << HttpRequest::loggableUrl(url);
        // Queued, so the signal comes after upload() has returned; with this object as context it
        // is dropped if the uploader is destroyed first.
        QTimer::singleShot(0, this, &FileUploader::uploadError);
        return;
    }
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition", contentDisposition(name, fileName));
    part.setBody(data);
    body->append(part);

    QNetworkRequest request(url);
    // A redirect is an answer other than 200, not a second post elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(HttpRequest::transferTimeoutMs());
    QNetworkReply *reply = m_manager.post(request, body);
    // Freed with the reply.
    body->setParent(reply);
    const int deadline = FileDownloader::defaultDeadlineMs();
    if (deadline >= 0) {
        // The reply is the timer's context, so the lambda cannot run once the reply is deleted.
        // abort() makes the reply finish with an error, which fileUploaded() then reports.
        QTimer::singleShot(deadline, reply, [reply] {
            if (!reply->isFinished()) {
                qCInfo(lcUpload) << "upload given up: no answer in time, url:" << HttpRequest::loggableUrl(reply->url());
                reply->abort();
            }
        });
    }
}

void FileUploader::fileUploaded(QNetworkReply *reply)
{
    // Without an HTTP answer the attribute is invalid and reads as 0, which counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    if (!ok)
        qCInfo(lcUpload) << "upload failed, url:" << HttpRequest::loggableUrl(reply->url()) << reply->error() << status;
    reply->deleteLater();
    if (ok)
        emit uploaded();
    else
        emit uploadError();
}
