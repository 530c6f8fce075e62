#pragma once

class QIODevice;
class QString;

/// Byte copies between devices, used to put files into lesson packages and to
/// take entries out again. Both run on the calling thread and leave the devices
/// open (the caller owns them); neither seeks.

/// Copies `source` to `target` from the current position to the end of
/// `source`, 4096 bytes at a time. True when everything was copied (an empty
/// source copies nothing and is a success); false when a read failed or stopped
/// short of the end, or when `target` took fewer bytes than it was given.
bool copyDevice(QIODevice *source, QIODevice *target);

/// Copies the whole regular file at `path` to `target` with copyDevice. False
/// when `path` is not an existing regular file, cannot be opened for reading,
/// or the copy fails.
bool copyFileToDevice(const QString &path, QIODevice *target);
