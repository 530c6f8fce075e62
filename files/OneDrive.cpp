/*
 * Talks to the Microsoft Graph drive API: lists folders, downloads and uploads content, and builds
 * a tree of folders. Requests go out as sender functions given to runAuthorized, and their
 * finished handlers leave at once when refused() claims the reply. Listings and finished uploads
 * fill m_fileCache, which upload() consults to choose between replacing a file and failing on a
 * taken name. An upload opens a session with the account's token, then sends its chunks one after
 * another through a separate network manager. Paged listings gather into a shared object and reach
 * the caller after the last page.
 */
#include "files/OneDrive.h"

#include "app/CloudAccount.h"
#include "app/FileTypes.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/AuthorizationGrantHandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <limits>

namespace {

// offline_access asks the identity platform for a refresh token, which the silent refreshes depend
// on.
const QString kOneDriveScope = QStringLiteral("offline_access Files.ReadWrite.All");
const QString kDrive = QStringLiteral("/v1.0/me/drive");
// These are the fields parseItem reads, plus "folder", whose presence alone marks an item as a
// folder. A field newly read in parseItem has to be added here too, or listings come back without
// it.
const QString kListSelect = QStringLiteral("id,name,lastModifiedDateTime,size,file,folder,thumbnails");
// Counted from 0 in download(): five redirects are followed, and a sixth redirect answer ends the
// download as failed.
constexpr int kMaxRedirects = 5;
constexpr int kOneDriveTimeoutMs = 30000;
constexpr qint64 kDownloadBufferBytes = 8 * 1024 * 1024;

// Runs during static initialisation, so the drive type is registered without any explicit call.
// The maker creates the drive without a parent; the second function is the matching way to destroy
// it.
const bool s_oneDriveRegistered = [] {
    CloudAccount::registerDriveMaker(CloudAccount::OneDriveType,
                                     {[](CloudAccount *account) -> CloudDrive * {
                                          return new OneDrive(account, nullptr);
                                      },
                                      [](CloudDrive *drive) { delete drive; }});
    return true;
}();

// The folder comes first, so equal names in different folders stay apart: "a.png" at the top is
// "root::a.png". Every read and write of m_fileCache has to build its key here.
QString oneDriveCacheKey(const QString &folderId, const QString &name)
{
    return folderId + QStringLiteral("::") + name;
}

// One path segment, percent-encoded so that no name or id reaches another
// item ("a#b", "x/y"); a name of dots alone is encoded too.
QString segment(const QString &text)
{
    // toPercentEncoding leaves dots alone by default, and a segment ".." would then be taken as a
    // step up in the path. Listing "." as a character to encode turns ".." into "%2E%2E", while
    // "a.b" stays as it is and "a#b" becomes "a%23b".
    const bool dotsOnly = !text.isEmpty() && text.count(QLatin1Char('.')) == text.size();
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), dotsOnly ? "." : ""));
}

// Whole percent, rounded down and held within 0 to 100: 3 of 8 gives 37. An unknown or zero total
// counts as complete, which also avoids dividing by zero.
int oneDrivePercentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return static_cast<int>(qBound<qint64>(0, done * 100 / total, 100));
}

/// Where the redirect `reply` answers to `request` leads: its Location
/// (absolute, or relative to the request) resolved; empty when it has none,
/// it cannot be read or it leaves the safe endpoints (cloudEndpointAllowed).
/// Qt's own header value drops a relative Location, so the raw one is read.
QUrl redirectTarget(const QUrl &request, QNetworkReply *reply)
{
    const QByteArray raw = reply->rawHeader("Location").trimmed();
    if (raw.isEmpty())
        return QUrl();
    const QUrl location = QUrl::fromEncoded(raw, QUrl::StrictMode);
    if (!location.isValid())
        return QUrl();
    const QUrl target = request.resolved(location);
    if (!cloudEndpointAllowed(target))
        return QUrl();
    return target;
}

// Gives 0 when no HTTP answer arrived, as after a timeout or a failed connection, so such a reply
// falls in none of the status ranges tested below.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Scheme and host are compared without regard to case. port() is -1 when the address names none,
// so an address with a written port differs from one that leaves it out.
bool oneDriveSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

} // namespace

// The state of one running upload. It is shared by m_uploads and the reply handlers, so it
// outlives upload() and lasts as long as any of them holds it.
struct OneDrive::Upload
{
    // Chunks point straight into these bytes, so they must not change once sending has begun.
    QByteArray data;
    QString name;
    QString folderId;
    QString mimeType;
    UploadCallback onSuccess;
    FailureCallback onFailure;
    QUrl uploadUrl;
    // Offset of the first byte of the chunk being sent; it moves on only after the service has
    // accepted that chunk.
    qint64 pos = 0;
    // Set once, by success, failure or the drive's destructor. Handlers that run later check it,
    // so that only one of the two callbacks is called, and only once.
    bool done = false;
};

OneDrive::OneDrive(CloudAccount *account, QObject *parent)
    : CloudDrive(account, CloudProvider::Microsoft, parent)
{
    Q_UNUSED(s_oneDriveRegistered)
    flow()->setScope(kOneDriveScope);
    // Chunks go to the session's own address without the bearer token.
    m_chunkNetwork = new QNetworkAccessManager(this);
    m_chunkNetwork->setTransferTimeout(kOneDriveTimeoutMs);
}

OneDrive::~OneDrive()
{
    // Uploads still running fail (later, on the application's thread): their
    // replies go with this drive.
    const auto uploads = m_uploads;
    // The loop works on the copy, which keeps the uploads alive after the member list is emptied.
    m_uploads.clear();
    for (const auto &upload : uploads) {
        if (upload->done)
            continue;
        // Marked before the network manager goes, so a handler that still runs stops at its done
        // check and does not report the failure twice.
        upload->done = true;
        if (upload->onFailure)
            QTimer::singleShot(0, QCoreApplication::instance(), upload->onFailure);
    }
    // Deleted here and not left to QObject's child clean-up, which would run only after this
    // class's members are gone, while reply handlers refer to them.
    delete m_chunkNetwork;
    m_chunkNetwork = nullptr;
}

QString OneDrive::name() const
{
    return QStringLiteral("OneDrive");
}

void OneDrive::emitAccessGranted()
{
    emit accessGranted(this);
}

void OneDrive::emitAccessDenied()
{
    emit accessDenied(this);
}

QAbstractOAuthReplyHandler *OneDrive::makeGrantHandler(quint16 port)
{
    // The registered redirect names "localhost"; the listener stays on 127.0.0.1.
    return new AuthorizationGrantHandler(port, this);
}

void OneDrive::prepareGrant()
{
    // The token request is sent as a form, the encoding OAuth 2.0 defines for the token endpoint.
    flow()->setScope(kOneDriveScope);
    flow()->setContentType(QAbstractOAuth::ContentType::WwwFormUrlEncoded);
}

// Keeps what the base class puts in and adds the scope; insert overwrites a "scope" already
// present.
void OneDrive::refreshParameters(QVariantMap *parameters) const
{
    CloudDrive::refreshParameters(parameters);
    parameters->insert(QStringLiteral("scope"), kOneDriveScope);
}

void OneDrive::accessTokenParameters(QVariantMap *parameters) const
{
    parameters->insert(QStringLiteral("scope"), kOneDriveScope);
}

// Expects a path that is already encoded. Names and ids must pass through segment() first, since
// the slashes and colons left in the path are part of its syntax.
QUrl OneDrive::graphUrl(const QString &encodedPath, const QList<QPair<QString, QString>> &query) const
{
    return endpoint(providerSettings().apiUrl, encodedPath, query);
}

// The result is empty both when there is no further page and when the link is malformed or points
// elsewhere. Callers tell the two apart by checking whether the body contains the key at all.
QUrl OneDrive::nextLink(const QJsonObject &body) const
{
    const QUrl next(body.value(QLatin1String("@odata.nextLink")).toString(), QUrl::StrictMode);
    if (!next.isValid() || next.isEmpty())
        return QUrl();
    return oneDriveSameOrigin(next, providerSettings().apiUrl) ? next : QUrl();
}

// The name stands between colons, and the closing one lets an action follow. "a b.png" in "root"
// gives "/v1.0/me/drive/root:/a%20b.png:", and in folder X1 "/v1.0/me/drive/items/X1:/a%20b.png:".
QString OneDrive::itemPath(const QString &name, const QString &folderId)
{
    if (folderId == QLatin1String("root"))
        return kDrive + QStringLiteral("/root:/") + segment(name) + QLatin1Char(':');
    return kDrive + QStringLiteral("/items/") + segment(folderId) + QStringLiteral(":/") + segment(name)
        + QLatin1Char(':');
}

// Missing keys give empty texts and a size of 0. isFolder is left untouched: callers look at the
// "folder" key themselves.
CloudFile OneDrive::parseItem(const QJsonObject &object)
{
    CloudFile file;
    file.id = object.value(QLatin1String("id")).toString();
    file.name = object.value(QLatin1String("name")).toString();
    file.modifiedTime = object.value(QLatin1String("lastModifiedDateTime")).toString();
    // JSON numbers arrive as double, which is exact for whole numbers up to 2^53. A missing or
    // negative size becomes 0.
    const double size = object.value(QLatin1String("size")).toDouble(0);
    file.size = size > 0 ? static_cast<qint64>(size) : 0;
    if (object.contains(QLatin1String("file")))
        file.mimeType = object.value(QLatin1String("file")).toObject().value(QLatin1String("mimeType")).toString();
    const QJsonArray sets = object.value(QLatin1String("thumbnails")).toArray();
    if (!sets.isEmpty()) {
        const QJsonObject set = sets.first().toObject();
        // The order is the preference; the first key present ends the search.
        for (const char *key : {"medium", "large", "small"}) {
            const QString k = QString::fromLatin1(key);
            if (set.contains(k)) {
                file.thumbnailLink = set.value(k).toObject().value(QLatin1String("url")).toString();
                break;
            }
        }
    }
    return file;
}

// Folders match no kind, whatever the query. "kelpa" goes by the ending of the name, case
// included, while the other kinds go by the MIME type.
bool OneDrive::matchesKind(const CloudFile &file, bool isFolder, const QString &query)
{
    if (isFolder)
        return false;
    if (query == QLatin1String("images"))
        return file.mimeType.startsWith(QLatin1String("image/"));
    if (query == QLatin1String("content"))
        return file.mimeType.startsWith(QLatin1String("image/")) || file.mimeType.startsWith(QLatin1String("video/"))
            || officeMimeTypes.contains(file.mimeType);
    if (query == QLatin1String("kelpa"))
        return file.name.endsWith(QLatin1String(".klp"));
    return false;
}

void OneDrive::listFolder(const QString &query, const QString &folderId, ListCallback callback,
                          FailureCallback onFailure)
{
    // The top folder has a path of its own; any other id is addressed below "/items/".
    const QString path = folderId == QLatin1String("root")
        ? QString(kDrive + QStringLiteral("/root/children"))
        : QString(kDrive + QStringLiteral("/items/") + segment(folderId) + QStringLiteral("/children"));
    const QUrl url = graphUrl(path, {{QStringLiteral("$top"), QStringLiteral("1000")},
                                     {QStringLiteral("$select"), kListSelect},
                                     {QStringLiteral("$expand"), QStringLiteral("thumbnails")}});
    // The empty list made here is passed from page to page, so the callback gets the entries of
    // all pages at once.
    listPage(url, folderId, query, std::make_shared<QList<CloudFile>>(), std::move(callback), std::move(onFailure));
}

void OneDrive::listPage(const QUrl &url, const QString &folderId, const QString &query,
                        std::shared_ptr<QList<CloudFile>> entries, ListCallback callback, FailureCallback onFailure)
{
    // A failed listing ends with onFailure, or with an empty list for callers without one.
    auto fail = [callback, onFailure] {
        if (onFailure)
            onFailure();
        else if (callback)
            callback({});
    };
    runAuthorized(
        [=]() -> QNetworkReply * {
            // The request is built inside the sender, so its headers are made when it goes out and
            // not when the listing was asked for.
            QNetworkReply *reply = network()->get(makeRequest(url));
            connect(reply, &QNetworkReply::finished, this, [=] {
                if (refused(reply))
                    return;
                if (reply->error() != QNetworkReply::NoError) {
                    fail();
                    return;
                }
                const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
                for (const QJsonValue &value : body.value(QLatin1String("value")).toArray()) {
                    const QJsonObject object = value.toObject();
                    const CloudFile file = parseItem(object);
                    // Remembered before the kind is tested, so an item the caller is not shown
                    // still counts as known when upload() decides whether a name may be replaced.
                    m_fileCache.insert(oneDriveCacheKey(folderId, file.name), file);
                    if (matchesKind(file, object.contains(QLatin1String("folder")), query))
                        entries->append(file);
                }
                const QUrl next = nextLink(body);
                if (!next.isEmpty()) {
                    // The same shared list and callbacks go on to the next page; neither callback
                    // runs until the chain ends.
                    listPage(next, folderId, query, entries, callback, onFailure);
                    return;
                }
                // The key is present but nextLink() rejected it, so the list is incomplete. It is
                // reported as a failure, because a partial list would look like the whole folder.
                if (body.contains(QLatin1String("@odata.nextLink"))) {
                    // A next page off the API host is not followed with the token.
                    fail();
                    return;
                }
                if (callback)
                    callback(*entries);
            });
            return reply;
        },
        fail);
}

// A failed request or sign-in yields a default CloudFile, so the callback has to recognise failure
// from the file it gets. The result is not put in m_fileCache, so asking about a file does not
// make its name replaceable.
void OneDrive::fileInfo(const QString &fileId, FileCallback callback)
{
    const QUrl url = graphUrl(kDrive + QStringLiteral("/items/") + segment(fileId),
                              {{QStringLiteral("$expand"), QStringLiteral("thumbnails")}});
    runAuthorized(
        [this, url, callback]() -> QNetworkReply * {
            QNetworkReply *reply = network()->get(makeRequest(url));
            connect(reply, &QNetworkReply::finished, this, [reply, callback] {
                if (refused(reply))
                    return;
                CloudFile file;
                if (reply->error() == QNetworkReply::NoError)
                    file = parseItem(QJsonDocument::fromJson(reply->readAll()).object());
                if (callback)
                    callback(file);
            });
            return reply;
        },
        [callback] {
            if (callback)
                callback(CloudFile());
        });
}

void OneDrive::downloadWithProgress(const QString &fileId, qint64 size, DownloadCallback callback)
{
    const QUrl url = graphUrl(kDrive + QStringLiteral("/items/") + segment(fileId) + QStringLiteral("/content"));
    // Only this first request is watched, that is, sent through runAuthorized and checked with
    // refused(). The hops after a redirect are sent directly.
    download(url, 0, size, std::move(callback), true);
}

void OneDrive::download(const QUrl &url, int redirects, qint64 size, DownloadCallback callback, bool watched)
{
    auto send = [=]() -> QNetworkReply * {
        QNetworkRequest request = makeRequest(url);
        // Redirects are followed here, not by Qt, which would copy the
        // Authorization header to whatever host the answer names.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = network()->get(request);
        limitContentTransfer(reply);
        // Qt reads no further ahead than this, so a slow consumer never holds
        // a second copy of the content in Qt's buffers.
        reply->setReadBufferSize(kDownloadBufferBytes);
        // The body is taken as it arrives, so the content is held once (not
        // in Qt's buffer and in a copy of it).
        auto body = std::make_shared<QByteArray>();
        // The announced length, once the headers are in, lets the buffer be allocated in one go.
        // It is used only for a success status and a length that fits QByteArray's int size.
        connect(reply, &QNetworkReply::metaDataChanged, this, [reply, body] {
            const int status = statusOf(reply);
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (status >= 200 && status < 300 && length > 0 && length < std::numeric_limits<int>::max())
                body->reserve(static_cast<int>(length));
        });
        connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
            const int status = statusOf(reply);
            // The text of a redirect or error answer must not end up in the file content.
            if (status >= 200 && status < 300)
                body->append(reply->readAll());
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, size](qint64 received, qint64 total) {
            const int status = statusOf(reply);
            // The short body of a redirect would otherwise report 100 percent before the real
            // content starts.
            if (status >= 300 && status < 400)
                return;
            // Without an announced total the caller's size stands in: 250 bytes received of a size
            // of 1000 gives 25.
            emit progress(oneDrivePercentOf(received, total < 0 ? size : total));
        });
        connect(reply, &QNetworkReply::finished, this, [=] {
            // refused() is asked only for the watched request; a redirected hop that is turned
            // away simply counts as a failed download.
            if (watched && refused(reply))
                return;
            const int status = statusOf(reply);
            if (status >= 300 && status < 400) {
                // A redirect is followed only to where it resolves against
                // this request, within the safe schemes; one without a
                // usable Location is a failure, never an empty file.
                const QUrl target = redirectTarget(url, reply);
                if (target.isEmpty() || redirects >= kMaxRedirects) {
                    if (callback)
                        callback(QByteArray(), false);
                    return;
                }
                download(target, redirects + 1, size, callback, false);
                return;
            }
            // Bytes may still be waiting when the reply finishes, so the rest is read here. After
            // an error the part already received is dropped, and the callback gets empty data with
            // false.
            const bool ok = reply->error() == QNetworkReply::NoError;
            if (ok)
                body->append(reply->readAll());
            else
                body->clear();
            // Moving hands the buffer on without copying it, so the content is still held only
            // once.
            const QByteArray data = ok ? std::move(*body) : QByteArray();
            body->clear();
            if (callback)
                callback(data, ok);
        });
        return reply;
    };
    if (watched) {
        runAuthorized(send, [callback] {
            if (callback)
                callback(QByteArray(), false);
        });
        return;
    }
    QNetworkReply *reply = send();
    // Only the directly sent hops arrange their own deletion; a watched reply was handed to
    // runAuthorized instead.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void OneDrive::upload(QByteArray data, const QString &name, const QString &folderId, const QString &mimeType,
                      UploadCallback onSuccess, FailureCallback onFailure)
{
    m_lastUploadError.clear();
    auto upload = std::make_shared<Upload>();
    upload->data = std::move(data);
    upload->name = name;
    upload->folderId = folderId;
    upload->mimeType = mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType;
    upload->onSuccess = std::move(onSuccess);
    upload->onFailure = std::move(onFailure);
    // Listed from the start, so the destructor can report the failure even while the session is
    // still being opened.
    m_uploads.append(upload);

    // Only a name the drive has listed (the user was asked about it) is replaced.
    const bool known = m_fileCache.contains(oneDriveCacheKey(folderId, name));
    // With "fail" the service answers 409 when the name is taken, which the handler below turns
    // into a message of its own.
    const QJsonObject item{{QStringLiteral("@microsoft.graph.conflictBehavior"),
                            known ? QStringLiteral("replace") : QStringLiteral("fail")}};
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("item"), item}}).toJson(QJsonDocument::Compact);
    const QUrl url = graphUrl(itemPath(name, folderId) + QStringLiteral("/createUploadSession"));
    runAuthorized(
        [this, url, body, upload]() -> QNetworkReply * {
            QNetworkRequest request = makeRequest(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QNetworkReply *reply = network()->post(request, body);
            connect(reply, &QNetworkReply::finished, this, [this, reply, upload] {
                if (upload->done || refused(reply))
                    return;
                // Tested before the general error, because Qt reports a 409 as an error too and
                // the specific reason would be lost.
                if (statusOf(reply) == 409) {
                    failUpload(upload, tr("A file named \"%1\" already exists in this OneDrive folder.")
                                           .arg(upload->name));
                    return;
                }
                if (reply->error() != QNetworkReply::NoError) {
                    failUpload(upload, tr("OneDrive did not accept the upload of \"%1\".").arg(upload->name));
                    return;
                }
                const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
                const QUrl uploadUrl(answer.value(QLatin1String("uploadUrl")).toString(), QUrl::StrictMode);
                // The address comes from the answer and will receive the file's bytes, so it has
                // to parse strictly and pass cloudEndpointAllowed().
                if (uploadUrl.isEmpty() || !uploadUrl.isValid() || !cloudEndpointAllowed(uploadUrl)) {
                    failUpload(upload, tr("OneDrive gave no usable address for the upload of \"%1\".")
                                           .arg(upload->name));
                    return;
                }
                // A chunk needs at least one byte: with size 0 the last position would be -1 and
                // no valid Content-Range could be written.
                if (upload->data.isEmpty()) {
                    failUpload(upload, tr("\"%1\" is empty and was not uploaded.").arg(upload->name));
                    return;
                }
                upload->uploadUrl = uploadUrl;
                sendChunk(upload);
            });
            return reply;
        },
        [this, upload] { failUpload(upload, tr("Signing in to OneDrive failed; \"%1\" was not uploaded.")
                                                .arg(upload->name)); });
}

// Sends the chunk that starts at upload->pos; the handler of its reply sends the next one. The
// upload must hold data and a session address by now.
void OneDrive::sendChunk(std::shared_ptr<Upload> upload)
{
    const qint64 size = upload->data.size();
    const qint64 pos = upload->pos;
    // end is the last byte included, as Content-Range counts. 7,000,000 bytes go as 0-3276799,
    // 3276800-6553599 and 6553600-6999999; the third is last because its end equals size - 1.
    const qint64 end = qMin<qint64>(pos + kChunkSize, size) - 1;
    const bool last = end == size - 1;
    QNetworkRequest request(upload->uploadUrl);
    request.setTransferTimeout(kOneDriveTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, upload->mimeType);
    request.setRawHeader("Content-Range", QStringLiteral("bytes %1-%2/%3").arg(pos).arg(end).arg(size).toLatin1());
    // The chunk refers to the upload's bytes; nothing is copied.
    const QByteArray chunk = QByteArray::fromRawData(upload->data.constData() + pos, static_cast<int>(end - pos + 1));
    // chunk does not own its bytes. The handlers connected below hold the upload, which keeps them
    // in memory while the reply exists.
    QNetworkReply *reply = m_chunkNetwork->put(request, chunk);
    connect(reply, &QNetworkReply::uploadProgress, this, [this, upload, pos, size](qint64 sent, qint64 total) {
        // Qt ends a transfer with (0, 0), which says nothing of the upload.
        if (!upload->done && total > 0)
            emit progress(oneDrivePercentOf(pos + sent, size));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, upload, end, last] {
        reply->deleteLater();
        if (upload->done)
            return;
        // The service answers 202 while it expects more bytes and 200 or 201 once the file is
        // complete. Any other pairing means that both sides disagree on what has arrived, and the
        // upload fails.
        const int status = statusOf(reply);
        const bool accepted = reply->error() == QNetworkReply::NoError
            && (last ? (status == 200 || status == 201) : status == 202);
        if (!accepted) {
            failUpload(upload, tr("The upload of \"%1\" to OneDrive was interrupted.").arg(upload->name));
            return;
        }
        if (!last) {
            // Advancing and sending from this handler is what keeps the chunks in order and one at
            // a time.
            upload->pos = end + 1;
            sendChunk(upload);
            return;
        }
        finishUpload(upload, reply->readAll());
    });
}

// The state is settled before the caller hears of it: inside onSuccess the entry is already cached
// and lastUploadError() is empty.
void OneDrive::finishUpload(std::shared_ptr<Upload> upload, const QByteArray &answer)
{
    upload->done = true;
    m_uploads.removeAll(upload);
    m_lastUploadError.clear();
    CloudFile entry = parseItem(QJsonDocument::fromJson(answer).object());
    // An answer lacking name or size is completed from the upload itself, so the cached entry
    // stays usable.
    if (entry.name.isEmpty())
        entry.name = upload->name;
    if (entry.size == 0)
        entry.size = upload->data.size();
    // Remembered, so the next save of the name replaces the file.
    m_fileCache.insert(oneDriveCacheKey(upload->folderId, upload->name), entry);
    // Thumbnails are filed by name alone, without the folder, and stay after use, so a later
    // upload of the same name sends the picture again. It has to be set before the upload
    // finishes.
    const auto thumbnail = m_thumbnails.constFind(upload->name);
    if (thumbnail != m_thumbnails.constEnd() && !entry.id.isEmpty()) {
        const QUrl url = graphUrl(kDrive + QStringLiteral("/items/") + segment(entry.id)
                                  + QStringLiteral("/thumbnails/0/source/content"));
        QNetworkRequest request = makeRequest(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        // Nobody waits for this request; whether the thumbnail is accepted has no effect on the
        // upload's success.
        QNetworkReply *reply = network()->put(request, thumbnail.value());
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    if (upload->onSuccess)
        upload->onSuccess(answer);
}

// The first outcome counts; a call for an upload already done changes nothing. The reason is
// stored before onFailure runs, so the callback can read it from lastUploadError().
void OneDrive::failUpload(std::shared_ptr<Upload> upload, const QString &reason)
{
    if (upload->done)
        return;
    upload->done = true;
    m_uploads.removeAll(upload);
    m_lastUploadError = reason;
    if (upload->onFailure)
        upload->onFailure();
}

// Answers from memory without asking the service. value() gives a default CloudFile for an unknown
// name and, unlike operator[], adds no entry that upload() would take for a known file.
CloudFile OneDrive::cachedFile(const QString &name, const QString &folderId) const
{
    return m_fileCache.value(oneDriveCacheKey(folderId, name));
}

bool OneDrive::fileExists(const QString &name, const QString &folderId) const
{
    return m_fileCache.contains(oneDriveCacheKey(folderId, name));
}

QString OneDrive::fileId(const QString &name, const QString &folderId) const
{
    return m_fileCache.value(oneDriveCacheKey(folderId, name)).id;
}

// The size as of the last listing or upload; a change made elsewhere shows only after the folder
// is listed again.
qint64 OneDrive::fileSize(const QString &name, const QString &folderId) const
{
    return m_fileCache.value(oneDriveCacheKey(folderId, name)).size;
}

void OneDrive::setThumbnail(const QString &name, const QPixmap &pixmap)
{
    // Fits the picture into 320 by 320 and keeps its proportions: 1600x800 becomes 320x160.
    // Smaller pictures are enlarged the same way.
    const QImage image = pixmap.toImage().scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_thumbnails.insert(name, png);
}

// Does not go through runAuthorized, so the caller has to deal with a refused answer and delete
// the reply.
QNetworkReply *OneDrive::authorizedGet(const QUrl &url)
{
    return network()->get(makeRequest(url));
}

void OneDrive::listRootFolders(TreeCallback callback)
{
    auto root = std::make_shared<CloudFile>();
    root->id = QStringLiteral("root");
    root->isFolder = true;
    const QUrl url = graphUrl(kDrive + QStringLiteral("/root/children"),
                              {{QStringLiteral("$top"), QStringLiteral("1000")},
                               {QStringLiteral("$filter"), QStringLiteral("folder ne null")}});
    // The new root is entered only once all pages are in; a failed listing leaves the previous
    // tree in place.
    listFolderPage(url, root, [this, root, callback] {
        const std::shared_ptr<CloudFile> previous = m_folders.value(QStringLiteral("root"));
        // previous can be null, because folder("root") enters the id without a node when it is
        // asked before any listing.
        if (previous && previous != root)
            m_retiredRoots.append(previous);
        m_folders.insert(QStringLiteral("root"), root);
        // A newer node takes over the id of an older one. The old node lives on as a child of the
        // retired root, so pointers to it stay valid.
        for (const auto &child : qAsConst(root->children))
            m_folders.insert(child->id, child);
        if (callback)
            callback(root.get());
    });
}

void OneDrive::listSubfolders(CloudFile *folder, std::function<void()> callback)
{
    if (!folder)
        return;
    // Looks up the shared owner of the raw pointer, so the node can be held until the answer
    // arrives. The addresses are compared because the same id may by now belong to a newer node.
    std::shared_ptr<CloudFile> node = m_folders.value(folder->id);
    if (node.get() != folder) {
        // A node of an older root listing that is still shown.
        node.reset();
        for (const auto &root : qAsConst(m_retiredRoots)) {
            if (root.get() == folder)
                node = root;
        }
        if (!node)
            return;
    }
    const QUrl url = graphUrl(kDrive + QStringLiteral("/items/") + segment(node->id) + QStringLiteral("/children"),
                              {{QStringLiteral("$filter"), QStringLiteral("folder ne null")}});
    // Pages are gathered in a node of their own, so the visible one changes only after the listing
    // is complete.
    auto listed = std::make_shared<CloudFile>();
    listFolderPage(url, listed, [this, node, listed, callback] {
        node->isFolder = true;
        for (const auto &child : qAsConst(listed->children)) {
            // Nodes already shown stay; only new folders are added.
            bool present = false;
            for (const auto &existing : qAsConst(node->children))
                present = present || existing->id == child->id;
            if (!present) {
                node->children.append(child);
                m_folders.insert(child->id, child);
            }
        }
        if (callback)
            callback();
    });
}

// Adds the folders of each page to node and runs done after the last one. On an error or a next
// link off the API host done does not run, so callers that act in done ignore the partial result.
void OneDrive::listFolderPage(const QUrl &url, std::shared_ptr<CloudFile> node, std::function<void()> done)
{
    runAuthorized(
        [=]() -> QNetworkReply * {
            QNetworkReply *reply = network()->get(makeRequest(url));
            connect(reply, &QNetworkReply::finished, this, [=] {
                if (refused(reply) || reply->error() != QNetworkReply::NoError)
                    return;
                const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
                for (const QJsonValue &value : body.value(QLatin1String("value")).toArray()) {
                    const QJsonObject object = value.toObject();
                    // The service may ignore the filter: only folders enter the tree.
                    if (!object.contains(QLatin1String("folder")))
                        continue;
                    auto child = std::make_shared<CloudFile>(parseItem(object));
                    // In the tree isFolder means that the node's children have been listed, so a
                    // new node starts with false until listSubfolders() has filled it.
                    child->isFolder = false;
                    node->children.append(child);
                }
                const QUrl next = nextLink(body);
                if (!next.isEmpty()) {
                    listFolderPage(next, node, done);
                    return;
                }
                if (!body.contains(QLatin1String("@odata.nextLink")))
                    done();
            });
            return reply;
        },
        {});
}

// The pointer belongs to the drive and must not be deleted. Since unknown ids are entered as null,
// a key in m_folders does not prove that a node exists.
CloudFile *OneDrive::folder(const QString &id)
{
    if (!m_folders.contains(id))
        m_folders.insert(id, nullptr);
    return m_folders.value(id).get();
}
