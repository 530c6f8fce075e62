#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

class QObject;
class QSvgRenderer;

/// Loads a monochrome SVG file into a DOM tree and turns it into renderers of
/// one fill colour each.
///
/// The icons of the program are single-colour drawings whose shapes carry a
/// `fill=` attribute; the recolourer overwrites that attribute on every element
/// whose tag is in `tags`, so one file serves as a gray, green or white icon.
/// A `fill` inside a `style` attribute is left alone as text; Qt's renderer
/// lets the attribute win over it, so such elements take the new colour too.
///
/// A value record; GUI thread only.
class SvgRecolorer
{
public:
    /// Reads and parses the file (no namespace processing). A file that cannot
    /// be read or parsed leaves `document` empty; renderers made from it are
    /// invalid and draw nothing. Nothing is reported.
    explicit SvgRecolorer(const QString &filePath);

    /// The same, recolouring the elements whose tags are in `tags` (lower case).
    SvgRecolorer(const QString &filePath, const QStringList &tags);

    /// A new renderer whose drawing elements have `fill` set to `color` (written
    /// unchanged, e.g. "gray" or "#F9A602"). An empty colour keeps the file's
    /// own colours. The document is changed in place, so a later call with
    /// another colour overwrites this one. Owned by `parent`, or by the caller
    /// when `parent` is null.
    QSvgRenderer *createRenderer(const QString &color, QObject *parent = nullptr);

    /// The same, setting `attributeName` (e.g. "stroke") instead of "fill".
    QSvgRenderer *createRenderer(const QString &color, const QString &attributeName,
                                 QObject *parent = nullptr);

    /// The tags recoloured by default: path, rect, polygon, circle.
    static QStringList defaultTags();

    QDomDocument document;
    QStringList tags;
};

/// Sets `attribute` to `value` on `element` and on every element below it whose
/// tag name, lower-cased, is in `tags` (which therefore holds lower-case names).
/// Children are visited in document order; elements whose tags are not listed
/// (such as `g`) are not changed but their children are visited.
void setAttributeRecursive(const QDomElement &element, const QStringList &tags,
                           const QString &attribute, const QString &value);
