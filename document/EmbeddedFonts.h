#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class ArchiveContext;
class QFont;
class QTextDocument;
class QuaZip;

/// The font files that travel inside a lesson package.
///
/// While a lesson is saved, text shapes register every font their text uses
/// (registerDocumentFont); at the end of the save writeEmbeddedFonts stores the
/// file of each font that is not a standard family as "fonts/<name>", and the
/// list "fonts/family_files.json" (family -> file names). When a lesson is
/// opened, openArchiveForReading installs, straight from memory, the families
/// that this computer lacks; they stay installed until the process ends, and
/// their bytes are kept so that saving the lesson again embeds them again even
/// though no font file on this computer backs them.
///
/// Everything here works on the ArchiveContext of the save or load it is
/// given (nothing happens for null or for the other mode). Saving may run on
/// the save worker's thread; installing fonts happens only on the GUI thread.

/// Largest font entry that is embedded or installed, bytes (uncompressed).
inline constexpr qint64 kMaxEmbeddedFontSize = 64LL * 1024 * 1024;
/// Largest sum of the font entries that one lesson installs, bytes.
inline constexpr qint64 kMaxEmbeddedFontsTotal = 256LL * 1024 * 1024;

/// Notes that the text of the lesson being saved uses `font` (equal fonts are
/// kept once). Nothing happens when no save runs.
void registerDocumentFont(ArchiveContext *archive, const QFont &font);

/// Registers every font that the text of `document` uses: its default font
/// and the font of each run of text (formats resolved against the default).
void registerTextDocumentFonts(ArchiveContext *archive, const QTextDocument &document);

/// Ends a save: writes the font entries and "fonts/family_files.json" (always,
/// an empty object when nothing was embedded) into the lesson being saved and
/// empties the registered fonts. A font file that cannot be read is left out;
/// an entry that cannot be written marks the save failed.
void writeEmbeddedFonts(ArchiveContext *archive);

/// Begins a load: makes `zip` the archive of the load `archive` and installs
/// the embedded families that the font database does not know yet. Entries
/// that are missing, damaged, too large or have unusable names are skipped.
void openArchiveForReading(ArchiveContext *archive, QuaZip *zip);

/// Ends a load: the archive of the load `archive` is cleared.
void closeArchiveForReading(ArchiveContext *archive);

/// One font file installed from a lesson: its entry name under "fonts/" and
/// its bytes.
struct InstalledLessonFont {
    QString fileName;
    QByteArray data;
};

/// The files installed from lessons in this process for `family` (exact name),
/// in the order they were installed; empty when none.
QList<InstalledLessonFont> installedLessonFonts(const QString &family);
