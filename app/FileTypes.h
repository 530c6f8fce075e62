#pragma once

#include <QString>
#include <QStringList>

/// Fixed file-type tables: file-name suffixes by kind, the MIME types of
/// lessons and office documents in cloud drives, and the prefixes that mark
/// a path as a file in a cloud drive. Read-only, made before main; safe to
/// read from any thread.
///
/// Every suffix is lower case without a leading dot; the four kind lists
/// have no entry in common.

extern const QStringList imageSuffixes;
extern const QStringList videoSuffixes;
extern const QStringList audioSuffixes;
extern const QStringList documentSuffixes;
/// documentSuffixes, then imageSuffixes, videoSuffixes and audioSuffixes.
extern const QStringList mediaSuffixes;

extern const QString lessonMimeType;
extern const QString pdfMimeType;
extern const QString docxMimeType;
extern const QString pptxMimeType;
extern const QString xlsxMimeType;
/// pdfMimeType, docxMimeType, pptxMimeType, xlsxMimeType.
extern const QStringList officeMimeTypes;

/// A path that begins with one of these (case-sensitive) names a file in that
/// cloud drive; the rest of the path is laid out by the file browser.
extern const QString googleDrivePathPrefix;
extern const QString oneDrivePathPrefix;

/// The kind of shape a file becomes, decided by its suffix.
enum class FileKind { None, Document, Image, Video, Audio };

/// Looks the suffix (with or without leading dot, any case) up in the
/// document, picture, video and sound lists, in that order.
FileKind fileKindForSuffix(const QString &suffix);

/// The name filters "*.<suffix>" of every entry of mediaSuffixes, in order.
QStringList mediaNameFilters();
