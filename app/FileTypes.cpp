#include "app/FileTypes.h"

const QString googleDrivePathPrefix = QStringLiteral("::cloud::google::drive::");
const QString oneDrivePathPrefix = QStringLiteral("::cloud::one::drive::");

// mediaSuffixes and officeMimeTypes are built from the lists above them in
// this file, so the order of definition matters.
const QStringList imageSuffixes = {"bmp", "gif", "jpg", "jpeg", "png", "pbm",
                                   "pgm", "ppm", "xbm", "xpm", "tif"};
const QStringList videoSuffixes = {"3gp", "asf", "wmv", "avi", "flv", "f4v", "mkv", "mk3d",
                                   "mks", "mov", "mp4", "ogv", "mpg", "mpeg", "webm"};
const QStringList audioSuffixes = {"dts", "a52", "aac", "oma", "spx", "flac",
                                   "m4a", "mp1", "wav", "xm",  "ac3", "mod",
                                   "mp2", "mp3", "wma", "mka", "m4p"};
const QStringList documentSuffixes = {"pdf", "xlsx", "pptx", "docx"};
const QStringList mediaSuffixes = documentSuffixes + imageSuffixes + videoSuffixes + audioSuffixes;

const QString lessonMimeType = QStringLiteral("application/x.kelpa");
const QString pdfMimeType = QStringLiteral("application/pdf");
const QString docxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
const QString pptxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");
const QString xlsxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
const QStringList officeMimeTypes = {pdfMimeType, docxMimeType, pptxMimeType, xlsxMimeType};

FileKind fileKindForSuffix(const QString &suffix)
{
    QString s = suffix.toLower();
    if (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    if (documentSuffixes.contains(s))
        return FileKind::Document;
    if (imageSuffixes.contains(s))
        return FileKind::Image;
    if (videoSuffixes.contains(s))
        return FileKind::Video;
    if (audioSuffixes.contains(s))
        return FileKind::Audio;
    return FileKind::None;
}

QStringList mediaNameFilters()
{
    QStringList filters;
    filters.reserve(mediaSuffixes.size());
    for (const QString &s : mediaSuffixes)
        filters << QStringLiteral("*.") + s;
    return filters;
}
