#pragma once

#include <QByteArray>
#include <QString>

namespace HL7 {

/// Decodes the bytes of one HL7 message once, as a whole: by the character set
/// that MSH-18 names when it is given and known ("UNICODE UTF-8", "8859/1",
/// "8859/15", "ASCII", ...), else as UTF-8 when the bytes are valid UTF-8, else
/// as Latin-1. Thread-safe.
QString decodeMessageText(const QByteArray &bytes);

/// Encodes message text for sending: by the character set that its MSH-18 names
/// when given and known, else as UTF-8. Thread-safe.
QByteArray encodeMessageText(const QString &text);

/// The first repetition of MSH-18 of the text's first MSH line, or empty.
QString messageCharacterSet(const QString &text);

} // namespace HL7
