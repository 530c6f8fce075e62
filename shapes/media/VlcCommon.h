#pragma once

#include <QMetaType>
#include <QStringList>

/// Shared names of the thin libvlc layer.
namespace Vlc {

/// A medium's or player's playback state, in libvlc's own order
/// (libvlc_state_t), so values convert by a cast.
enum State {
    Idle = 0,
    Opening,
    Buffering,
    Playing,
    Paused,
    Stopped,
    Ended,
    Error
};

} // namespace Vlc

Q_DECLARE_METATYPE(Vlc::State)

namespace VlcCommon {

/// The command-line options a libvlc instance of this program starts from (no
/// interface, no on-screen titles, late frames dropped), plus those of the
/// environment variable KELPALUMO_VLC_ARGS (space separated; the tests and the
/// benches use it for "--aout=dummy").
QStringList args();

/// Registers the types the layer's queued signals carry; safe to call often.
void registerMetaTypes();

} // namespace VlcCommon
