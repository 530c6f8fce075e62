/*
 * Runs the phone service: a web server on a worker thread, the lists of clients and offered items,
 * and the notifications posted to phones. One mutex guards the lists, since the GUI thread and the
 * server's thread both use them, and signals are emitted only after it is released. Sharing stores
 * the item first and notifies second, so a phone that fetches at once already finds it. Logins and
 * logouts change the list at once, while their signals are queued to the service's thread.
 */
#include "collaboration/MobileCollaboration.h"

#include "app/CurrentWindow.h"
#include "app/RunHooks.h"
#include "app/Settings.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/PhoneAddress.h"
#include "collaboration/WebServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

MobileCollaboration *service = nullptr;

// A stop that takes longer than this is logged.
constexpr qint64 slowStopMs = 2000;

// Atomic because the web server's thread reads it while the GUI thread may change it. It lives
// outside the service, so the setting outlasts a stop and restart.
std::atomic<bool> filesAccepted{false};

MobileCollaboration::StartListener &startListener()
{
    // Built on first use, so a listener can be set at any point of program start, before a service
    // exists.
    static MobileCollaboration::StartListener listener;
    return listener;
}

// Queued connections need the type's id to copy a client argument from one thread to another.
const int clientTypeId = qRegisterMetaType<MobileCollabClientPtr>();

} // namespace

MobileCollaboration::MobileCollaboration()
    : m_network(new QNetworkAccessManager(this))
{
    Q_UNUSED(clientTypeId);
    // bounded excludes its upper end, so 9999 is the largest PIN and 1000 the smallest: four
    // digits without a leading zero.
    m_pin = int(QRandomGenerator::system()->bounded(1000, 10000));
}

MobileCollaboration::~MobileCollaboration()
{
    // Returns at once after stopService, which has already stopped the thread and left m_thread
    // null.
    stopServerThread();
}

MobileCollaboration *MobileCollaboration::instance()
{
    return service;
}

void MobileCollaboration::startService()
{
    if (service)
        return;
    service = new MobileCollaboration;
    // The pointer is set before anything else runs, so instance() already works inside the
    // listener, which is called last, with the thread started.
    service->m_screen = currentScreen();
    service->startServerThread();
    if (startListener())
        startListener()(service);
}

void MobileCollaboration::stopService()
{
    if (!service)
        return;
    service->stopServerThread();
    // The thread has ended by now, so nothing on it can still use the service. Deletion waits for
    // the event loop, but the pointer is cleared at once: instance() returns null and startService
    // can make a new service.
    service->deleteLater();
    service = nullptr;
}

void MobileCollaboration::startServerThread()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("MobileCollaboration"));
    m_server = new WebServer(this);
    m_server->setListenAddress(collaborationListenAddress());
    m_server->setMaxUploadBytes(collaborationMaxUploadBytes());
    // The web server lists and removes its clients itself, on the request's thread.
    connect(m_server, &WebServer::listening, this, &MobileCollaboration::listening);
    connect(m_thread, &QThread::started, m_server, &WebServer::startServer);
    // finished is emitted on the worker thread, where the server lives, so both slots run there
    // directly, in the order connected: the server stops before its deletion is scheduled. Qt
    // still handles deferred deletions after the thread's event loop has ended.
    connect(m_thread, &QThread::finished, m_server, &WebServer::stopServer);
    connect(m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    connect(this, &MobileCollaboration::requestQuitThreads, m_thread, &QThread::quit);
    // A quit asked for before the thread's event loop runs is lost; the same
    // request queued to the server is handled as soon as the loop starts.
    QThread *thread = m_thread;
    connect(this, &MobileCollaboration::requestQuitThreads, m_server, [thread] { thread->quit(); });
    m_server->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
    connect(m_server, &WebServer::fileReceived, this, &MobileCollaboration::fileReceived);
}

void MobileCollaboration::stopServerThread()
{
    if (!m_thread)
        return;
    QElapsedTimer stopping;
    stopping.start();
    // The web server stops its connections itself (uploads in flight are
    // dropped, slow peers cut off), so the thread ends without being forced.
    emit requestQuitThreads();
    // Blocks the caller until the slots bound to finished have run on the worker thread. The
    // server must not be touched after this, so both pointers are cleared below.
    m_thread->wait();
    if (stopping.elapsed() > slowStopMs)
        qInfo("The phone server took %lld ms to stop", static_cast<long long>(stopping.elapsed()));
    m_thread->deleteLater();
    m_thread = nullptr;
    m_server = nullptr;
}

bool MobileCollaboration::acceptsFiles()
{
    return filesAccepted.load();
}

void MobileCollaboration::setAcceptsFiles(bool accept)
{
    filesAccepted.store(accept);
}

void MobileCollaboration::setStartListener(StartListener listener)
{
    startListener() = std::move(listener);
}

QList<MobileCollabClientPtr> MobileCollaboration::clients() const
{
    QMutexLocker lock(&m_mutex);
    return m_clients;
}

QList<std::shared_ptr<MobileCollabSharedFile>> MobileCollaboration::sharedFiles(const MobileCollabClientPtr &client) const
{
    QMutexLocker lock(&m_mutex);
    QList<std::shared_ptr<MobileCollabSharedFile>> files = m_filesForAll;
    // The service's mutex also guards the files list inside each record; read or change that list
    // only while holding it.
    if (client)
        files += client->files;
    return files;
}

void MobileCollaboration::addClient(const MobileCollabClientPtr &client)
{
    if (!client)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_clients.append(client);
    }
    // Emitted outside the lock: the mutex is not recursive, so a slot calling clients() would
    // otherwise deadlock.
    emit clientAdded(client);
}

void MobileCollaboration::admitClient(const MobileCollabClientPtr &client)
{
    if (!client)
        return;
    MobileCollabClientPtr replaced;
    {
        QMutexLocker lock(&m_mutex);
        // A phone logging in again keeps its place. With A, B, C listed, a new record at B's
        // address gives A, new B, C; the items move to the new record and the old token stops
        // matching, because its record is no longer listed.
        for (int i = 0; i < m_clients.size(); ++i) {
            if (m_clients.at(i)->address == client->address) {
                replaced = m_clients.at(i);
                client->files = replaced->files;
                replaced->files.clear();
                m_clients[i] = client;
                break;
            }
        }
        if (!replaced)
            m_clients.append(client);
    }
    announce(replaced, client);
}

bool MobileCollaboration::dismissClient(const MobileCollabClientPtr &client)
{
    if (!client)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // Nothing removed means the record was already gone, so a second dismissal sends no second
        // signal.
        if (m_clients.removeAll(client) == 0)
            return false;
        client->files.clear();
    }
    announce(client, nullptr);
    return true;
}

void MobileCollaboration::announce(const MobileCollabClientPtr &removed, const MobileCollabClientPtr &added)
{
    // Lets callers on any thread change the list without running slots themselves. Both signals
    // travel in one queued call, which keeps removal ahead of addition, and the captured shared
    // pointers keep the records alive until then. Qt drops the call if the service is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, removed, added] {
            if (removed)
                emit clientRemoved(removed);
            if (added)
                emit clientAdded(added);
        },
        Qt::QueuedConnection);
}

MobileCollabClientPtr MobileCollaboration::clientByToken(const QString &token) const
{
    // Without this check an empty token would match a record whose own token is empty.
    if (token.isEmpty())
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (const MobileCollabClientPtr &client : m_clients) {
        if (client->token == token)
            return client;
    }
    return nullptr;
}

bool MobileCollaboration::hasClientAtPeer(const QString &peer) const
{
    // Compares parsed addresses, not text, so two spellings of one IPv6 address match. Text that
    // is no address is refused first, as it would otherwise equal a record whose peer does not
    // parse either.
    const QHostAddress address(peer);
    if (address.isNull())
        return false;
    QMutexLocker lock(&m_mutex);
    for (const MobileCollabClientPtr &client : m_clients) {
        if (QHostAddress(client->peer) == address)
            return true;
    }
    return false;
}

void MobileCollaboration::removeClient(const MobileCollabClientPtr &client)
{
    {
        QMutexLocker lock(&m_mutex);
        m_clients.removeAll(client);
        if (client)
            client->files.clear();
    }
    // Unlike dismissClient, this emits directly on the caller's thread, and also when the client
    // was not in the list.
    emit clientRemoved(client);
}

void MobileCollaboration::sendToAllClients(std::shared_ptr<MobileCollabSharedFile> file)
{
    if (!file)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_filesForAll.append(file);
    }
    // clients() locks the mutex itself, so it may be called only after the block above has
    // released it.
    notifyClients(file, clients());
}

void MobileCollaboration::sendToClients(std::shared_ptr<MobileCollabSharedFile> file,
                                        const QList<MobileCollabClientPtr> &chosen)
{
    if (!file)
        return;
    {
        QMutexLocker lock(&m_mutex);
        for (const MobileCollabClientPtr &client : chosen) {
            if (client)
                client->files.append(file);
        }
    }
    notifyClients(file, chosen);
}

QList<QUrl> MobileCollaboration::notificationUrls(const MobileCollabSharedFile &file, const MobileCollabClient &client)
{
    QList<QUrl> urls;
    QHostAddress host;
    int port = 0;
    if (!PhoneAddress::parse(client.address, &host, &port))
        return urls;
    // Built from its parts: nothing in the address or the link can move the
    // notification to another host.
    auto notification = [&](const QString &path, const QByteArray &value, const QByteArray &keep) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(host.toString());
        // The port is 0 when the address names none; the URL then carries no port and HTTP's
        // default applies.
        if (port > 0)
            url.setPort(port);
        url.setPath(path);
        // Encoding keeps the value in one piece: "a?b=1&c=2" becomes "a%3Fb%3D1%26c%3D2", so its
        // "&" cannot start another parameter. For files the slash is kept, leaving "temp/"
        // readable.
        url.setQuery(QStringLiteral("path=") + QString::fromLatin1(value.toPercentEncoding(keep)), QUrl::StrictMode);
        return url;
    };
    if (!file.url().isEmpty())
        urls << notification(QStringLiteral("/sendURL"), QUrl(file.url()).toString(QUrl::FullyEncoded).toUtf8(), QByteArray());
    if (file.hasContent())
        urls << notification(QStringLiteral("/sendfile"), QByteArrayLiteral("temp/") + file.fileName().toUtf8(), "/");
    return urls;
}

void MobileCollaboration::notifyClients(const std::shared_ptr<MobileCollabSharedFile> &file,
                                        const QList<MobileCollabClientPtr> &targets)
{
    for (const MobileCollabClientPtr &client : targets) {
        if (!client)
            continue;
        for (const QUrl &url : notificationUrls(*file, *client))
            postToClient(url, 0);
    }
}

void MobileCollaboration::postToClient(const QUrl &url, int attempt)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    QNetworkReply *reply = m_network->post(request, QByteArray());
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, attempt] {
        // The first post is attempt 0 and a retry needs attempt below 10, so a phone that never
        // answers gets 11 posts, each retry 5 seconds after the failure before it. The timer is
        // bound to the service, so pending retries end with it.
        if (reply->error() != QNetworkReply::NoError && attempt < maxRetries)
            QTimer::singleShot(retryDelayMs, this, [this, url, attempt] { postToClient(url, attempt + 1); });
        reply->deleteLater();
    });
}

void installCollaborationRunSteps()
{
    // Running either step twice changes nothing more: startService returns when a service exists,
    // stopService when none does.
    RunHooks::setStep(RunHooks::Step::StartCollaboration, [] {
        MobileCollaboration::startService();
        return QString();
    });
    RunHooks::setStep(RunHooks::Step::StopCollaboration, [] {
        MobileCollaboration::stopService();
        return QString();
    });
}
