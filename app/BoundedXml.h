#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class QDomDocument;

/// Reading XML that comes from outside (news feeds, whiteboard packages)
/// within bounds, so that no document can stall or exhaust the program.
///
/// Every document is judged before its content is parsed:
/// - it may hold at most Limits::maxBytes bytes;
/// - its encoding must be one we can check: UTF-8 (the default), UTF-16 or
///   UTF-32 with a byte order mark or the XML detection pattern, or a declared
///   encoding in which every ASCII character stands for itself (the ISO 8859
///   and Windows code pages, KOI8, Shift_JIS, EUC, GB and Big5 families); its
///   bytes must decode without a single invalid sequence;
/// - a document type declaration that declares any entity (general or
///   parameter, internal or external) refuses the whole document, before the
///   declaration is expanded. Documents without one, or with a declaration
///   that only names an external subset (never fetched), are read.
/// While it is read, elements may nest at most Limits::maxDepth deep and the
/// document may hold at most Limits::maxNodes nodes (elements, texts,
/// comments, instructions). Character references and the five predefined
/// entities are resolved as usual.
///
/// Element and attribute names are the qualified names as written (no
/// namespace processing). Any thread; each reader belongs to one thread.
namespace BoundedXml {

struct Limits
{
    qint64 maxBytes = 4LL * 1024 * 1024;
    int maxDepth = 256;
    qint64 maxNodes = 1000000;
};

/// Why a document was not read to its end.
enum class Refusal {
    None,
    TooLarge,         ///< more bytes than Limits::maxBytes
    BadEncoding,      ///< an encoding we do not read, or bytes invalid in it
    DeclaresEntities, ///< its document type declaration declares entities
    TooDeep,          ///< elements nested deeper than Limits::maxDepth
    TooManyNodes,     ///< more nodes than Limits::maxNodes
    NotWellFormed,    ///< not well-formed XML
};

/// A QXmlStreamReader over a whole document in memory that refuses what the
/// rules above refuse. Use readNext() (and the helpers below) instead of the
/// stream's own reading functions, then read names, attributes and texts
/// from stream().
class Reader
{
public:
    Reader(const QByteArray &data, const Limits &limits);

    /// The next token; Invalid once the document is refused or broken.
    QXmlStreamReader::TokenType readNext();
    /// Advances to the next start element within the current element; false
    /// at its end, at the end of the document or on a refusal.
    bool readNextStartElement();
    /// The text of the current element and of all elements inside it, read
    /// up to its end element. Call at a start element.
    QString readElementText();
    /// Reads up to the end of the current element. Call at a start element.
    void skipCurrentElement();

    /// True after the end of the document, a refusal or an error.
    bool atEnd() const;
    bool hasError() const { return m_refusal != Refusal::None; }
    Refusal refusal() const { return m_refusal; }
    /// Why the document was refused (English, for logs); empty while none.
    QString errorString() const { return m_error; }
    /// Depth of the current element (1 at the root element).
    int depth() const { return m_depth; }

    /// The underlying reader, for names, attributes and texts.
    const QXmlStreamReader &stream() const { return m_stream; }

private:
    void refuse(Refusal refusal, const QString &message);

    Limits m_limits;
    QXmlStreamReader m_stream;
    Refusal m_refusal = Refusal::None;
    QString m_error;
    int m_depth = 0;
    qint64 m_nodes = 0;
};

/// Reads a whole document into `document` (replacing its content): elements
/// with their attributes, texts, CDATA sections, comments and processing
/// instructions. As QDomDocument::setContent does, texts of only white space
/// outside CDATA sections are dropped. On a refusal `document` is left empty,
/// false is returned and `error` (when given) receives the reason.
bool readDocument(const QByteArray &data, const Limits &limits, QDomDocument *document, QString *error = nullptr,
                  Refusal *refusal = nullptr);

/// The document as text, decoded as the rules above demand; a null string
/// (and the refusal) when the bytes cannot be read. Exposed for the tests.
QString decodeDocument(const QByteArray &data, const Limits &limits, Refusal *refusal, QString *error);

} // namespace BoundedXml
