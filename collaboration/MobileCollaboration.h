#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MobileCollabSharedFile;
class QScreen;
class QThread;

// The process-wide service through which phones and tablets on the same network
// join the board. One instance at most, held by the service itself and made by
// startService; it owns a worker thread on which its web server runs. For now the
// service only keeps its screen and runs its worker thread; clients, files and the
// web server grow into it later.
//
// Created and stopped on the GUI thread.
class MobileCollaboration : public QObject
{
    Q_OBJECT

public:
    // Creates the service (no parent) with the screen from currentScreen() and
    // starts its worker thread; does nothing when the service already runs.
    static void startService();

    // Asks the worker thread to quit, waits up to 2000 ms and terminates it when it
    // did not end (logging "KMC thread terminated"); schedules the thread and the
    // service for deletion and forgets the service. Nothing when none runs.
    static void stopService();

    // The running service, or null while it is stopped.
    static MobileCollaboration *instance();

    // The screen that phones see.
    QScreen *screen() const { return m_screen; }

    // The worker thread of the web server.
    QThread *workerThread() const { return m_thread; }

    // Whether phones may send files (process-wide, false at start, not saved).
    // While false the web server answers an upload with HTTP status 403. Read
    // from the web-server thread.
    static bool acceptsFiles();
    static void setAcceptsFiles(bool accept);

    // Reports a file a phone has sent (already stored at path): emits
    // fileReceived. Called on the web-server thread.
    void reportReceivedFile(const QString &path);

    // Told of every service startService makes, right after it is made (on the
    // GUI thread): the lesson windows' side connects its fileReceived once.
    using StartListener = std::function<void(MobileCollaboration *service)>;
    static void setStartListener(StartListener listener);

    // One phone or tablet that joined: its id (the session's) and the name shown.
    struct Client {
        QString id;
        QString name;
    };
    // Joined clients, in joining order. Guarded: the web server's thread
    // adds and removes them.
    void addClient(const QString &id, const QString &name);
    void removeClient(const QString &id);
    QList<Client> clients() const;
    // Offers a file to every joined client, or to the listed ones (ids of
    // clients that are not joined are skipped); each client fetches it later.
    void sendToAllClients(std::shared_ptr<MobileCollabSharedFile> file);
    void sendToClients(std::shared_ptr<MobileCollabSharedFile> file, const QStringList &clientIds);
    // Files offered to a client and not fetched yet, oldest first.
    QList<std::shared_ptr<MobileCollabSharedFile>> pendingFiles(const QString &clientId) const;

signals:
    // A phone sent the file at path; emitted on the web-server thread.
    void fileReceived(const QString &path);

private:
    MobileCollaboration();

    QScreen *m_screen = nullptr;
    QThread *m_thread = nullptr;
    mutable QMutex m_clientsMutex;
    QList<Client> m_clients;
    QMap<QString, QList<std::shared_ptr<MobileCollabSharedFile>>> m_pendingFiles;
};
