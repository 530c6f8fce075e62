#include "collaboration/WebServer.h"

#include "app/DataPaths.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/RtspServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkInterface>
#include <QPixmap>
#include <QReadWriteLock>
#include <QScreen>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <civetweb.h>
#include <mimetic/mimetic.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>

namespace {

const QByteArray htmlType = QByteArrayLiteral("text/html");
const QByteArray jpegType = QByteArrayLiteral("image/jpeg");

// The address and port of the running server, written on its thread and read
// by the connect screen on the GUI thread.
QReadWriteLock &addressLock()
{
    static QReadWriteLock lock;
    return lock;
}
QString &listenedAddress()
{
    static QString address;
    return address;
}
int listenedPort = -1;

WebServer::Response status(int code, const QByteArray &type = QByteArray())
{
    WebServer::Response response;
    response.status = code;
    response.contentType = type;
    return response;
}

const char *reason(int code)
{
    switch (code) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    default: return "Error";
    }
}

// Whether `path` is `folder` or lies below it, by whole path components.
bool isInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

WebServer::WebServer(MobileCollaboration *service)
    : m_service(service)
    , m_www(QCoreApplication::applicationDirPath() + QStringLiteral("/www"))
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_streamPort(RtspServer::defaultPort)
{
}

WebServer::~WebServer()
{
    stopServer();
}

QString WebServer::address()
{
    QReadLocker lock(&addressLock());
    return listenedAddress();
}

int WebServer::port()
{
    QReadLocker lock(&addressLock());
    return listenedPort;
}

QString WebServer::localAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
            && address != QHostAddress(QHostAddress::LocalHost))
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

void WebServer::startServer()
{
    if (m_context)
        return;
    const QString host = m_listenAddress.isEmpty() ? localAddress() : m_listenAddress;
    const QByteArray ports = (host + QStringLiteral(":0")).toLatin1();
    const char *options[] = {"listening_ports", ports.constData(), "num_threads", "4", nullptr};
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    // Quiet: a port that cannot be opened is not reported beyond the −1 port.
    callbacks.log_message = [](const mg_connection *, const char *) { return 1; };
    static const bool initialised = [] {
        mg_init_library(0);
        return true;
    }();
    Q_UNUSED(initialised);
    int port = -1;
    m_context = mg_start(&callbacks, this, options);
    if (m_context) {
        mg_set_request_handler(m_context, "/", &WebServer::onRequest, this);
        mg_server_port listening[4];
        const int count = mg_get_server_ports(m_context, 4, listening);
        if (count > 0)
            port = listening[0].port;
    }
    m_port = port;
    QWriteLocker lock(&addressLock());
    listenedAddress() = host;
    listenedPort = port;
}

void WebServer::stopServer()
{
    stopListening();
    // After the last request: none can start the stream again.
    if (m_rtsp) {
        m_rtsp->stop();
        m_rtsp.reset();
    }
}

void WebServer::stopListening()
{
    if (!m_context)
        return;
    // civetweb looks at its stop flag only between waits of up to two seconds
    // for a connection; connecting (and closing at once) wakes it up.
    const QString host = m_listenAddress.isEmpty() ? localAddress() : m_listenAddress;
    const int listening = m_port;
    std::atomic<bool> stopped{false};
    std::thread waker([&stopped, host, listening] {
        while (!stopped.load() && listening > 0) {
            QTcpSocket socket;
            socket.connectToHost(host, quint16(listening));
            socket.waitForConnected(200);
            socket.abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    mg_stop(m_context);
    stopped.store(true);
    waker.join();
    m_context = nullptr;
    m_port = -1;
}

int WebServer::onRequest(mg_connection *connection, void *self)
{
    return static_cast<WebServer *>(self)->answer(connection);
}

int WebServer::answer(mg_connection *connection)
{
    const mg_request_info *info = mg_get_request_info(connection);
    Request request;
    request.method = info->request_method;
    request.peerAddress = QHostAddress(QString::fromLatin1(info->remote_addr)).toString();
    for (int i = 0; i < info->num_headers; ++i)
        request.headers.insert(info->http_headers[i].name, info->http_headers[i].value);
    const char *host = mg_get_header(connection, "Host");
    QUrl url(QStringLiteral("http://%1").arg(QString::fromLatin1(host ? host : "localhost")));
    url.setPath(QString::fromUtf8(info->local_uri), QUrl::DecodedMode);
    if (info->query_string)
        url.setQuery(QString::fromUtf8(info->query_string), QUrl::StrictMode);
    request.url = url.toString();

    Response response;
    if (info->content_length > maxBodyBytes) {
        response = status(413);
    } else {
        // On the heap: civetweb's threads have small stacks.
        QByteArray buffer(65536, Qt::Uninitialized);
        int read = 0;
        while ((read = mg_read(connection, buffer.data(), size_t(buffer.size()))) > 0) {
            request.body.append(buffer.constData(), read);
            if (request.body.size() > maxBodyBytes)
                break;
        }
        response = request.body.size() > maxBodyBytes ? status(413) : handleRequest(request);
    }
    mg_printf(connection,
              "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %lld\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
              response.status, reason(response.status), response.contentType.constData(),
              static_cast<long long>(response.body.size()));
    if (request.method != "HEAD" && !response.body.isEmpty())
        mg_write(connection, response.body.constData(), size_t(response.body.size()));
    return response.status;
}

WebServer::Response WebServer::handleRequest(const Request &request)
{
    QMutexLocker lock(&m_requestMutex);
    m_peerAddress = request.peerAddress;
    m_localip.clear();

    // The screen stream starts with the first request; a failed start is
    // tried again with the next one.
    if (!m_rtsp) {
        m_rtsp = std::make_unique<RtspServer>(m_listenAddress.isEmpty() ? address() : m_listenAddress, m_streamPort);
        if (!m_rtsp->start())
            m_rtsp.reset();
    }

    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
        return status(405);

    const QString &u = request.url;
    const QUrl url(u);
    const QString path = url.path(QUrl::FullyDecoded);
    const QString filePath = m_www + path;

    QUrlQuery query;
    if (u.contains(QLatin1Char('&')) && !u.contains(QLatin1Char('?')))
        query.setQuery(u.mid(u.indexOf(QLatin1Char('&')) + 1));
    else
        query.setQuery(url.query());
    m_localip = query.queryItemValue(QStringLiteral("localip"), QUrl::FullyDecoded);

    auto has = [&u](const char *text) { return u.contains(QLatin1String(text)); };
    auto endsWith = [&u](const char *text) { return u.endsWith(QLatin1String(text)); };

    if (endsWith(".css") || endsWith(".js"))
        return serveFile(filePath);
    if (has("page=cp") || endsWith("cp.html") || endsWith("cplogin.html") || has("page=mc")
        || has("/kmc/?action=pushAnnotation") || has("/kmc/?action=mouse") || has("/kmc/?action=button"))
        return status(404);
    if (has("?s=b"))
        return has("action=fileUpload") ? receiveUpload(request) : status(404);
    if (has("action=logout")) {
        emit clientLoggedOut(currentClient());
        return status(200, htmlType);
    }
    if (isAuthorized(requestAddress())) {
        if (has("/kmc/?action=getScreenCapture"))
            return screenCapture();
        if (endsWith("/temp/"))
            return sharedFileList();
        if (has("/temp/"))
            return sharedFile(u);
        return serveFile(path == QLatin1String("/") ? m_www + QStringLiteral("/mc.html") : filePath);
    }
    if (has("action=login") && has("username=") && has("password="))
        return login(query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded),
                     query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded));
    return loginPage();
}

WebServer::Response WebServer::login(const QString &username, const QString &password)
{
    const QString address = requestAddress();
    const qint64 now = m_now();
    FailedLogins &failed = m_failedLogins[address];
    // A four-digit PIN is guessed quickly: after a few wrong ones the address
    // must wait before its next try is even compared.
    if (failed.lockedUntil > now)
        return loginPage();
    if (!m_service || password != QString::number(m_service->pin())) {
        if (++failed.count >= maxFailedLogins) {
            failed.count = 0;
            failed.lockedUntil = now + loginLockMs;
        }
        return loginPage();
    }
    m_failedLogins.remove(address);
    auto client = std::make_shared<MobileCollabClient>();
    client->name = username;
    client->address = address;
    emit clientAuthorized(client);
    Response response;
    response.contentType = QByteArrayLiteral("application/json");
    response.body = QJsonDocument(QJsonObject{{QStringLiteral("site"), QStringLiteral("/mc.html")}})
                        .toJson(QJsonDocument::Compact);
    return response;
}

MobileCollabClientPtr WebServer::clientByAddress(const QString &address) const
{
    if (!m_service)
        return nullptr;
    for (const MobileCollabClientPtr &client : m_service->clients()) {
        if (client->address == address)
            return client;
    }
    return nullptr;
}

QString WebServer::requestAddress() const
{
    if (!m_localip.isEmpty()) {
        const QString host = m_localip.section(QLatin1Char(':'), 0, 0);
        if (host == m_peerAddress)
            return m_localip;
    }
    return m_peerAddress;
}

MobileCollabClientPtr WebServer::currentClient() const
{
    if (m_peerAddress.isEmpty())
        return nullptr;
    return clientByAddress(requestAddress());
}

bool WebServer::isAuthorized(const QString &address) const
{
    return clientByAddress(address) != nullptr;
}

WebServer::Response WebServer::serveFile(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return status(404);
    const QFileInfo www(m_www);
    if (!www.exists() || !isInside(info.canonicalFilePath(), www.canonicalFilePath()))
        return status(403);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return status(404);
    Response response;
    response.body = file.readAll();
    response.contentType = QMimeDatabase().mimeTypeForFileNameAndData(path, response.body).name().toUtf8();
    return response;
}

WebServer::Response WebServer::loginPage() const
{
    Response response = status(401, htmlType);
    QFile file(m_www + QStringLiteral("/mclogin.html"));
    if (file.open(QIODevice::ReadOnly)) {
        QString page = QString::fromUtf8(file.readAll());
        page.replace(QLatin1String("[[HOST]]"), address());
        page.replace(QLatin1String("[[PORT]]"), QString::number(port()));
        response.body = page.toUtf8();
    }
    return response;
}

WebServer::Response WebServer::screenCapture()
{
    const qint64 now = m_now();
    if (now - m_captureTime > 100 || m_capture.isEmpty()) {
        if (QScreen *screen = m_service ? m_service->screen() : nullptr) {
            const QPixmap picture = screen->grabWindow(0);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!picture.isNull() && picture.save(&buffer, "JPEG"))
                m_capture = bytes;
        }
        m_captureTime = now;
    }
    if (m_capture.isEmpty())
        return status(404);
    Response response;
    response.contentType = jpegType;
    response.body = m_capture;
    return response;
}

WebServer::Response WebServer::sharedFileList() const
{
    QStringList names;
    if (m_service) {
        for (const auto &file : m_service->sharedFiles(currentClient()))
            names << file->fileName();
    }
    Response response;
    response.contentType = htmlType;
    response.body = names.join(QLatin1Char('~')).toUtf8();
    return response;
}

WebServer::Response WebServer::sharedFile(const QString &url) const
{
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !m_service)
        return status(404);
    QString name = url.mid(slash + 1);
    const int amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        name.truncate(amp);
    for (const auto &file : m_service->sharedFiles(currentClient())) {
        if (file->fileName() != name)
            continue;
        Response response;
        response.contentType = file->mimeType().toUtf8();
        if (file->filePath().isEmpty()) {
            response.body = file->data();
            return response;
        }
        QFile local(file->filePath());
        if (local.open(QIODevice::ReadOnly)) {
            response.body = local.readAll();
            return response;
        }
    }
    return status(404);
}

WebServer::Response WebServer::receiveUpload(const Request &request)
{
    if (!MobileCollaboration::acceptsFiles())
        return status(403, htmlType);

    QByteArray entity;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        entity += it.key() + ": " + QString::fromUtf8(it.value()).toLatin1() + '\n';
    entity += '\n';
    entity += request.body;

    const MobileCollabClientPtr client = currentClient();
    const QString folder = m_receivedPath.isEmpty() ? receivedLessonsPath() : m_receivedPath;
    const mimetic::MimeEntity message(entity.constData(), entity.constData() + entity.size());
    for (const mimetic::MimeEntity *part : message.body().parts()) {
        if (!part->header().hasField("Content-Disposition"))
            continue;
        QString name = QString::fromStdString(part->header().contentDisposition().param("filename"));
        const std::string &body = part->body();
        if (!client || body.empty())
            continue;
        if (name.isEmpty())
            name = client->name;
        name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
        const QByteArray bytes(body.data(), int(body.size()));
        const QString suffix = QMimeDatabase().mimeTypeForData(bytes).preferredSuffix().toLower();
        QDir().mkpath(folder);
        const QString base = QDir(folder).filePath(name);
        for (int counter = 1; counter < 100000; ++counter) {
            const QString candidate = base + QString::number(counter) + QLatin1Char('.') + suffix;
            if (QFileInfo::exists(candidate))
                continue;
            QFile file(candidate);
            // NewOnly: never writes over a file that appeared in the meantime.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                break;
            const bool written = file.write(bytes) == bytes.size();
            file.close();
            if (written)
                emit fileReceived(candidate);
            else
                file.remove();
            break;
        }
    }
    return status(200, htmlType);
}
