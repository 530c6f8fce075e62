#pragma once

#include "document/ShapePtr.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QStack>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class Document;
class Page;
class QDomDocument;
class QDomElement;
class QDomNode;
class QTextDocument;
class QuaZip;

/// Reads IWB packages (a zip whose "content.xml" holds an "iwb" document with
/// SVG page content) and Notebook packages (a zip whose "imsmanifest.xml"
/// lists one SVG document per page) into the pages of a lesson.
///
/// One importer serves one import: construct it on the document, call one of
/// the two import operations, destroy it. The import blocks the GUI thread;
/// the shapes are made with the board (the lesson window's canvas) as parent.
///
/// SVG user units are mapped onto the board: the current viewBox is fitted
/// into the board, anchored at its top-left corner, by one scale for both
/// directions. The viewBox, the shapes of "defs" elements and the ids marked
/// as background carry over from page to page within one import.
///
/// Failure: false (errorString() says why) when the package is not a zip
/// archive or has no index entry; a package whose index or pages are broken
/// throws the translated message (a QString). In both cases the document is
/// left as it was: the imported pages replace its pages only once the whole
/// package has been read.
class SvgImporter : public QObject
{
    Q_OBJECT

public:
    /// Font size and justification in force while text runs are read.
    struct TextStyle
    {
        double fontSize = 0; ///< 0: none given
        QString justification;
    };

    /// One imported paragraph of a text element; later one text box.
    struct TextParagraph
    {
        std::shared_ptr<QTextDocument> document;
        double x = 0;        ///< x of the first run, user units
        double right = 0;    ///< x + textLength of the latest placed run
        double top = 0;      ///< y of the first run minus its font size
        double baseline = 0; ///< y of the latest run that started a line
        QString justification;

        /// True when `run` lies on this paragraph's current line (baselines
        /// less than 0.3 apart); `spaces` gets one space per 5 user units
        /// of gap between this paragraph's right end and the run.
        bool sameLine(const TextParagraph &run, int *spaces) const;
        /// True when `run` starts a new line (baselines more than 0.3 apart).
        bool nextLine(const TextParagraph &run) const;
    };

    /// `board` becomes the parent of every shape made; `boardSize` is the size
    /// in pixels the content is fitted to.
    SvgImporter(Document *document, QObject *board, QSize boardSize);
    ~SvgImporter() override;

    bool importIwb(const QString &path);
    bool importNotebook(const QString &path);
    QString errorString() const { return m_error; }
    /// What the last import left out, one line per kind with its count, in
    /// the order first met (elements of a kind it does not know, widgets
    /// without a video, text it cannot read); empty when it took everything.
    QStringList notImported() const;

    // Coordinate mapping, user units to board pixels.
    /// User units per board pixel: the larger of the two ratios of viewBox
    /// to board size.
    double viewScale() const;
    QPointF mapPoint(double x, double y) const;
    QSizeF mapSize(double w, double h) const;
    QPainterPath mapPath(const QPainterPath &path) const;
    /// A position ("x", "y") or size ("width", "height") attribute in user
    /// units: percentages are of the viewBox (positions offset by its
    /// corner), other units are taken as plain numbers; 0 when unreadable.
    double readLength(const QDomElement &element, const QString &name, bool horizontal, bool isSize) const;
    /// The element's tag in lower case is `name` or ends with ":" `name`.
    static bool tagMatches(const QDomElement &element, const QString &name);
    static bool nameMatches(const QString &lowerTag, const QString &name);
    /// Takes the viewBox from the element's "viewbox" (four numbers) or
    /// from its "width" and "height" when both are given.
    void readViewBox(const QDomElement &element);
    QRectF viewBox() const { return m_viewBox; }
    QSize boardSize() const { return m_boardSize; }
    /// Logical dots per inch used for font sizes given without unit.
    double dpi() const { return m_dpi; }

    // Page content.
    /// The shapes made from the parent's child elements, in document order,
    /// placed on the board; unknown elements are skipped with their content.
    QVector<ShapePtr> convertChildren(const QDomNode &parent);
    /// Acts on the translate and scale entries of an SVG transform list;
    /// the others are read and ignored, and a malformed entry ends the list.
    void applyTransform(const QString &text, const ShapePtr &shape);
    static Qt::Alignment alignmentFor(const QString &justification);

    /// The host of YouTube's embedded player, looked for in widget metadata.
    static QString videoHost();

private:
    void importIwbContent(const QDomElement &root);
    void importSvgRoot(const QDomElement &svg);
    void importPageSet(const QDomElement &pageSet);
    void importPage(const QDomElement &element);
    void finishImport();

    ShapePtr convertRect(const QDomElement &element);
    ShapePtr convertPolyline(const QDomElement &element);
    ShapePtr convertPath(const QDomElement &element);
    ShapePtr convertEllipse(const QDomElement &element);
    ShapePtr convertLine(const QDomElement &element);
    ShapePtr convertImage(const QDomElement &element);
    ShapePtr convertWidget(const QDomElement &element);
    void applyFill(const QDomElement &element, const ShapePtr &shape);

    /// One run of characters of a text element with its attributes.
    struct TextRun
    {
        QString text;
        QString xText;
        QString yText;
        QString lengthText;
        double size = 0;
        QString family;
        QColor colour = Qt::black;
        QString justification;
    };

    ShapePtr convertText(const QDomElement &element, bool &keepGeometry, double width);
    /// The point size of a "font-size" text; `inherited` when it is empty.
    double runFontSize(const QString &sizeText, double inherited) const;
    /// Adds the run to the last paragraph or starts a new one (by its
    /// position against the last paragraph's line).
    void addTextRun(const TextRun &run, QList<TextParagraph> &paragraphs);
    /// Counts one thing of this kind the import leaves out.
    void noteNotImported(const QString &kind);
    QList<TextParagraph> collectTextParagraphs(const QDomElement &element);
    void collectTextRuns(const QDomNode &node, QList<TextParagraph> &paragraphs);
    ShapePtr createTextBox(const TextParagraph &paragraph, bool fit);

    /// Reads the entry `name` (case ignored) of the open package into `data`;
    /// false when it is missing, larger than `limit`, or broken; throws the
    /// damaged-package message when it would unpack to more than 100 times
    /// its packed size (before anything is inflated).
    bool readEntry(const QString &name, QByteArray *data, qint64 limit);
    /// Parses a package entry within the bounds of package XML (see
    /// BoundedXml); false when it does not read. An entry that declares
    /// entities fails the whole import (with `entityMessage`, or a message
    /// naming the entry when that is empty).
    bool readXml(const QString &name, const QByteArray &bytes, QDomDocument *dom, const QString &entityMessage = {});
    /// Sets the message and throws it.
    [[noreturn]] void fail(const QString &message);
    /// Opens the package and sets up the board mapping; false when the file
    /// is not a zip archive.
    bool openPackage();

    Document *m_document;
    QObject *m_board;
    QStack<TextStyle> m_textStyles;
    QuaZip *m_zip = nullptr;
    QMap<QString, ShapePtr> m_definitions;
    QMap<QString, bool> m_backgroundRefs;
    QRectF m_viewBox;
    QSize m_boardSize;
    double m_dpi = 96;
    /// The pages read so far; they replace the document's when all is read.
    QVector<std::shared_ptr<Page>> m_pages;
    /// Bytes of the package's entries read by this import.
    qint64 m_bytesRead = 0;
    /// Levels of convertChildren running.
    int m_nesting = 0;
    /// What was left out, by kind, in the order first met.
    QStringList m_notImportedKinds;
    QHash<QString, int> m_notImportedCounts;
    QString m_error;
};
