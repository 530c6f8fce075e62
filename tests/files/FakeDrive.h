/*
 * Stands in for a cloud drive without any network, so a test can decide each outcome through
 * public fields. Uploads and downloads call back before they return, unless holdDownloads keeps
 * the download callback for the test to run later. Set the fields before the code under test calls
 * the drive, and read uploads and thumbnails afterwards.
 */
#pragma once

// A cloud drive for tests of what saves to and opens from one.

#include "app/CloudAccount.h"
#include "files/AuthorizationGrantHandler.h"
#include "files/CloudDrive.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStringList>

/// A drive that answers from memory: uploads are recorded and succeed or
/// fail as told; downloads hand out `content` (or hold their callback).
class FakeDrive : public CloudDrive
{
public:
    explicit FakeDrive(CloudAccount *account)
        : CloudDrive(account, CloudProvider::Google, nullptr)
    {
    }
    QString name() const override { return QStringLiteral("Fake drive"); }
    // Neither listFolder nor fileInfo ever calls back, so code that waits for their answer goes on
    // waiting.
    void listFolder(const QString &, const QString &, ListCallback, FailureCallback) override {}
    void fileInfo(const QString &, FileCallback) override {}
    void downloadWithProgress(const QString &, qint64, DownloadCallback callback) override
    {
        if (holdDownloads) {
            // Only one callback is held: a second download replaces the first, whose callback is
            // then never run.
            heldDownload = std::move(callback);
            return;
        }
        // Empty content doubles as the failure case, since the success flag is false for it.
        callback(content, !content.isEmpty());
    }
    void upload(QByteArray data, const QString &fileName, const QString &folderId, const QString &mimeType,
                UploadCallback onSuccess, FailureCallback onFailure) override
    {
        // Recorded before the outcome is chosen, so failed attempts count in uploads too.
        uploads.append({data, fileName, folderId, mimeType});
        if (failUploads) {
            if (onFailure)
                onFailure();
        } else if (onSuccess) {
            onSuccess(QByteArray());
        }
    }
    CloudFile cachedFile(const QString &fileName, const QString &) const override
    {
        CloudFile file;
        // Only names listed in known get an id, such as "id-a.klp" for "a.klp"; others return a
        // default CloudFile.
        if (known.contains(fileName))
            file.id = QStringLiteral("id-") + fileName;
        return file;
    }
    void setThumbnail(const QString &fileName, const QPixmap &pixmap) override { thumbnails.insert(fileName, pixmap); }
    QNetworkReply *authorizedGet(const QUrl &) override { return nullptr; }

    struct Upload
    {
        QByteArray data;
        QString name;
        QString folderId;
        QString mimeType;
    };
    QList<Upload> uploads;
    QHash<QString, QPixmap> thumbnails;
    QStringList known;
    QByteArray content;
    bool failUploads = false;
    bool holdDownloads = false;
    DownloadCallback heldDownload;

protected:
    void emitAccessGranted() override {}
    void emitAccessDenied() override {}
    QAbstractOAuthReplyHandler *makeGrantHandler(quint16 port) override
    {
        return new AuthorizationGrantHandler(port, this);
    }
};
