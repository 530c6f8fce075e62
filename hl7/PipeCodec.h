#pragma once

// The pipe codec: HL7 v2 text in the vertical-bar encoding to object trees of
// hl7/HL7Object.h and back.
//
// Reading (pipeToMsg) follows the order of the message structure: each segment
// line goes to the position of the structure that the lines so far lead to
// (see SegmentPlacer), so repeated segments and groups keep every line. Lines
// of segment types that the structure lacks (Z-segments and others) are
// skipped; fields and components beyond the definition of their segment or
// type are dropped. The separators are those that the MSH line declares
// (MSH-1 and MSH-2); the escape sequences \F\ \S\ \T\ \R\ \E\ are decoded in
// component values and in field values that hold no separators, and written
// again for every value set by code. A field-level value whose text holds
// separators (OBX.5 of a coded observation, a repeating IS field) is kept as
// received and written back unchanged.
//
// Every error throws HL7Exception with a fixed text (see the functions); a
// partly filled tree is left for the caller to destroy.
//
// How text is read (quote stripping, lenient types) is a ParseOptions value
// given to each reading call; the defaults read text as it stands.
//
// Thread: no state of its own; runs on the caller's thread.

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "hl7/Delimiter.h"
#include "hl7/HL7Object.h"
#include "hl7/HL7_24.h"
#include "hl7/ParseOptions.h"

namespace HL7 {

/// Cuts `text` at every `c` into `parts` and returns their number. An empty
/// text gives 0 and leaves `parts` untouched. A part that starts with LF loses
/// it (CR LF reads like CR); with quote stripping in `options`, a part enclosed
/// in double quotes loses them.
int splitString(const QString &text, QChar c, QStringList &parts,
                const ParseOptions &options = ParseOptions());

/// Writes a whole message (exactly one storage) into `out`, which is cleared
/// first; segments are separated by single CRs, none after the last. The
/// separators are those of the message's MSH-1 and MSH-2 when they are set.
void msgToPipe(const HL7Object *message, QString &out);
/// Appends every occurrence of a group.
void groupToPipe(const HL7Object *group, QString &out, const Delimiter &d = Delimiter());
/// Appends every occurrence of a segment, one line each, up to its last
/// present field. An MSH writes with the separators of its own MSH-1/MSH-2.
void segToPipe(const HL7Object *segment, QString &out, const Delimiter &d = Delimiter());
/// Appends a composite; `d` is the delimiter of the level at which it sits
/// (level 1 for a field).
void dataToPipe(const HL7Object *data, QString &out, Delimiter d);
/// Appends the occurrences of a data element joined by the repetition character.
void dataelementToPipe(const HL7Object *element, QString &out,
                       const Delimiter &d = Delimiter());

/// A new stand-alone MSH filled from the first segment line of the text, or
/// null when every line is empty. Throws when that line is not an MSH.
std::unique_ptr<HL7_24::MSH> pipeToMSH(const QString &text,
                                       const ParseOptions &options = ParseOptions());
/// The same on received bytes, decoded once by decodeMessageText().
std::unique_ptr<HL7_24::MSH> pipeToMSH(const QByteArray &bytes,
                                       const ParseOptions &options = ParseOptions());

/// Clears `message` (a message object, e.g. from createMessage) and fills it
/// from the text. The message gets one storage holding the segments and groups
/// that were received; children that were not received stay absent (null from
/// getObject; getObjectSafe and findSegment make them on demand).
void pipeToMsg(HL7Object *message, const QString &text,
               const ParseOptions &options = ParseOptions());
/// The same on received bytes, decoded once by decodeMessageText().
void pipeToMsg(HL7Object *message, const QByteArray &bytes,
               const ParseOptions &options = ParseOptions());

/// Fills one new occurrence of a segment from the fields of one line; the first
/// field is the segment name. Outside lenient mode (always on for MSH), more
/// fields than defined is an error.
void pipeToSegment(HL7Object *segment, const QStringList &fields, bool lenient,
                   const Delimiter &d = Delimiter(),
                   const ParseOptions &options = ParseOptions());
/// Fills a composite field or component from its text; `d` is at the level of
/// its components (2 for a field). `repetitionPart` marks one repetition of a
/// repeating field. Outside lenient mode, more components than defined is an
/// error unless the type name is one of the options' lenient types.
void pipeToData(HL7Object *object, const QString &text, Delimiter d, bool repetitionPart,
                bool lenient = false, const ParseOptions &options = ParseOptions());

} // namespace HL7
