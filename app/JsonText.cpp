#include "app/JsonText.h"

#include <algorithm>
#include <cmath>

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
    constexpr int kPiece = 4096;
    int size = out.size();
    out.resize(size + 1);
    out.data()[size++] = '"';
    while (unit < end) {
        const ushort *const pieceEnd = end - unit > kPiece ? unit + kPiece : end;
        out.resize(size + 6 * int(pieceEnd - unit) + 1);
        char *const begin = out.data() + size;
        char *d = begin;
        while (unit < pieceEnd) {
            const ushort u = *unit++;
            if (u < 0x80) {
                if (u >= 0x20 && u != '"' && u != '\\') {
                    *d++ = char(u);
                    continue;
                }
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
        size += int(d - begin);
    }
    out.resize(size + 1);
    out.data()[size] = '"';
}

Reader::Reader(const char *begin, const char *end, int depth)
    : m_at(begin)
    , m_end(end)
    , m_depth(depth)
{
    if (depth < 0 || depth > kMaxDepth || end < begin)
        m_failed = true;
}

void Reader::skipSpace()
{
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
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
    if (!closeOrContinue(true, '}'))
        return false;
    skipSpace();
    if (m_at >= m_end || *m_at != '"' || !scanBytes(key)) {
        m_failed = true;
        return false;
    }
    skipSpace();
    if (m_at >= m_end || *m_at != ':') {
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
    if (peek() != Kind::String) {
        m_failed = true;
        return false;
    }
    return scanBytes(bytes);
}

bool Reader::scanBytes(Key *key)
{
    // Most keys and ids are plain ASCII: a view of the text itself.
    const char *start = m_at + 1;
    const char *at = start;
    while (at < m_end && kPlain.plain[uchar(*at)])
        ++at;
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
    QString text;
    if (!scanString(&text))
        return false;
    m_keyBuffer = text.toUtf8();
    key->data = m_keyBuffer.constData();
    key->size = m_keyBuffer.size();
    return true;
}

bool Reader::scanString(QString *text)
{
    // m_at stands on the opening quote. The text is checked first; then a
    // string without escape goes through QString::fromUtf8, one with escapes
    // is decoded here in one pass.
    const uchar *const start = reinterpret_cast<const uchar *>(m_at) + 1;
    const uchar *const end = reinterpret_cast<const uchar *>(m_end);
    const uchar *at = start;
    bool escaped = false;
    for (;;) {
        while (at < end && kPlain.plain[*at])
            ++at;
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
            } else {
                at += 6;
            }
            break;
        }
        default:
            m_failed = true;
            return false;
        }
    }
    if (text && !escaped) {
        *text = QString::fromUtf8(reinterpret_cast<const char *>(start), int(at - start));
    } else if (text) {
        // Never more UTF-16 units than bytes.
        QString decoded(int(at - start), Qt::Uninitialized);
        ushort *out = reinterpret_cast<ushort *>(decoded.data());
        ushort *const first = out;
        for (const uchar *c = start; c < at;) {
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
        decoded.resize(int(out - first));
        *text = decoded;
    }
    m_at = reinterpret_cast<const char *>(at) + 1;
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
    const int base = m_frames.size();
    do {
        switch (peek()) {
        case Kind::Object:
            enterObject();
            break;
        case Kind::Array:
            enterArray();
            break;
        case Kind::String:
            scanString(nullptr);
            break;
        case Kind::Number:
            scanNumber(nullptr);
            break;
        case Kind::True:
            expectLiteral("true", 4);
            break;
        case Kind::False:
            expectLiteral("false", 5);
            break;
        case Kind::Null:
            expectLiteral("null", 4);
            break;
        case Kind::None:
            m_failed = true;
            break;
        }
        // On to the next value inside the containers opened here, closing
        // those that end.
        while (!m_failed && m_frames.size() > base) {
            Key key;
            if (m_frames.last().object ? nextKey(&key) : nextElement())
                break;
        }
    } while (!m_failed && m_frames.size() > base);
    return !m_failed;
}

bool Reader::atEnd()
{
    if (m_failed)
        return false;
    skipSpace();
    return m_at == m_end;
}

} // namespace JsonText
