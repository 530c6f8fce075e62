#pragma once

#include <QByteArray>

#include <functional>

/// A result item whose content is not reached by its URL but through the
/// account that listed it (a cloud drive file). FileDownloader fetches such
/// items. Implemented by the item classes of the folders above.
class DownloadableMedia
{
public:
    /// ok false (and no bytes) when the download failed.
    using Callback = std::function<void(QByteArray data, bool ok)>;

    virtual ~DownloadableMedia() = default;

    /// Starts the download; callback runs once, later, never inside this call.
    virtual void download(Callback callback) = 0;
};
