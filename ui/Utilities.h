#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

/// Small shared helpers of geometry, file names and pictures. All functions
/// are free of side effects unless noted; pixmap functions run on the GUI
/// thread, the others on any thread.

/// The largest square centred in `rect` along its longer side (integer
/// halving: an odd difference leaves the result one pixel longer).
QRect centeredSquare(const QRect &rect);

/// Moves a popup of `size` at `position` into `bounds`: right and bottom are
/// checked first, then top and left, so the top-left corner wins when the
/// popup is larger than the bounds. With a `flipOffset` other than 0, a popup
/// that overflows the bottom moves above its anchor by its height plus the
/// offset instead of being pushed up to the bottom edge.
QPoint fitPopupPosition(QPoint position, const QSize &size, const QRect &bounds, int flipOffset);

/// `value` raised to `minimum`, then lowered to `maximum` (the maximum wins
/// when the two cross).
int limitToRange(int value, int minimum, int maximum);

/// |a - b| < 0.00001.
bool nearlyEqual(double a, double b);

/// The suffix of `path` in upper case: of the existing file as the file
/// system reports it, else the text after the last "." of the whole path
/// (the whole path when it has none).
QString fileSuffixUpper(const QString &path);

/// `pixmap` with every pixel whose red, green and blue each differ from
/// `source` by less than `tolerance` set to the red, green and blue of
/// `target`, keeping its alpha. A tolerance of 0 changes nothing.
QPixmap replaceColor(const QPixmap &pixmap, const QColor &source, const QColor &target,
                     int tolerance);

/// A new width x height pixmap filled with `color`.
QPixmap filledPixmap(const QColor &color, int width, int height);

/// The picture encoded in `format` (an image writer format name such as
/// "PNG"); empty when encoding failed.
QByteArray imageToBytes(const QImage &image, const char *format);
QByteArray pixmapToBytes(const QPixmap &pixmap, const char *format);

/// A path for a temporary file named `fileName` inside this process's own
/// private temporary folder (made on first use below QDir::tempPath(), readable
/// by this user only, removed at exit). Only the file-name part of `fileName`
/// is used, so names taken from downloads or archives ("../../x", "C:\\x\\y",
/// "/abs/x") cannot point anywhere else. The same name gives the same path
/// within one run. Empty when no private folder could be made.
QString tempFilePath(const QString &fileName);

/// The file-name part of a name from outside (a download, an archive entry):
/// the text after the last "/" or "\\", without control characters, never
/// "", "." or ".." (those give "file"), at most 200 characters long with its
/// suffix kept.
QString safeFileName(const QString &name);

/// A file suffix from outside (a picture's format, an address's ending, an
/// imported document's extension) when it is 1 to 10 ASCII letters or digits,
/// else empty; entry and file names take only suffixes that pass. Lower case
/// with `lowerCase`.
QString safeFileSuffix(const QString &suffix, bool lowerCase = true);
