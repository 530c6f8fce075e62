#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

struct libvlc_instance_t;

// The process-wide libvlc instance that the media players share: a thin owner of
// one libvlc_instance_t, released by the destructor. libvlc (its core library and
// plug-in cache) is set up on first use, by isValid() or core(), so a run that
// plays no media never loads it. When libvlc cannot be set up (plug-ins missing)
// the object still exists but isValid() is false and the players show nothing.
// GUI thread only.
class VlcInstance : public QObject
{
    Q_OBJECT

public:
    // Keeps the command-line options the libvlc instance is made with on first use.
    explicit VlcInstance(const QStringList &arguments, QObject *parent = nullptr);
    ~VlcInstance() override;

    VlcInstance(const VlcInstance &) = delete;
    VlcInstance &operator=(const VlcInstance &) = delete;

    // Sets libvlc up when this is the first use; false when it could not be.
    bool isValid() const { return core() != nullptr; }
    // True once libvlc has been set up (or tried).
    bool isCreated() const { return m_created; }

    // The raw handle for the media players, made on first use; null when not
    // valid. Not owned by the caller.
    libvlc_instance_t *core() const;

    // The options the instance was made with.
    QStringList arguments() const { return m_arguments; }

    // The HTTP proxy ("host:port") that network media go through; empty for none.
    void setHttpProxy(const QString &proxy);
    QString httpProxy() const { return m_httpProxy; }

    // The per-media options that follow from the instance settings (the proxy as
    // ":http-proxy=..."); the media players add them to every medium they open.
    QStringList mediaOptions() const;

    // The options every instance starts from: no interface, no on-screen titles,
    // late frames dropped, software decoding (the pictures are read back).
    static QStringList defaultArguments();

    // Makes libvlc look for plug-ins in folder too, when that folder exists.
    // Call before the first instance is made.
    static void setPluginPath(const QString &folder);

private:
    mutable libvlc_instance_t *m_instance = nullptr;
    mutable bool m_created = false;
    QStringList m_arguments;
    QString m_httpProxy;
};

// The one instance of the run, made by the start-up with the application object as
// parent and deleted at shut-down. Read by the media players and the settings dialog.
extern VlcInstance *vlcInstance;

/// Sets this folder's RunHooks: CreateVlc (makes vlcInstance) and DeleteVlc. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installVlcRunSteps();
