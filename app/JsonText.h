#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVarLengthArray>

#include <cstring>

/// JSON text read and written directly, for the large parts of a lesson
/// where building QJsonObject trees costs more than the content itself.
///
/// The writer's output is byte for byte what QJsonDocument writes in its
/// compact form for the same values, so the two can stand for each other.
///
/// The reader takes strict JSON (RFC 8259) only, within bounds: nesting at
/// most kMaxDepth deep (the limit of QJsonDocument's parser, counted the same
/// way), strings of at most kMaxStringBytes, numbers that are finite. It also
/// refuses some texts that QJsonDocument reads: control characters inside
/// strings, a lone UTF-16 surrogate in a \u escape, numbers such as "1." or
/// ".5". A text that it reads reads to the same values as in QJsonDocument
/// (duplicate keys aside: the reader hands over every member, the caller
/// decides). Callers therefore use it as a fast path and let QJsonDocument
/// handle whatever it refuses. Any thread; a reader belongs to one thread.
namespace JsonText {

/// Deepest nesting of arrays and objects, the outermost one counting 1.
constexpr int kMaxDepth = 1024;
/// Longest string read, in bytes of its JSON text.
constexpr int kMaxStringBytes = 64 * 1024 * 1024;

/// Appends `text` as a JSON string, quoted and escaped as QJsonDocument
/// writes it (UTF-8; quote, backslash and control characters escaped, a lone
/// surrogate as its \u escape).
void appendString(QByteArray &out, const QString &text);

/// A key or string as a reader hands it over: the bytes of its UTF-8 form,
/// valid until the next call of the reader (an escaped one lives in the
/// reader's own buffer, which the next escaped one replaces). A call that
/// fails leaves it empty.
struct Key
{
    const char *data = nullptr;
    int size = 0;
    /// Whether the key is `literal` (plain ASCII).
    template <int N>
    bool is(const char (&literal)[N]) const
    {
        return size == N - 1 && std::memcmp(data, literal, N - 1) == 0;
    }
    /// Its characters; a leading U+FEFF stays (QString::fromUtf8 alone drops
    /// it), as QJsonObject compares keys with it.
    QString toString() const
    {
        if (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0)
            return QChar(0xfeff) + QString::fromUtf8(data, size);
        return QString::fromUtf8(data, size);
    }
};

/// One QString for each distinct string read through it, for values that
/// repeat (a ward's room numbers, the texts of a category that many records
/// share): a string read before is neither decoded nor stored again, its
/// QString is shared. It knows strings by their JSON text and keeps views of
/// it: use it only with readers of one text, and only while that text lives.
/// At most kMaxKnown strings are kept; later new ones are read as without it.
class Strings
{
public:
    static constexpr int kMaxKnown = 64 * 1024;

private:
    friend class Reader;
    struct Text
    {
        const char *data;
        int size;
        bool operator==(const Text &other) const
        {
            return size == other.size && std::memcmp(data, other.data, size_t(size)) == 0;
        }
    };
    friend uint qHash(const Text &text, uint seed) { return qHashBits(text.data, size_t(text.size), seed); }
    QHash<Text, QString> m_known;
};

/// A pull reader of one JSON text. Read a value by its kind (peek()); for an
/// object, enterObject() and then, for as long as nextKey() answers true, one
/// value per key; for an array, enterArray() and one value per true
/// nextElement(). Every refusal (malformed text, a bound, or fail() by the
/// caller for content it does not take) makes the reader failed for good:
/// all later calls answer false or Kind::None.
class Reader
{
public:
    enum class Kind { None, Object, Array, String, Number, True, False, Null };

    /// Reads [begin, end); `depth` is the nesting the text stands in, for a
    /// text cut out of a larger one.
    Reader(const char *begin, const char *end, int depth = 0);
    /// Reads `text`, which must outlive the reader.
    explicit Reader(const QByteArray &text, int depth = 0)
        : Reader(text.constData(), text.constData() + text.size(), depth)
    {
    }
    Reader(QByteArray &&text, int depth = 0) = delete;

    bool failed() const { return m_failed; }
    /// Refuses the text from here on.
    void fail() { m_failed = true; }

    /// The kind of the next value (whitespace skipped); None when failed or
    /// when no value can start here.
    Kind peek();
    /// Where the reader stands: after peek(), the first byte of the value.
    const char *position() const { return m_at; }
    /// Nesting at the reader's position.
    int depth() const { return m_depth; }

    /// Consumes the '{' or '[' of the next value.
    bool enterObject();
    bool enterArray();
    /// The next member's key, its ':' consumed; false at the object's end
    /// (consumed) or when failed. The view lasts until the next call. A key
    /// comes as QJsonObject compares it with a name: the bytes of the text
    /// when it holds no escape (a leading U+FEFF too, so "\xef\xbb\xbfname"
    /// is not "name"), the UTF-8 of what its escapes stand for otherwise.
    bool nextKey(Key *key);
    /// Whether another element follows (its separator consumed); false at the
    /// array's end (consumed) or when failed.
    bool nextElement();

    bool readString(QString *text);
    /// The same, with a string that `strings` knows shared rather than made
    /// again (and a new one made known to it).
    bool readString(QString *text, Strings *strings);
    /// A string as the bytes of its UTF-8 form, without a QString: a view of
    /// the text itself when it holds no escape. Valid until the next call.
    /// These are the bytes of the QString that readString() gives (and
    /// QJsonValue::toString()): a string without escape that begins with
    /// U+FEFF loses that one character, as in QString::fromUtf8().
    bool readStringBytes(Key *bytes);
    /// A number, as QJsonValue::toDouble() gives it.
    bool readNumber(double *value);
    bool readBool(bool *value);
    /// Passes over the next value, checking it all.
    bool skipValue();

    /// Whether nothing but whitespace is left (the text after its one value).
    bool atEnd();

private:
    void skipSpace();
    bool enter(char open);
    bool scanString(QString *text, Strings *strings = nullptr, bool *escaped = nullptr);
    bool scanBytes(Key *bytes, bool asValue);
    bool scanNumber(double *value);
    bool expectLiteral(const char *word, int size);

    const char *m_at;
    const char *m_end;
    int m_depth;
    bool m_failed = false;
    struct Frame
    {
        bool object;
        /// Whether its first member or element is still to come.
        bool first;
    };
    bool closeOrContinue(bool object, char close);
    QVarLengthArray<Frame, 32> m_frames;
    QByteArray m_keyBuffer;
};

} // namespace JsonText
