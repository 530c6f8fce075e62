#pragma once

#include "document/ShapePtr.h"

#include <QString>

#include <memory>

class DownloadHandler;
class MediaData;
class QObject;
class ShapeFactory;
using MediaDataPtr = std::shared_ptr<MediaData>;

/// The shape for an online item, for ShapeFactory::createShapeFromMedia
/// (installed when the library loads); null for an item of no kind placed
/// on pages. GUI thread.
///
/// - A cloud drive picture, video or document (PDF, Word, PowerPoint, Excel)
///   gives a placeholder at once (a picture of the item's icon, an empty
///   video or PDF shape) and queues its download (MediaDownloadQueue); a
///   cloud file of any other type gives null.
/// - A safety library entry gives the picture read from the archive (null
///   when its bytes are no picture).
/// - A sound found online (a podcast episode) streams from its address.
/// - Any other item whose content address is set but is not an http(s)
///   address with a host (a local file, data, another scheme) gives null:
///   such an address came from a service's answer.
ShapePtr makeShapeFromMedia(ShapeFactory *factory, MediaDataPtr item, DownloadHandler *handler, QObject *parent);

/// The file type a downloaded cloud document of `mimeType` is stored under:
/// "docx", "pptx", "xlsx", else "pdf".
QString officeSuffixForMimeType(const QString &mimeType);
