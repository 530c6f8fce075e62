#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QIODevice;

/// The preview picture ("thumbnail.png", exact case) of the lesson package at
/// `path`; a null pixmap when the file cannot be opened, has no such entry or
/// the entry does not decode. Needs no archive context, so the file browser
/// may call it while a lesson is saved. GUI thread (it makes a QPixmap).
QPixmap readLessonThumbnail(const QString &path);

/// The same preview as a QImage, for worker threads. Only a regular file is
/// opened (a FIFO with a lesson's name never blocks). With a valid `box` a
/// preview larger than the box is scaled down to fit inside it, keeping its
/// aspect ratio; a smaller one stays as stored. Any thread.
QImage readLessonThumbnailImage(const QString &path, const QSize &box = QSize());

/// The same, reading the package from `device`, which must be open for reading;
/// the device is closed afterwards. Any thread.
QImage readLessonThumbnailImage(QIODevice *device, const QSize &box = QSize());
