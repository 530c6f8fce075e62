#include "collaboration/MobileCollaboration.h"

#include "app/CurrentWindow.h"
#include "app/RunHooks.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/WebServer.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

MobileCollaboration *service = nullptr;

constexpr unsigned long threadStopTimeoutMs = 2000;

std::atomic<bool> filesAccepted{false};

MobileCollaboration::StartListener &startListener()
{
    static MobileCollaboration::StartListener listener;
    return listener;
}

const int clientTypeId = qRegisterMetaType<MobileCollabClientPtr>();

} // namespace

MobileCollaboration::MobileCollaboration()
    : m_network(new QNetworkAccessManager(this))
{
    Q_UNUSED(clientTypeId);
    QRandomGenerator generator(quint32(QDateTime::currentMSecsSinceEpoch()));
    m_pin = generator.bounded(1000, 10000);
}

MobileCollaboration::~MobileCollaboration()
{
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
    service->deleteLater();
    service = nullptr;
}

void MobileCollaboration::startServerThread()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("MobileCollaboration"));
    m_server = new WebServer(this);
    connect(m_server, &WebServer::clientAuthorized, this, &MobileCollaboration::addClient);
    connect(m_server, &WebServer::clientLoggedOut, this, &MobileCollaboration::removeClient);
    connect(m_thread, &QThread::started, m_server, &WebServer::startServer);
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
    emit requestQuitThreads();
    if (!m_thread->wait(threadStopTimeoutMs)) {
        m_thread->terminate();
        m_thread->wait();
        qInfo("KMC thread terminated");
    }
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
    emit clientAdded(client);
}

void MobileCollaboration::removeClient(const MobileCollabClientPtr &client)
{
    {
        QMutexLocker lock(&m_mutex);
        m_clients.removeAll(client);
        if (client)
            client->files.clear();
    }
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

void MobileCollaboration::sendToClients(std::shared_ptr<MobileCollabSharedFile> file, const QStringList &addresses)
{
    QList<MobileCollabClientPtr> chosen;
    for (const MobileCollabClientPtr &client : clients()) {
        if (addresses.contains(client->address) && !chosen.contains(client))
            chosen.append(client);
    }
    sendToClients(std::move(file), chosen);
}

QList<QUrl> MobileCollaboration::notificationUrls(const MobileCollabSharedFile &file, const MobileCollabClient &client)
{
    QList<QUrl> urls;
    if (!file.url().isEmpty()) {
        const QByteArray link = QUrl(file.url()).toString(QUrl::FullyEncoded).toUtf8().toPercentEncoding();
        urls << QUrl(QStringLiteral("http://%1/sendURL?path=%2").arg(client.address, QString::fromLatin1(link)));
    }
    if (file.hasContent())
        urls << QUrl(QStringLiteral("http://%1/sendfile?path=temp/%2").arg(client.address, file.fileName()));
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
        if (reply->error() != QNetworkReply::NoError && attempt < maxRetries)
            QTimer::singleShot(retryDelayMs, this, [this, url, attempt] { postToClient(url, attempt + 1); });
        reply->deleteLater();
    });
}

namespace {

// The run starts the service after the first window and stops it at shut-down.
[[maybe_unused]] const bool runStepsRegistered = [] {
    RunHooks::setStep(RunHooks::Step::StartCollaboration, [] {
        MobileCollaboration::startService();
        return QString();
    });
    RunHooks::setStep(RunHooks::Step::StopCollaboration, [] {
        MobileCollaboration::stopService();
        return QString();
    });
    return true;
}();

} // namespace
