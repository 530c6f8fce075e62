#pragma once

#include <QString>

#include "hl7/HL7Object.h"

namespace HL7 {

/// A new, empty message object of the named ADT structure ("ADT_A01" ...
/// "ADT_A61", the 24 structures of the family), owned by the caller; null for
/// any other text. The name must match exactly: no trimming, no case folding,
/// and "ACK" gives null (the acknowledgement is made directly as HL7_24::ACK).
/// Pass MSH-9.3 of the received message. Thread-safe.
HL7Message *createMessage(const QString &structureName);

} // namespace HL7
