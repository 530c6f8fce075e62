#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkReply;

/// Sends one file as a multipart/form-data POST and announces the end with
/// uploaded() or uploadError(). GUI thread (the thread that made it).
///
/// The body holds exactly one part, whose only header is
/// Content-Disposition: form-data; name="<field name>"; filename="<file name>"
/// with the file's bytes unchanged; the request carries no headers beyond
/// those Qt adds for the multipart body. Only http(s) addresses with a host
/// are posted to. Like FileDownloader's, a transfer fails when it goes
/// without progress for HttpRequest::transferTimeoutMs(), or has not ended
/// within FileDownloader::defaultDeadlineMs() in all.
class FileUploader : public QObject
{
    Q_OBJECT

public:
    explicit FileUploader(QObject *parent = nullptr);
    ~FileUploader() override;

    /// Starts the upload of data under the field `name` as `fileName` and
    /// returns at once. A double quote, carriage return or line feed in
    /// either name is sent percent-encoded (%22, %0D, %0A), as browsers send
    /// form data, so that no name can end the header or add one; a blank
    /// stays a blank. Exactly one of uploaded() and uploadError() follows,
    /// never before this call returns.
    void upload(const QUrl &url, const QString &name, const QString &fileName, const QByteArray &data);

    /// The Content-Disposition value upload() sends for these names.
    static QByteArray contentDisposition(const QString &name, const QString &fileName);

signals:
    /// The server answered 200 with no error.
    void uploaded();
    /// A refused address, a network error, a stall, the deadline, or any
    /// status other than 200 (201 and 204 included).
    void uploadError();

private slots:
    void fileUploaded(QNetworkReply *reply);

private:
    QNetworkAccessManager m_manager;
};
