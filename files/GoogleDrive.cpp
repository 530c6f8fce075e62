/*
 * Lists, describes, downloads and uploads the files of one account through the Google Drive REST
 * API. Most requests are lambdas handed to runAuthorized(); their finished handlers leave at once
 * when refused() claims the reply, and otherwise answer through the caller's callbacks. Listings
 * and finished uploads fill m_fileCache, and upload() reads it to choose between replacing and
 * creating, so a folder has to be listed before its existing files can be replaced. An upload
 * takes two requests, one for the metadata and one for the content. The folder tree is gathered
 * flat, page by page, and linked at the end.
 */
#include "files/GoogleDrive.h"

#include "app/CloudAccount.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/AuthorizationGrantHandler.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

namespace {

const QString kScope = QStringLiteral("https://www.googleapis.com/auth/drive");
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
// The service returns just the fields named here. Without nextPageToken, listPage() would see an
// empty token and stop after the first page.
const QString kListFields = QStringLiteral("nextPageToken,files(id,name,mimeType,size,modifiedTime,thumbnailLink)");
// The parents are what buildTree() links the folders by.
const QString kTreeFields = QStringLiteral("nextPageToken,files(id,name,parents)");
const QString kPageSize = QStringLiteral("1000");

// The accounts make their Google drives through this maker.
const bool s_registered = [] {
    // Runs during static initialization, so the maker is in place before main() starts.
    CloudAccount::registerDriveMaker(CloudAccount::GoogleDriveType,
                                     {[](CloudAccount *account) -> CloudDrive * {
                                          // The drive gets no QObject parent; it lives until the
                                          // second function of the pair deletes it.
                                          return new GoogleDrive(account, nullptr);
                                      },
                                      [](CloudDrive *drive) { delete drive; }});
    return true;
}();

// Folder "abc" and name "a.txt" give "abc::a.txt". Drive allows several files of one name in a
// folder; they share a key here, and the one inserted last stays.
QString cacheKey(const QString &folderId, const QString &name)
{
    return folderId + QStringLiteral("::") + name;
}

// Encodes the slash too, so that an id stays a single path segment: "a/b" becomes "a%2Fb".
QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// 50 of 200 gives 25. A total that is zero or unknown (negative) counts as complete, which also
// avoids dividing by zero, and the bounds hold 300 of 200 at 100 when more arrives than was
// announced.
int percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return static_cast<int>(qBound<qint64>(0, done * 100 / total, 100));
}

QByteArray jsonBody(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

} // namespace

GoogleDrive::GoogleDrive(CloudAccount *account, QObject *parent)
    : CloudDrive(account, CloudProvider::Google, parent)
{
    Q_UNUSED(s_registered)
    flow()->setScope(kScope);
}

GoogleDrive::~GoogleDrive() = default;

QString GoogleDrive::name() const
{
    return QStringLiteral("Google Drive");
}

void GoogleDrive::emitAccessGranted()
{
    emit accessGranted(this);
}

void GoogleDrive::emitAccessDenied()
{
    emit accessDenied(this);
}

QAbstractOAuthReplyHandler *GoogleDrive::makeGrantHandler(quint16 port)
{
    // The redirect registered for the desktop client names the numeric address.
    return new AuthorizationGrantHandler(port, this, AuthorizationGrantHandler::CallbackHost::Address);
}

void GoogleDrive::prepareGrant()
{
    flow()->setScope(kScope);
}

// Widens the base class's rule for the hosts that may receive the access token. The leading dot
// makes the suffix match subdomains and not a host such as "xgoogleusercontent.com"; https keeps
// the token off unencrypted connections.
bool GoogleDrive::bearerAllowed(const QUrl &url) const
{
    if (CloudDrive::bearerAllowed(url))
        return true;
    // Thumbnails and previews that the API names live on Google's content hosts.
    return url.scheme() == QLatin1String("https")
        && url.host().endsWith(QLatin1String(".googleusercontent.com"), Qt::CaseInsensitive);
}

QString GoogleDrive::quoted(const QString &value)
{
    QString escaped = value;
    // Backslashes go first; in the other order the ones added for the quotes would be doubled
    // again and the quote would end the string early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// The caller's condition is inserted as it stands, so values inside it must already have gone
// through quoted(). The parentheses keep an "or" in it from reaching beyond the folder and the
// trash condition.
QString GoogleDrive::listQuery(const QString &folderId, const QString &query)
{
    QString q = quoted(folderId) + QStringLiteral(" in parents and trashed = false");
    if (!query.isEmpty())
        q += QStringLiteral(" and (") + query + QLatin1Char(')');
    return q;
}

CloudFile GoogleDrive::parseItem(const QJsonObject &object)
{
    CloudFile file;
    file.id = object.value(QLatin1String("id")).toString();
    file.mimeType = object.value(QLatin1String("mimeType")).toString();
    file.name = object.value(QLatin1String("name")).toString();
    file.thumbnailLink = object.value(QLatin1String("thumbnailLink")).toString();
    file.modifiedTime = object.value(QLatin1String("modifiedTime")).toString();
    // The API sends 64-bit numbers as JSON strings; a plain number is accepted as well. "1234"
    // gives 1234, while "12x" fails the conversion, and a missing size, as folders have, reads as
    // -1; both end as 0.
    const QJsonValue size = object.value(QLatin1String("size"));
    bool ok = false;
    const qint64 bytes = size.isString() ? size.toString().toLongLong(&ok, 10)
                                         : static_cast<qint64>(size.toDouble(-1));
    file.size = (size.isString() ? ok : bytes >= 0) && bytes >= 0 ? bytes : 0;
    for (const QJsonValue &parent : object.value(QLatin1String("parents")).toArray())
        file.parents.append(parent.toString());
    return file;
}

// Starts the page chain with an empty token and one shared list, which each page appends to; the
// callback gets the complete list once, after the last page.
void GoogleDrive::listFolder(const QString &query, const QString &folderId, ListCallback callback,
                             FailureCallback onFailure)
{
    listPage(listQuery(folderId, query), folderId, QString(), std::make_shared<QList<CloudFile>>(),
             std::move(callback), std::move(onFailure));
}

void GoogleDrive::listPage(const QString &q, const QString &folderId, const QString &pageToken,
                           std::shared_ptr<QList<CloudFile>> entries, ListCallback callback,
                           FailureCallback onFailure)
{
    QList<QPair<QString, QString>> query{{QStringLiteral("pageSize"), kPageSize},
                                         {QStringLiteral("q"), q},
                                         {QStringLiteral("fields"), kListFields}};
    if (!pageToken.isEmpty())
        query.append({QStringLiteral("pageToken"), pageToken});
    const QUrl url = endpoint(providerSettings().apiUrl, QStringLiteral("/drive/v3/files"), query);
    auto fail = [onFailure] {
        if (onFailure)
            onFailure();
    };
    runAuthorized(
        [this, url, q, folderId, entries, callback, onFailure, fail]() -> QNetworkReply * {
            QNetworkReply *reply = network()->get(makeRequest(url));
            connect(reply, &QNetworkReply::finished, this, [=] {
                // A refused reply is left to the authorization code, so neither callback is called
                // from here.
                if (refused(reply))
                    return;
                // An error on a later page drops the entries gathered so far for the caller,
                // though those pages have already entered m_fileCache.
                if (reply->error() != QNetworkReply::NoError) {
                    fail();
                    return;
                }
                const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
                for (const QJsonValue &value : body.value(QLatin1String("files")).toArray()) {
                    const CloudFile file = parseItem(value.toObject());
                    // This is what later lets upload(), fileId() and fileExists() find the file by
                    // name. The folder id has to come from the request, as kListFields does not
                    // ask for parents.
                    m_fileCache.insert(cacheKey(folderId, file.name), file);
                    entries->append(file);
                }
                const QString next = body.value(QLatin1String("nextPageToken")).toString();
                if (!next.isEmpty()) {
                    // Passes on the finished q, not the caller's query, so the folder condition is
                    // not added a second time.
                    listPage(q, folderId, next, entries, callback, onFailure);
                    return;
                }
                if (callback)
                    callback(*entries);
            });
            return reply;
        },
        fail);
}

// The callback has no separate failure signal: an error gives a default CloudFile, so the caller
// has to look for an empty id.
void GoogleDrive::fileInfo(const QString &fileId, FileCallback callback)
{
    const QUrl url = endpoint(providerSettings().apiUrl, QStringLiteral("/drive/v3/files/") + pathSegment(fileId),
                              {{QStringLiteral("fields"), QStringLiteral("id,mimeType,name,thumbnailLink,modifiedTime")}});
    runAuthorized(
        [this, url, callback]() -> QNetworkReply * {
            QNetworkReply *reply = network()->get(makeRequest(url));
            connect(reply, &QNetworkReply::finished, this, [reply, callback] {
                if (refused(reply))
                    return;
                CloudFile file;
                if (reply->error() == QNetworkReply::NoError)
                    file = parseItem(QJsonDocument::fromJson(reply->readAll()).object());
                // The request names neither size nor parents, so both are held at their empty
                // values; a listed file's size is in cachedFile().
                file.size = 0;
                file.parents.clear();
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

void GoogleDrive::downloadWithProgress(const QString &fileId, qint64 size, DownloadCallback callback)
{
    // alt=media asks for the file's content; without it the same address answers with the
    // metadata.
    const QUrl url = endpoint(providerSettings().apiUrl, QStringLiteral("/drive/v3/files/") + pathSegment(fileId),
                              {{QStringLiteral("alt"), QStringLiteral("media")}});
    runAuthorized(
        [this, url, size, callback]() -> QNetworkReply * {
            QNetworkReply *reply = network()->get(makeRequest(url));
            limitContentTransfer(reply);
            connect(reply, &QNetworkReply::downloadProgress, this, [this, size](qint64 received, qint64 total) {
                // Qt reports a total of -1 when the answer states no length, and the caller's size
                // then stands in: 100 bytes received of a size of 400 gives 25.
                emit progress(percentOf(received, total < 0 ? size : total));
            });
            connect(reply, &QNetworkReply::finished, this, [reply, callback] {
                if (refused(reply))
                    return;
                // An error answer's body is the service's message, not the file.
                const bool ok = reply->error() == QNetworkReply::NoError;
                // The whole file is held in memory. An empty file also gives empty data, so the
                // flag, not the data, tells success from failure.
                const QByteArray data = ok ? reply->readAll() : QByteArray();
                if (callback)
                    callback(data, ok);
            });
            return reply;
        },
        [callback] {
            if (callback)
                callback(QByteArray(), false);
        });
}

// Builds the JSON for either upload address. A new file goes to v3, which takes the thumbnail
// inside contentHints, and names its folder as parent; a known file goes to v2, where the
// thumbnail stands at the top level, and keeps the parents it has.
QVariantMap GoogleDrive::uploadMetadata(const QString &name, const QString &folderId, const QString &mimeType,
                                        bool known) const
{
    QVariantMap metadata;
    metadata.insert(QStringLiteral("name"), name);
    metadata.insert(QStringLiteral("mimeType"), mimeType);
    // Looked up by name alone, so setThumbnail() must have run for this name before upload() is
    // called.
    const auto thumbnail = m_thumbnails.constFind(name);
    if (thumbnail != m_thumbnails.constEnd()) {
        const QVariantMap image{{QStringLiteral("image"), thumbnail.value()},
                                {QStringLiteral("mimeType"), QStringLiteral("image/png")}};
        if (known)
            metadata.insert(QStringLiteral("thumbnail"), image);
        else
            metadata.insert(QStringLiteral("contentHints"), QVariantMap{{QStringLiteral("thumbnail"), image}});
    }
    if (!known)
        metadata.insert(QStringLiteral("parents"), QVariantList{folderId});
    return metadata;
}

// Opens a resumable session: this request carries the metadata, and the answer's Location header
// names the address to which sendContent() then puts the bytes.
void GoogleDrive::upload(QByteArray data, const QString &name, const QString &folderId, const QString &mimeType,
                         UploadCallback onSuccess, FailureCallback onFailure)
{
    flow()->setContentType(QAbstractOAuth::ContentType::Json);
    // Rests on the cache alone. A file that was neither listed nor uploaded through this object
    // counts as new and is created with POST, even if the folder already holds one of that name.
    const QString knownId = fileId(name, folderId);
    const bool known = !knownId.isEmpty();
    const QByteArray body = jsonBody(uploadMetadata(name, folderId, mimeType, known));
    const QUrl base = providerSettings().uploadUrl;
    const QList<QPair<QString, QString>> resumable{{QStringLiteral("uploadType"), QStringLiteral("resumable")}};
    const QUrl url = known ? endpoint(base, QStringLiteral("/upload/drive/v2/files/") + pathSegment(knownId), resumable)
                           : endpoint(base, QStringLiteral("/upload/drive/v3/files"), resumable);
    auto fail = [onFailure] {
        if (onFailure)
            onFailure();
    };
    // Captures by value, since the reply finishes after upload() has returned; the copies of data
    // share one buffer.
    runAuthorized(
        [=]() -> QNetworkReply * {
            QNetworkRequest request = makeRequest(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=UTF-8"));
            request.setRawHeader("X-Upload-Content-Type", mimeType.toUtf8());
            // Both X-Upload headers describe the content to come, not the JSON body of this
            // request.
            request.setRawHeader("X-Upload-Content-Length", QByteArray::number(data.size()));
            QNetworkReply *reply = known ? network()->put(request, body) : network()->post(request, body);
            connect(reply, &QNetworkReply::finished, this, [=] {
                if (refused(reply))
                    return;
                if (reply->error() != QNetworkReply::NoError) {
                    fail();
                    return;
                }
                reply->readAll();
                // A relative Location is completed from the address that answered.
                const QUrl location = reply->url().resolved(reply->header(QNetworkRequest::LocationHeader).toUrl());
                // Tests the raw header because resolving an empty address gives back the base, so
                // location itself would not look empty. The host check comes before any content is
                // sent to an address taken from the answer.
                if (reply->header(QNetworkRequest::LocationHeader).toUrl().isEmpty()
                    || !cloudEndpointAllowed(location)) {
                    fail();
                    return;
                }
                sendContent(location, data, name, folderId, mimeType, knownId, onSuccess, onFailure);
            });
            return reply;
        },
        fail);
}

// Sent directly, not through runAuthorized(), so the handler deletes the reply itself and each
// network error, a refused token included, ends in onFailure.
void GoogleDrive::sendContent(const QUrl &location, const QByteArray &data, const QString &name,
                              const QString &folderId, const QString &mimeType, const QString &knownId,
                              UploadCallback onSuccess, FailureCallback onFailure)
{
    QNetworkRequest request = makeRequest(location);
    request.setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
    QNetworkReply *reply = network()->put(request, data);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        emit progress(percentOf(sent, total));
    });
    connect(reply, &QNetworkReply::finished, this, [=] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            if (onFailure)
                onFailure();
            return;
        }
        // The uploaded item is remembered, so the next save of the name replaces it.
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        CloudFile entry;
        entry.id = answer.value(QLatin1String("id")).toString();
        // An answer without an id falls back to the replaced file's id. For a new file that is
        // empty too, and the entry is then not cached, as an empty id would read as unknown
        // anyway.
        if (entry.id.isEmpty())
            entry.id = knownId;
        entry.name = name;
        entry.mimeType = answer.value(QLatin1String("mimeType")).toString(mimeType);
        // v3 calls the time modifiedTime and v2 modifiedDate, and either version may have
        // answered.
        entry.modifiedTime = answer.value(QLatin1String("modifiedTime"))
                                 .toString(answer.value(QLatin1String("modifiedDate")).toString());
        entry.size = data.size();
        entry.parents = QStringList{folderId};
        if (!entry.id.isEmpty())
            m_fileCache.insert(cacheKey(folderId, name), entry);
        // Comes after the insert, so the callback can already find the file through cachedFile().
        if (onSuccess)
            onSuccess(data);
    });
}

// A name that is not cached gives a default CloudFile, recognizable by its empty id.
CloudFile GoogleDrive::cachedFile(const QString &name, const QString &folderId) const
{
    return m_fileCache.value(cacheKey(folderId, name));
}

QString GoogleDrive::fileId(const QString &name, const QString &folderId) const
{
    return m_fileCache.value(cacheKey(folderId, name)).id;
}

// Answers from the cache without asking the service, so false means not yet seen here rather than
// absent from the drive.
bool GoogleDrive::fileExists(const QString &name, const QString &folderId) const
{
    return m_fileCache.contains(cacheKey(folderId, name));
}

void GoogleDrive::setThumbnail(const QString &name, const QPixmap &pixmap)
{
    // Fits the image into 320 by 320 with its proportions kept, enlarging small ones too: 1000x500
    // and 100x50 both become 320x160.
    const QImage image = pixmap.toImage().scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QString text = QString::fromLatin1(png.toBase64());
    // The API expects the URL-safe base64 alphabet, which has "-" and "_" in place of "+" and "/".
    text.replace(QLatin1Char('+'), QLatin1Char('-'));
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    m_thumbnails.insert(name, text);
}

// Hands out the bare reply. Neither refused() nor a failure callback is applied, so the caller
// deals with errors and with deleting it.
QNetworkReply *GoogleDrive::authorizedGet(const QUrl &url)
{
    return network()->get(makeRequest(url));
}

// Asks for the folders of the whole drive in one flat listing instead of descending folder by
// folder, which would take at least one request per folder.
void GoogleDrive::listFolderTree(TreeCallback callback, FailureCallback onFailure)
{
    listTreePage(QString(), std::make_shared<QList<CloudFile>>(), std::move(callback), std::move(onFailure));
}

void GoogleDrive::listTreePage(const QString &pageToken, std::shared_ptr<QList<CloudFile>> folders,
                               TreeCallback callback, FailureCallback onFailure)
{
    QList<QPair<QString, QString>> query{
        {QStringLiteral("pageSize"), kPageSize},
        {QStringLiteral("q"), QStringLiteral("mimeType = ") + quoted(kFolderType) + QStringLiteral(" and trashed = false")},
        {QStringLiteral("fields"), kTreeFields}};
    if (!pageToken.isEmpty())
        query.append({QStringLiteral("pageToken"), pageToken});
    const QUrl url = endpoint(providerSettings().apiUrl, QStringLiteral("/drive/v3/files"), query);
    auto fail = [onFailure] {
        if (onFailure)
            onFailure();
    };
    runAuthorized(
        [=]() -> QNetworkReply * {
            QNetworkReply *reply = network()->get(makeRequest(url));
            connect(reply, &QNetworkReply::finished, this, [=] {
                if (refused(reply))
                    return;
                if (reply->error() != QNetworkReply::NoError) {
                    fail();
                    return;
                }
                const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
                // Unlike listPage(), this leaves m_fileCache alone; the folders go just into the
                // shared list.
                for (const QJsonValue &value : body.value(QLatin1String("files")).toArray())
                    folders->append(parseItem(value.toObject()));
                const QString next = body.value(QLatin1String("nextPageToken")).toString();
                if (!next.isEmpty()) {
                    listTreePage(next, folders, callback, onFailure);
                    return;
                }
                // Waits for the last page, because a folder's parent may stand on a later page
                // than the folder.
                buildTree(*folders, callback);
            });
            return reply;
        },
        fail);
}

void GoogleDrive::buildTree(const QList<CloudFile> &folders, TreeCallback callback)
{
    auto root = std::make_shared<CloudFile>();
    // "root" is the API's alias for the top folder.
    root->id = QStringLiteral("root");
    root->isFolder = true;
    QHash<QString, std::shared_ptr<CloudFile>> byId{{root->id, root}};
    QList<std::shared_ptr<CloudFile>> list;
    // All nodes are made before any is linked, since a folder may come before its parent in the
    // list.
    for (const CloudFile &folder : folders) {
        auto node = std::make_shared<CloudFile>(folder);
        node->isFolder = true;
        list.append(node);
        byId.insert(node->id, node);
    }
    // True when target is node or stands somewhere below it.
    auto reaches = [](const CloudFile *node, const CloudFile *target) {
        QList<const CloudFile *> stack{node};
        // A folder with several parents can be reached by several ways; remembering the visited
        // ones keeps its subtree from being searched again.
        QSet<const CloudFile *> seen;
        while (!stack.isEmpty()) {
            const CloudFile *current = stack.takeLast();
            if (current == target)
                return true;
            if (seen.contains(current))
                continue;
            seen.insert(current);
            for (const auto &child : current->children)
                stack.append(child.get());
        }
        return false;
    };
    for (const auto &folder : qAsConst(list)) {
        for (const QString &parentId : qAsConst(folder->parents)) {
            // If A names B as parent and B names A, A is handled first and goes under B. For B,
            // reaches(B, A) is then true, so B goes under the root, giving root, B, A.
            std::shared_ptr<CloudFile> parent = byId.value(parentId);
            // A parent that is missing, or that would put the folder below
            // itself (a cycle in the parents), makes it hang under the root.
            if (!parent || reaches(folder.get(), parent.get()))
                parent = root;
            // Two missing parents both lead to the root; the contains() test keeps the folder from
            // being listed there twice.
            if (!parent->children.contains(folder) && !reaches(folder.get(), parent.get()))
                parent->children.append(folder);
        }
    }
    // The nodes are held by shared pointers local to this call, so the root pointer is valid only
    // during the callback. A receiver that needs the tree longer has to copy what it keeps.
    if (callback)
        callback(root.get());
}
