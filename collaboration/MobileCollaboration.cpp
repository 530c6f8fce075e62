#include "collaboration/MobileCollaboration.h"

#include "app/CurrentWindow.h"
#include "app/RunHooks.h"

#include <QDebug>
#include <QThread>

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

} // namespace

MobileCollaboration::MobileCollaboration() = default;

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
    service->m_thread = new QThread;
    service->m_thread->setObjectName(QStringLiteral("MobileCollaboration"));
    service->m_thread->start();
    if (startListener())
        startListener()(service);
}

bool MobileCollaboration::acceptsFiles()
{
    return filesAccepted.load();
}

void MobileCollaboration::setAcceptsFiles(bool accept)
{
    filesAccepted.store(accept);
}

void MobileCollaboration::reportReceivedFile(const QString &path)
{
    emit fileReceived(path);
}

void MobileCollaboration::setStartListener(StartListener listener)
{
    startListener() = std::move(listener);
}

void MobileCollaboration::stopService()
{
    if (!service)
        return;
    QThread *thread = service->m_thread;
    thread->quit();
    if (!thread->wait(threadStopTimeoutMs)) {
        thread->terminate();
        thread->wait();
        qInfo("KMC thread terminated");
    }
    thread->deleteLater();
    service->deleteLater();
    service = nullptr;
}

void MobileCollaboration::addClient(const QString &id, const QString &name)
{
    QMutexLocker lock(&m_clientsMutex);
    for (const Client &client : qAsConst(m_clients)) {
        if (client.id == id)
            return;
    }
    m_clients.append({id, name});
}

void MobileCollaboration::removeClient(const QString &id)
{
    QMutexLocker lock(&m_clientsMutex);
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients.at(i).id == id) {
            m_clients.removeAt(i);
            break;
        }
    }
    m_pendingFiles.remove(id);
}

QList<MobileCollaboration::Client> MobileCollaboration::clients() const
{
    QMutexLocker lock(&m_clientsMutex);
    return m_clients;
}

void MobileCollaboration::sendToAllClients(std::shared_ptr<MobileCollabSharedFile> file)
{
    if (!file)
        return;
    QMutexLocker lock(&m_clientsMutex);
    for (const Client &client : qAsConst(m_clients))
        m_pendingFiles[client.id].append(file);
}

void MobileCollaboration::sendToClients(std::shared_ptr<MobileCollabSharedFile> file, const QStringList &clientIds)
{
    if (!file)
        return;
    QMutexLocker lock(&m_clientsMutex);
    for (const Client &client : qAsConst(m_clients)) {
        if (clientIds.contains(client.id))
            m_pendingFiles[client.id].append(file);
    }
}

QList<std::shared_ptr<MobileCollabSharedFile>> MobileCollaboration::pendingFiles(const QString &clientId) const
{
    QMutexLocker lock(&m_clientsMutex);
    return m_pendingFiles.value(clientId);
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
