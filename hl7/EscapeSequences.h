#pragma once

#include <QString>
#include <QStringView>

#include "hl7/Delimiter.h"

namespace HL7 {

/// Decodes the escape sequences for the separators (\F\ \S\ \T\ \R\) and the
/// escape character itself (\E\), written with the escape character of `d`.
/// Other sequences (\H\, \N\, \Xhh\, \.br\ ...) carry formatting or character
/// set meaning beyond plain text and are kept as they stand.
QString decodeEscapes(QStringView text, const Delimiter &d);

/// Appends `value` to `out` with every separator and escape character of `d`
/// written as its escape sequence.
void appendEscaped(QString &out, QStringView value, const Delimiter &d);

} // namespace HL7
