/*
 * Converts between plain values and their escaped form in message text. decodeEscapes() resolves
 * just the five codes that stand for delimiter characters, while appendEscaped() does the reverse
 * and uses keptSequenceLength() to recognise the sequences that decoding left in the value. Both
 * must be given the same delimiter set for a value to survive the round trip.
 */
#include "hl7/EscapeSequences.h"

namespace HL7 {
namespace {

// Length of the formatting or character-set sequence that starts at i, or 0:
// \H\ \N\ \.br\ \Xhh\ \Cxxyy\ \Mxxyyzz\ \Zxx\ (with the message's escape
// character). Such sequences are kept in values as they stand and written back.
qsizetype keptSequenceLength(QStringView text, qsizetype i, const Delimiter &d)
{
    const qsizetype n = text.size();
    // The shortest sequence has three characters, so two must follow the escape.
    if (i + 2 >= n)
        return 0;
    const char16_t first = text[i + 1].unicode();
    if (first == u'H' || first == u'N')
        return text[i + 2] == d.escape ? 3 : 0;
    if (first != u'.' && first != u'X' && first != u'C' && first != u'M' && first != u'Z')
        return 0;
    // The search for the closing escape stops at 40 characters in all, so a stray escape in long
    // text is not taken for an opening one.
    for (qsizetype j = i + 2; j < n && j < i + 40; ++j) {
        const QChar c = text[j];
        if (c == d.escape)
            return j - i + 1;
        // A separator before the closing escape means this is ordinary text, which the caller then
        // escapes.
        if (d.isSpecial(c))
            return 0;
    }
    return 0;
}

} // namespace

QString decodeEscapes(QStringView text, const Delimiter &d)
{
    const QChar esc = d.escape;
    if (!text.contains(esc))
        return text.toString();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // The codes handled here are one letter between two escapes: "a\S\b" becomes "a^b".
        if (c == esc && i + 2 < n && text[i + 2] == esc) {
            const char16_t code = text[i + 1].unicode();
            QChar decoded;
            switch (code) {
            case u'F': decoded = d.characters[1]; break;
            case u'S': decoded = d.characters[2]; break;
            case u'T': decoded = d.characters[3]; break;
            case u'R': decoded = d.repetition; break;
            case u'E': decoded = esc; break;
            default: break;
            }
            // An unknown code leaves decoded null, and the escape character is then copied like
            // any other.
            if (!decoded.isNull()) {
                out.append(decoded);
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

void appendEscaped(QString &out, QStringView value, const Delimiter &d)
{
    // Start of the run not yet written. For "a|b" the run "a" goes out at i = 1, then \F\, and
    // start becomes 2, which leaves "b" for the last append.
    qsizetype start = 0;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value[i];
        if (!d.isSpecial(c))
            continue;
        if (c == d.escape) {
            if (const qsizetype kept = keptSequenceLength(value, i, d)) {
                // Lands on the closing escape, which the loop then steps over; otherwise it would
                // be escaped itself. As start stays put, the sequence goes out with its run.
                i += kept - 1;
                continue;
            }
        }
        // The character is known to be special, so if no separator matches below it is the escape
        // character.
        char16_t code = u'E';
        if (c == d.characters[1])
            code = u'F';
        else if (c == d.characters[2])
            code = u'S';
        else if (c == d.characters[3])
            code = u'T';
        else if (c == d.repetition)
            code = u'R';
        out.append(value.data() + start, int(i - start));
        out.append(d.escape);
        out.append(QChar(code));
        out.append(d.escape);
        start = i + 1;
    }
    out.append(value.data() + start, int(n - start));
}

} // namespace HL7
