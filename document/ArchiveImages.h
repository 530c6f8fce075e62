#pragma once

#include <QJsonValue>
#include <QPixmap>
#include <QString>

#include <memory>

class ArchiveContext;
class KeptEntry;

/// Picture entries of the lesson package being saved or opened, through the
/// ArchiveContext of that save or load. They run on its thread (a background
/// save runs on the save worker's thread).

/// Writes `picture` as the PNG entry "image<N>.png" of the lesson being saved,
/// N being the context's imageEntryCount, which then counts on; returns the
/// entry name for the shape's or page's JSON. A null picture still gets its
/// (empty) entry. When the entry cannot be written the save is marked failed
/// (ArchiveContext::fail); with no save (`archive` null or reading) nothing is
/// written and the result is empty.
QString writeArchiveImage(ArchiveContext *archive, const QPixmap &picture);

/// Reads the PNG entry named by the string `name` from the lesson being opened
/// into `picture`. `picture` becomes null when `archive` is no load, the entry
/// is missing, too large, damaged or does not decode as a PNG picture.
void readArchiveImage(const ArchiveContext *archive, QPixmap &picture, const QJsonValue &name);

/// The same for a picture whose entry the reader may refuse (too large,
/// damaged, a zip bomb, no picture): `kept` gets what the package holds of
/// a refused entry (null after a read that succeeded), and a save of a null
/// picture with a kept entry copies that entry's bytes unchanged, under its
/// own suffix, so that a save never drops a picture the lesson had. `why`,
/// when given, gets the reason of a refusal in a sentence for the teacher
/// (ArchiveContext::noteUnshown), and stays empty otherwise.
void readArchiveImage(const ArchiveContext *archive, QPixmap &picture, const QJsonValue &name,
                      std::shared_ptr<KeptEntry> *kept, QString *why = nullptr);
QString writeArchiveImage(ArchiveContext *archive, const QPixmap &picture, const std::shared_ptr<KeptEntry> &kept);
