#pragma once

#include <QImage>

class QByteArray;

/// Decodes pictures that come from outside (lesson packages, configuration
/// files) without trusting the size their header declares. Any thread.

/// Largest width or height of a picture we decode, in pixels.
inline constexpr int kMaxPictureSide = 16384;
/// Largest number of pixels of a picture we decode (256 MiB as 32-bit ARGB).
inline constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

/// The picture encoded in `bytes`, read with the decoder for `format` ("PNG",
/// ...) or, when `format` is null, with the format detected from the data. A
/// null image when nothing decodes or the declared size exceeds the limits
/// above (checked before any pixel memory is allocated).
QImage decodePictureBytes(const QByteArray &bytes, const char *format = nullptr);

class QString;

/// Why `bytes` do not show as a picture, in a sentence for the teacher: too
/// many pixels (with the sizes), or damaged or no picture at all.
QString pictureRefusal(const QByteArray &bytes);

class QIODevice;
class QSize;

/// The picture that `device` (open for reading) holds, scaled down to fit
/// inside `box` keeping its aspect ratio when it is larger; a smaller picture
/// keeps its size. An invalid `box` keeps every size. The declared size is
/// checked against the limits above before any pixel memory is allocated;
/// decoders that can (JPEG) decode straight at the reduced size. Large
/// decodes on several threads at once take turns, so that together they never
/// hold more than about 512 MiB of pixel memory. Null when nothing decodes or
/// the limits refuse it. `fullSize`, when given, receives the size the
/// picture declares (invalid when it declares none). Any thread.
QImage decodePictureToFit(QIODevice *device, const QSize &box, const char *format = nullptr,
                          QSize *fullSize = nullptr);
