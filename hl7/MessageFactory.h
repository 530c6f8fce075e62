#pragma once

#include <QString>

#include "hl7/HL7Object.h"

namespace HL7 {

/// A new, empty message object of the named ADT structure ("ADT_A01" ...
/// "ADT_A61", the 24 structures of the family), owned by the caller; null for
/// any other text. The name must match exactly: no trimming, no case folding,
/// and "ACK" gives null (the acknowledgement is made directly as HL7_24::ACK).
/// Thread-safe.
HL7Message *createMessage(const QString &structureName);

/// The message structure that HL7 v2.4's trigger-event table (table 0354)
/// gives an ADT trigger event ("A04" gives "ADT_A01", "A03" "ADT_A03"),
/// limited to the 24 structures that createMessage makes; empty when the
/// message type is not "ADT" or no structure of the family follows (A19 is a
/// query, for instance). Exact, case-sensitive texts. Thread-safe.
QString structureOfTriggerEvent(const QString &messageType, const QString &triggerEvent);

/// The structure a received message is to be parsed into: its MSH-9.3 when
/// the header names one (taken as it stands), else structureOfTriggerEvent()
/// of MSH-9.1 and MSH-9.2, so a two-component MSH-9 from older senders
/// ("ADT^A04") is read too. Empty when none follows. Reads `msh` (a filled
/// MSH segment) without changing it.
QString messageStructureOf(const HL7Object *msh);

} // namespace HL7
