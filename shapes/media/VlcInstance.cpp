#include "shapes/media/VlcInstance.h"

#include <vlc/vlc.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <vector>

VlcInstance *vlcInstance = nullptr;

VlcInstance::VlcInstance(const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(arguments.size()));
    for (const QString &argument : arguments)
        bytes.push_back(argument.toUtf8());
    std::vector<const char *> argv;
    argv.reserve(bytes.size());
    for (const QByteArray &argument : bytes)
        argv.push_back(argument.constData());

    m_instance = libvlc_new(int(argv.size()), argv.empty() ? nullptr : argv.data());
    if (!m_instance) {
        const char *reason = libvlc_errmsg();
        qWarning().noquote() << "VLC could not be set up:" << (reason ? reason : "unknown reason");
        return;
    }
    libvlc_set_user_agent(m_instance, "KelpaLumo", "KelpaLumo/" KL_VERSION);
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
            QStringLiteral("--drop-late-frames")};
}

void VlcInstance::setPluginPath(const QString &folder)
{
    // libvlc adds the folders of VLC_PLUGIN_PATH to its own plug-in folder.
    if (QFileInfo(folder).isDir())
        qputenv("VLC_PLUGIN_PATH", QDir::toNativeSeparators(folder).toLocal8Bit());
}
