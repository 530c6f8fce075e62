#pragma once

// The general acknowledgement (ACK) that the HL7 listener answers every
// message with, and the read-only MSH field access it needs.
//
// The ACK's MSH echoes the received message: MSH-5 is the sender's MSH-3.1,
// MSH-9 is "ACK", the received trigger event and "ACK", MSH-10 and MSA-2 both
// carry the received control ID (senders match answers on MSA-2), MSH-11 the
// received processing ID ("P" when none came). MSA-1 is AA, AE or AR; MSA-3
// holds a short error text for AE and AR.
//
// Thread: pure functions, any thread.

#include <QDateTime>
#include <QString>

namespace HL7 {

struct HL7Object;

/// Text of component `component` (0-based) of field `field` (0-based: MSH-1 is
/// field 0) in the first occurrence of `segment`; empty when absent. Changes
/// nothing in the tree.
QString componentText(const HL7Object *segment, int field, int component = 0);

/// Longest part of a received field (control ID, message structure) that
/// goes into a log line.
constexpr int kLoggedFieldLength = 64;
/// A received field as log lines show it: at most
/// kLoggedFieldLength characters (a cut one ends in "..."), control
/// characters replaced by '?', so a sender cannot write long or forged lines.
QString loggableField(const QString &text);

/// What the acknowledgement echoes of the received message.
struct AckRequest
{
    QString sendingApplication; ///< received MSH-3.1
    QString triggerEvent;       ///< received MSH-9.2
    QString controlId;          ///< received MSH-10
    QString processingId;       ///< received MSH-11.1; "P" when empty
};

/// The acknowledgement text, segments joined by one CR, none after the last.
/// `code` is "AA", "AE" or "AR"; `errorText` goes to MSA-3 (empty for AA);
/// `timestamp` is the MSH-7 text.
QString acknowledgementText(const AckRequest &request, const QString &code,
                            const QString &errorText, const QString &timestamp);

/// HL7 TS text of a moment with its zone offset: UTC with "+0000".
/// Milliseconds give the fraction (.5 for 500, none for 0).
QString timestampText(const QDateTime &time);
/// timestampText() of the current time.
QString timestampFromSystemTime();

} // namespace HL7
