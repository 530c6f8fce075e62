/*
 * Runs the HTTP server through which phones log in with a PIN, fetch screen captures and shared
 * files, and upload files. civetweb calls onRequest() on its worker threads; answer() builds a
 * Request, handleRequest() chooses the Response, and send() writes it, with receiveUpload() in
 * between for an accepted upload. A login admits a client under a random token, and the cookie
 * carrying it identifies later requests. Lockout, stream and capture state have a mutex each
 * because workers run side by side. stopServer() ends the requests before it tears down the
 * stream.
 */
#include "collaboration/WebServer.h"

#include "app/DataPaths.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/PhoneAddress.h"
#include "collaboration/RtspServer.h"
#include "collaboration/ServerSockets.h"
#include "collaboration/UploadReceiver.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkInterface>
#include <QPixmap>
#include <QRandomGenerator>
#include <QReadWriteLock>
#include <QScreen>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <civetweb.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

const QByteArray htmlType = QByteArrayLiteral("text/html");
const QByteArray jpegType = QByteArrayLiteral("image/jpeg");
const QByteArray jsonType = QByteArrayLiteral("application/json");
const QByteArray sessionCookie = QByteArrayLiteral("kl_session");

// What a peer's surplus connection is told before it is cut.
const QByteArray busyAnswer = QByteArrayLiteral("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n"
                                                "Content-Length: 0\r\nConnection: close\r\n\r\n");

// The address, port and listen error of the running server, written on its
// thread and read by the connect screen on the GUI thread.
QReadWriteLock &addressLock()
{
    static QReadWriteLock lock;
    return lock;
}
struct Published {
    QString address;
    int port = -1;
    QString error;
};
Published &published()
{
    static Published value;
    return value;
}

WebServer::Response status(int code, const QByteArray &type = QByteArray(), const QByteArray &body = QByteArray())
{
    WebServer::Response response;
    response.status = code;
    response.contentType = type;
    response.body = body;
    return response;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Whether `path` is `folder` or lies below it, by whole path components.
bool isInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// A header of the request, whatever the case of its name; empty when absent.
QByteArray header(const WebServer::Request &request, const QByteArray &name)
{
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QByteArray();
}

// Splits the Cookie header at semicolons and cuts an item at its first equals sign: from "a=1;
// b=x=y" the name b gives x=y. Items without a name are skipped, and the first match wins.
QString cookieValue(const WebServer::Request &request, const QByteArray &name)
{
    for (const QByteArray &pair : header(request, "Cookie").split(';')) {
        const QByteArray item = pair.trimmed();
        const int equals = item.indexOf('=');
        if (equals > 0 && item.left(equals) == name)
            return QString::fromLatin1(item.mid(equals + 1));
    }
    return QString();
}

QString newToken()
{
    // Four 32-bit words make 16 bytes, written as 32 hex digits, which need no quoting in a
    // cookie.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// Called at the start of a form field. The GET answer makes civetweb hand the content to
// formFieldData() in pieces instead of storing it itself.
int formFieldFound(const char *, const char *fileName, char *, size_t, void *receiver)
{
    static_cast<UploadReceiver *>(receiver)->beginPart(QString::fromUtf8(fileName ? fileName : ""));
    return MG_FORM_FIELD_STORAGE_GET;
}

// A false from append() becomes ABORT, which ends the reading of the form before the rest of the
// body is taken in.
int formFieldData(const char *, const char *value, size_t size, void *receiver)
{
    return static_cast<UploadReceiver *>(receiver)->append(value, size) ? MG_FORM_FIELD_HANDLE_GET
                                                                       : MG_FORM_FIELD_HANDLE_ABORT;
}

} // namespace

WebServer::WebServer(MobileCollaboration *service)
    : m_service(service)
    , m_streamPort(RtspServer::defaultPort)
    , m_www(QCoreApplication::applicationDirPath() + QStringLiteral("/www"))
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // A phone removed on the board loses its screen stream too.
    if (m_service)
        connect(m_service, &MobileCollaboration::clientRemoved, this, &WebServer::dropUnlistedStreamClients);
}

WebServer::~WebServer()
{
    // Workers reach this object through civetweb's user data, so they must have ended before its
    // members go.
    stopServer();
}

QString WebServer::address()
{
    QReadLocker lock(&addressLock());
    return published().address;
}

int WebServer::port()
{
    QReadLocker lock(&addressLock());
    return published().port;
}

QString WebServer::listenError()
{
    QReadLocker lock(&addressLock());
    return published().error;
}

QString WebServer::localAddress()
{
    // The first match in the system's own order wins, which matters on a machine with several
    // network interfaces. On the loopback fallback only this machine can connect.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
            && address != QHostAddress(QHostAddress::LocalHost))
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

int WebServer::peersWithWrongPins() const
{
    QMutexLocker lock(&m_loginMutex);
    return m_lockout.size();
}

RtspServer *WebServer::stream() const
{
    // The mutex covers reading the pointer, not its later use: the stream it names lives until
    // stopServer() resets it.
    QMutexLocker lock(&m_streamMutex);
    return m_rtsp.get();
}

// Starts civetweb and reports the outcome through published() and listening(), on failure too. A
// call while the server runs returns at once and emits nothing.
void WebServer::startServer()
{
    if (m_context)
        return;
    m_stopping = false;
    const QString host = m_listenAddress.isEmpty() ? localAddress() : m_listenAddress;
    QString error;
    int port = -1;
    const QHostAddress hostAddress(host);
    if (hostAddress.protocol() != QAbstractSocket::IPv4Protocol) {
        error = tr("\"%1\" is not an IPv4 address").arg(host);
    } else {
        // Port 0 lets the system pick a free port; the real number is read back below. These byte
        // arrays are named because options holds bare pointers into them, which must stay valid
        // until mg_start2() returns.
        const QByteArray ports = (hostAddress.toString() + QStringLiteral(":0")).toLatin1();
        const QByteArray threads = QByteArray::number(m_threads);
        const QByteArray requestTimeout = QByteArray::number(m_requestTimeoutMs);
        const char *options[] = {"listening_ports", ports.constData(),
                                 "num_threads", threads.constData(),
                                 // the whole request head must arrive in this time
                                 "request_timeout_ms", requestTimeout.constData(),
                                 "enable_keep_alive", "no",
                                 "keep_alive_timeout_ms", "500",
                                 "linger_timeout_ms", "0",
                                 nullptr};
        mg_callbacks callbacks;
        std::memset(&callbacks, 0, sizeof callbacks);
        // Quiet: a port that cannot be opened is reported through listening().
        callbacks.log_message = [](const mg_connection *, const char *) { return 1; };
        // civetweb takes plain function pointers, so these lambdas capture nothing and find the
        // server through the user data set in mg_init_data.
        callbacks.init_connection = [](const mg_connection *connection, void **) {
            static_cast<WebServer *>(mg_get_user_context_data(connection))->connectionOpened();
            return 0;
        };
        callbacks.connection_close = [](const mg_connection *connection) {
            static_cast<WebServer *>(mg_get_user_context_data(connection))->connectionClosed();
        };
        // A static initialiser runs once per process, so restarts and further servers share one
        // mg_init_library() call.
        static const bool initialised = [] {
            mg_init_library(0);
            return true;
        }();
        Q_UNUSED(initialised);
        char text[256] = {};
        unsigned code = 0;
        mg_error_data failure{&code, text, sizeof text};
        mg_init_data init{&callbacks, this, options};
        m_context = mg_start2(&init, &failure);
        if (m_context) {
            // Registered at the root, the handler gets all paths, which leaves the routing to
            // handleRequest().
            mg_set_request_handler(m_context, "/", &WebServer::onRequest, this);
            mg_server_port listening[4];
            const int count = mg_get_server_ports(m_context, 4, listening);
            if (count > 0)
                port = listening[0].port;
        }
        if (port > 0)
            m_sockets = std::make_unique<ServerSockets>(quint16(port), connectionsPerPeer);
        else
            error = QString::fromLocal8Bit(text).trimmed();
        // civetweb's error text can be empty, and the signal still has to give a reason.
        if (port <= 0 && error.isEmpty())
            error = tr("the port cannot be opened");
    }
    m_port = port;
    m_listenHost = host;
    {
        QWriteLocker lock(&addressLock());
        // Published before the signal below, so a slot calling address() or port() gets the new
        // values.
        published() = Published{host, port, error};
    }
    if (port <= 0)
        qInfo("The phone server cannot listen on %s: %s", qPrintable(host), qPrintable(error));
    emit listening(host, port, error);
}

void WebServer::stopServer()
{
    // Must come before m_streamMutex is taken: mg_stop() waits for the workers, and one of them
    // may be waiting for that mutex in ensureStream(). Holding it here would block both for good.
    stopListening();
    // After the last request: no login can start the stream again.
    QMutexLocker lock(&m_streamMutex);
    if (m_rtsp) {
        m_rtsp->stop();
        m_rtsp.reset();
    }
}

void WebServer::stopListening()
{
    if (!m_context)
        return;
    // Every connection is shut down, so no worker waits out a slow peer, and
    // only then are uploads in flight told to stop at their next bytes: an
    // upload that sees the stop while its connection could still carry an
    // answer would send the phone a refusal. civetweb looks at its stop flag
    // only between waits of up to two seconds for a connection; connecting
    // (and closing at once) wakes it up.
    ServerSockets *sockets = m_sockets.get();
    if (sockets)
        sockets->shutDownAll();
    m_stopping = true;
    const QString host = m_listenHost;
    const int listening = m_port;
    std::atomic<bool> stopped{false};
    // Started before mg_stop() because that call blocks until civetweb's threads have ended. The
    // shutdown is repeated in the loop to catch connections accepted after the first one, and the
    // short sleep keeps the loop from spinning.
    std::thread waker([&stopped, host, listening, sockets] {
        while (!stopped.load() && listening > 0) {
            if (sockets)
                sockets->shutDownAll();
            QTcpSocket socket;
            socket.connectToHost(host, quint16(listening));
            socket.waitForConnected(200);
            socket.abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    mg_stop(m_context);
    stopped.store(true);
    // The waker uses the raw sockets pointer and the local stopped flag, so it is joined before
    // m_sockets is reset and the function returns.
    waker.join();
    m_context = nullptr;
    m_sockets.reset();
    {
        // Nobody is to be sent to a port that no longer answers.
        QWriteLocker lock(&addressLock());
        // If another server has published its own port in the meantime, that entry is left alone.
        // The address and error text stay as they were.
        if (published().port == m_port)
            published().port = -1;
    }
    m_port = -1;
}

void WebServer::connectionOpened()
{
    // Below the cap in all no peer can be above it: the descriptors are
    // looked at only when there are more connections than one peer may hold.
    if (++m_openConnections > connectionsPerPeer && m_sockets && !m_stopping)
        m_sockets->enforceCap(busyAnswer);
}

void WebServer::connectionClosed()
{
    // Pairs with the increment in connectionOpened(); a missed call would make the cap check run
    // too often.
    --m_openConnections;
}

int WebServer::onRequest(mg_connection *connection, void *self)
{
    return static_cast<WebServer *>(self)->answer(connection);
}

// Runs on a worker thread. The nonzero status it returns tells civetweb that the request has been
// answered.
int WebServer::answer(mg_connection *connection)
{
    const mg_request_info *info = mg_get_request_info(connection);
    Request request;
    request.method = info->request_method;
    // This text is the key for the PIN lockout and for the stream's peer filter, so it is brought
    // to QHostAddress's one spelling.
    request.peerAddress = QHostAddress(QString::fromLatin1(info->remote_addr)).toString();
    for (int i = 0; i < info->num_headers; ++i)
        request.headers.insert(info->http_headers[i].name, info->http_headers[i].value);
    // The server's own address, not the Host header: nothing the peer sends
    // decides the text the routes are matched on beyond path and query.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_listenHost);
    url.setPort(m_port);
    // civetweb has already decoded local_uri. DecodedMode therefore keeps a percent sign literal
    // and encodes a question mark, which would otherwise start the query.
    url.setPath(QString::fromUtf8(info->local_uri), QUrl::DecodedMode);
    if (info->query_string)
        url.setQuery(QString::fromUtf8(info->query_string), QUrl::StrictMode);
    request.url = url.toString();

    Response response = handleRequest(request);
    // So far only the head has been judged. The body is read here, and the final response replaces
    // the provisional one.
    if (response.readUpload)
        response = receiveUpload(connection, response.uploader);
    send(connection, request, response);
    return response.status;
}

void WebServer::send(mg_connection *connection, const Request &request, const Response &response)
{
    // One request per connection: an unread body is never drained.
    mg_disable_connection_keep_alive(connection);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + mg_get_response_code_text(connection, response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    // HEAD gets the full length too: for a page of 500 bytes it reports 500 and sends no body.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &line : response.headers)
        head += line.first + ": " + line.second + "\r\n";
    // Answers depend on the session and the moment, so a stored login page or screen capture would
    // be wrong for a later request.
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    mg_write(connection, head.constData(), size_t(head.size()));
    if (request.method != "HEAD" && !response.body.isEmpty())
        mg_write(connection, response.body.constData(), size_t(response.body.size()));
}

MobileCollabClientPtr WebServer::sessionClient(const Request &request) const
{
    // Null means the request is treated as not logged in; without a service that is the case for
    // everyone.
    if (!m_service)
        return nullptr;
    return m_service->clientByToken(cookieValue(request, sessionCookie));
}

// Works from the request alone and tries the routes from top to bottom; the first match answers.
// Many routes are substring tests on the whole URL, so moving one changes what the later ones get
// to see. Style sheets and scripts go out before the session is looked up, and login is reached
// only without a session.
WebServer::Response WebServer::handleRequest(const Request &request)
{
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
        return status(405);

    const QString &u = request.url;
    const QUrl url(u);
    const QString path = url.path(QUrl::FullyDecoded);
    const QString filePath = m_www + path;

    QUrlQuery query;
    // Parameters may come without a question mark: /kmc/&username=Ann&localip=x is parsed from
    // behind its first ampersand and gives username Ann and localip x.
    if (u.contains(QLatin1Char('&')) && !u.contains(QLatin1Char('?')))
        query.setQuery(u.mid(u.indexOf(QLatin1Char('&')) + 1));
    else
        query.setQuery(url.query());
    const QString localip = query.queryItemValue(QStringLiteral("localip"), QUrl::FullyDecoded);

    auto has = [&u](const char *text) { return u.contains(QLatin1String(text)); };
    auto endsWith = [&u](const char *text) { return u.endsWith(QLatin1String(text)); };

    // The public files are told by their path: a query ending in ".css"
    // opens nothing.
    if (path.endsWith(QLatin1String(".css")) || path.endsWith(QLatin1String(".js")))
        return serveFile(filePath);
    if (has("page=cp") || endsWith("cp.html") || endsWith("cplogin.html") || has("page=mc")
        || has("/kmc/?action=pushAnnotation") || has("/kmc/?action=mouse") || has("/kmc/?action=button"))
        return status(404);
    const MobileCollabClientPtr client = sessionClient(request);
    // Matches a query that begins with s=b. judgeUpload() is called with a null client too and
    // answers 401 for it.
    if (has("?s=b"))
        return has("action=fileUpload") ? judgeUpload(request, client) : status(404);
    if (has("action=logout"))
        return logout(client);
    if (client) {
        if (has("/kmc/?action=getScreenCapture"))
            return screenCapture();
        // Has to come before the next test: a URL ending in /temp/ also contains it and would be
        // looked up as a file with an empty name.
        if (endsWith("/temp/"))
            return sharedFileList(client);
        if (has("/temp/"))
            return sharedFile(u, client);
        return serveFile(path == QLatin1String("/") ? m_www + QStringLiteral("/mc.html") : filePath);
    }
    if (has("action=login") && has("username=") && has("password="))
        return login(request, query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded),
                     query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), localip);
    return loginPage();
}

// Checks the lockout, then the PIN, and on success admits a client with a fresh token. One hold of
// the mutex spans check and record, so parallel tries are counted one after another; it is
// released before the client is admitted and signals go out.
WebServer::Response WebServer::login(const Request &request, const QString &username, const QString &password,
                                     const QString &localip)
{
    // Keyed on the socket peer: nothing the request says about itself
    // (localip, headers) gives a peer fresh tries.
    const QString peer = request.peerAddress;
    const qint64 now = m_now();
    auto lockedOut = [](qint64 remaining) {
        // Rounded up to whole seconds so that the phone does not return too early: 1 ms and 1000
        // ms give 1, 1001 ms gives 2.
        Response response = status(429, jsonType, json({{QStringLiteral("retryAfter"), (remaining + 999) / 1000}}));
        response.headers.append({"Retry-After", QByteArray::number((remaining + 999) / 1000)});
        return response;
    };
    {
        QMutexLocker lock(&m_loginMutex);
        const qint64 remaining = m_lockout.remainingLockMs(peer, now);
        // Locked: the PIN is not even compared.
        if (remaining > 0) {
            m_lockout.recordLockedAttempt(peer, now);
            return lockedOut(remaining);
        }
        if (!m_service || password != QString::number(m_service->pin())) {
            // True when this failure starts a lock, which is answered with 429 and the waiting
            // time. A failure below the limit gets the login page again.
            if (m_lockout.recordFailure(peer, now)) {
                const qint64 lock = m_lockout.remainingLockMs(peer, now);
                qInfo("Phone logins from %s are refused for %lld s after %d wrong PINs", qPrintable(peer),
                      static_cast<long long>(lock / 1000), LoginLockout::maxFailures);
                return lockedOut(lock);
            }
            return loginPage();
        }
        m_lockout.recordSuccess(peer);
    }
    auto client = std::make_shared<MobileCollabClient>();
    client->name = username;
    client->address = PhoneAddress::endpoint(localip, peer);
    client->token = newToken();
    client->peer = peer;
    // Listed before the answer leaves, so the phone's next request is known.
    m_service->admitClient(client);
    // Emitted on the worker thread; with Qt's default connection type, a receiver living in the
    // GUI thread gets it queued.
    emit clientAuthorized(client);
    ensureStream();
    Response response = status(200, jsonType, json({{QStringLiteral("site"), QStringLiteral("/mc.html")}}));
    // HttpOnly hides the token from page scripts, SameSite=Strict keeps browsers from sending it
    // with requests started by other sites, and Path=/ covers all routes. Without Max-Age the
    // cookie ends with the browser session.
    response.headers.append(
        {"Set-Cookie", sessionCookie + '=' + client->token.toLatin1() + "; HttpOnly; SameSite=Strict; Path=/"});
    return response;
}

WebServer::Response WebServer::logout(const MobileCollabClientPtr &client)
{
    // Only the caller's own session ends.
    if (client && m_service && m_service->dismissClient(client)) {
        emit clientLoggedOut(client);
        dropUnlistedStreamClients();
    }
    // Answered with 200 even without a session, so a second logout is no error. Max-Age=0 makes
    // the browser drop the cookie; name and path must match those set at login.
    Response response = status(200, htmlType);
    response.headers.append({"Set-Cookie", sessionCookie + "=; Max-Age=0; HttpOnly; SameSite=Strict; Path=/"});
    return response;
}

// Called at each login although all phones share one stream: under the mutex the m_rtsp test lets
// parallel logins start a single one. A login that finishes during the stop starts nothing.
void WebServer::ensureStream()
{
    QMutexLocker lock(&m_streamMutex);
    if (m_rtsp || m_stopping)
        return;
    // address() takes the address lock while m_streamMutex is held; code that needs both must keep
    // this order.
    const QString host = m_listenAddress.isEmpty() ? address() : m_listenAddress;
    m_rtsp = std::make_unique<RtspServer>(host, m_streamPort);
    // The filter captures the service pointer rather than this, so the service has to outlive the
    // stream.
    MobileCollaboration *service = m_service;
    // Only the machines of logged-in phones may watch.
    m_rtsp->setPeerFilter([service](const QString &peer) { return service && service->hasClientAtPeer(peer); });
    // A failed start is tried again with the next login.
    if (!m_rtsp->start())
        m_rtsp.reset();
}

void WebServer::dropUnlistedStreamClients()
{
    QMutexLocker lock(&m_streamMutex);
    if (m_rtsp)
        m_rtsp->closeRefusedClients();
}

WebServer::Response WebServer::serveFile(const QString &path) const
{
    const QFileInfo info(path);
    // Tested first because canonicalFilePath() is empty for a missing file, which would turn the
    // 404 into a 403.
    if (!info.exists())
        return status(404);
    const QFileInfo www(m_www);
    // Compared after links and dots are resolved, so a path that leads out of m_www gets 403. A
    // folder inside it passes here and gets 404 below.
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

// Fills the two placeholders of mclogin.html with the published address and port. If the file
// cannot be opened, the answer is still 401, with an empty body.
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
    QByteArray picture;
    {
        // Phones polling at once share one grab.
        QMutexLocker lock(&m_captureMutex);
        const qint64 now = m_now();
        // After a grab at 5000, a request at 5100 gets the same picture and one at 5101 takes a
        // new one. While m_capture is empty, each request tries again.
        if (now - m_captureTime > 100 || m_capture.isEmpty()) {
            if (QScreen *screen = m_service ? m_service->screen() : nullptr) {
                const QPixmap grab = screen->grabWindow(0);
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                // A failed grab leaves the previous picture in place while m_captureTime still
                // moves on, so the older picture is served until a later grab succeeds.
                if (!grab.isNull() && grab.save(&buffer, "JPEG")) {
                    m_capture = bytes;
                    ++m_screenGrabs;
                }
            }
            m_captureTime = now;
        }
        // Copied under the mutex, so the answer is built without keeping other phones waiting.
        picture = m_capture;
    }
    if (picture.isEmpty())
        return status(404);
    return status(200, jpegType, picture);
}

WebServer::Response WebServer::sharedFileList(const MobileCollabClientPtr &client) const
{
    QStringList names;
    if (m_service) {
        for (const auto &file : m_service->sharedFiles(client))
            names << file->fileName();
    }
    // Files a.pdf and b.png give a.pdf~b.png. No files, or no service, give an empty body with
    // status 200.
    return status(200, htmlType, names.join(QLatin1Char('~')).toUtf8());
}

WebServer::Response WebServer::sharedFile(const QString &url, const MobileCollabClientPtr &client) const
{
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !m_service)
        return status(404);
    // The name is what follows the last slash, up to an ampersand: /temp/plan.pdf&x=1 gives
    // plan.pdf. It is compared with the names shared with this client and not used as a path.
    QString name = url.mid(slash + 1);
    const int amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        name.truncate(amp);
    for (const auto &file : m_service->sharedFiles(client)) {
        if (file->fileName() != name)
            continue;
        // Without a path the content is held in memory; otherwise it is read from disk at each
        // request. If that file cannot be opened, the search goes on to a later one of the same
        // name.
        if (file->filePath().isEmpty())
            return status(200, file->mimeType().toUtf8(), file->data());
        QFile local(file->filePath());
        if (local.open(QIODevice::ReadOnly))
            return status(200, file->mimeType().toUtf8(), local.readAll());
    }
    return status(404);
}

// The order settles the answer when several things are wrong: without a session it is 401 whatever
// was sent, and only then do the setting, the length and the form type count.
WebServer::Response WebServer::judgeUpload(const Request &request, const MobileCollabClientPtr &client) const
{
    // Everything is decided from the head; the body is not touched.
    if (!client)
        return status(401, htmlType);
    if (!MobileCollaboration::acceptsFiles())
        return status(403, htmlType);
    // A chunked body announces no total, so the size limit could not be checked beforehand.
    if (header(request, "Transfer-Encoding").toLower().contains("chunked"))
        return status(411, htmlType);
    bool numeric = false;
    const qint64 length = header(request, "Content-Length").trimmed().toLongLong(&numeric);
    if (!numeric || length < 0)
        return status(411, htmlType);
    // A length equal to the limit passes. It counts the whole form with its boundaries and part
    // headers, so a file has to be a little smaller than the limit.
    if (length > m_maxUploadBytes)
        return status(413, htmlType);
    if (!header(request, "Content-Type").trimmed().toLower().startsWith("multipart/form-data"))
        return status(400, htmlType);
    Response response;
    // Not an answer yet: this mark sends answer() on to receiveUpload(), which needs the uploader.
    response.readUpload = true;
    response.uploader = client;
    return response;
}

// Streams the form into the receiver and commits once it has arrived whole. The client must not be
// null, which judgeUpload() has seen to.
WebServer::Response WebServer::receiveUpload(mg_connection *connection, const MobileCollabClientPtr &client)
{
    const QString folder = m_receivedPath.isEmpty() ? receivedLessonsPath() : m_receivedPath;
    UploadReceiver receiver(folder, client->name, m_maxUploadBytes, &m_stopping, &m_bodyBytesRead);
    mg_form_data_handler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.field_found = formFieldFound;
    handler.field_get = formFieldData;
    handler.user_data = &receiver;
    // Blocks this worker until the form is read or broken off; the two callbacks run inside the
    // call, so the receiver can live on the stack.
    const int fields = mg_handle_form_request(connection, &handler);
    // Cut off, without its closing boundary, too large or stopped: nothing
    // of it stays and nothing is announced.
    if (fields < 0 || receiver.aborted() || m_stopping) {
        receiver.discard();
        return status(400, jsonType, json({{QStringLiteral("stored"), 0}}));
    }
    int failed = 0;
    const QStringList stored = receiver.commit(&failed);
    for (const QString &path : stored)
        emit fileReceived(path);
    const QJsonObject counts{{QStringLiteral("stored"), stored.size()}, {QStringLiteral("failed"), failed}};
    // Partial success is reported as failure: two files stored and one failed give 500 with both
    // numbers, although fileReceived has gone out for the two.
    if (failed > 0)
        return status(500, jsonType, json(counts));
    // Reached with no failures: the form was complete but held nothing that was stored.
    if (stored.isEmpty())
        return status(400, jsonType, json(counts));
    return status(200, jsonType, json(counts));
}
