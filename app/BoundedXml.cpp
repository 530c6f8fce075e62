#include "app/BoundedXml.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTextCodec>

#include <vector>

namespace BoundedXml {

namespace {

bool startsWith(const QByteArray &data, const char *bytes, int size)
{
    return data.size() >= size && memcmp(data.constData(), bytes, size_t(size)) == 0;
}

/// Encodings in which every byte below 0x80 is the ASCII character it names
/// and no other byte sequence decodes to one, so that the declaration scan
/// sees the document as the parser will. Stateful encodings (UTF-7,
/// ISO-2022) and EBCDIC are not among them.
bool isAsciiTransparent(const QString &name)
{
    static const QRegularExpression accepted(
        QStringLiteral("^(utf-?8|us-ascii|ascii|iso[-_]?8859[-_]\\d{1,2}|latin-?[1-9]|l[1-9]|windows-125\\d|cp125\\d"
                       "|koi8-[ru]|shift[-_]jis|sjis|windows-31j|euc-jp|euc-kr|gb2312|gbk|gb18030|big5|big5-hkscs)$"),
        QRegularExpression::CaseInsensitiveOption);
    return accepted.match(name).hasMatch();
}

/// The encoding named by the XML declaration at the start of an
/// ASCII-compatible document; empty without one.
QString declaredEncoding(const QByteArray &data)
{
    if (!data.startsWith("<?xml"))
        return QString();
    const int end = data.indexOf("?>");
    if (end < 0 || end > 1024)
        return QString();
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(data.left(end)));
    return match.hasMatch() ? match.captured(2) : QString();
}

} // namespace

QString decodeDocument(const QByteArray &data, const Limits &limits, Refusal *refusal, QString *error)
{
    const auto refuse = [&](Refusal why, const QString &message) {
        if (refusal)
            *refusal = why;
        if (error)
            *error = message;
        return QString();
    };
    if (data.size() > limits.maxBytes)
        return refuse(Refusal::TooLarge, QStringLiteral("the document is larger than %1 bytes").arg(limits.maxBytes));

    // The byte order mark or the pattern of "<?" tells the wider encodings
    // (XML 1.0, appendix F); all others must be ASCII-compatible.
    int mib = 0;
    int skip = 0;
    if (startsWith(data, "\x00\x00\xFE\xFF", 4)) {
        mib = 1018;
        skip = 4;
    } else if (startsWith(data, "\xFF\xFE\x00\x00", 4)) {
        mib = 1019;
        skip = 4;
    } else if (startsWith(data, "\xFE\xFF", 2)) {
        mib = 1013;
        skip = 2;
    } else if (startsWith(data, "\xFF\xFE", 2)) {
        mib = 1014;
        skip = 2;
    } else if (startsWith(data, "\xEF\xBB\xBF", 3)) {
        mib = 106;
        skip = 3;
    } else if (startsWith(data, "\x00\x00\x00\x3C", 4)) {
        mib = 1018;
    } else if (startsWith(data, "\x3C\x00\x00\x00", 4)) {
        mib = 1019;
    } else if (startsWith(data, "\x00\x3C\x00\x3F", 4)) {
        mib = 1013;
    } else if (startsWith(data, "\x3C\x00\x3F\x00", 4)) {
        mib = 1014;
    }

    QTextCodec *codec = nullptr;
    if (mib != 0) {
        codec = QTextCodec::codecForMib(mib);
    } else {
        const QString name = declaredEncoding(data);
        if (name.isEmpty()) {
            codec = QTextCodec::codecForMib(106);
        } else {
            if (!isAsciiTransparent(name))
                return refuse(Refusal::BadEncoding, QStringLiteral("the encoding %1 is not read").arg(name));
            codec = QTextCodec::codecForName(name.toLatin1());
        }
    }
    if (!codec)
        return refuse(Refusal::BadEncoding, QStringLiteral("the document's encoding is not available"));

    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(data.constData() + skip, data.size() - skip, &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return refuse(Refusal::BadEncoding,
                      QStringLiteral("the document holds bytes that are not valid %1").arg(QString::fromLatin1(codec->name())));

    // Entities are declared in the document type declaration, which comes
    // before the root element: a declaration after "<!DOCTYPE" refuses the
    // document before the parser expands anything (parameter entities are
    // expanded while the declaration itself is read).
    const int entity = text.indexOf(QLatin1String("<!ENTITY"));
    if (entity >= 0 && text.lastIndexOf(QLatin1String("<!DOCTYPE"), entity) >= 0)
        return refuse(Refusal::DeclaresEntities, QStringLiteral("the document declares entities"));
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

Reader::Reader(const QByteArray &data, const Limits &limits)
    : m_limits(limits)
{
    QString error;
    Refusal refusal = Refusal::None;
    const QString text = decodeDocument(data, limits, &refusal, &error);
    if (refusal != Refusal::None) {
        refuse(refusal, error);
        return;
    }
    // The reader keeps its own copy (as UTF-8, the declared encoding ignored).
    m_stream.addData(text);
    m_stream.setNamespaceProcessing(false);
}

void Reader::refuse(Refusal refusal, const QString &message)
{
    if (m_refusal != Refusal::None)
        return;
    m_refusal = refusal;
    m_error = message;
    m_stream.clear();
}

bool Reader::atEnd() const
{
    return m_refusal != Refusal::None || m_stream.atEnd();
}

QXmlStreamReader::TokenType Reader::readNext()
{
    if (m_refusal != Refusal::None)
        return QXmlStreamReader::Invalid;
    const QXmlStreamReader::TokenType token = m_stream.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        if (m_stream.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            refuse(Refusal::NotWellFormed, QStringLiteral("the document ends too early"));
        else
            refuse(Refusal::NotWellFormed,
                   QStringLiteral("line %1: %2").arg(m_stream.lineNumber()).arg(m_stream.errorString()));
        return QXmlStreamReader::Invalid;
    case QXmlStreamReader::DTD:
        if (!m_stream.entityDeclarations().isEmpty()) {
            refuse(Refusal::DeclaresEntities, QStringLiteral("the document declares entities"));
            return QXmlStreamReader::Invalid;
        }
        break;
    case QXmlStreamReader::EntityReference:
        refuse(Refusal::NotWellFormed, QStringLiteral("the document refers to an unknown entity"));
        return QXmlStreamReader::Invalid;
    case QXmlStreamReader::StartElement:
        if (++m_depth > m_limits.maxDepth) {
            refuse(Refusal::TooDeep, QStringLiteral("elements nest deeper than %1").arg(m_limits.maxDepth));
            return QXmlStreamReader::Invalid;
        }
        break;
    case QXmlStreamReader::EndElement:
        --m_depth;
        break;
    default:
        break;
    }
    if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::Characters
        || token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction) {
        if (++m_nodes > m_limits.maxNodes) {
            refuse(Refusal::TooManyNodes, QStringLiteral("the document holds more than %1 nodes").arg(m_limits.maxNodes));
            return QXmlStreamReader::Invalid;
        }
    }
    return token;
}

bool Reader::readNextStartElement()
{
    while (!atEnd()) {
        const QXmlStreamReader::TokenType token = readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid)
            return false;
    }
    return false;
}

QString Reader::readElementText()
{
    QString text;
    if (m_stream.tokenType() != QXmlStreamReader::StartElement)
        return text;
    const int depth = m_depth;
    while (!atEnd()) {
        const QXmlStreamReader::TokenType token = readNext();
        if (token == QXmlStreamReader::Characters)
            text += m_stream.text();
        else if (token == QXmlStreamReader::EndElement && m_depth < depth)
            break;
        else if (token == QXmlStreamReader::Invalid)
            return QString();
    }
    return text;
}

void Reader::skipCurrentElement()
{
    if (m_stream.tokenType() != QXmlStreamReader::StartElement)
        return;
    const int depth = m_depth;
    while (!atEnd()) {
        const QXmlStreamReader::TokenType token = readNext();
        if ((token == QXmlStreamReader::EndElement && m_depth < depth) || token == QXmlStreamReader::Invalid)
            return;
    }
}

bool readDocument(const QByteArray &data, const Limits &limits, QDomDocument *document, QString *error,
                  Refusal *refusal)
{
    // A document made from a (null) type is empty but not null, as one that
    // setContent() filled.
    *document = QDomDocument(QDomDocumentType());
    Reader reader(data, limits);
    const QXmlStreamReader &stream = reader.stream();
    // The open elements, innermost last; the document itself at the bottom.
    std::vector<QDomNode> open{*document};
    bool rootSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            QDomElement element = document->createElement(stream.qualifiedName().toString());
            const QXmlStreamAttributes attributes = stream.attributes();
            for (const QXmlStreamAttribute &attribute : attributes)
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            open.back().appendChild(element);
            open.push_back(element);
            rootSeen = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (open.size() > 1)
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (open.size() < 2)
                break;
            if (stream.isCDATA())
                open.back().appendChild(document->createCDATASection(stream.text().toString()));
            else if (!stream.isWhitespace())
                open.back().appendChild(document->createTextNode(stream.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            open.back().appendChild(document->createComment(stream.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            open.back().appendChild(document->createProcessingInstruction(
                stream.processingInstructionTarget().toString(), stream.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    Refusal why = reader.refusal();
    QString message = reader.errorString();
    if (why == Refusal::None && !rootSeen) {
        why = Refusal::NotWellFormed;
        message = QStringLiteral("the document has no root element");
    }
    if (refusal)
        *refusal = why;
    if (why != Refusal::None) {
        *document = QDomDocument();
        if (error)
            *error = message;
        return false;
    }
    return true;
}

} // namespace BoundedXml
