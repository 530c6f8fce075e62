#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QUuid>

class Instrument;

/// JSON pieces that the document and its pages share in a lesson package.
namespace LessonJson {

/// A colour as its ARGB value taken as a signed 32-bit integer (opaque white
/// is -1, fully transparent 0).
QJsonValue colourToJson(const QColor &colour);
/// The reverse of colourToJson. Anything but an integer in the signed 32-bit
/// range (absent, a string, 2^40, 1.5) reads as 0: fully transparent.
QColor colourFromJson(const QJsonValue &value);

/// One object per instrument, in order: "type" = its type name, then what the
/// instrument's own save writes.
QJsonArray saveInstruments(const QList<Instrument *> &instruments);
/// Makes each element's instrument with the instrument factory, loads it and
/// appends it to `target` (which is not emptied first). Unknown types and
/// elements that are not objects are skipped. `target` owns what it gets.
void loadInstruments(const QJsonArray &array, QList<Instrument *> &target);

/// A page id in the stored form: without braces, lower case.
QString idToJson(const QUuid &id);

} // namespace LessonJson
