#pragma once

#include "files/CloudDrive.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

class QJsonObject;

/// The CloudDrive of Microsoft OneDrive accounts (driveType 2), on the
/// Microsoft Graph drive API below "/v1.0/me/drive/".
///
/// Logs in with the authorisation code flow of the Microsoft identity
/// platform (browser consent through "http://localhost:54345/", silent
/// refreshes afterwards; the service rotates the refresh token at every
/// refresh and the account keeps the newest). Lists folders of one kind
/// ("images", "content", "kelpa") following every page, fetches metadata
/// with thumbnails, downloads with progress (the bearer never follows a
/// redirect off the provider's hosts) and uploads through an upload session
/// in chunks of 3,276,800 bytes, one in flight at a time.
///
/// An upload replaces only a file the drive has listed or uploaded (so the
/// user was asked); any other name is created, and a name taken by a file
/// nobody listed fails with lastUploadError() naming the reason.
///
/// The folder tree is kept as shared nodes by id ("root" the newest top
/// node); nodes handed out stay valid for the drive's life. GUI thread (see
/// CloudDrive).
class OneDrive : public CloudDrive
{
    Q_OBJECT

public:
    /// Bytes per upload chunk (a multiple of 320 KiB, as the service asks).
    static constexpr int kChunkSize = 3276800;

    OneDrive(CloudAccount *account, QObject *parent);
    ~OneDrive() override;

    /// "OneDrive".
    QString name() const override;
    using CloudDrive::downloadWithProgress;
    /// query: "images" (MIME type image/...), "content" (pictures, videos and
    /// the office documents) or "kelpa" (names ending in ".klp"); any other
    /// text matches nothing. Every listed item, folders too, is remembered.
    void listFolder(const QString &query, const QString &folderId, ListCallback callback,
                    FailureCallback onFailure = {}) override;
    void fileInfo(const QString &fileId, FileCallback callback) override;
    void downloadWithProgress(const QString &fileId, qint64 size, DownloadCallback callback) override;
    /// mimeType is sent with every chunk (application/octet-stream when
    /// empty); onSuccess receives the service's JSON description of the item.
    void upload(QByteArray data, const QString &name, const QString &folderId, const QString &mimeType,
                UploadCallback onSuccess, FailureCallback onFailure) override;
    CloudFile cachedFile(const QString &name, const QString &folderId) const override;
    void setThumbnail(const QString &name, const QPixmap &pixmap) override;
    QNetworkReply *authorizedGet(const QUrl &url) override;

    /// Lists the folders at the top of the drive into a new node "root"; the
    /// callback gets it. A failure calls nothing.
    void listRootFolders(TreeCallback callback);
    /// Lists the folders inside folder (a node of this drive) into its
    /// children and marks it listed (isFolder true). A failure calls nothing.
    void listSubfolders(CloudFile *folder, std::function<void()> callback);
    /// The tree node of id; an unknown id is entered with no node and null returned.
    CloudFile *folder(const QString &id);
    bool fileExists(const QString &name, const QString &folderId) const;
    QString fileId(const QString &name, const QString &folderId) const;
    qint64 fileSize(const QString &name, const QString &folderId) const;

    /// Why the last failed upload failed, for the user; empty after a success.
    QString lastUploadError() const { return m_lastUploadError; }

    /// One Graph item as a CloudFile; the thumbnail is the first set's
    /// "medium", else "large", else "small".
    static CloudFile parseItem(const QJsonObject &object);
    /// The drive-relative item path of name in folderId, every segment percent-encoded.
    static QString itemPath(const QString &name, const QString &folderId);
    /// Whether file matches the listing kind query.
    static bool matchesKind(const CloudFile &file, bool isFolder, const QString &query);

signals:
    void accessGranted(OneDrive *oneDrive);
    void accessDenied(OneDrive *oneDrive);

protected:
    void emitAccessGranted() override;
    void emitAccessDenied() override;
    QAbstractOAuthReplyHandler *makeGrantHandler(quint16 port) override;
    void prepareGrant() override;
    void refreshParameters(QVariantMap *parameters) const override;
    void accessTokenParameters(QVariantMap *parameters) const override;

private:
    struct Upload;

    void listPage(const QUrl &url, const QString &folderId, const QString &query,
                  std::shared_ptr<QList<CloudFile>> entries, ListCallback callback, FailureCallback onFailure);
    void listFolderPage(const QUrl &url, std::shared_ptr<CloudFile> node, std::function<void()> done);
    void download(const QUrl &url, int redirects, qint64 size, DownloadCallback callback, bool watched);
    void sendChunk(std::shared_ptr<Upload> upload);
    void finishUpload(std::shared_ptr<Upload> upload, const QByteArray &answer);
    void failUpload(std::shared_ptr<Upload> upload, const QString &reason);
    QUrl graphUrl(const QString &encodedPath, const QList<QPair<QString, QString>> &query = {}) const;
    /// The next page of a listing when it lies on the API host; else empty.
    QUrl nextLink(const QJsonObject &body) const;

    QMap<QString, CloudFile> m_fileCache;
    QMap<QString, std::shared_ptr<CloudFile>> m_folders;
    /// Root nodes replaced by a newer root listing; kept so pointers handed out stay valid.
    QList<std::shared_ptr<CloudFile>> m_retiredRoots;
    QMap<QString, QByteArray> m_thumbnails;
    QList<std::shared_ptr<Upload>> m_uploads;
    QNetworkAccessManager *m_chunkNetwork = nullptr;
    QString m_lastUploadError;
};
