#include "collaboration/MobileCollaboration.h"

#include "app/CurrentWindow.h"

#include <QDebug>
#include <QThread>

namespace {

MobileCollaboration *service = nullptr;

constexpr unsigned long threadStopTimeoutMs = 2000;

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
