#pragma once

#include <QSet>
#include <QString>

namespace HL7 {

/// How one parse reads HL7 text. Every reading call of the pipe codec takes
/// its options; the codec keeps no process-wide switches, so one caller's
/// choice (the listener's quote stripping, for instance) never changes how
/// another caller's text is read.
///
/// Thread: a value; copy it or share it read-only between threads.
struct ParseOptions
{
    /// Remove enclosing double quotes from every part, so that `""` (HL7's
    /// explicit empty value) reads as the empty text and `"Roe"` as Roe. Off
    /// by default: the quotes are then part of the value.
    bool stripEnclosingQuotes = false;
    /// Composite types that may be given more components than they define when
    /// a value is filled strictly (pipeToData outside lenient mode); the extra
    /// components are dropped.
    QSet<QString> lenientTypeNames;

    bool isLenientType(const QString &typeName) const { return lenientTypeNames.contains(typeName); }
};

} // namespace HL7
