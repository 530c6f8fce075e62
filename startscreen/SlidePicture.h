#pragma once

#include <QImage>
#include <QSize>
#include <QString>

/// Reads a start-screen picture (a wallpaper: any file Qt can read, the
/// format taken from its content) for showing at `target` pixels. The size
/// the file declares is checked against the picture limits before any pixel
/// memory is allocated; a JPEG larger than `target` is decoded straight at
/// `target` (pictures are stretched over the background), so a large photo
/// costs a fraction of a full decode. Other pictures come at their own size. A null
/// image when the file does not decode or is too large. Any thread.
QImage readSlidePicture(const QString &path, QSize target);
