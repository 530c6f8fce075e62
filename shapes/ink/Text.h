#pragma once

#include "document/FramedShape.h"

#include <QFont>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

/// A rich text box: a framed shape whose content is a rich-text document
/// (fonts, sizes, colours, highlight and alignment per character and
/// paragraph). The box owns its document, lays it out at the box's width and
/// paints it itself; no widget lives in the shape. Its lesson entry is the
/// document's HTML in UTF-8, "text<N>.html" of the package.
///
/// Its text changes only through the in-place edit (startEditing; the editor
/// is the lesson window's, installed with setEditorOpener), setDocument and
/// setHtml. Geometry is in canvas pixels. GUI thread, except save(), which
/// may run on the save worker on the copy a snapshot made.
class Text : public FramedShape
{
    Q_OBJECT

public:
    /// Smallest size of a new box, and the editor's size for a box that small.
    static constexpr int minimumBoxWidth = 90;
    static constexpr int minimumBoxHeight = 60;
    static constexpr int smallBoxWidth = 90;
    static constexpr int editorWidth = 400;
    static constexpr int smallBoxHeight = 60;
    static constexpr int editorHeight = 80;
    /// Slack added around the text by fitToContent, pixels.
    static constexpr double fitSlackWidth = 20;
    static constexpr double fitSlackHeight = 5;

    explicit Text(QObject *parent = nullptr);
    /// The copy holds an independent copy of the document; it is not
    /// auto-size and not being edited.
    Text(const Text &other);
    ~Text() override;

    // Tool
    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;

    // Shape
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    void removedFromPage() override;
    void loadLegacy(LegacyContentItem &item) override;
    void paintDecorations(QPainter *painter) override;
    void paintSelection(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    void scaleBy(double factor, double cx, double cy) override;
    void scaleWidthBy(double factor, double cx, double cy) override;
    void scaleHeightBy(double factor, double cx, double cy) override;
    void scaleContent(double sx, double sy) override;
    bool tap(QPointF point, ShapePtr self) override;
    bool isLocked() const override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    bool creatableByTap() const override;
    QList<QPointF> handlePoints(QRectF rect) const override;
    int controlButtonCount() const override;

    /// The document shown, owned by the box.
    QTextDocument *document() const { return m_document.get(); }
    /// Shows a copy of `doc` from now on (the caller keeps `doc`). A box made
    /// by a tap then takes the size of its text laid out nearest to 4:3 (at
    /// least the smallest box size); an auto-size box refits its fonts. The
    /// canvas re-renders.
    void setDocument(const QTextDocument *doc);
    /// The whole content as HTML.
    QString toHtml() const;
    /// Replaces the whole content; neither resizes nor repaints. Pictures come
    /// only from data: URLs.
    void setHtml(const QString &html);

    /// Sizes the box to its text (natural size plus the slack), default font
    /// "Calibri" 12, the centre kept.
    void fitToContent();
    /// Gives the box the natural size of `doc` (its own size when null, with
    /// the default font "Calibri" 12), the top-left corner kept, and refits
    /// the fonts to it.
    void fitToDocument(const QTextDocument *doc);

    /// Auto-size: the box follows its text while edited and resizing it
    /// rescales its fonts. Not saved, not copied.
    bool isAutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    bool isCreatedByTap() const { return m_createdByTap; }
    void setCreatedByTap(bool byTap) { m_createdByTap = byTap; }

    /// Opens the in-place edit (nothing when no editor is installed or the
    /// box is not shown on a canvas). `createdByGesture`: the box was just
    /// made by the creation gesture, so the edit records no undo step.
    void startEditing(bool createdByGesture);
    /// Set by the edit while it is open: the box paints nothing and is locked.
    /// A change repaints what the canvas shows of the box (its resting
    /// layer's picture or its own item), which the end of an edit needs even
    /// when the box's text and size stay as they were.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    /// Set while the edit re-applies the default format of an emptied text.
    bool isResizeGuarded() const { return m_resizeGuard; }
    void setResizeGuard(bool guard) { m_resizeGuard = guard; }

    /// Shows or hides the box's QML item, when it has one (the editor shows
    /// the text while it is open).
    void setQuickItemVisible(bool visible);
    bool hasQuickItem() const { return existingQuickItem() != nullptr; }

    /// The lesson window's editor: opens the edit on a box.
    using EditorOpener = std::function<void(Text *box, bool createdByGesture)>;
    static void setEditorOpener(EditorOpener opener);

    /// Whether a legacy lesson package is being read (the legacy importer
    /// installs the question). While it is, width-only and height-only
    /// resizes of an auto-size box rescale its fonts and refit them; without
    /// a question installed, none is being read.
    static void setLegacyPackageQuery(std::function<bool()> query);
    static bool legacyPackageOpen();

    // Layout helpers (canvas pixels, points).
    /// The size of `doc` laid out without a width limit: ideal width x height.
    static QSizeF naturalSize(const QTextDocument *doc);
    /// The size of the text laid out at the width (from 50 in steps of 25, up
    /// to 400 and on while not wider than the box) whose shape is nearest to
    /// `aspect` (width / height); ties keep the narrower.
    QSizeF sizeForAspect(double aspect) const;
    /// Width of the widest word of `doc` as laid out (document margins
    /// included): no box of its text is narrower.
    static double longestWordWidth(const QTextDocument *doc);
    /// Multiplies the default font size and every explicit size by `factor`.
    void scaleFont(double factor);
    /// Scales the fonts so the text's natural height is the box's height;
    /// true (and nothing done) when the box is under 5 x 5 or empty.
    bool fitFontToHeight();
    /// Scales the fonts so that the text laid out nearest to the box's
    /// proportions just fits the box.
    void refitFont();
    /// Black text in `font` as the block character format of the whole of
    /// `doc`, and `font` as its default font.
    static void applyDefaultCharFormat(QTextDocument *doc, const QFont &font);
    /// A copy of `doc` without the blank characters (spaces, tabs, empty
    /// paragraphs) at its end; the caller owns it.
    static QTextDocument *trimmedDocument(const QTextDocument *doc, QObject *parent = nullptr);
    /// Every font the text of `doc` uses: block formats and runs.
    static QSet<QFont> usedFonts(const QTextDocument *doc);

    /// The bytes of a "text<N>.html" entry: the HTML in UTF-8 with the charset
    /// named in its head.
    static QByteArray encodeHtmlEntry(const QString &html);
    /// Reads a "text<N>.html" entry: a byte-order mark decides; else strict
    /// UTF-8; else Windows-1252, the encoding of older lessons.
    static QString decodeHtmlEntry(const QByteArray &bytes);

signals:
    /// Return pressed in a widget this box filters (no part installs it).
    void enterPressed();
    /// The box left its page (removed, undone, page deleted) while edited:
    /// the edit closes without touching the box.
    void leftPageWhileEditing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderDocument(QPainter *painter);
    void resetDocumentFont(const QFont &font);
    void keepTopLeft(QPointF topLeft);

    /// Also the box's QObject child, so that it moves with the box when a
    /// snapshot is saved on the save worker's thread.
    std::unique_ptr<QTextDocument> m_document;
    bool m_autoSize = false;
    bool m_createdByTap = false;
    bool m_editing = false;
    bool m_resizeGuard = false;
};
