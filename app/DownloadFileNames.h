#pragma once

#include <QString>

/// Numbered file names in the downloads folder (downloadsPath()), for
/// downloaded and converted documents. Any thread (one mutex guards them).

/// prefix + (highest number found after `prefix` among the downloads folder's
/// files with suffix `extension`, plus 1) + "." + extension; with `reserve`
/// the (empty) file is created so that no other caller takes the name. The
/// folder is made first when it is missing. `prefix` and `extension` are the
/// caller's own constants (letters and digits). Empty when the folder cannot
/// be made or the file cannot be created.
QString nextDownloadFileName(const QString &prefix, const QString &extension, bool reserve);
/// The same for "pdf".
QString nextPdfFileName(const QString &prefix, bool reserve);
