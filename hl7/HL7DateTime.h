#pragma once

#include <QString>

namespace HL7 {

// HL7 date and time text. All numbers are int; -1 means "not given" for month,
// day, minute, second and fraction; the fraction is in ten-thousandths of a
// second; the zone is an offset from UTC in minutes, positive east of UTC, and
// kNoZone means no zone. Each function writes `out` only when it returns true.

constexpr int kNoZone = 9999;

/// YYYY[MM[DD]]; false for a year below 1000 or a month/day out of range.
bool formatDT(QString &out, int year, int month, int day);
/// HH[MM[SS[.SSSS]]][+/-ZZZZ]; trailing zeros of the fraction are dropped.
bool formatTM(QString &out, int hour, int minute, int second, int fraction, int zone);
/// Date followed by time; the time part is left out when nothing of it is given.
bool formatTS(QString &out, int year, int month, int day, int hour, int minute, int second,
              int fraction, int zone);

} // namespace HL7
