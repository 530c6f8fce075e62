#pragma once

#include "document/ShapePtr.h"

/// Told when the online file of a placed shape has arrived or failed: the
/// shape factory reports downloads through it. The lesson window, the task
/// cards' attachments and the medical records implement it. GUI thread.
class DownloadHandler
{
public:
    virtual ~DownloadHandler() = default;
    /// The shape's content arrived; its items can be shown.
    virtual void downloadComplete(ShapePtr shape) = 0;
    /// The shape's content could not be fetched; it leaves the page.
    virtual void downloadFailed(ShapePtr shape) = 0;
};
