#include "shapes/media/VlcInstance.h"

#include "app/RunHooks.h"
#include "app/Settings.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include <vlc/vlc.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <vector>

VlcInstance *vlcInstance = nullptr;

VlcInstance::VlcInstance(const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
{
}

libvlc_instance_t *VlcInstance::core() const
{
    if (m_created)
        return m_instance;
    m_created = true;
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(m_arguments.size()));
    for (const QString &argument : m_arguments)
        bytes.push_back(argument.toUtf8());
    std::vector<const char *> argv;
    argv.reserve(bytes.size());
    for (const QByteArray &argument : bytes)
        argv.push_back(argument.constData());

    m_instance = libvlc_new(int(argv.size()), argv.empty() ? nullptr : argv.data());
    if (!m_instance) {
        const char *reason = libvlc_errmsg();
        qWarning().noquote() << "VLC could not be set up:" << (reason ? reason : "unknown reason");
        return nullptr;
    }
    libvlc_set_user_agent(m_instance, "KelpaLumo", "KelpaLumo/" KL_VERSION);
    return m_instance;
}

VlcInstance::~VlcInstance()
{
    if (m_instance)
        libvlc_release(m_instance);
}

void VlcInstance::setHttpProxy(const QString &proxy)
{
    m_httpProxy = proxy;
}

QStringList VlcInstance::mediaOptions() const
{
    QStringList options;
    if (!m_httpProxy.isEmpty())
        options.append(QStringLiteral(":http-proxy=") + m_httpProxy);
    return options;
}

QStringList VlcInstance::defaultArguments()
{
    return {QStringLiteral("--intf=dummy"), QStringLiteral("--no-media-library"),
            QStringLiteral("--no-stats"), QStringLiteral("--no-osd"),
            QStringLiteral("--no-loop"), QStringLiteral("--no-video-title-show"),
            QStringLiteral("--drop-late-frames"),
            // Pictures are taken through the video callbacks in I420; frames of a
            // hardware decoder (VA-API surfaces) could not be converted to it.
            QStringLiteral("--avcodec-hw=none"),
            // Pictures are shown only through the QML video item: a player
            // without one (a sound shape) opens no window of libvlc's own.
            QStringLiteral("--vout=dummy")};
}

void VlcInstance::setPluginPath(const QString &folder)
{
    // libvlc adds the folders of VLC_PLUGIN_PATH to its own plug-in folder.
    if (QFileInfo(folder).isDir())
        qputenv("VLC_PLUGIN_PATH", QDir::toNativeSeparators(folder).toLocal8Bit());
}

void installVlcRunSteps()
{
    RunHooks::setStep(RunHooks::Step::CreateVlc, [] {
        VlcInstance::setPluginPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
        QStringList arguments = VlcInstance::defaultArguments();
        if (directSound())
            arguments.append(QStringLiteral("--aout=directsound"));
        vlcInstance = new VlcInstance(arguments, QCoreApplication::instance());
        if (!videoHttpProxy().isEmpty())
            vlcInstance->setHttpProxy(videoHttpProxy());
        // The QML players import the video item as "VlcVideoOutput" 1.1.
        VlcQmlVideoOutput::registerQmlType();
        // libvlc itself is set up when the first medium plays.
        return QStringLiteral("on-first-use");
    });
    RunHooks::setStep(RunHooks::Step::DeleteVlc, [] {
        delete vlcInstance;
        vlcInstance = nullptr;
        return QString();
    });
}
