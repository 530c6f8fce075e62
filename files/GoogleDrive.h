#pragma once

#include "files/CloudDrive.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

class QJsonObject;

/// The CloudDrive of Google Drive accounts (driveType 1).
///
/// Logs in with the authorisation code flow (browser consent once, silent
/// refreshes afterwards), lists folders (every page), fetches metadata,
/// downloads with progress, uploads with the resumable protocol (v3 for a new
/// file, v2 to replace the content of a known one), remembers listed and
/// uploaded entries by folder and name, attaches thumbnails to uploads and
/// builds the whole folder tree. Endpoints and client values come from the
/// Google provider settings (app/Settings.h). GUI thread (see CloudDrive).
class GoogleDrive : public CloudDrive
{
    Q_OBJECT

public:
    GoogleDrive(CloudAccount *account, QObject *parent);
    ~GoogleDrive() override;

    /// "Google Drive".
    QString name() const override;
    using CloudDrive::downloadWithProgress;
    void listFolder(const QString &query, const QString &folderId, ListCallback callback,
                    FailureCallback onFailure = {}) override;
    void fileInfo(const QString &fileId, FileCallback callback) override;
    void downloadWithProgress(const QString &fileId, qint64 size, DownloadCallback callback) override;
    void upload(QByteArray data, const QString &name, const QString &folderId, const QString &mimeType,
                UploadCallback onSuccess, FailureCallback onFailure) override;
    CloudFile cachedFile(const QString &name, const QString &folderId) const override;
    void setThumbnail(const QString &name, const QPixmap &pixmap) override;
    QNetworkReply *authorizedGet(const QUrl &url) override;

    /// The id of the entry remembered under folderId + "::" + name, else empty.
    QString fileId(const QString &name, const QString &folderId) const;
    /// True when an entry of that name in that folder is remembered.
    bool fileExists(const QString &name, const QString &folderId) const;
    /// All folders of the drive as a tree under a root with id "root"; a
    /// folder with two parents stands under both, one whose parent is not
    /// listed under the root, one without parents nowhere, and no folder ever
    /// below itself. onFailure runs instead when the listing fails.
    void listFolderTree(TreeCallback callback, FailureCallback onFailure = {});

    /// One JSON object of the service as a CloudFile (missing keys: defaults;
    /// "size" is a decimal text).
    static CloudFile parseItem(const QJsonObject &object);
    /// The upload metadata of name (with thumbnail and parents as the service
    /// expects for a new or a known file).
    QVariantMap uploadMetadata(const QString &name, const QString &folderId, const QString &mimeType,
                               bool known) const;
    /// The q expression of a listing: text values quoted with ' and \ escaped.
    static QString listQuery(const QString &folderId, const QString &query);
    static QString quoted(const QString &value);

signals:
    void accessGranted(GoogleDrive *googleDrive);
    void accessDenied(GoogleDrive *googleDrive);

protected:
    void emitAccessGranted() override;
    void emitAccessDenied() override;
    QAbstractOAuthReplyHandler *makeGrantHandler(quint16 port) override;
    void prepareGrant() override;
    bool bearerAllowed(const QUrl &url) const override;

private:
    void listPage(const QString &q, const QString &folderId, const QString &pageToken,
                  std::shared_ptr<QList<CloudFile>> entries, ListCallback callback, FailureCallback onFailure);
    void listTreePage(const QString &pageToken, std::shared_ptr<QList<CloudFile>> folders, TreeCallback callback,
                      FailureCallback onFailure);
    void sendContent(const QUrl &location, const QByteArray &data, const QString &name, const QString &folderId,
                     const QString &mimeType, const QString &knownId, UploadCallback onSuccess,
                     FailureCallback onFailure);
    static void buildTree(const QList<CloudFile> &folders, TreeCallback callback);

    QMap<QString, CloudFile> m_fileCache;
    QMap<QString, QString> m_thumbnails;
};
