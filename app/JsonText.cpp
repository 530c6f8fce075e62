#include "app/JsonText.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace JsonText {

namespace {

constexpr char kHex[] = "0123456789abcdef";
/// Longest number text read; QJsonDocument takes longer ones, the fast path need not.
constexpr int kMaxNumberBytes = 1024;

char *writeUnicodeEscape(char *out, ushort unit)
{
    *out++ = '\\';
    *out++ = 'u';
    *out++ = kHex[(unit >> 12) & 15];
    *out++ = kHex[(unit >> 8) & 15];
    *out++ = kHex[(unit >> 4) & 15];
    *out++ = kHex[unit & 15];
    return out;
}

// Bytes that stand for themselves in a string: printable ASCII but the quote
// and the backslash.
struct PlainBytes
{
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlain;

// The first byte at or after `at` that does not stand for itself in a string
// (or `end`). Strings are the bulk of a large lesson value: sixteen bytes are
// looked at in one step where the processor can.
const uchar *plainRunEnd(const uchar *at, const uchar *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // As signed bytes, those beyond ASCII are negative: below the space
        // as the control characters are.
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_cmplt_epi8(bytes, space));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return at + __builtin_ctz(unsigned(mask));
        at += 16;
    }
#endif
    while (at < end && kPlain.plain[*at])
        ++at;
    return at;
}

// The first byte at or after `at` that is a backslash or beyond ASCII (or
// `end`), in text already checked (no quote, no control character), with
// the bytes before it written to `out` as UTF-16 units; `out` has room for
// them, up to `outEnd`.
const uchar *copyPlainBytes(const uchar *at, const uchar *end, ushort **out, const ushort *outEnd)
{
    ushort *d = *out;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    while (end - at >= 16 && outEnd - d >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // Beyond ASCII: negative as signed bytes.
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmplt_epi8(bytes, zero));
        // All sixteen go out (there is room for them); those from the first
        // stop on are written over.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(bytes, zero));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) {
            const int plain = __builtin_ctz(unsigned(mask));
            *out = d + plain;
            return at + plain;
        }
        d += 16;
        at += 16;
    }
#endif
    while (at < end && *at < 0x80 && *at != '\\')
        *d++ = *at++;
    *out = d;
    return at;
}

// The first UTF-16 unit at or after `unit` that is not printable ASCII other
// than the quote and the backslash (or `end`), with the units before it
// written to `out` as their bytes; `out` has room for a byte a unit up to
// `end` and for eight bytes more.
const ushort *copyPlainUnits(const ushort *unit, const ushort *end, char **out)
{
    char *d = *out;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i ascii = _mm_set1_epi16(0x7f);
    while (end - unit >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(unit));
        // As signed numbers, units from 0x8000 on are negative: below the
        // space as the control characters are.
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)),
                         _mm_or_si128(_mm_cmplt_epi16(units, space), _mm_cmpgt_epi16(units, ascii)));
        // All eight go out; those from the first stop on are written over.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(units, units));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) {
            const int plain = __builtin_ctz(unsigned(mask)) / 2;
            *out = d + plain;
            return unit + plain;
        }
        d += 8;
        unit += 8;
    }
#endif
    while (unit < end && *unit < 0x80 && kPlain.plain[*unit])
        *d++ = char(*unit++);
    *out = d;
    return unit;
}

// The length of the well-formed UTF-8 sequence of a character beyond ASCII
// at `at`, 0 when it is none (overlong forms, surrogates, beyond U+10FFFF).
int utf8Length(const uchar *at, const uchar *end)
{
    const uchar lead = at[0];
    const auto tail = [&](int k, uchar low = 0x80, uchar high = 0xbf) {
        return at + k < end && at[k] >= low && at[k] <= high;
    };
    if (lead >= 0xc2 && lead <= 0xdf)
        return tail(1) ? 2 : 0;
    if (lead == 0xe0)
        return tail(1, 0xa0) && tail(2) ? 3 : 0;
    if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef)
        return tail(1) && tail(2) ? 3 : 0;
    if (lead == 0xed)
        return tail(1, 0x80, 0x9f) && tail(2) ? 3 : 0;
    if (lead == 0xf0)
        return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
    if (lead >= 0xf1 && lead <= 0xf3)
        return tail(1) && tail(2) && tail(3) ? 4 : 0;
    if (lead == 0xf4)
        return tail(1, 0x80, 0x8f) && tail(2) && tail(3) ? 4 : 0;
    return 0;
}

bool hexUnit(const char *at, ushort *unit)
{
    ushort value = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = at[k];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = ushort(value << 4 | digit);
    }
    *unit = value;
    return true;
}

} // namespace

void appendString(QByteArray &out, const QString &text)
{
    const ushort *unit = reinterpret_cast<const ushort *>(text.constData());
    const ushort *const end = unit + text.size();
    // Written in pieces, each into room for its worst case (six bytes a
    // unit), so that a long text never needs six times its size at once.
    // The quotes go into the room of the first and the last piece.
    constexpr int kPiece = 4096;
    int size = out.size();
    bool first = true;
    do {
        const ushort *const pieceEnd = end - unit > kPiece ? unit + kPiece : end;
        out.resize(size + 6 * int(pieceEnd - unit) + 2);
        char *const begin = out.data() + size;
        char *d = begin;
        if (first)
            *d++ = '"';
        first = false;
        while (unit < pieceEnd) {
            unit = copyPlainUnits(unit, pieceEnd, &d);
            if (unit == pieceEnd)
                break;
            const ushort u = *unit++;
            if (u < 0x80) {
                *d++ = '\\';
                switch (u) {
                case '"': *d++ = '"'; break;
                case '\\': *d++ = '\\'; break;
                case '\b': *d++ = 'b'; break;
                case '\f': *d++ = 'f'; break;
                case '\n': *d++ = 'n'; break;
                case '\r': *d++ = 'r'; break;
                case '\t': *d++ = 't'; break;
                default: d = writeUnicodeEscape(d - 1, u); break;
                }
            } else if (u < 0x800) {
                *d++ = char(0xc0 | u >> 6);
                *d++ = char(0x80 | (u & 0x3f));
            } else if (u >= 0xd800 && u <= 0xdfff) {
                // A pair split by the piece's end is read whole: the room
                // left for the unit after it covers its bytes.
                if (u <= 0xdbff && unit < end && *unit >= 0xdc00 && *unit <= 0xdfff) {
                    const uint code = 0x10000 + ((uint(u) - 0xd800) << 10) + (uint(*unit++) - 0xdc00);
                    *d++ = char(0xf0 | code >> 18);
                    *d++ = char(0x80 | ((code >> 12) & 0x3f));
                    *d++ = char(0x80 | ((code >> 6) & 0x3f));
                    *d++ = char(0x80 | (code & 0x3f));
                } else {
                    d = writeUnicodeEscape(d, u);
                }
            } else {
                *d++ = char(0xe0 | u >> 12);
                *d++ = char(0x80 | ((u >> 6) & 0x3f));
                *d++ = char(0x80 | (u & 0x3f));
            }
        }
        if (unit >= end)
            *d++ = '"';
        size += int(d - begin);
    } while (unit < end);
    out.resize(size);
}

Reader::Reader(const char *begin, const char *end, int depth)
    : m_at(begin)
    , m_end(end)
    , m_depth(depth)
{
    if (depth < 0 || depth > kMaxDepth || end < begin)
        m_failed = true;
}

inline void Reader::skipSpace()
{
    // Compact text has none: one look at the next byte.
    while (m_at < m_end && uchar(*m_at) <= ' ' && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
        ++m_at;
}

Reader::Kind Reader::peek()
{
    if (m_failed)
        return Kind::None;
    skipSpace();
    if (m_at >= m_end)
        return Kind::None;
    switch (*m_at) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't': return Kind::True;
    case 'f': return Kind::False;
    case 'n': return Kind::Null;
    default: break;
    }
    return (*m_at == '-' || (*m_at >= '0' && *m_at <= '9')) ? Kind::Number : Kind::None;
}

bool Reader::enter(char open)
{
    if (peek() == Kind::None || *m_at != open || m_depth >= kMaxDepth) {
        m_failed = true;
        return false;
    }
    ++m_at;
    ++m_depth;
    m_frames.append({open == '{', true});
    return true;
}

bool Reader::enterObject()
{
    return enter('{');
}

bool Reader::enterArray()
{
    return enter('[');
}

// At a member or element boundary of the innermost container: true when a
// member or element follows (its comma consumed), false at the end (the
// container closed) or on a fault.
bool Reader::closeOrContinue(bool object, char close)
{
    if (m_failed || m_frames.isEmpty() || m_frames.last().object != object) {
        m_failed = true;
        return false;
    }
    skipSpace();
    if (m_at >= m_end) {
        m_failed = true;
        return false;
    }
    Frame &frame = m_frames.last();
    if (*m_at == close) {
        ++m_at;
        --m_depth;
        m_frames.removeLast();
        return false;
    }
    if (frame.first) {
        frame.first = false;
        return true;
    }
    if (*m_at != ',') {
        m_failed = true;
        return false;
    }
    ++m_at;
    return true;
}

bool Reader::nextKey(Key *key)
{
    *key = Key();
    if (!closeOrContinue(true, '}'))
        return false;
    skipSpace();
    if (m_at >= m_end || *m_at != '"' || !scanBytes(key, false)) {
        m_failed = true;
        return false;
    }
    skipSpace();
    if (m_at >= m_end || *m_at != ':') {
        *key = Key();
        m_failed = true;
        return false;
    }
    ++m_at;
    return true;
}

bool Reader::nextElement()
{
    return closeOrContinue(false, ']');
}

bool Reader::readStringBytes(Key *bytes)
{
    *bytes = Key();
    if (peek() != Kind::String) {
        m_failed = true;
        return false;
    }
    return scanBytes(bytes, true);
}

bool Reader::scanBytes(Key *key, bool asValue)
{
    // Most keys and ids are plain ASCII: a view of the text itself.
    const char *start = m_at + 1;
    const char *at = reinterpret_cast<const char *>(
        plainRunEnd(reinterpret_cast<const uchar *>(start), reinterpret_cast<const uchar *>(m_end)));
    if (at < m_end && *at == '"') {
        if (at - start > kMaxStringBytes) {
            m_failed = true;
            return false;
        }
        key->data = start;
        key->size = int(at - start);
        m_at = at + 1;
        return true;
    }
    // Beyond ASCII or escaped: checked whole first. Without an escape the
    // text's own bytes are the string's UTF-8 (QJsonDocument compares keys
    // by them); a value loses a leading U+FEFF, as QString::fromUtf8 drops
    // it.
    const char *const quote = m_at;
    bool escaped = false;
    if (!scanString(nullptr, nullptr, &escaped))
        return false;
    if (!escaped) {
        const char *const close = m_at - 1;
        if (asValue && close - start >= 3 && std::memcmp(start, "\xef\xbb\xbf", 3) == 0)
            start += 3;
        key->data = start;
        key->size = int(close - start);
        return true;
    }
    // Decoded into the reader's buffer: the text was checked, so this reads.
    const char *const after = m_at;
    m_at = quote;
    QString text;
    scanString(&text);
    m_at = after;
    m_keyBuffer = text.toUtf8();
    key->data = m_keyBuffer.constData();
    key->size = m_keyBuffer.size();
    return true;
}

bool Reader::scanString(QString *text, Strings *strings, bool *escapedOut)
{
    // m_at stands on the opening quote. The text is checked first (and the
    // units it decodes to counted); then a string without escape goes
    // through QString::fromUtf8, one with escapes is decoded here in one
    // pass, into a string of just its size.
    const uchar *const start = reinterpret_cast<const uchar *>(m_at) + 1;
    const uchar *const end = reinterpret_cast<const uchar *>(m_end);
    const uchar *at = start;
    bool escaped = false;
    // How many UTF-16 units fewer than bytes the string decodes to.
    int fewerUnits = 0;
    for (;;) {
        at = plainRunEnd(at, end);
        if (at >= end || at - start > kMaxStringBytes || *at < 0x20) {
            m_failed = true;
            return false;
        }
        if (*at == '"')
            break;
        if (*at >= 0x80) {
            const int length = utf8Length(at, end);
            if (length == 0) {
                m_failed = true;
                return false;
            }
            at += length;
            fewerUnits += length == 4 ? 2 : length - 1;
            continue;
        }
        // A backslash.
        escaped = true;
        if (at + 1 >= end) {
            m_failed = true;
            return false;
        }
        switch (at[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            at += 2;
            fewerUnits += 1;
            break;
        case 'u': {
            ushort unit = 0;
            if (end - at < 6 || !hexUnit(reinterpret_cast<const char *>(at) + 2, &unit)) {
                m_failed = true;
                return false;
            }
            if (unit >= 0xd800 && unit <= 0xdfff) {
                // Only a whole pair: a lone surrogate is left to QJsonDocument.
                ushort low = 0;
                if (unit > 0xdbff || end - at < 12 || at[6] != '\\' || at[7] != 'u'
                    || !hexUnit(reinterpret_cast<const char *>(at) + 8, &low) || low < 0xdc00 || low > 0xdfff) {
                    m_failed = true;
                    return false;
                }
                at += 12;
                fewerUnits += 10;
            } else {
                at += 6;
                fewerUnits += 5;
            }
            break;
        }
        default:
            m_failed = true;
            return false;
        }
    }
    m_at = reinterpret_cast<const char *>(at) + 1;
    if (escapedOut)
        *escapedOut = escaped;
    if (!text)
        return true;
    if (at == start) {
        // Qt's one empty string, which takes no memory of its own.
        *text = QString(QLatin1String(""));
        return true;
    }
    const Strings::Text raw{reinterpret_cast<const char *>(start), int(at - start)};
    if (strings) {
        const auto known = strings->m_known.constFind(raw);
        if (known != strings->m_known.constEnd()) {
            *text = known.value();
            return true;
        }
    }
    if (!escaped) {
        *text = QString::fromUtf8(raw.data, raw.size);
    } else {
        QString decoded(int(at - start) - fewerUnits, Qt::Uninitialized);
        ushort *out = reinterpret_cast<ushort *>(decoded.data());
        ushort *const first = out;
        const ushort *const last = first + decoded.size();
        for (const uchar *c = start; c < at;) {
            c = copyPlainBytes(c, at, &out, last);
            if (c == at)
                break;
            const uchar lead = *c;
            if (lead == '\\') {
                switch (c[1]) {
                case 'b': *out++ = '\b'; break;
                case 'f': *out++ = '\f'; break;
                case 'n': *out++ = '\n'; break;
                case 'r': *out++ = '\r'; break;
                case 't': *out++ = '\t'; break;
                case 'u':
                    hexUnit(reinterpret_cast<const char *>(c) + 2, out++);
                    c += 4;
                    break;
                default: *out++ = c[1]; break;
                }
                c += 2;
            } else if (lead < 0x80) {
                *out++ = lead;
                ++c;
            } else if (lead < 0xe0) {
                *out++ = ushort((lead & 0x1f) << 6 | (c[1] & 0x3f));
                c += 2;
            } else if (lead < 0xf0) {
                *out++ = ushort((lead & 0x0f) << 12 | (c[1] & 0x3f) << 6 | (c[2] & 0x3f));
                c += 3;
            } else {
                const uint code = uint(lead & 0x07) << 18 | uint(c[1] & 0x3f) << 12 | uint(c[2] & 0x3f) << 6
                                  | uint(c[3] & 0x3f);
                *out++ = ushort(0xd800 + ((code - 0x10000) >> 10));
                *out++ = ushort(0xdc00 + ((code - 0x10000) & 0x3ff));
                c += 4;
            }
        }
        Q_ASSERT(out - first == decoded.size());
        *text = decoded;
    }
    if (strings && strings->m_known.size() < Strings::kMaxKnown)
        strings->m_known.insert(raw, *text);
    return true;
}

bool Reader::readString(QString *text)
{
    if (peek() != Kind::String) {
        m_failed = true;
        return false;
    }
    return scanString(text);
}

bool Reader::readString(QString *text, Strings *strings)
{
    if (peek() != Kind::String) {
        m_failed = true;
        return false;
    }
    return scanString(text, strings);
}

bool Reader::scanNumber(double *value)
{
    const char *const start = m_at;
    const char *at = m_at;
    const auto digits = [&] {
        const char *first = at;
        while (at < m_end && *at >= '0' && *at <= '9')
            ++at;
        return at > first;
    };
    if (at < m_end && *at == '-')
        ++at;
    if (at < m_end && *at == '0') {
        ++at;
    } else if (!digits()) {
        m_failed = true;
        return false;
    }
    if (at < m_end && *at == '.') {
        ++at;
        if (!digits()) {
            m_failed = true;
            return false;
        }
    }
    if (at < m_end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at < m_end && (*at == '+' || *at == '-'))
            ++at;
        if (!digits()) {
            m_failed = true;
            return false;
        }
    }
    // A number must be followed by something (the text's end is no place
    // for one), and its text be of a sane length.
    if (at >= m_end || at - start > kMaxNumberBytes) {
        m_failed = true;
        return false;
    }
    // Whole numbers of a few digits, the common case, need no conversion.
    const char *digitsStart = *start == '-' ? start + 1 : start;
    if (at - digitsStart <= 15 && std::all_of(digitsStart, at, [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 whole = 0;
        for (const char *c = digitsStart; c < at; ++c)
            whole = whole * 10 + (*c - '0');
        if (value)
            *value = whole == 0 ? 0.0 : double(digitsStart == start ? whole : -whole);
        m_at = at;
        return true;
    }
    bool ok = false;
    const double number = QByteArray::fromRawData(start, int(at - start)).toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        m_failed = true;
        return false;
    }
    // QJsonDocument keeps a whole number as an integer: no negative zero.
    if (value)
        *value = number == 0 ? 0.0 : number;
    m_at = at;
    return true;
}

bool Reader::readNumber(double *value)
{
    if (peek() != Kind::Number) {
        m_failed = true;
        return false;
    }
    return scanNumber(value);
}

bool Reader::expectLiteral(const char *word, int size)
{
    if (m_end - m_at < size || std::memcmp(m_at, word, size_t(size)) != 0) {
        m_failed = true;
        return false;
    }
    m_at += size;
    return true;
}

bool Reader::readBool(bool *value)
{
    const Kind kind = peek();
    if (kind == Kind::True && expectLiteral("true", 4)) {
        *value = true;
        return true;
    }
    if (kind == Kind::False && expectLiteral("false", 5)) {
        *value = false;
        return true;
    }
    m_failed = true;
    return false;
}

bool Reader::skipValue()
{
    // One pass over the value, with the closers of the containers opened in
    // it on a stack of its own: no frame, key or string is made.
    if (m_failed)
        return false;
    QVarLengthArray<char, 64> closers;
    const auto fail = [this] {
        m_failed = true;
        return false;
    };
    const auto key = [this] {
        skipSpace();
        if (m_at >= m_end || *m_at != '"' || !scanString(nullptr))
            return false;
        skipSpace();
        if (m_at >= m_end || *m_at != ':')
            return false;
        ++m_at;
        return true;
    };
    for (;;) {
        skipSpace();
        if (m_at >= m_end)
            return fail();
        const char c = *m_at;
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            if (m_depth + closers.size() >= kMaxDepth)
                return fail();
            ++m_at;
            skipSpace();
            if (m_at < m_end && *m_at == close) {
                ++m_at;
            } else {
                closers.append(close);
                if (close == '}' && !key())
                    return fail();
                continue;
            }
        } else {
            bool ok = false;
            switch (c) {
            case '"': ok = scanString(nullptr); break;
            case 't': ok = expectLiteral("true", 4); break;
            case 'f': ok = expectLiteral("false", 5); break;
            case 'n': ok = expectLiteral("null", 4); break;
            default: ok = (c == '-' || (c >= '0' && c <= '9')) && scanNumber(nullptr); break;
            }
            if (!ok)
                return fail();
        }
        // A whole value is behind: the next one in its container, or the
        // ends of the containers it closes.
        for (;;) {
            if (closers.isEmpty())
                return true;
            skipSpace();
            if (m_at >= m_end)
                return fail();
            if (*m_at == closers.last()) {
                ++m_at;
                closers.removeLast();
                continue;
            }
            if (*m_at != ',')
                return fail();
            ++m_at;
            if (closers.last() == '}' && !key())
                return fail();
            break;
        }
    }
}

bool Reader::atEnd()
{
    if (m_failed)
        return false;
    skipSpace();
    return m_at == m_end;
}

} // namespace JsonText
