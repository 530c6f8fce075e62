#pragma once

#include <QPixmap>
#include <QString>

/// The preview picture ("thumbnail.png", exact case) of the lesson package at
/// `path`; a null pixmap when the file cannot be opened, has no such entry or
/// the entry does not decode. Needs no archive context, so the file browser
/// may call it while a lesson is saved. GUI thread (it makes a QPixmap).
QPixmap readLessonThumbnail(const QString &path);
