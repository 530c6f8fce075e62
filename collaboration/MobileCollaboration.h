#pragma once

#include "collaboration/MobileCollabClient.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class MobileCollabSharedFile;
class QNetworkAccessManager;
class QScreen;
class QThread;
class WebServer;

// The process-wide service through which phones and tablets on the same network
// join the board. One instance at most, made by startService; it owns the
// logged-in clients, the items offered to them, the login PIN and the worker
// thread on which its web server runs. The board pushes a link or a file to a
// phone by posting a short notification to the phone's own HTTP endpoint; the
// phone then fetches the file from the web server.
//
// Created and stopped on the GUI thread; the web server reads the lists through
// clients() and sharedFiles(), both under the mutex.
class MobileCollaboration : public QObject
{
    Q_OBJECT

public:
    // Creates the service (no parent) with the screen from currentScreen() and
    // starts its worker thread; does nothing when the service already runs.
    static void startService();

    // Asks the worker thread to quit and waits until the web server has stopped
    // (a stop that takes longer than 2 s is logged); schedules the thread and
    // the service for deletion and forgets the service. Nothing when none runs.
    static void stopService();

    // The running service, or null while it is stopped.
    static MobileCollaboration *instance();

    ~MobileCollaboration() override;

    // The screen that phones see.
    QScreen *screen() const { return m_screen; }
    // The four-digit login PIN (1000 to 9999), drawn from the system's
    // randomness, fixed for the service's life.
    int pin() const { return m_pin; }

    // The worker thread of the web server, and the server itself.
    QThread *workerThread() const { return m_thread; }
    WebServer *webServer() const { return m_server; }

    // Whether phones may send files (process-wide, false at start, not saved).
    // While false the web server answers an upload with HTTP status 403. Read
    // from the web-server thread.
    static bool acceptsFiles();
    static void setAcceptsFiles(bool accept);

    // Reports a file a phone has sent (already stored at path): emits
    // fileReceived. The web server's own signal is forwarded the same way.
    void reportReceivedFile(const QString &path) { emit fileReceived(path); }

    // Told of every service startService makes, right after it is made (on the
    // GUI thread): the lesson windows' side connects its fileReceived once.
    using StartListener = std::function<void(MobileCollaboration *service)>;
    static void setStartListener(StartListener listener);

    // The logged-in clients, in login order (a copy taken under the mutex).
    QList<MobileCollabClientPtr> clients() const;
    // The items a client sees: those offered to all, then its own; a null
    // client gets those offered to all.
    QList<std::shared_ptr<MobileCollabSharedFile>> sharedFiles(const MobileCollabClientPtr &client) const;

    // Offers an item to every client (also to those logging in later) and
    // notifies the clients logged in now.
    void sendToAllClients(std::shared_ptr<MobileCollabSharedFile> file);
    // Offers an item to the chosen clients alone and notifies them.
    void sendToClients(std::shared_ptr<MobileCollabSharedFile> file, const QList<MobileCollabClientPtr> &chosen);

    // The notifications an item gives a client, in the order they are posted:
    // "http://<address>/sendURL?path=<link>" for a link, then
    // "http://<address>/sendfile?path=temp/<file name>" for content. The
    // address must be an IPv4 literal with an optional port; any other gives
    // no notification.
    static QList<QUrl> notificationUrls(const MobileCollabSharedFile &file, const MobileCollabClient &client);

    // Lists a client that has just logged in (any thread): a record with the
    // same address is replaced, and the new one keeps that record's own items.
    // The list changes at once under the mutex; clientRemoved (for a replaced
    // record) and clientAdded follow, queued to the service's thread.
    void admitClient(const MobileCollabClientPtr &client);
    // Ends a session (any thread): the record leaves the list at once, with
    // its own items; clientRemoved follows queued. False when it was not listed.
    bool dismissClient(const MobileCollabClientPtr &client);
    // The listed client whose session token this is; null when none (any thread).
    MobileCollabClientPtr clientByToken(const QString &token) const;
    // Whether a listed client logged in from this socket peer address (any thread).
    bool hasClientAtPeer(const QString &peer) const;

    // Failed notifications are posted again this often, at most this many times.
    static constexpr int retryDelayMs = 5000;
    static constexpr int maxRetries = 10;

public slots:
    // Appends a client (GUI thread; logins go through admitClient); emits clientAdded.
    void addClient(const MobileCollabClientPtr &client);
    // Removes every entry of this client object with its own items; emits clientRemoved.
    void removeClient(const MobileCollabClientPtr &client);

signals:
    // A phone sent a file, stored at path; emitted on the web-server thread.
    void fileReceived(const QString &path);
    void clientAdded(const MobileCollabClientPtr &client);
    void clientRemoved(const MobileCollabClientPtr &client);
    void requestQuitThreads();
    // The web server started listening (error empty, port > 0) or could not
    // (port -1 and the reason); on the service's thread.
    void listening(const QString &address, int port, const QString &error);

private:
    MobileCollaboration();

    void startServerThread();
    void stopServerThread();
    void notifyClients(const std::shared_ptr<MobileCollabSharedFile> &file, const QList<MobileCollabClientPtr> &targets);
    void postToClient(const QUrl &url, int attempt);
    void announce(const MobileCollabClientPtr &removed, const MobileCollabClientPtr &added);

    QList<MobileCollabClientPtr> m_clients;
    QList<std::shared_ptr<MobileCollabSharedFile>> m_filesForAll;
    WebServer *m_server = nullptr;
    QThread *m_thread = nullptr;
    mutable QMutex m_mutex;
    QScreen *m_screen = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    int m_pin = 0;
};

/// Sets this folder's RunHooks: StartCollaboration and StopCollaboration: the phone service. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installCollaborationRunSteps();
