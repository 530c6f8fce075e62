/*
 * Turns numeric date and time parts into HL7 text, checking each part's range as it is appended.
 * formatTS joins the results of formatTM and formatDT. Text is built in locals and assigned to the
 * output last, so a failure leaves the caller's string untouched.
 */
#include "hl7/HL7DateTime.h"

#include <cstdlib>

namespace HL7 {
namespace {

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

bool formatDT(QString &out, int year, int month, int day)
{
    if (year < 1000)
        return false;
    QString text = QString::number(year).rightJustified(4, QLatin1Char('0'));
    if (month != -1) {
        if (month < 1 || month > 12)
            return false;
        text += twoDigits(month);
        if (day != -1) {
            if (day < 1 || day > 31)
                return false;
            text += twoDigits(day);
        }
    }
    out = text;
    return true;
}

bool formatTM(QString &out, int hour, int minute, int second, int fraction, int zone)
{
    if (hour < 0 || hour > 23)
        return false;
    QString text = twoDigits(hour);
    // The first part given as -1 ends the time: later parts are neither checked nor written, but
    // the zone still follows.
    if (minute != -1) {
        if (minute < 0 || minute > 59)
            return false;
        text += twoDigits(minute);
        if (second != -1) {
            if (second < 0 || second > 59)
                return false;
            text += twoDigits(second);
            if (fraction != -1) {
                if (fraction < 0 || fraction > 9999)
                    return false;
                // Padding comes before trimming to keep the place value: 50 becomes "0050", then
                // ".005"; 0 trims to nothing and gets no point.
                QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
                while (digits.endsWith(QLatin1Char('0')))
                    digits.chop(1);
                if (!digits.isEmpty())
                    text += QLatin1Char('.') + digits;
            }
        }
    }
    if (zone != kNoZone) {
        // The sign is written separately because whole hours can lose it: -30 gives "-0030".
        const int magnitude = std::abs(zone);
        if (magnitude / 60 > 23)
            return false;
        text += QLatin1Char(zone >= 0 ? '+' : '-');
        text += twoDigits(magnitude / 60) + twoDigits(magnitude % 60);
    }
    out = text;
    return true;
}

bool formatTS(QString &out, int year, int month, int day, int hour, int minute, int second,
              int fraction, int zone)
{
    QString time;
    // With any time part or zone given, formatTM runs and requires a valid hour.
    if (!(hour == -1 && minute == -1 && second == -1 && fraction == -1 && zone == kNoZone)) {
        if (!formatTM(time, hour, minute, second, fraction, zone))
            return false;
    }
    QString date;
    if (!formatDT(date, year, month, day))
        return false;
    out = date + time;
    return true;
}

} // namespace HL7
