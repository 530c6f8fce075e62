/*
 * Turns a zip package of SVG-like XML into pages of shapes and puts them in the open document.
 * importIwb and importNotebook open the package, read its entries within size limits and hand each
 * page element to importPage, whose convertChildren walks the elements recursively. The viewBox in
 * force, the definitions, the background ids, the nesting depth and the text styles are member
 * state, so elements must be visited in document order. Pages gather in m_pages and reach the
 * document only in finishImport. Some failures return false, others throw a QString through
 * fail(), so a caller must handle both.
 */
#include "importexport/SvgImporter.h"

#include "app/BoundedXml.h"
#include "document/ArchiveContext.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/Page.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Path.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/SvgPathData.h"
#include "shapes/ink/SvgValues.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"
#include "shapes/media/Video.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTransform>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cmath>
#include <memory>

namespace {

// Caps on what one entry of a package may expand to before it is read.
constexpr qint64 kMaxXmlEntryBytes = 64LL * 1024 * 1024;
// A single picture may take up to a quarter of the total allowed for one import; XML entries get
// the smaller limit above.
constexpr qint64 kMaxPictureEntryBytes = 256LL * 1024 * 1024;
// All entries one import reads together.
constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;
// The bundled minizip cannot take longer entry names.
constexpr int kMaxEntryNameLength = 65535;
// Groups nested deeper than this are dropped with their content rather than
// walked (each level is one frame of the walk's recursion).
constexpr int kMaxNesting = 200;
// Package XML is read within these bounds; deeper or larger documents are
// no whiteboard content (elements deeper than kMaxNesting are dropped anyway).
constexpr int kMaxXmlDepth = 1024;
constexpr qint64 kMaxXmlNodes = 2000000;

// Zero, negative, infinite and NaN sizes are all refused, so a viewBox taken from a file keeps a
// real area to divide by.
bool usableSize(double w, double h)
{
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// The byte limit equals the one readEntry is given for XML entries, so an entry that passes there
// is not refused here for its size.
BoundedXml::Limits packageXmlLimits()
{
    BoundedXml::Limits limits;
    limits.maxBytes = kMaxXmlEntryBytes;
    limits.maxDepth = kMaxXmlDepth;
    limits.maxNodes = kMaxXmlNodes;
    return limits;
}

QString attribute(const QDomElement &element, const QString &name)
{
    return element.attribute(name);
}

/// Every element named `name` under `root`, in document order.
QList<QDomElement> elementsByName(const QDomElement &root, const QString &name)
{
    QList<QDomElement> found;
    // The node list is copied into a plain list of elements, so callers can use a range-based
    // loop.
    const QDomNodeList nodes = root.elementsByTagName(name);
    found.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i)
        found.append(nodes.at(i).toElement());
    return found;
}

/// A plain number, or 0 when the text is anything else (units included).
double plainNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

/// Kinds of left-out content named one by one; the rest are counted together.
constexpr int kMaxNotImportedKinds = 20;

/// An element's name for a message, cut short when it is long.
QString shownTag(const QDomElement &element)
{
    const QString tag = element.tagName();
    // At most 40 characters and an ellipsis are shown, since the name comes from the file and may
    // be of any length.
    return tag.size() > 40 ? tag.left(40) + QChar(0x2026) : tag;
}

/// Elements that draw nothing themselves (descriptions, metadata, styling
/// and editors' own notes): leaving them out loses nothing shown.
bool showsNothing(const QString &lowerTag)
{
    static const char *const names[] = {"title", "desc", "metadata", "style", "script", "namedview"};
    for (const char *name : names) {
        // nameMatches also accepts a namespace prefix, so "sodipodi:namedview" is covered by
        // "namedview". The tag must already be in lower case.
        if (SvgImporter::nameMatches(lowerTag, QLatin1String(name)))
            return true;
    }
    return false;
}

// Drops the unit and returns the bare number. Percentages are not resolved against the viewBox
// here; readLength does that.
double svgLength(const QString &text)
{
    SvgLengthUnit unit;
    const double value = parseSvgLength(text, unit);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

bool SvgImporter::TextParagraph::sameLine(const TextParagraph &run, int *spaces) const
{
    // The gap between the end of the last run and the start of this one becomes blanks, one for
    // each full 5 units: right = 100 and x = 112 give 12 / 5 = 2.4, so 2 spaces. The count is
    // written even when the result is false.
    if (spaces)
        *spaces = int(std::trunc(std::abs(right - run.x) / 5.0));
    return std::abs(baseline - run.baseline) < 0.3;
}

// The counterpart of sameLine. The direction does not matter: a baseline further up counts as
// another line just as one further down does.
bool SvgImporter::TextParagraph::nextLine(const TextParagraph &run) const
{
    return std::abs(baseline - run.baseline) > 0.3;
}

SvgImporter::SvgImporter(Document *document, QObject *board, QSize boardSize)
    : m_document(document)
    , m_board(board)
    , m_boardSize(boardSize)
{
    // m_dpi is a divisor in runFontSize, so only a positive value from an existing screen replaces
    // the one it already has.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty() && screens.first()->logicalDotsPerInch() > 0)
        m_dpi = screens.first()->logicalDotsPerInch();
}

SvgImporter::~SvgImporter() = default;

QString SvgImporter::videoHost()
{
    return QStringLiteral("www.youtube.com");
}

// --- Package and page walk ------------------------------------------------

void SvgImporter::fail(const QString &message)
{
    // The message is stored before the throw, so it is still in m_error after the stack has
    // unwound. The exception is the QString itself, thrown by value, so a handler for
    // std::exception does not catch it.
    m_error = message;
    throw message;
}

bool SvgImporter::openPackage()
{
    // Content without any size information is placed 1:1.
    m_viewBox = QRectF(QPointF(0, 0), QSizeF(m_boardSize));
    // What a failed earlier import left behind is dropped here, and the byte budget starts anew
    // for each package.
    m_pages.clear();
    m_bytesRead = 0;
    m_notImportedKinds.clear();
    m_notImportedCounts.clear();
    return m_zip->open(QuaZip::mdUnzip);
}

// Returns false for an entry that is absent, too large or unreadable, with `data` left empty, and
// leaves it to the caller whether that is fatal. Only a suspicious packing ratio throws.
bool SvgImporter::readEntry(const QString &name, QByteArray *data, qint64 limit)
{
    data->clear();
    if (!m_zip || name.isEmpty() || name.size() > kMaxEntryNameLength)
        return false;
    if (!m_zip->setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info))
        return false;
    // An entry that unpacks to more than this many times its packed size is
    // taken for a zip bomb, as in the lesson packages.
    if (info.uncompressedSize > qMax<quint64>(info.compressedSize, 1) * ArchiveContext::kMaxInflationRatio)
        fail(tr("The package is damaged: “%1” would unpack to more than %2 times its packed size.")
                 .arg(name)
                 .arg(ArchiveContext::kMaxInflationRatio));
    // The remainder cannot turn negative in the unsigned cast, because this same check keeps
    // m_bytesRead within kMaxPackageBytes. With 1000 MiB already read, 24 MiB remain, so a 30 MiB
    // XML entry is refused although it is below its own limit.
    if (info.uncompressedSize > quint64(limit) || info.uncompressedSize > quint64(kMaxPackageBytes - m_bytesRead))
        return false;
    QuaZipFile file(m_zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read no more than declared: an entry whose header under-declares its
    // size fails its checksum on close.
    *data = file.read(qint64(info.uncompressedSize) + 1);
    // The error code is asked for only after closing, because the checksum is compared on close.
    file.close();
    // A short read or a checksum error discards what was read, so callers do not see half an
    // entry.
    if (file.getZipError() != 0 || quint64(data->size()) != info.uncompressedSize) {
        data->clear();
        return false;
    }
    // Only entries read successfully count towards the package total, and an entry read twice
    // counts twice.
    m_bytesRead += data->size();
    return true;
}

bool SvgImporter::readXml(const QString &name, const QByteArray &bytes, QDomDocument *dom,
                          const QString &entityMessage)
{
    QString error;
    BoundedXml::Refusal refusal = BoundedXml::Refusal::None;
    // Malformed XML or XML beyond the limits ends in false and a warning; entity declarations
    // throw instead, even where the caller would carry on after false.
    if (BoundedXml::readDocument(bytes, packageXmlLimits(), dom, &error, &refusal))
        return true;
    qWarning().noquote() << "Package entry" << name << "not read:" << error;
    // No whiteboard program writes entities; a package whose XML declares
    // them is taken for a broken (or hostile) one as a whole.
    if (refusal == BoundedXml::Refusal::DeclaresEntities)
        fail(entityMessage.isEmpty() ? tr("The package is damaged: “%1” declares entities.").arg(name)
                                     : entityMessage);
    return false;
}

// Returns false with m_error set when the archive cannot be opened or has no content.xml. Any
// later problem that ends the import throws from fail(), and the document's pages are then
// untouched.
bool SvgImporter::importIwb(const QString &path)
{
    QuaZip zip(path);
    m_zip = &zip;
    // `zip` is local to this method, so m_zip must be reset on every way out, including a throw,
    // or it would point to a destroyed object.
    const auto reset = qScopeGuard([this] { m_zip = nullptr; });
    if (!openPackage()) {
        m_error = tr("The file is not a zip archive.");
        return false;
    }
    // Asked before reading, so that a missing entry gets its own message instead of the general
    // one below.
    if (!zip.setCurrentFile(QStringLiteral("content.xml"), QuaZip::csInsensitive)) {
        m_error = tr("The package holds no content.xml.");
        return false;
    }
    QByteArray content;
    QDomDocument dom;
    // The order matters: the bytes are parsed only when they were read, and the root element is
    // looked at only when the parsing succeeded.
    if (!readEntry(QStringLiteral("content.xml"), &content, kMaxXmlEntryBytes)
        || !readXml(QStringLiteral("content.xml"), content, &dom, tr("The file is not an IWB file."))
        || !tagMatches(dom.documentElement(), QStringLiteral("iwb")))
        fail(tr("The file is not an IWB file."));
    importIwbContent(dom.documentElement());
    // Pictures and widget metadata are read while the pages are converted, so the archive may be
    // closed only after the content has been walked.
    zip.close();
    finishImport();
    return true;
}

void SvgImporter::importIwbContent(const QDomElement &root)
{
    // The background marks are collected before any page is converted, because convertRect looks
    // them up to decide whether a rectangle is pinned. Here the tag must be spelled "iwb:element"
    // exactly, while the svg elements below match with any prefix or none.
    for (const QDomElement &element : elementsByName(root, QStringLiteral("iwb:element"))) {
        const QString ref = attribute(element, QStringLiteral("ref"));
        if (!ref.isEmpty() && attribute(element, QStringLiteral("background")) == QLatin1String("true"))
            m_backgroundRefs.insert(ref, true);
    }
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (tagMatches(child, QStringLiteral("svg")))
            importSvgRoot(child);
    }
}

void SvgImporter::importSvgRoot(const QDomElement &svg)
{
    // The root's viewBox is read first, so that it holds for every page that brings none of its
    // own.
    readViewBox(svg);
    for (QDomElement child = svg.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Without a page set around it, each child element is taken for a page, whatever its tag.
        if (tagMatches(child, QStringLiteral("pageset")))
            importPageSet(child);
        else
            importPage(child);
    }
}

void SvgImporter::importPageSet(const QDomElement &pageSet)
{
    for (QDomElement child = pageSet.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Read for every child, not just for pages. m_viewBox is not reset between pages, so a
        // page without a usable size takes over the one before it.
        readViewBox(child);
        if (tagMatches(child, QStringLiteral("page")))
            importPage(child);
    }
}

// Fails the same way as importIwb: false for an archive that does not open or has no manifest, a
// throw for content that cannot be used. The manifest names the page entries, and each of them is
// a separate SVG document.
bool SvgImporter::importNotebook(const QString &path)
{
    QuaZip zip(path);
    m_zip = &zip;
    const auto reset = qScopeGuard([this] { m_zip = nullptr; });
    if (!openPackage()) {
        m_error = tr("The file is not a zip archive.");
        return false;
    }
    if (!zip.setCurrentFile(QStringLiteral("imsmanifest.xml"), QuaZip::csInsensitive)) {
        m_error = tr("The package holds no imsmanifest.xml.");
        return false;
    }
    QByteArray content;
    QDomDocument manifest;
    if (!readEntry(QStringLiteral("imsmanifest.xml"), &content, kMaxXmlEntryBytes)
        || !readXml(QStringLiteral("imsmanifest.xml"), content, &manifest, tr("The file is not a Notebook file.")))
        fail(tr("The file is not a Notebook file."));

    // The names are gathered in the order the manifest lists them, and that becomes the order of
    // the pages.
    QStringList pageNames;
    for (const QDomElement &resource : elementsByName(manifest.documentElement(), QStringLiteral("resource"))) {
        if (attribute(resource, QStringLiteral("identifier")) != QLatin1String("pages"))
            continue;
        for (const QDomElement &file : elementsByName(resource, QStringLiteral("file")))
            pageNames.append(attribute(file, QStringLiteral("href")));
    }

    for (const QString &name : qAsConst(pageNames)) {
        QByteArray page;
        // A page that cannot be read is skipped and reported through notImported(), and the rest
        // is still imported. A page that is there but does not parse as SVG ends the whole import
        // below.
        if (!readEntry(name, &page, kMaxXmlEntryBytes)) {
            qWarning().noquote() << "Notebook page not in the package, skipped:" << name;
            noteNotImported(tr("pages missing from the package"));
            continue;
        }
        QDomDocument dom;
        if (!readXml(name, page, &dom, tr("The file is not a Notebook file.")) || !tagMatches(dom.documentElement(), QStringLiteral("svg")))
            fail(tr("The file is not a Notebook file."));
        importPage(dom.documentElement());
    }
    zip.close();
    finishImport();
    return true;
}

// Appends one page to m_pages, even when none of its content could be converted, so that the page
// numbering of the source is kept.
void SvgImporter::importPage(const QDomElement &element)
{
    auto page = std::make_shared<Page>(m_document);
    m_pages.append(page);
    // The page's own viewBox must be in force before its children are converted, since their
    // coordinates are mapped with m_viewBox on the spot.
    if (tagMatches(element, QStringLiteral("svg")))
        readViewBox(element);
    for (const ShapePtr &shape : convertChildren(element))
        page->addShape(shape);
}

void SvgImporter::finishImport()
{
    // The imported pages take the place of the document's only now, so that
    // a package broken half-way leaves the open lesson as it was.
    m_document->replacePages(m_pages, 0);
    // Drops the importer's own references, so that it does not keep the pages alive once the
    // document has them.
    m_pages.clear();
}

void SvgImporter::noteNotImported(const QString &kind)
{
    // A file of endless made-up element names gets a short list.
    QString key = kind;
    // One place is kept for the collective entry: after 19 distinct kinds, each new one is counted
    // under "other content", which becomes the 20th. Kinds already listed go on counting under
    // their own name.
    if (!m_notImportedCounts.contains(key) && m_notImportedKinds.size() >= kMaxNotImportedKinds - 1)
        key = tr("other content");
    // Looked up again because the key may have been replaced just above.
    if (!m_notImportedCounts.contains(key))
        m_notImportedKinds.append(key);
    ++m_notImportedCounts[key];
}

// One line for each kind, in the order in which the kinds first occurred, for example "pages
// missing from the package: 2".
QStringList SvgImporter::notImported() const
{
    QStringList lines;
    for (const QString &kind : m_notImportedKinds)
        lines.append(tr("%1: %2").arg(kind).arg(m_notImportedCounts.value(kind)));
    return lines;
}

// --- Viewbox and coordinate mapping ---------------------------------------

void SvgImporter::readViewBox(const QDomElement &element)
{
    // Replaces m_viewBox only when the element gives a usable area, so the previous one, or the
    // board's size set by openPackage, otherwise stays in force.
    QString value = attribute(element, QStringLiteral("viewbox"));
    if (value.isEmpty()) {
        // Without a viewBox, width and height stand in for it with the origin at 0,0, but only
        // when both are given and positive.
        const QString w = attribute(element, QStringLiteral("width"));
        const QString h = attribute(element, QStringLiteral("height"));
        if (!w.isEmpty() && !h.isEmpty() && usableSize(svgLength(w), svgLength(h)))
            m_viewBox = QRectF(0, 0, svgLength(w), svgLength(h));
        return;
    }
    // Blanks become commas so that one separator is enough for the split, and empty parts are
    // skipped: "0, 0 800 600" turns into "0,,0,800,600" and still gives four numbers.
    for (QChar &c : value) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(',');
    }
    const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Fewer than four numbers: the viewBox stays as it was.
    if (parts.size() < 4)
        return;
    const QRectF box(svgLength(parts.at(0).trimmed()), svgLength(parts.at(1).trimmed()),
                     svgLength(parts.at(2).trimmed()), svgLength(parts.at(3).trimmed()));
    // An empty area cannot be fitted into the board: the one before stays.
    if (usableSize(box.width(), box.height()))
        m_viewBox = box;
}

// User units per board pixel. The larger of the two ratios is taken so that the whole viewBox
// fits: 1600 x 900 on a board of 800 x 600 gives 2 and 1.5, hence 2, and the content covers 800 x
// 450.
double SvgImporter::viewScale() const
{
    const double scale
        = std::max(m_viewBox.width() / m_boardSize.width(), m_viewBox.height() / m_boardSize.height());
    // Without a board or a viewBox to fit, user units are board pixels.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// The viewBox's top left corner lands on the board's origin and nothing is centred, so spare room
// is left at the right or at the bottom. With an origin of (100, 50) and a scale of 2, the point
// (300, 250) becomes (100, 100).
QPointF SvgImporter::mapPoint(double x, double y) const
{
    const double s = viewScale();
    return QPointF((x - m_viewBox.x()) / s, (y - m_viewBox.y()) / s);
}

// A size or a distance has no position, so only the scale applies and the viewBox's origin must
// stay out of it.
QSizeF SvgImporter::mapSize(double w, double h) const
{
    const double s = viewScale();
    return QSizeF(w / s, h / s);
}

QPainterPath SvgImporter::mapPath(const QPainterPath &path) const
{
    const double s = viewScale();
    QTransform transform;
    // QTransform applies the operation added last to a point first. The scale is therefore set
    // before the translation, which gives (p - origin) / s as in mapPoint; swapped, the origin
    // would be subtracted unscaled.
    transform.scale(1 / s, 1 / s);
    transform.translate(-m_viewBox.x(), -m_viewBox.y());
    return transform.map(path);
}

// Returns user units, not board pixels; the caller still has to map them. An attribute that does
// not parse gives 0, which convertChildren treats as not given for a width.
double SvgImporter::readLength(const QDomElement &element, const QString &name, bool horizontal, bool isSize) const
{
    SvgLengthUnit unit;
    bool ok = false;
    const double value = parseSvgLength(attribute(element, name), unit, &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    if (unit != SvgLengthUnit::Percent)
        return value;
    // A percentage refers to the viewBox, and a position also counts from its origin. With x = 100
    // and width = 800, a position of 50% is 500 but a size of 50% is 400.
    double result = value * (horizontal ? m_viewBox.width() : m_viewBox.height()) / 100;
    if (!isSize)
        result += horizontal ? m_viewBox.x() : m_viewBox.y();
    return result;
}

bool SvgImporter::tagMatches(const QDomElement &element, const QString &name)
{
    // Only the element's tag is put into lower case, so `name` has to be passed in lower case.
    return nameMatches(element.tagName().toLower(), name);
}

bool SvgImporter::nameMatches(const QString &lowerTag, const QString &name)
{
    if (lowerTag == name)
        return true;
    // The size comparison keeps the index of the colon from going below zero. "svg:rect" matches
    // "rect", whereas "myrect" does not, as the character before the name is no colon.
    return lowerTag.size() > name.size() && lowerTag.endsWith(name)
        && lowerTag.at(lowerTag.size() - name.size() - 1) == QLatin1Char(':');
}

// --- Page elements ----------------------------------------------------------

QVector<ShapePtr> SvgImporter::convertChildren(const QDomNode &parent)
{
    // The shapes come back in document order with their positions already in board coordinates.
    // The method calls itself for groups, patterns and definitions.
    QVector<ShapePtr> result;
    if (m_nesting >= kMaxNesting) {
        qWarning() << "SVG content nested too deeply, skipped";
        noteNotImported(tr("content nested too deeply"));
        return result;
    }
    // Puts the depth back on every way out, a throw from fail() included. collectTextRuns counts
    // on the same member, so text deep inside groups uses up the same allowance.
    const QScopedValueRollback<int> nesting(m_nesting, m_nesting + 1);
    for (QDomElement element = parent.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        const QString tag = element.tagName().toLower();
        const QString transform = attribute(element, QStringLiteral("transform"));
        const QString id = attribute(element, QStringLiteral("id"));
        // These four values are still in user units; they are mapped only where the frame is set
        // further down.
        const double x = readLength(element, QStringLiteral("x"), true, false);
        const double y = readLength(element, QStringLiteral("y"), false, false);
        const double width = readLength(element, QStringLiteral("width"), true, true);
        const double height = readLength(element, QStringLiteral("height"), false, true);
        const QString shortcut = attribute(element, QStringLiteral("shortcut"));
        // True while x, y, width and height of the element decide the shape's frame. It is cleared
        // for shapes that are placed by their own data: paths, ellipses and text whose runs carry
        // positions.
        bool keepGeometry = true;
        const bool group = nameMatches(tag, QStringLiteral("g"));

        ShapePtr shape;
        // A group that refers to an "html/" entry is a widget. This must be tested before the
        // general group case, which would otherwise take it for a container.
        if (group && attribute(element, QStringLiteral("xlink:href")).startsWith(QLatin1String("html/"))) {
            shape = convertWidget(element);
            if (!shape)
                noteNotImported(tr("widgets without a video"));
        } else if (group || nameMatches(tag, QStringLiteral("pattern"))) {
            auto container = std::make_shared<Container>(m_board);
            for (const ShapePtr &child : convertChildren(element))
                container->addChild(child, true);
            shape = container;
        } else if (nameMatches(tag, QStringLiteral("defs"))) {
            // Definitions are not shown on the page, only kept under their id for convertRect to
            // use as fill patterns. As they are stored during the walk, a rectangle finds only
            // those that come before it.
            for (const ShapePtr &definition : convertChildren(element))
                m_definitions.insert(definition->id(), definition);
            continue;
        } else if (nameMatches(tag, QStringLiteral("path"))) {
            shape = convertPath(element);
            keepGeometry = false;
        } else if (nameMatches(tag, QStringLiteral("rect"))) {
            shape = convertRect(element);
        } else if (nameMatches(tag, QStringLiteral("polygon")) || nameMatches(tag, QStringLiteral("polyline"))) {
            shape = convertPolyline(element);
        } else if (nameMatches(tag, QStringLiteral("line"))) {
            shape = convertLine(element);
        } else if (nameMatches(tag, QStringLiteral("ellipse"))) {
            shape = convertEllipse(element);
            keepGeometry = false;
        } else if (nameMatches(tag, QStringLiteral("image"))) {
            shape = convertImage(element);
        } else if (nameMatches(tag, QStringLiteral("textarea")) || nameMatches(tag, QStringLiteral("text"))) {
            // keepGeometry is passed by reference: convertText clears it when the position comes
            // from the runs.
            shape = convertText(element, keepGeometry, width);
        } else if (!showsNothing(tag)) {
            noteNotImported(tr("“%1” elements").arg(shownTag(element)));
        }
        // Reached without a shape for elements that draw nothing, for unknown ones and for widgets
        // without a video. Attributes such as link and id are then left unread.
        if (!shape)
            continue;

        result.append(shape);
        // The initial black is not used by itself: without a stroke that parses, the shape keeps
        // its own line colour.
        QColor stroke(Qt::black);
        if (parseSvgColor(attribute(element, QStringLiteral("stroke")), stroke))
            shape->setLineColor(stroke);
        const QString strokeWidth = attribute(element, QStringLiteral("stroke-width"));
        if (!strokeWidth.isEmpty()) {
            const double lineWidth = svgLength(strokeWidth);
            // A width of zero, or one that does not parse to a finite number, leaves the shape's
            // own line width alone.
            if (lineWidth != 0)
                shape->setLineWidth(lineWidth);
        }
        // The frame is set by its centre, so half the size is added before mapping. Without a
        // positive width the shape keeps its own size and only its centre is placed.
        if (auto framed = std::dynamic_pointer_cast<FramedShape>(shape); framed && keepGeometry) {
            framed->setCenter(mapPoint(x + width / 2, y + height / 2));
            if (width > 0)
                framed->setSize(mapSize(width, height));
        }
        // Must follow the placing above, which sets an absolute centre and would undo a
        // translation made earlier.
        if (!transform.isEmpty())
            applyTransform(transform, shape);
        // A container that got no width, or whose text placed itself, takes its frame from its
        // children. This waits until they have been added and the transform has been applied.
        auto container = std::dynamic_pointer_cast<Container>(shape);
        if (container && !container->clipsChildren() && (width <= 0 || !keepGeometry))
            container->fitToChildren();
        // Has to come before the foreground case below, which hands the container's link on to the
        // children.
        if (!shortcut.isEmpty())
            shape->setLink(shortcut);
        // Runs inside the recursion, so a definition already has its id when the "defs" branch of
        // the caller files it.
        if (!id.isEmpty())
            shape->setId(id);
        if (container && !container->clipsChildren() && group
            && attribute(element, QStringLiteral("class")) == QLatin1String("foreground")) {
            // A foreground group is no shape of its own: its children stand
            // on the page in its place and take its link. A video widget
            // marked so stays a video.
            result.removeLast();
            for (const ShapePtr &child : container->children()) {
                if (child->link().isEmpty())
                    child->setLink(container->link());
                result.append(child);
            }
            container->clearChildren();
        }
    }
    return result;
}

// "none" makes the shape fully transparent and leaves its fill colour as it is. A text that is no
// colour changes nothing.
void SvgImporter::applyFill(const QDomElement &element, const ShapePtr &shape)
{
    const QString fill = attribute(element, QStringLiteral("fill"));
    if (fill == QLatin1String("none")) {
        shape->setAlpha(0);
        return;
    }
    QColor color(Qt::white);
    if (parseSvgColor(fill, color))
        shape->setFillColor(color);
}

ShapePtr SvgImporter::convertRect(const QDomElement &element)
{
    auto rect = std::make_shared<AutoShape>(0, m_board);
    // Captures the id inside a reference: "url(#dots)" gives "dots". An id without a definition
    // passes a null pattern to the shape.
    static const QRegularExpression patternReference(QStringLiteral("url\\(#(.+)\\)"));
    const QRegularExpressionMatch match = patternReference.match(attribute(element, QStringLiteral("fill")));
    if (match.hasMatch())
        rect->setFillPattern(m_definitions.value(match.captured(1)));
    applyFill(element, rect);
    // A rectangle as wide as the page, or one that content.xml marks as background, is pinned. The
    // marks are collected by importIwbContent alone, so for a Notebook page they do not come from
    // its own package.
    if (attribute(element, QStringLiteral("width")) == QLatin1String("100%")
        || m_backgroundRefs.contains(attribute(element, QStringLiteral("id"))))
        rect->setPinned(true);
    return rect;
}

ShapePtr SvgImporter::convertPolyline(const QDomElement &element)
{
    const bool closed = tagMatches(element, QStringLiteral("polygon"));
    const QString text = attribute(element, QStringLiteral("points"));
    // The parser works directly on the characters of `text`, so that string must live until the
    // numbers have been read.
    const QChar *cursor = text.constData();
    const QVector<double> numbers = parseSvgNumberList(cursor, text.constData() + text.size());
    QVector<QPointF> points;
    points.reserve(numbers.size() / 2);
    // Numbers are taken in pairs and a single one left at the end is dropped: "1,2 3" gives just
    // the point (1, 2).
    for (int i = 0; i + 1 < numbers.size(); i += 2)
        points.append(mapPoint(numbers.at(i), numbers.at(i + 1)));
    auto stroke = std::make_shared<Scribble>(m_board);
    stroke->setPoints(points, 8.0, closed);
    applyFill(element, stroke);
    return stroke;
}

// The shape receives the outline in board coordinates together with the source text `d` and the
// scale and origin used for the mapping, so all of them must come from the same m_viewBox.
ShapePtr SvgImporter::convertPath(const QDomElement &element)
{
    const QString d = attribute(element, QStringLiteral("d"));
    QPainterPath path;
    parseSvgPathData(d, path);
    auto shape = std::make_shared<Path>(mapPath(path), viewScale(), m_viewBox.topLeft(), d, m_board);
    applyFill(element, shape);
    return shape;
}

ShapePtr SvgImporter::convertEllipse(const QDomElement &element)
{
    const double cx = svgLength(attribute(element, QStringLiteral("cx")));
    const double cy = svgLength(attribute(element, QStringLiteral("cy")));
    const double rx = svgLength(attribute(element, QStringLiteral("rx")));
    const double ry = svgLength(attribute(element, QStringLiteral("ry")));
    auto ellipse = std::make_shared<AutoShape>(3, m_board);
    applyFill(element, ellipse);
    ellipse->setCenter(mapPoint(cx, cy));
    // The radii are doubled into a full width and height: rx = 50 and ry = 30 make a frame of 100
    // x 60 user units before scaling. convertChildren leaves this frame alone, as it clears
    // keepGeometry for ellipses.
    ellipse->setSize(mapSize(2 * rx, 2 * ry));
    return ellipse;
}

ShapePtr SvgImporter::convertLine(const QDomElement &element)
{
    const double x1 = svgLength(attribute(element, QStringLiteral("x1")));
    const double y1 = svgLength(attribute(element, QStringLiteral("y1")));
    const double x2 = svgLength(attribute(element, QStringLiteral("x2")));
    const double y2 = svgLength(attribute(element, QStringLiteral("y2")));
    auto line = std::make_shared<Line>(false, m_board);
    // Both ends are mapped as points here, so the viewBox's origin and scale are already accounted
    // for.
    line->setPoints(mapPoint(x1, y1), mapPoint(x2, y2));
    line->setArrow(false);
    return line;
}

ShapePtr SvgImporter::convertImage(const QDomElement &element)
{
    const QString href = attribute(element, QStringLiteral("xlink:href"));
    QByteArray bytes;
    // A picture that cannot be read ends the whole import, unlike a missing Notebook page, which
    // is only skipped.
    if (!readEntry(href, &bytes, kMaxPictureEntryBytes))
        fail(tr("The picture “%1” is missing from the package.").arg(href));
    // Decoded within the picture limits; the lesson keeps the bytes as read.
    auto image = std::make_shared<Image>(bytes, href, m_board, Image::Decoding::Now);
    // As the picture is decoded at once, an unreadable one is noticed here, while the open
    // document still has its old pages.
    if (image->picture().isNull())
        fail(tr("The picture “%1” of the package cannot be read.").arg(href));
    return image;
}

// Returns null when the widget's metadata cannot be read or names no video, and the caller then
// lists the widget as not imported. Metadata that declares entities still ends the import, through
// readXml.
ShapePtr SvgImporter::convertWidget(const QDomElement &element)
{
    const QString wid = attribute(element, QStringLiteral("xml:id"));
    QByteArray bytes;
    QDomDocument metadata;
    const QString name = QStringLiteral("annotationmetadata/%1.xml").arg(wid);
    if (!readEntry(name, &bytes, kMaxXmlEntryBytes) || !readXml(name, bytes, &metadata))
        return nullptr;
    // The host is escaped so that its dots match only dots. The capture runs up to the next
    // backslash, so a property text with "/embed/abc\" after the host gives "abc"; without a
    // backslash behind it there is no match.
    static const QRegularExpression embed(QRegularExpression::escape(videoHost())
                                          + QStringLiteral("/embed/(.+?)\\\\"));
    for (const QDomElement &property : elementsByName(metadata.documentElement(), QStringLiteral("property"))) {
        // The first "widget:player" property decides: if it holds no embedded video, later ones
        // are not looked at.
        if (attribute(property, QStringLiteral("name")) != QLatin1String("widget:player"))
            continue;
        const QRegularExpressionMatch match = embed.match(property.text());
        if (!match.hasMatch())
            return nullptr;
        auto video = std::make_shared<Video>(QString(), m_board);
        video->findPlaybackLink(match.captured(1), QString());
        return video;
    }
    return nullptr;
}

// --- Text and transforms ----------------------------------------------------

ShapePtr SvgImporter::convertText(const QDomElement &element, bool &keepGeometry, double width)
{
    // One paragraph becomes a plain text box. Any other number, none included, becomes a container
    // with a box for each paragraph.
    const QList<TextParagraph> paragraphs = collectTextParagraphs(element);
    if (paragraphs.size() == 1) {
        const TextParagraph &p = paragraphs.first();
        // A position of 0,0 means that the runs gave none, and the element's own x and y then
        // place the box. Otherwise keepGeometry must be cleared, or convertChildren would move the
        // box away from where its runs put it.
        const bool placedByRuns = p.x != 0 || p.top != 0;
        if (placedByRuns)
            keepGeometry = false;
        // The box shrinks to its content when the element gives no width, or when its frame is not
        // going to be used anyway.
        return createTextBox(p, width <= 0 || placedByRuns);
    }
    auto container = std::make_shared<Container>(m_board);
    for (const TextParagraph &p : paragraphs)
        container->addChild(createTextBox(p, true), true);
    return container;
}

QList<SvgImporter::TextParagraph> SvgImporter::collectTextParagraphs(const QDomElement &element)
{
    m_textStyles.clear();
    // A default style at the bottom of the stack lets collectTextRuns read top() without asking
    // whether the stack is empty.
    m_textStyles.push(TextStyle());
    QList<TextParagraph> paragraphs;
    collectTextRuns(element, paragraphs);
    m_textStyles.clear();
    return paragraphs;
}

namespace {

/// Characters of a text node as they show: white space runs become one
/// space; nothing when there are only blanks.
QString shownCharacters(const QString &text)
{
    // A run of blanks shrinks to one space, but a space at either end stays, since it may separate
    // this text from the run beside it: "  a \n b" becomes " a b".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString shown = text;
    shown.replace(blanks, QStringLiteral(" "));
    return shown.trimmed().isEmpty() ? QString() : shown;
}

/// Whether characters or a run come after the node within its parent.
bool contentFollows(QDomNode node)
{
    // Any later element counts, even one that holds no text. The blank before it is then kept.
    for (node = node.nextSibling(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement() || ((node.isText() || node.isCDATASection()) && !shownCharacters(node.nodeValue()).isEmpty()))
            return true;
    }
    return false;
}

} // namespace

// An empty text inherits the size passed in. For the unit Other the value is scaled to board
// pixels by height and then turned into points: 24 with a board 600 high, a viewBox 1200 high and
// 96 dpi gives 12 pixels, then 12 * 72 / 96 = 9. Other units are divided by viewScale alone.
double SvgImporter::runFontSize(const QString &sizeText, double inherited) const
{
    if (sizeText.isEmpty())
        return inherited;
    SvgLengthUnit unit;
    const double value = parseSvgLength(sizeText, unit);
    const double size = unit == SvgLengthUnit::Other ? value * m_boardSize.height() / m_viewBox.height() * 72 / m_dpi
                                                     : value / viewScale();
    // Returning 0 for an unusable value makes addTextRun leave the font size unset.
    return std::isfinite(size) ? size : 0;
}

void SvgImporter::collectTextRuns(const QDomNode &node, QList<TextParagraph> &paragraphs)
{
    if (m_nesting >= kMaxNesting)
        return;
    const QScopedValueRollback<int> nesting(m_nesting, m_nesting + 1);
    // Passed on from one run to the next within this node: a run without a font size takes that of
    // the run before it, and the first such run takes the enclosing style's.
    double size = m_textStyles.top().fontSize;
    // Characters standing directly in the node (a text element without
    // runs, or between its runs) are runs of the node itself, with its own
    // style; the first one takes the node's position.
    const QDomElement owner = node.toElement();
    bool ownerPlaced = false;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText() || child.isCDATASection()) {
            const QString text = shownCharacters(child.nodeValue());
            if (text.isEmpty() || owner.isNull())
                continue;
            QColor colour(Qt::black);
            if (!parseSvgColor(attribute(owner, QStringLiteral("fill")), colour) || !colour.isValid())
                colour = Qt::black;
            const QString justification = attribute(owner, QStringLiteral("justification"));
            TextRun run;
            // Blanks at the start and the end of the text show nothing.
            run.text = text;
            // Only the very first characters of the whole text lose their leading blank; in later
            // ones it separates words.
            if (paragraphs.isEmpty() && run.text.startsWith(QLatin1Char(' ')))
                run.text.remove(0, 1);
            if (!contentFollows(child) && run.text.endsWith(QLatin1Char(' ')))
                run.text.chop(1);
            // Only the first piece may take the node's position. Given again, the same x and y
            // would be treated as a newly placed run instead of continuing the paragraph.
            if (!ownerPlaced) {
                run.xText = attribute(owner, QStringLiteral("x"));
                run.yText = attribute(owner, QStringLiteral("y"));
                ownerPlaced = true;
            }
            run.size = runFontSize(attribute(owner, QStringLiteral("font-size")), m_textStyles.top().fontSize);
            run.family = attribute(owner, QStringLiteral("font-family"));
            run.colour = colour;
            // The node's own justification wins; otherwise the one inherited through the style
            // stack applies.
            run.justification = justification.isEmpty() ? m_textStyles.top().justification : justification;
            addTextRun(run, paragraphs);
            continue;
        }
        const QDomElement element = child.toElement();
        if (element.isNull())
            continue;
        if (!tagMatches(element, QStringLiteral("tspan"))) {
            // A line break mark holds nothing; any other element's characters
            // are not read.
            if (!tagMatches(element, QStringLiteral("tbreak")) && !shownCharacters(element.text()).isEmpty())
                noteNotImported(tr("text inside “%1” elements").arg(shownTag(element)));
            continue;
        }
        const QDomElement &run = element;
        const QString xText = attribute(run, QStringLiteral("x"));
        const QString yText = attribute(run, QStringLiteral("y"));
        const QString lengthText = attribute(run, QStringLiteral("textLength"));
        const QString family = attribute(run, QStringLiteral("font-family"));
        const QString sizeText = attribute(run, QStringLiteral("font-size"));
        const QString justification = attribute(run, QStringLiteral("justification"));
        QColor colour(Qt::black);
        if (!parseSvgColor(attribute(run, QStringLiteral("fill")), colour) || !colour.isValid())
            colour = Qt::black;

        size = runFontSize(sizeText, size);
        // A style is pushed only when the run changes something, and the flag makes sure that the
        // pop below matches it.
        const bool pushed = !justification.isEmpty() || !sizeText.isEmpty();
        if (pushed) {
            TextStyle style = m_textStyles.top();
            style.fontSize = size;
            if (!justification.isEmpty())
                style.justification = justification;
            m_textStyles.push(style);
        }

        // A run with elements inside is walked in turn, and its direct characters are then handled
        // as the owner's text. A run without any is taken here as it stands, with its blanks not
        // merged.
        if (!run.firstChildElement().isNull()) {
            collectTextRuns(run, paragraphs);
        } else {
            TextRun text;
            text.text = run.text();
            // An empty run that still has a length stands for a gap and becomes one space. Without
            // a length it is dropped below.
            if (text.text.isEmpty() && !lengthText.isEmpty())
                text.text = QStringLiteral(" ");
            text.xText = xText;
            text.yText = yText;
            text.lengthText = lengthText;
            text.size = size;
            text.family = family;
            text.colour = colour;
            text.justification = m_textStyles.top().justification;
            if (!text.text.isEmpty())
                addTextRun(text, paragraphs);
        }
        if (pushed)
            m_textStyles.pop();
        // The node's position was for what comes first.
        ownerPlaced = true;
    }
}

// Appends the run to the last paragraph or starts a new one. A paragraph keeps the x, top and
// justification of its first run; only its right edge and baseline move on with later ones.
void SvgImporter::addTextRun(const TextRun &run, QList<TextParagraph> &paragraphs)
{
    TextParagraph *paragraph = nullptr;
    QString prefix;
    // A run without a position simply continues the text, with nothing inserted in between.
    if (run.xText.isEmpty() && run.yText.isEmpty() && !paragraphs.isEmpty()) {
        paragraph = &paragraphs.last();
    } else {
        TextParagraph candidate;
        candidate.x = plainNumber(run.xText);
        candidate.baseline = plainNumber(run.yText);
        // The y of a run is its baseline, so the top lies one font size higher: y = 100 with size
        // 20 gives 80. Without a y the top stays 0, which convertText reads as not placed.
        candidate.top = run.yText.isEmpty() ? candidate.baseline : candidate.baseline - run.size;
        candidate.right = candidate.x + plainNumber(run.lengthText);
        candidate.justification = run.justification;
        int spaces = 0;
        // Baselines less than 0.3 apart count as one line, and the gap between the runs is filled
        // with spaces.
        if (!paragraphs.isEmpty() && paragraphs.last().sameLine(candidate, &spaces)) {
            paragraph = &paragraphs.last();
            paragraph->right = candidate.right;
            prefix = QString(spaces, QLatin1Char(' '));
        } else if (!paragraphs.isEmpty() && paragraphs.last().nextLine(candidate)) {
            // On another baseline the run goes into the same document after a line break. The
            // baseline is updated so that the next run is compared with this line and not with the
            // first.
            paragraph = &paragraphs.last();
            paragraph->right = candidate.right;
            paragraph->baseline = candidate.baseline;
            prefix = QStringLiteral("\n");
        } else {
            // Reached for the first run of a text, or when the baselines differ by exactly 0.3,
            // which neither test accepts.
            if (!paragraphs.isEmpty())
                prefix = QString(spaces, QLatin1Char(' '));
            candidate.document = std::make_shared<QTextDocument>();
            // The pointer is taken from the list after appending, as `candidate` is only a local
            // copy and appending may move the elements.
            paragraphs.append(candidate);
            paragraph = &paragraphs.last();
        }
    }
    QTextCharFormat format;
    // A run without any font size keeps the document's font size.
    if (run.size > 0)
        format.setFontPointSize(run.size);
    if (!run.family.isEmpty())
        format.setFontFamily(run.family);
    format.setForeground(QBrush(run.colour));
    // Each run is inserted at the end with its own format, so runs must arrive in reading order.
    QTextCursor cursor(paragraph->document.get());
    cursor.movePosition(QTextCursor::End);
    if (!prefix.isEmpty())
        cursor.insertText(prefix, format);
    cursor.insertText(run.text, format);
}

ShapePtr SvgImporter::createTextBox(const TextParagraph &paragraph, bool fit)
{
    auto box = std::make_shared<Text>(m_board);
    const QPointF pos = mapPoint(paragraph.x, paragraph.top);
    box->setDocument(paragraph.document.get());
    if (fit)
        box->fitToContent();
    // Measured after the fitting, because the box is moved by its centre and half its final size
    // is needed to bring its top left corner to `pos`: (100, 50) with bounds of 200 x 40 needs the
    // centre (200, 70).
    const QRectF bounds = box->boundingRect();
    box->moveCenterTo(pos.x() + bounds.width() / 2, pos.y() + bounds.height() / 2);
    QTextCursor cursor(box->document());
    // The alignment is merged into every block of the document, so lines added by later runs get
    // it too, while other block settings stay.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setAlignment(alignmentFor(paragraph.justification));
    cursor.mergeBlockFormat(block);
    return box;
}

// Any other value, the empty one included, means left. AlignAbsolute keeps left and right from
// being swapped in right-to-left text.
Qt::Alignment SvgImporter::alignmentFor(const QString &justification)
{
    if (justification == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (justification == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignAbsolute;
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// Applies the functions one after the other in the order written. Parsing stops at the first
// malformed one, and what was applied before it stays in effect.
void SvgImporter::applyTransform(const QString &text, const ShapePtr &shape)
{
    if (text.isEmpty() || !shape)
        return;
    const QChar *cursor = text.constData();
    const QChar *const end = cursor + text.size();
    struct Function
    {
        const char *name;
        int minArgs;
        int maxArgs;
        bool twoCounts; // the count is minArgs or maxArgs, nothing between
    };
    // The argument counts a function may have: "rotate" takes one or three but not two, which is
    // what its last flag says. No name is the beginning of another, so the order of the entries
    // does not matter.
    static const Function functions[] = {
        {"matrix", 6, 6, false}, {"translate", 1, 2, false}, {"rotate", 1, 3, true},
        {"scale", 1, 2, false},  {"skewX", 1, 1, false},     {"skewY", 1, 1, false},
    };
    auto skipBlanks = [&] {
        while (cursor < end && cursor->isSpace())
            ++cursor;
    };
    while (true) {
        while (cursor < end && (cursor->isSpace() || *cursor == QLatin1Char(',')))
            ++cursor;
        if (cursor >= end)
            return;
        // The name, matched letter by letter: a letter that fits none of the
        // names ends the whole list.
        const Function *function = nullptr;
        for (const Function &candidate : functions) {
            const QLatin1String name(candidate.name);
            // The remaining length is compared first, so that the view does not reach past the end
            // of the text.
            if (end - cursor >= name.size() && QStringView(cursor, name.size()) == name) {
                function = &candidate;
                break;
            }
        }
        if (!function)
            return;
        cursor += int(qstrlen(function->name));
        skipBlanks();
        if (cursor >= end || *cursor != QLatin1Char('('))
            return;
        ++cursor;
        SvgNumberArray args;
        parseSvgNumberArray(cursor, args, end);
        skipBlanks();
        if (cursor >= end || *cursor != QLatin1Char(')'))
            return;
        ++cursor;
        const int count = args.size();
        // All arguments are checked before anything is applied, so an infinite or NaN value does
        // not reach the shape.
        for (double value : args) {
            if (!std::isfinite(value))
                return;
        }
        const bool countOk = function->twoCounts ? (count == function->minArgs || count == function->maxArgs)
                                                 : (count >= function->minArgs && count <= function->maxArgs);
        if (!countOk)
            return;
        const QLatin1String name(function->name);
        if (name == QLatin1String("translate")) {
            // An offset is a distance, so it is mapped without the viewBox's origin. A missing
            // second value means no vertical move: at a view scale of 2, "translate(40)" moves the
            // shape by 20 and 0.
            const QSizeF offset = mapSize(args.at(0), count > 1 ? args.at(1) : 0.0);
            shape->moveBy(offset.width(), offset.height());
        } else if (name == QLatin1String("scale")) {
            const double sx = args.at(0);
            // A single factor applies to both directions.
            const double sy = count > 1 ? args.at(1) : sx;
            // Factors within 5 percent of 1 in both directions are ignored: "scale(1.02)" does
            // nothing, whereas "scale(1.02, 1.2)" is applied with both values.
            if (sx < 0.95 || sx > 1.05 || sy < 0.95 || sy > 1.05)
                shape->scaleContent(sx, sy);
        }
        // matrix, rotate and the skews of imported content are not carried over.
    }
}
