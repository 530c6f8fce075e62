#pragma once

#include <QString>

class QFile;

/// Opens the file at `path` for reading only when it is a regular file (after
/// following symbolic links), checked on the opened descriptor itself, so a
/// FIFO, a device or a socket given a picture's name can neither block the
/// caller nor feed it endless data, even when it replaces the file between a
/// check and the open. With `maxBytes` >= 0 a larger file is refused as well.
/// On success `file` (which must be closed) is open read-only and owns the
/// descriptor. False, and `file` stays closed, otherwise. Any thread.
bool openRegularFile(QFile &file, const QString &path, qint64 maxBytes = -1);
