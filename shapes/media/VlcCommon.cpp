/*
 * Builds the libvlc option list and registers the state type for queued signals. Extra options
 * come last and are split at spaces, so none can contain one.
 */
#include "shapes/media/VlcCommon.h"

#include "shapes/media/VlcInstance.h"

namespace VlcCommon {

QStringList args()
{
    QStringList arguments = VlcInstance::defaultArguments();
    const QString extra = qEnvironmentVariable("KELPALUMO_VLC_ARGS");
    arguments.append(extra.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return arguments;
}

void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<Vlc::State>("Vlc::State");
        return true;
    }();
    (void)registered;
}

} // namespace VlcCommon
