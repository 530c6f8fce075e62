#include <gst/gst.h>

#include "app/GStreamerSetup.h"

#include <QDebug>

namespace {

bool initialised = false;

} // namespace

bool initGStreamer()
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        qWarning().noquote() << "GStreamer could not be set up:"
                             << (error ? error->message : "unknown reason");
        if (error)
            g_error_free(error);
        return false;
    }
    initialised = true;
    if (GstElement *sink = gst_element_factory_make("qmlglsink", nullptr))
        gst_object_unref(sink);
    return true;
}

void deinitGStreamer()
{
    if (!initialised)
        return;
    initialised = false;
    gst_deinit();
}
