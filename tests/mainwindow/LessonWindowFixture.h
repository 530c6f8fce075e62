#pragma once

// Shared by the lesson window tests: answers for the window's questions, a
// cloud drive that keeps its uploads in memory, and small lesson helpers.

#include "app/CloudAccount.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/AuthorizationGrantHandler.h"
#include "files/CloudDrive.h"
#include "mainwindow/LessonWindowServices.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <functional>

/// Replaces the window's questions for one test; puts the real ones back.
struct Answers
{
    Answers()
    {
        LessonWindowServices &services = LessonWindowServices::instance();
        services.askToSave = [this] {
            ++questions;
            return choice;
        };
        services.choosePath = [this](int mode, const QString &, const QString &, const QStringList &filters) {
            modes.append(mode);
            nameFilters = filters;
            return LessonWindowServices::ChosenPath(path, drive);
        };
        services.showMessage = [this](const QString &title, const QString &text, QWidget *) {
            messages.append(title + QStringLiteral(": ") + text);
        };
        services.screenSize = [this](const QWidget *) { return screen; };
        services.useSplash = [] { return false; };
    }
    ~Answers() { LessonWindowServices::instance().reset(); }

    int choice = 1;
    int questions = 0;
    QString path;
    CloudDrive *drive = nullptr;
    QList<int> modes;
    QStringList nameFilters;
    QStringList messages;
    QSize screen{1920, 1080};
};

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
    void listFolder(const QString &, const QString &, ListCallback, FailureCallback) override {}
    void fileInfo(const QString &, FileCallback) override {}
    void downloadWithProgress(const QString &, qint64, DownloadCallback callback) override
    {
        if (holdDownloads) {
            heldDownload = std::move(callback);
            return;
        }
        callback(content, !content.isEmpty());
    }
    void upload(QByteArray data, const QString &fileName, const QString &folderId, const QString &mimeType,
                UploadCallback onSuccess, FailureCallback onFailure) override
    {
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

/// The bytes of one entry of a zip package; empty when missing.
inline QByteArray zipEntry(const QString &path, const QString &entry)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QJsonObject drawingOf(const QString &path)
{
    return QJsonDocument::fromJson(zipEntry(path, QStringLiteral("drawing.json"))).object();
}

inline QByteArray drawingOf(const QByteArray &package, const QString &folder)
{
    const QString path = folder + QStringLiteral("/package.klp");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(package);
    file.close();
    return zipEntry(path, QStringLiteral("drawing.json"));
}

/// Number of shapes on page `page` of a saved lesson.
inline int savedShapeCount(const QString &path, int page)
{
    return drawingOf(path).value(QStringLiteral("pages")).toArray().at(page).toObject().value(QStringLiteral("shapes")).toArray().size();
}

/// A container shape at (x, y), 100 x 100, on `page`.
inline ShapePtr addBox(const PagePtr &page, QObject *parent, double x, double y)
{
    auto box = std::make_shared<Container>(parent);
    box->setBoundingRect(QRectF(x, y, 100, 100));
    page->addShape(box);
    return box;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
