/*
 * Converts whole HL7 messages between bytes and text. Both directions first look for a character
 * set in MSH-18, on the raw bytes when decoding and on the text when encoding, and share one
 * mapping from HL7 names to Qt codecs. Without a codec, decoding tries strict UTF-8 before
 * Latin-1, and encoding writes UTF-8.
 */
#include "hl7/MessageText.h"

#include <QTextCodec>

namespace HL7 {
namespace {

// MSH-18 is the 17th field after the segment name (MSH-1 is the separator).
constexpr int kCharsetField = 17;

template<class Text, class Char>
Text charsetField(const Text &text, Char cr, Char lf)
{
    int start = 0;
    while (start < text.size() && (text[start] == cr || text[start] == lf))
        ++start;
    if (text.size() < start + 4 || text[start] != 'M' || text[start + 1] != 'S'
        || text[start + 2] != 'H')
        return Text();
    const auto sep = text[start + 3];
    int field = 0;
    int fieldStart = start + 4;
    // i also takes the value text.size(), so a field closed by the end of the text is counted. The
    // first field closed is MSH-2, hence the 17th is MSH-18; a shorter line gives an empty result.
    for (int i = start + 4; i <= text.size(); ++i) {
        const bool end = i == text.size() || text[i] == cr || text[i] == lf;
        if (end || text[i] == sep) {
            if (++field == kCharsetField) {
                Text value = text.mid(fieldStart, i - fieldStart);
                // Only the first repetition names the character set of the text.
                const int tilde = value.indexOf('~');
                return tilde >= 0 ? value.left(tilde) : value;
            }
            if (end)
                break;
            fieldStart = i + 1;
        }
    }
    return Text();
}

QTextCodec *codecForCharset(const QByteArray &name)
{
    const QByteArray n = name.trimmed().toUpper();
    if (n.isEmpty())
        return nullptr;
    if (n == "UNICODE UTF-8" || n == "UTF-8")
        return QTextCodec::codecForName("UTF-8");
    // Reading ASCII as Latin-1 still gives a character for bytes above 0x7F.
    if (n == "ASCII" || n == "8859/1")
        return QTextCodec::codecForName("ISO-8859-1");
    // 8859/15 becomes ISO-8859-15: mid(5) keeps what follows the slash.
    if (n.startsWith("8859/"))
        return QTextCodec::codecForName("ISO-8859-" + n.mid(5));
    if (n == "UNICODE UTF-16" || n == "UNICODE")
        return QTextCodec::codecForName("UTF-16");
    return QTextCodec::codecForName(n);
}

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence needs extra + 1 bytes: a three-byte lead with two bytes left (2 <= 2) is cut
        // short, and p[i] below would read past the end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Smallest code point for each count of continuation bytes. C0 80 gives 0, less than 0x80,
        // and is refused as overlong.
        static const unsigned int minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

} // namespace

QString messageCharacterSet(const QString &text)
{
    return charsetField(text, QChar(u'\r'), QChar(u'\n'));
}

QString decodeMessageText(const QByteArray &bytes)
{
    const QByteArray charset = charsetField(bytes, '\r', '\n');
    if (QTextCodec *codec = codecForCharset(charset))
        return codec->toUnicode(bytes);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    // Latin-1 has a character for each byte value, so this last resort cannot fail.
    return QString::fromLatin1(bytes);
}

QByteArray encodeMessageText(const QString &text)
{
    if (QTextCodec *codec = codecForCharset(messageCharacterSet(text).toLatin1()))
        return codec->fromUnicode(text);
    return text.toUtf8();
}

} // namespace HL7
