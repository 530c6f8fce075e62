#pragma once

// The frames a recording's video encoder has put out. A recording is kept
// only when it holds frames, so a test that records "for a moment" waits on
// this count, not on the clock. (GStreamer's headers come before Qt's.)

#include <gst/gst.h>

#include <QByteArray>

#include <atomic>
#include <memory>

using EncodedFrames = std::shared_ptr<std::atomic<int>>;

/// Counts, from now on, the buffers leaving the x264 encoder of `pipeline`
/// (on GStreamer's streaming thread); null when the pipeline has none. The
/// count lives as long as the pipeline or the caller needs it.
inline EncodedFrames countEncodedFrames(GstElement *pipeline)
{
    EncodedFrames count;
    GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        GstPad *pad = factory && QByteArray(GST_OBJECT_NAME(factory)) == "x264enc"
                          ? gst_element_get_static_pad(element, "src")
                          : nullptr;
        if (pad) {
            if (!count)
                count = std::make_shared<std::atomic<int>>(0);
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad *, GstPadProbeInfo *, gpointer data) {
                    ++**static_cast<EncodedFrames *>(data);
                    return GST_PAD_PROBE_OK;
                },
                new EncodedFrames(count), [](gpointer data) { delete static_cast<EncodedFrames *>(data); });
            gst_object_unref(pad);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return count;
}
