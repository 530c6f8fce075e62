#pragma once

#include "shapes/media/PagedContainer.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class Image;
class KeptEntry;
class QFile;
class QPdfDocument;
class QTemporaryFile;
class QTimer;

/// The PDF shape: shows one page of a PDF file, turns pages with undo and
/// keeps the annotations of every page apart (PagedContainer). Office files
/// are shown once a converter has turned them into PDF; meanwhile the shape
/// shows a progress animation.
///
/// Pages are rendered one pixel per point; only the current page is kept as
/// a picture, rendered larger when the frame is wider than the page and
/// never smaller again. The picture is rendered when the shape is first
/// shown, painted or asked for (not when it is read), dropped a while after
/// the shape is not shown (its item left the scene as its lesson page was
/// left, or it was painted only for a thumbnail), and rendered again, at the
/// size it had, when the item comes back or a thumbnail or export paints it;
/// an item that let go of the picture is given it again whenever it comes
/// back. A file that does not open or does not load as a PDF leaves the
/// shape in an error state that it shows in its frame; the bytes of the file
/// are still saved with the lesson. A page whose render fails shows that in
/// the frame until a later render (the page back, turned, its frame changed)
/// succeeds.
///
/// The "pdf" entry of a lesson is streamed into a temporary file that the
/// shape owns and removes (a large book costs disk, not memory). An entry the
/// reader refuses (damaged, a zip bomb, no room on disk) is kept where it
/// lies and copied unchanged by the next save; the shape shows why it shows
/// nothing. GUI thread only.
class PdfDocument : public PagedContainer
{
    Q_OBJECT

public:
    PdfDocument(QString path, QObject *parent = nullptr);
    PdfDocument(const PdfDocument &other);
    ~PdfDocument() override;

    // Shape
    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    void loadLegacy(LegacyContentItem &item) override;
    void paintDecorations(QPainter *painter) override;
    QQuickItem *quickItem() override;
    void detachQuickItem() override;
    void updateQuickItem(bool withRotation) override;
    void invalidateTexture() override;
    bool tap(QPointF point, ShapePtr self) override;
    void shrinkToFit(double width, double height) override;
    QPixmap toPixmap() override;
    std::shared_ptr<MobileCollabSharedFile> createSharedFile() override;
    QList<CommandBarButton *> contextButtons() override;
    bool fullScreenCovers() const override;
    int controlButtonCount() const override;
    bool needsOwnItem() const override;
    const QPixmap &texture() override;
    ShapePtr createCaptureImage(QPixmap picture, int page, QPointF centre) override;
    void capture(std::function<void()> done) override;
    bool clipsChildren() const override;

    /// Opens `path` as the shown document (and the saved source); leaves the
    /// converting state. An empty path changes nothing.
    void setSource(const QString &path);
    /// Pages of the loaded document; 0 without one.
    int pageCount() const;
    /// Shows page `page` (clamped to the document) without an undo step.
    void showPage(int page);
    void setConverting(bool converting);
    bool isConverting() const { return m_converting; }
    /// The progress animation item while converting on a canvas, else null.
    QQuickItem *progressItem() const { return m_progressItem; }
    bool fillBackground() const { return m_fillBackground; }
    /// The file the document is read from (a temporary file for a document
    /// read from a lesson).
    QString documentFilePath() const { return m_documentFilePath; }
    QString source() const { return m_source; }
    /// The current page's picture, rendered when none is held (null without
    /// a document, or when the page cannot be rendered).
    QImage pageImage();
    /// Whether the current page's picture is held: rendered when the shape
    /// is first shown, painted or asked for, dropped a while after it is not
    /// shown (dropDelayMs()).
    bool holdsPagePicture() const { return !m_pageImage.isNull(); }
    /// Whether a document is open and loaded.
    bool hasDocument() const;
    /// What went wrong opening, loading or converting the document; empty
    /// while there is nothing to report. Shown in the shape's frame.
    QString errorText() const { return m_errorText; }
    /// An Office document kept for a later conversion, and its suffix.
    QByteArray importedBytes() const { return m_importedBytes; }
    QString importedExtension() const { return m_importedExtension; }

    /// One new picture shape per page, in order, each at (200, 200) and 0.3
    /// times the page size, carrying that page's annotations; empty without a
    /// document.
    QList<std::shared_ptr<Image>> extractPages();
    /// Writes the document with its annotations as a new PDF file, every page
    /// at the first page's size. False, with `error` set when given, when
    /// there is no document or the file cannot be written.
    bool exportPdf(const QString &path, QString *error = nullptr);
    /// Page `page` rendered one pixel per point over white (null when out of
    /// range or without a document).
    QPixmap pagePixmap(int page) const;
    /// Paints the annotations filed under `page` onto a picture of that page.
    void paintPageAnnotations(QPixmap &pixmap, int page) const;

    /// Whether an Office record of a legacy lesson is converted as it is
    /// read (one legacy package opened) or kept as imported bytes (the whole
    /// legacy database converted into lessons). The legacy importer answers;
    /// without an answer, at once.
    static void setLegacyConvertsAtOnce(std::function<bool()> query);
    static bool legacyConvertsAtOnce();

    /// Widest the current page is ever rendered, pixels: twice the primary
    /// screen's width unless set (a 6000 pixel wide page picture takes about
    /// 200 MB and half a second); a frame wider than that shows the picture
    /// scaled up. setMaxRenderSide(0) goes back to the screen's, a negative
    /// value renders at any width.
    static int maxRenderSide();
    static void setMaxRenderSide(int pixels);

    /// How long the page picture stays once the shape is not shown, ms (3000
    /// unless set; tests set less). Negative: set it back. The time is read
    /// from Clock, so a test moves it on instead of waiting.
    static int dropDelayMs();
    static void setDropDelayMs(int ms);
    /// What the drop timer runs: drops the page picture once the shape has
    /// not been shown for dropDelayMs() by Clock, or starts the timer again
    /// for the rest of the time (a timer may fire early).
    void dropPageIfDue();

public slots:
    void previousPage();
    void nextPage();
    void officeConversionDone(QString pdfPath, ShapePtr shape);
    void officeConversionFailed(ShapePtr shape);

private:
    void loadDocument();
    void releaseDocument();
    void fitToPageAspect();
    void renderCurrentPage();
    /// Renders the current page at `size` pixels (over white when filled).
    void renderCurrentPageAt(QSize size);
    /// The size renderCurrentPage() renders at: from the page and the frame.
    QSize wantedRenderSize() const;
    /// Renders the current page when no picture is held (a dropped one at
    /// its earlier size); whether a picture is held then. A page whose render
    /// failed is tried again; a document that did not open or load is not.
    bool ensurePageRendered();
    /// Whether the shape is not shown: its item is out of the scene, or it
    /// has none yet on its canvas.
    bool isOutOfScene() const;
    /// Starts the drop timer when the shape is not shown.
    void scheduleDropWhenHidden();
    void dropPage();
    void itemParentChanged(QQuickItem *parent);
    /// Whether the frame has grown wider than the page picture (within the cap).
    bool needsLargerRender(double frameWidth) const;
    void stepToPreviousPage();
    void stepToNextPage();
    void convertImportedDocument(const QByteArray &bytes, const QString &extension);
    void startOfficeConversion(const QString &sourcePath, const QString &targetPath);
    void setErrorText(const QString &text);
    void cloneAnnotationsInto(Image &image, int page) const;
    QSizeF pageSizePoints(int page) const;
    /// "The PDF document “book.pdf”", for the teacher.
    QString describedAs(const QString &entry) const;

    std::unique_ptr<QPdfDocument> m_document;
    std::unique_ptr<QFile> m_device;
    /// Shared with clones (and the copies a save makes), removed with the last.
    std::shared_ptr<QTemporaryFile> m_temporaryFile;
    /// The package entry the temporary file was taken from (or that was
    /// refused), copied as it is when the file cannot be written.
    std::shared_ptr<KeptEntry> m_keptEntry;
    QString m_documentFilePath;
    QString m_source;
    QImage m_pageImage;
    QPixmap m_texturePixmap;
    /// The size of the last rendered page picture, also once it is dropped.
    QSize m_renderedSize;
    /// Drops the picture of a shape whose item left the scene (owned).
    QTimer *m_dropTimer = nullptr;
    /// Clock::nowMs() from which the picture may go.
    qint64 m_dropAtMs = 0;
    /// The item was told to let go of the picture: it shows nothing until it
    /// is given the picture again.
    bool m_itemLetGo = false;
    /// The last render of the current page gave no picture: the error shown
    /// is that one, and a later render that succeeds clears it.
    bool m_renderFailed = false;
    /// A render under way (the texture asked for from within it waits).
    bool m_rendering = false;
    bool m_converting = false;
    QSizeF m_importedScale;
    QByteArray m_importedBytes;
    QString m_importedExtension;
    bool m_fillBackground = true;
    QString m_errorText;
    /// The progress animation shown while converting (owned).
    QQuickItem *m_progressItem = nullptr;
};
