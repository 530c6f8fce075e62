#pragma once

// The process-wide libvlc instance of a media test: made with a dummy sound
// output, as the start-up would make it, and deleted at the end.

#include "shapes/media/VlcCommon.h"
#include "shapes/media/VlcInstance.h"

inline bool makeTestVlcInstance()
{
    qputenv("KELPALUMO_VLC_ARGS", "--aout=dummy");
    if (!vlcInstance)
        vlcInstance = new VlcInstance(VlcCommon::args());
    return vlcInstance->isValid();
}

inline void deleteTestVlcInstance()
{
    delete vlcInstance;
    vlcInstance = nullptr;
}
