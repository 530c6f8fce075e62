/*
 * Shows a PDF on the canvas one page at a time, with annotations per page, page turning through
 * undoable commands, capture and export. A path given to setSource() or found by load() goes to
 * loadDocument(), which opens the file and fits the frame; the page is rendered later, when the
 * scene or a painter first needs it. m_pageImage holds that picture, m_texturePixmap its form for
 * the scene, and m_errorText stands in for both when something failed. Pictures are dropped a
 * while after the shape leaves the scene and rendered again on its return. Office documents are
 * converted to PDF first, with a progress animation in place of the page.
 */
#include "shapes/media/PdfDocument.h"

#include "app/Clock.h"
#include "app/DataPaths.h"
#include "app/Platform.h"
#include "app/DownloadFileNames.h"
#include "document/ArchiveContext.h"
#include "document/DeviceCopy.h"
#include "document/LambdaCommand.h"
#include "document/LegacyContentItem.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "document/ShapeHost.h"
#include "shapes/media/DocumentConverter.h"
#include "shapes/media/Image.h"
#include "ui/IconSet.h"
#include "ui/Utilities.h"

#include "canvas/Canvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 0: twice the primary screen's width; negative: no cap.
int g_maxRenderSide = 0;

// How long a page picture outlives the shape's leaving the scene, so that a quick return needs no
// new render.
constexpr int defaultDropDelayMs = 3000;
int g_dropDelayMs = defaultDropDelayMs;

QString temporaryPdfTemplate()
{
    return tempFilePath(QStringLiteral("XXXXXX.pdf"));
}

// The page over white. Composed in the rendering's own format (another
// format blends translucent pixels a shade differently), then taken as the
// opaque format the pixmap has: the pixmap the scene shows shares these
// pixels instead of holding a converted copy.
QImage overWhite(const QImage &rendered)
{
    if (rendered.isNull())
        return rendered;
    QImage filled(rendered.size(), rendered.format() == QImage::Format_Invalid ? QImage::Format_ARGB32
                                                                                 : rendered.format());
    filled.fill(Qt::white);
    QPainter painter(&filled);
    painter.drawImage(0, 0, rendered);
    painter.end();
    // Every pixel is opaque after the white fill, so the same 32-bit data can be read as RGB32
    // without converting it.
    if (filled.format() == QImage::Format_ARGB32 || filled.format() == QImage::Format_ARGB32_Premultiplied)
        filled.reinterpretAsFormat(QImage::Format_RGB32);
    return filled;
}

QSize wholeSize(QSizeF size)
{
    return QSize(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())));
}

} // namespace

PdfDocument::PdfDocument(QString path, QObject *parent)
    : PagedContainer(parent)
{
    setCenter(QPointF(400, 300));
    // Must come before setSource(): fitToPageAspect() keeps the area of this frame and changes its
    // proportions to those of the page. With an empty path the shape stays without a document
    // until load() or setSource() gives it one.
    setFrameSize(QSizeF(294, 415.8));
    setSource(path);
}

PdfDocument::PdfDocument(const PdfDocument &other)
    : PagedContainer(other)
    , m_documentFilePath(other.m_documentFilePath)
    , m_source(other.m_source)
    , m_fillBackground(other.m_fillBackground)
{
    // The copy reads the same file; a temporary one stays while either lives.
    m_temporaryFile = other.m_temporaryFile;
    m_keptEntry = other.m_keptEntry;
    // The copy opens the file with a device and a QPdfDocument of its own. The page picture is not
    // taken over; it is rendered when the copy needs it.
    if (!m_documentFilePath.isEmpty())
        loadDocument();
}

PdfDocument::~PdfDocument()
{
    delete m_progressItem;
    releaseDocument();
}

// The document reads from the device for as long as it is loaded, so it is closed and freed first.
void PdfDocument::releaseDocument()
{
    if (m_document)
        m_document->close();
    m_document.reset();
    if (m_device)
        m_device->close();
    m_device.reset();
}

// A shallow clone has the document, the frame and the current page but no annotations.
// PagedContainer::erase() starts from one and fills in the remaining pieces itself.
ShapePtr PdfDocument::clone(bool deep)
{
    auto copy = std::make_shared<PdfDocument>(*this);
    if (deep)
        copy->copyChildren(*this);
    return copy;
}

QString PdfDocument::typeName() const
{
    return QStringLiteral("pdf");
}

bool PdfDocument::fullScreenCovers() const
{
    return false;
}

bool PdfDocument::clipsChildren() const
{
    return true;
}

bool PdfDocument::needsOwnItem() const
{
    return true;
}

int PdfDocument::controlButtonCount() const
{
    // The four are previous page, next page, annotate and capture. paintDecorations() draws them
    // and tap() numbers them in this same order, so the three must change together.
    return PagedContainer::controlButtonCount() + 4;
}

bool PdfDocument::hasDocument() const
{
    return m_document && m_document->status() == QPdfDocument::Ready;
}

int PdfDocument::pageCount() const
{
    return hasDocument() ? m_document->pageCount() : 0;
}

// A screen 1920 wide gives 3840, as does having no screen at all. A negative setting is returned
// as it is, and callers take a cap that is not above zero as no cap.
int PdfDocument::maxRenderSide()
{
    if (g_maxRenderSide != 0)
        return g_maxRenderSide;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? 2 * screen->size().width() : 3840;
}

void PdfDocument::setMaxRenderSide(int pixels)
{
    g_maxRenderSide = pixels;
}

int PdfDocument::dropDelayMs()
{
    return g_dropDelayMs;
}

void PdfDocument::setDropDelayMs(int ms)
{
    // Zero is a valid delay: the picture then goes at the next timer event. Negative values bring
    // back the default.
    g_dropDelayMs = ms < 0 ? defaultDropDelayMs : ms;
}

QSizeF PdfDocument::pageSizePoints(int page) const
{
    // Callers rely on the empty size to tell them that there is no document or no such page.
    if (!hasDocument() || page < 0 || page >= m_document->pageCount())
        return QSizeF();
    return m_document->pageSize(page);
}

void PdfDocument::setErrorText(const QString &text)
{
    // The text is also state: while it is set, texture() draws the message instead of the page.
    // The early return keeps a repeated failure from logging and repainting again.
    if (m_errorText == text)
        return;
    m_errorText = text;
    if (!text.isEmpty())
        qWarning("PDF document: %s", qPrintable(text));
    update(true);
    repaint();
}

// --- Loading and rendering ----------------------------------------------------

void PdfDocument::setSource(const QString &path)
{
    if (path.isEmpty())
        return;
    m_documentFilePath = path;
    m_source = path;
    // Written by the first save; the lesson then keeps the bytes even when
    // the file goes.
    m_keptEntry = std::make_shared<KeptEntry>(KeptEntry::Location{});
    loadDocument();
    repaint();
    // Comes last because leaving the conversion may attach the page's item at once, and
    // quickItem() needs the document, or its error, by then. It does nothing when no conversion
    // was running.
    setConverting(false);
}

void PdfDocument::loadDocument()
{
    // Everything from the earlier file goes before the new one is tried, so that a file that fails
    // leaves an error and not the old page.
    releaseDocument();
    m_renderFailed = false;
    m_pageImage = QImage();
    m_texturePixmap = QPixmap();
    // Otherwise ensurePageRendered() could render the new file at the size the old file's picture
    // had.
    m_renderedSize = QSize();
    auto device = std::make_unique<QFile>(m_documentFilePath);
    if (!device->open(QIODevice::ReadOnly)) {
        setErrorText(tr("Cannot open the PDF file"));
        return;
    }
    m_device = std::move(device);
    m_document = std::make_unique<QPdfDocument>();
    m_document->load(m_device.get());
    if (m_document->status() != QPdfDocument::Ready || m_document->pageCount() <= 0) {
        // The device stays open here, so createSharedFile() can still hand on the bytes of a file
        // that does not load.
        setErrorText(m_device->size() == 0 ? tr("The PDF file is empty") : tr("The PDF file is damaged"));
        return;
    }
    // A page number saved with a longer document may not exist here: page 7 of a file with 5 pages
    // becomes the first page.
    if (currentPage() >= m_document->pageCount() || currentPage() < 0)
        setCurrentPageValue(0);
    // An earlier error has to go now, because ensurePageRendered() refuses to render while one
    // stands that did not come from a render.
    setErrorText(QString());
    fitToPageAspect();
    // The page is rendered once it is shown, painted or asked for.
    update(true);
}

// Gives the frame the page's proportions and keeps its area. A frame of 200 x 200 and a page of
// 150 x 600 give an aspect of 0.25, a height of sqrt(40000 / 0.25) = 400 and a width of 100.
// Without a page or an area the frame stays as it is.
void PdfDocument::fitToPageAspect()
{
    const QSizeF frame = frameSize();
    const double area = frame.width() * frame.height();
    const QSizeF page = pageSizePoints(currentPage());
    if (area <= 0 || page.isEmpty())
        return;
    // Asked for with the old frame and again at the end with the new one, since the two cover
    // different areas.
    repaint();
    const double aspect = page.width() / page.height();
    const double height = std::sqrt(area / aspect);
    setSize(QSizeF(aspect * height, height));
    if (existingQuickItem())
        updateQuickItem(false);
    repaint();
}

// The size in pixels starts at one pixel per point and follows the frame once that is wider than
// the page.
QSize PdfDocument::wantedRenderSize() const
{
    const QSizeF page = pageSizePoints(currentPage());
    if (page.isEmpty())
        return QSize();
    QSizeF size = page;
    if (frameSize().width() > page.width())
        size = frameSize();
    // A frame much wider than the screen gets no sharper picture than the
    // screen can show: the width is capped (at twice the screen's unless set).
    const int cap = maxRenderSide();
    // A frame of 1200 x 1600 under a cap of 1000 gives 1000 x 1333. expandedTo() puts the page's
    // own size back as the lower limit, so a page wider than the cap is still rendered at one
    // pixel per point.
    if (cap > 0 && size.width() > cap)
        size = (size * (cap / size.width())).expandedTo(page);
    return wholeSize(size);
}

void PdfDocument::renderCurrentPage()
{
    const QSize size = wantedRenderSize();
    if (!hasDocument() || size.isEmpty())
        return;
    // Renders even when a picture is held, as needed after a page turn or a larger frame;
    // ensurePageRendered() is the call that keeps an existing one.
    renderCurrentPageAt(size);
    update(true);
}

// Expects a ready document and a size that is not empty; both callers check this first.
void PdfDocument::renderCurrentPageAt(QSize size)
{
    // The scene asks for the texture from within the error's repaint below.
    const QScopedValueRollback<bool> rendering(m_rendering, true);
    // The earlier picture goes first: the heap need not hold both.
    m_pageImage = QImage();
    m_texturePixmap = QPixmap();
    {
        // The inner block ends the life of the uncomposed rendering before the freed memory is
        // handed back below.
        const QImage rendered = m_document->render(currentPage(), size);
        m_pageImage = m_fillBackground ? overWhite(rendered) : rendered;
    }
    // The rendering, once composed over white, leaves a hole in the heap
    // that the allocator would keep.
    if (m_fillBackground)
        Platform::returnFreedMemory();
    // After a failed render this is 0 x 0, so the next try takes its size from the frame alone.
    m_renderedSize = m_pageImage.size();
    if (m_pageImage.isNull()) {
        // Raised before setErrorText(), whose update may ask for texture(): with the flag up, that
        // draws the message and does not try the render again.
        m_renderFailed = true;
        setErrorText(tr("The PDF page cannot be shown"));
    } else if (m_renderFailed) {
        // The page shows again: the error was this render's own.
        m_renderFailed = false;
        setErrorText(QString());
    }
    // A hidden page rendered for a thumbnail has no item leaving the scene to start the countdown,
    // so each render starts it where it applies.
    scheduleDropWhenHidden();
}

// Returns whether a picture is held afterwards. Safe to call often in the sense of cost: a held
// picture ends it at once, and m_rendering stops it from entering itself through the error's
// repaint.
bool PdfDocument::ensurePageRendered()
{
    if (!m_pageImage.isNull())
        return true;
    // A document that did not open or load stays unshown; a page whose
    // render failed is tried again.
    if (m_rendering || !hasDocument() || (!m_errorText.isEmpty() && !m_renderFailed))
        return false;
    QSize size = wantedRenderSize();
    if (size.isEmpty())
        return false;
    // A dropped picture comes back at the size it had: one that had grown
    // with the frame stays as large as it was kept before.
    if (m_renderedSize.width() > size.width())
        size = m_renderedSize;
    renderCurrentPageAt(size);
    return !m_pageImage.isNull();
}

// An item decides by its parent. Without an item, a shape that has a host counts as out of the
// scene, while one without a host does not, so its picture stays.
bool PdfDocument::isOutOfScene() const
{
    if (QQuickItem *item = existingQuickItem())
        return !item->parentItem();
    // Never shown on its canvas: painted for a thumbnail or an export only.
    return host() != nullptr;
}

void PdfDocument::scheduleDropWhenHidden()
{
    // The timer lives with the shape (a lesson being saved elsewhere keeps it).
    if (m_pageImage.isNull() || !isOutOfScene() || QThread::currentThread() != thread())
        return;
    // The timer is made once and started again later. Starting a running timer begins its wait
    // anew, so another render of a hidden page puts the drop off by the full delay.
    if (!m_dropTimer) {
        m_dropTimer = new QTimer(this);
        m_dropTimer->setObjectName(QStringLiteral("pdfPageDropTimer"));
        m_dropTimer->setSingleShot(true);
        connect(m_dropTimer, &QTimer::timeout, this, &PdfDocument::dropPageIfDue);
    }
    // The due time is kept beside the timer because dropPageIfDue() measures by Clock and not by
    // the timer's firing.
    m_dropAtMs = Clock::nowMs() + g_dropDelayMs;
    m_dropTimer->start(g_dropDelayMs);
}

void PdfDocument::dropPageIfDue()
{
    // The timer may fire while Clock has not reached the due time. With the drop due at 13000 and
    // Clock at 12990, it waits another 10 ms; the wait is cut to what an int can hold.
    const qint64 remaining = m_dropAtMs - Clock::nowMs();
    if (remaining > 0) {
        if (m_dropTimer)
            m_dropTimer->start(int(std::min<qint64>(remaining, std::numeric_limits<int>::max())));
        return;
    }
    dropPage();
}

void PdfDocument::dropPage()
{
    // Checked again at the last moment, since the shape may have come back meanwhile.
    // m_renderedSize is left alone below, as ensurePageRendered() needs it to restore the picture
    // at its old size.
    if (m_pageImage.isNull() || !m_errorText.isEmpty() || !isOutOfScene())
        return;
    m_pageImage = QImage();
    m_texturePixmap = QPixmap();
    // The item lets go of its picture too; it is given it again once back.
    if (QQuickItem *item = existingQuickItem()) {
        item->setProperty("imageId", QStringLiteral("0"));
        // Tells itemParentChanged() that the item has to be given its picture again when it
        // returns.
        m_itemLetGo = true;
    }
    // A picture this large sits in the allocator's heap, which keeps freed
    // memory for reuse unless it is told to hand it back; the scene's texture
    // of it goes with the scene's next frame.
    if (Canvas *view = canvas())
        view->returnFreedMemoryAfterFrame();
    else
        Platform::returnFreedMemory();
}

void PdfDocument::itemParentChanged(QQuickItem *parent)
{
    // No parent means the item has left the scene: the picture is kept for the delay, then
    // dropped. A new parent stops that countdown and gets the picture ready.
    if (!parent) {
        scheduleDropWhenHidden();
        return;
    }
    if (m_dropTimer)
        m_dropTimer->stop();
    // The picture may be held again already (a thumbnail of the page was
    // painted meanwhile) while the item still shows none: it gets it now.
    const bool rendered = !m_pageImage.isNull() || ensurePageRendered();
    // An error counts as something to show as well. When there is neither a picture nor an error
    // the flag stays up, and the next change of parent tries again.
    if (m_itemLetGo && (rendered || !m_errorText.isEmpty())) {
        m_itemLetGo = false;
        refreshImageId();
    }
}

QImage PdfDocument::pageImage()
{
    ensurePageRendered();
    return m_pageImage;
}

// Renders any page at one pixel per point on white, apart from the frame and the held picture.
// exportPdf() builds its scale on that resolution.
QPixmap PdfDocument::pagePixmap(int page) const
{
    const QSizeF points = pageSizePoints(page);
    if (points.isEmpty())
        return QPixmap();
    const QSize size = wholeSize(points);
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    const QImage rendered = m_document->render(page, size);
    QPainter painter(&pixmap);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return pixmap;
}

void PdfDocument::invalidateTexture()
{
    PagedContainer::invalidateTexture();
    // A page whose render failed is tried again with the frame it has now.
    if (needsLargerRender(frameSize().width()) || (m_renderFailed && hasDocument()))
        renderCurrentPage();
}

bool PdfDocument::needsLargerRender(double frameWidth) const
{
    // Without a picture there is nothing to outgrow; the first render is the work of
    // ensurePageRendered().
    if (!hasDocument() || m_pageImage.isNull())
        return false;
    // The picture grows with the frame up to the cap, and never shrinks.
    const int cap = maxRenderSide();
    const double wanted = cap > 0 ? std::min(frameWidth, double(cap)) : frameWidth;
    // Picture widths are rounded, so the half pixel keeps a frame 1000.4 wide, rendered at 1000,
    // from being rendered again at every paint.
    return wanted > m_pageImage.width() + 0.5;
}

const QPixmap &PdfDocument::texture()
{
    // The pixmap is kept until the picture is rendered anew or dropped or another file is loaded,
    // so repeated asks from the scene cost nothing.
    if (!m_texturePixmap.isNull())
        return m_texturePixmap;
    // After a failed render the error shows until the page is rendered again
    // (shown again, turned, its frame changed), not tried at every ask.
    if (!m_renderFailed)
        ensurePageRendered();
    if (!m_pageImage.isNull() && m_errorText.isEmpty()) {
        m_texturePixmap = QPixmap::fromImage(m_pageImage);
        return m_texturePixmap;
    }
    // The scene stretches the picture over the frame: the text needs no more
    // pixels than a page gets, and a frame too large to render gets no more
    // than a screen's worth.
    QSize size = boundingRect().size().toSize().expandedTo(QSize(1, 1));
    const int cap = maxRenderSide() > 0 ? maxRenderSide() : 4096;
    if (size.width() > cap || size.height() > cap)
        size = size.scaled(cap, cap, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    m_texturePixmap = QPixmap(size);
    m_texturePixmap.fill(Qt::white);
    if (!m_errorText.isEmpty()) {
        QPainter painter(&m_texturePixmap);
        painter.setPen(QPen(QColor(200, 40, 40), 2));
        painter.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
        QFont font(QStringLiteral("Lato Semibold"));
        // The letters follow the width between 8 and 18 pixels: a width of 140 gives 10, and from
        // 252 on it is 18.
        font.setPixelSize(qBound(8, size.width() / 14, 18));
        painter.setFont(font);
        painter.drawText(QRectF(8, 8, size.width() - 16, size.height() - 16),
                         Qt::AlignCenter | Qt::TextWordWrap, m_errorText);
    }
    return m_texturePixmap;
}

QQuickItem *PdfDocument::quickItem()
{
    if (m_converting) {
        // While converting, the shape is represented by the progress item, made at the first ask
        // and kept in m_progressItem until the conversion ends.
        if (m_progressItem)
            return m_progressItem;
        Canvas *view = canvas();
        QQmlContext *context = view ? view->rootContext() : nullptr;
        if (!context)
            return nullptr;
        QQmlComponent component(context->engine(), QUrl(QStringLiteral("qrc:/ProgressAnimation.qml")));
        QObject *object = component.create(context);
        m_progressItem = qobject_cast<QQuickItem *>(object);
        if (!m_progressItem) {
            // The component may have made an object that is no visual item; it has no other owner
            // here. Deleting null is harmless when nothing was made.
            delete object;
            return nullptr;
        }
        updateQuickItem(true);
        return m_progressItem;
    }
    if (QQuickItem *item = existingQuickItem())
        return item;
    ensurePageRendered();
    // With neither a page nor a message there is nothing to show, so no item is made yet and a
    // later call tries again.
    if (m_pageImage.isNull() && m_errorText.isEmpty())
        return nullptr;
    QQuickItem *item = PagedContainer::quickItem();
    if (item) {
        // An existing item is returned further up, so this connection is made once, when the item
        // is created.
        connect(item, &QQuickItem::parentChanged, this, &PdfDocument::itemParentChanged);
        // The signal reports later changes alone, so the parent the item has now is passed by
        // hand. Without one, this starts the drop countdown.
        itemParentChanged(item->parentItem());
    }
    return item;
}

void PdfDocument::updateQuickItem(bool withRotation)
{
    PagedContainer::updateQuickItem(withRotation);
    if (!m_progressItem)
        return;
    // The progress item is not the base's item, so its place, size and rotation are set here.
    const QRectF r = itemRect();
    m_progressItem->setPosition(r.topLeft());
    m_progressItem->setSize(r.size());
    if (withRotation)
        m_progressItem->setRotation(angle());
}

void PdfDocument::detachQuickItem()
{
    // Either item may be the one in the scene, depending on the conversion state, so both are
    // taken out.
    if (m_progressItem)
        m_progressItem->setParentItem(nullptr);
    PagedContainer::detachQuickItem();
}

void PdfDocument::setConverting(bool converting)
{
    if (m_converting == converting)
        return;
    // The item changes with the state: the progress animation or the page.
    QQuickItem *old = m_converting ? m_progressItem : existingQuickItem();
    // Read before the old item is taken out: whether it was in the scene and its stacking order
    // pass to the item that replaces it.
    const bool wasShown = old && old->parentItem();
    const qreal z = old ? old->z() : 0;
    if (old)
        old->setParentItem(nullptr);
    // Switched between taking out the old item and attaching the new one, because quickItem()
    // chooses by this flag.
    m_converting = converting;
    if (converting)
        setSize(QSizeF(120, 120));
    if (!converting && m_progressItem) {
        delete m_progressItem;
        m_progressItem = nullptr;
    }
    if (wasShown) {
        attachQuickItem();
        // quickItem() may have made nothing, for example without a canvas context, so the stacking
        // order is set where there is an item.
        if (QQuickItem *now = m_converting ? m_progressItem : existingQuickItem())
            now->setZ(z);
    }
    update(true);
    repaint();
}

// The bare current page, without annotations, rotation or the size of the frame.
QPixmap PdfDocument::toPixmap()
{
    if (!hasDocument())
        return QPixmap();
    return pagePixmap(currentPage());
}

void PdfDocument::shrinkToFit(double width, double height)
{
    PagedContainer::shrinkToFit(width, height);
    fitToPageAspect();
}

// --- Painting -------------------------------------------------------------------

void PdfDocument::paint(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    // The sharper picture is made before drawing, so that a frame that has grown is not painted
    // from the small one.
    if (needsLargerRender(qRound(frameSize().width())))
        renderCurrentPage();
    // On screen the page comes from the Quick item's texture; the painter draws it during an
    // export alone.
    if (Tool::isExporting()) {
        ensurePageRendered();
        painter->save();
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        // The frame is drawn unrotated because the painter itself has been turned about the
        // centre.
        const QRect r = b.toRect();
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawRect(r);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_pageImage.isNull() && m_errorText.isEmpty())
            painter->drawImage(QRectF(r), m_pageImage);
        else if (!m_errorText.isEmpty())
            painter->drawPixmap(QRectF(r), texture(), QRectF(texture().rect()));
        painter->setPen(QPen(Qt::lightGray));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        painter->restore();
    }
    PagedContainer::paint(painter);
}

void PdfDocument::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    const int s = controlButtonSize();
    const int m = controlButtonMargin();
    // The buttons run to the right from this rectangle, one size plus one margin apart, which
    // controlButtonAt() must agree with for taps to hit the drawn icons.
    const QRectF first = controlButtonRect();
    double x = first.left();
    const double y = first.top();
    Canvas *view = canvas();
    const bool annotating = view && view->focusedContainer().get() == this;
    drawIcon(painter, arrowShapeIcon, QRectF(x, y, s, s));
    x += s + m;
    drawIcon(painter, arrowRightIcon, QRectF(x, y, s, s));
    x += s + m;
    drawIcon(painter, annotating ? ctSolidLineGreenIcon : ctSolidLineIcon, QRectF(x, y, s, s));
    x += s + m;
    drawIcon(painter, cameraStillIcon, QRectF(x, y, s, s));
    x += s + m;
    // The base's buttons follow after the fourth, which is why tap() hands on the indexes from 4
    // upwards.
    paintControlButtons(painter, int(x), int(y));

    // The page number needs room beside the buttons: with 8 buttons of size 30 the frame must be
    // wider than 300.
    if (hasDocument() && b.width() > controlButtonCount() * s + 60) {
        QFont font(QStringLiteral("Lato Semibold"));
        font.setPointSize(14);
        painter->setFont(font);
        painter->setPen(Qt::black);
        // Lies one button height above the frame and ends short of its right edge by a button and
        // two margins.
        const QRectF strip(b.left(), b.top() - s, b.width() - (s + 2 * m), s);
        painter->drawText(strip, Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("%1 / %2").arg(currentPage() + 1).arg(pageCount()));
    }
    painter->restore();
}

bool PdfDocument::tap(QPointF point, ShapePtr self)
{
    (void)self;
    // A negative index means that no button was hit; returning false tells the caller that the tap
    // was not used.
    const int index = controlButtonAt(point, controlButtonCount());
    if (index < 0)
        return false;
    switch (index) {
    case 0:
        previousPage();
        break;
    case 1:
        nextPage();
        break;
    case 2:
        toggleAnnotationMode();
        break;
    case 3:
        captureImage();
        break;
    default:
        activateControlButton(index);
        break;
    }
    return true;
}

QList<CommandBarButton *> PdfDocument::contextButtons()
{
    QList<CommandBarButton *> buttons;
    ShapeHost *c = host();
    QWidget *parentWidget = c ? c->widget() : nullptr;
    const auto add = [&](const QString &name, std::function<void()> clicked) {
        // The hook may return no button, and the list must not get a null entry.
        if (CommandBarButton *button = ShapeHooks::makeContextButton(name, parentWidget, std::move(clicked)))
            buttons.append(button);
    };
    add(QStringLiteral("arrow_shape"), [this] { previousPage(); });
    add(QStringLiteral("arrow-right"), [this] { nextPage(); });
    if (CommandBarButton *button = ShapeHooks::makeToggleButton(
            QStringLiteral("ctSolidLine"), parentWidget, [this] { toggleAnnotationMode(); }, QStringLiteral("green"),
            [this] {
                // Asked anew each time, so the toggle follows the canvas's focus even when it
                // changes by other means than this button.
                Canvas *view = canvas();
                return view && view->focusedContainer().get() == this;
            }))
        buttons.append(button);
    add(QStringLiteral("ctCaptureImage"), [this] { captureImage(); });
    buttons.append(PagedContainer::contextButtons());
    return buttons;
}

std::shared_ptr<MobileCollabSharedFile> PdfDocument::createSharedFile()
{
    // Reading the document moves the device's position, so it goes back to the start before
    // readAll() and again afterwards. If that fails or no file object is made, the base class's
    // version is used.
    if (m_device && m_device->isOpen() && m_device->reset()) {
        const QByteArray bytes = m_device->readAll();
        m_device->reset();
        const QString address = link().startsWith(QLatin1String("http")) ? link() : QString();
        if (auto file = ShapeHooks::makeSharedFile(bytes, address))
            return file;
    }
    return PagedContainer::createSharedFile();
}

// --- Page turning ---------------------------------------------------------------

void PdfDocument::previousPage()
{
    ShapeHost *c = host();
    if (!c || !hasDocument() || currentPage() <= 0)
        return;
    // Undo runs the opposite step. The steps themselves do not check the range, so the check above
    // is what keeps the page number valid, for the step and for its undo.
    c->executeCommand(std::make_shared<LambdaCommand>([this] { stepToPreviousPage(); },
                                                      [this] { stepToNextPage(); }, c->widget(),
                                                      QString(), QString()));
}

void PdfDocument::nextPage()
{
    ShapeHost *c = host();
    if (!c || !hasDocument() || currentPage() >= pageCount() - 1)
        return;
    c->executeCommand(std::make_shared<LambdaCommand>([this] { stepToNextPage(); },
                                                      [this] { stepToPreviousPage(); }, c->widget(),
                                                      QString(), QString()));
}

// Jumps without an undo command and brings the number into range: page 99 of 10 shows the last
// one, number 9.
void PdfDocument::showPage(int page)
{
    const int count = pageCount();
    if (count <= 0)
        return;
    setCurrentPageValue(qBound(0, page, count - 1));
    fitToPageAspect();
    renderCurrentPage();
    updateChildVisibility();
}

void PdfDocument::stepToPreviousPage()
{
    // The number comes first, since the three calls below read it. The frame is fitted before the
    // render because the picture's size is worked out from the frame.
    setCurrentPageValue(currentPage() - 1);
    fitToPageAspect();
    renderCurrentPage();
    updateChildVisibility();
}

void PdfDocument::stepToNextPage()
{
    // Same order as in stepToPreviousPage(); nextPage() has checked that there is a following
    // page.
    setCurrentPageValue(currentPage() + 1);
    fitToPageAspect();
    renderCurrentPage();
    updateChildVisibility();
}

// --- Saving and loading ---------------------------------------------------------

void PdfDocument::save(QJsonObject &json, ArchiveContext *archive)
{
    PagedContainer::save(json, archive);
    ArchiveContext *context = archive;
    // The counter belongs to the archive, so several PDF shapes in one lesson get pdf0.pdf,
    // pdf1.pdf and so on. It advances in every mode, which keeps names independent of whether
    // entries are written.
    const int n = context ? context->pdfEntryCount++ : 0;
    const QString entry = QStringLiteral("pdf%1.pdf").arg(n);
    json.insert(QStringLiteral("pdf"), entry);
    json.insert(QStringLiteral("fillBackground"), m_fillBackground);
    json.insert(QStringLiteral("page"), currentPage());
    json.insert(QStringLiteral("source"), m_source);
    if (!m_importedScale.isEmpty()) {
        json.insert(QStringLiteral("importedScaleWidth"), m_importedScale.width());
        json.insert(QStringLiteral("importedScaleHeight"), m_importedScale.height());
    }
    // An Office document not yet converted travels inside the JSON as Base64, so that load() can
    // try the conversion again.
    if (!m_importedBytes.isEmpty()) {
        json.insert(QStringLiteral("importedBytes"), QString::fromLatin1(m_importedBytes.toBase64()));
        json.insert(QStringLiteral("importedExt"), m_importedExtension);
    }
    // Without an archive open for writing the JSON is the whole result, and the file is not
    // touched.
    if (!context || context->mode() != ArchiveContext::Mode::Writing)
        return;
    QFile file(m_documentFilePath);
    if (m_documentFilePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // Refused when the lesson was read, its copy is gone, or the placed
        // file is gone after a save wrote it: the lesson file still holds it.
        if (m_keptEntry && m_keptEntry->isInPackage()) {
            context->writeKeptEntry(m_keptEntry, entry, describedAs(m_keptEntry->location().name));
            return;
        }
        // A shape that never had a file is written empty without a warning, since nothing was
        // lost.
        if (!m_documentFilePath.isEmpty())
            context->warn(tr("The PDF file %1 could not be read and was saved empty")
                              .arg(QFileInfo(m_source.isEmpty() ? m_documentFilePath : m_source).fileName()));
        // The JSON already names this entry, so it is written even when there are no bytes for it.
        context->writeEntry(entry, QByteArray(), 0);
        return;
    }
    ArchiveContext::WrittenEntry written;
    if (!context->writeEntry(entry, &file, 0, &written) || !m_keptEntry)
        return;
    // A temporary file is the shape's own; for a file placed from elsewhere, the details of what
    // was written are handed over as well.
    if (m_temporaryFile && m_temporaryFile->fileName() == m_documentFilePath)
        context->keptEntryStored(m_keptEntry, entry);
    else
        context->keptEntryStored(m_keptEntry, entry, written);
}

// Prefers the name of the file the user placed, and falls back to the entry's name inside the
// lesson.
QString PdfDocument::describedAs(const QString &entry) const
{
    return tr("The PDF document “%1”").arg(m_source.isEmpty() ? entry : QFileInfo(m_source).fileName());
}

void PdfDocument::load(const QJsonObject &json, ArchiveContext *archive)
{
    PagedContainer::load(json, archive);
    m_fillBackground = json.value(QStringLiteral("fillBackground")).toBool(false);
    m_source = json.value(QStringLiteral("source")).toString();
    // Taken unchecked here; loadDocument() brings it into range once the page count is known.
    setCurrentPageValue(json.value(QStringLiteral("page")).toInt(0));
    const QString entry = json.value(QStringLiteral("pdf")).toString();
    if (json.contains(QStringLiteral("importedScaleWidth")))
        m_importedScale = QSizeF(json.value(QStringLiteral("importedScaleWidth")).toDouble(),
                                 json.value(QStringLiteral("importedScaleHeight")).toDouble());

    // Streamed to a file of its own: the book may be larger than memory.
    ArchiveContext *context = archive;
    const bool reading = context && context->mode() == ArchiveContext::Mode::Reading && !entry.isEmpty();
    // The earlier file's state goes first, so a failed extraction leaves no path that would show
    // the old document.
    m_temporaryFile.reset();
    m_keptEntry.reset();
    m_documentFilePath.clear();
    QString why;
    if (reading) {
        ArchiveContext::Extracted taken = context->extractEntry(entry, QStringLiteral("pdf"));
        // Kept even when the extraction fails: save() can then carry the entry over from the
        // lesson file instead of writing an empty one.
        m_keptEntry = taken.kept;
        if (taken.file) {
            m_temporaryFile = std::move(taken.file);
            m_documentFilePath = m_temporaryFile->fileName();
        } else {
            why = ArchiveContext::describe(taken.failure);
        }
    }
    // save() writes an empty entry for a document still waiting for its conversion, so an empty
    // file here means that there is no PDF yet.
    const bool hasBytes = m_temporaryFile && m_temporaryFile->size() > 0;

    if (json.contains(QStringLiteral("importedBytes"))) {
        const QByteArray imported =
            QByteArray::fromBase64(json.value(QStringLiteral("importedBytes")).toString().toLatin1());
        const QString rawExtension = json.value(QStringLiteral("importedExt")).toString();
        // Held until officeConversionDone() clears them, so that saving before or after a failed
        // conversion still writes them.
        m_importedBytes = imported;
        m_importedExtension = safeFileSuffix(rawExtension);
        if (m_importedExtension.isEmpty()) {
            // An extension that cannot be used is kept as it was read, so saving again does not
            // lose it.
            m_importedExtension = rawExtension;
            setErrorText(tr("The imported document has an unusable file type"));
        } else {
            convertImportedDocument(imported, m_importedExtension);
        }
        // Without PDF bytes, the shape stays with the conversion or its error, and loadDocument()
        // would only replace that with a message of its own. Children are still sorted by page, as
        // at the other ways out.
        if (!hasBytes) {
            updateChildVisibility();
            return;
        }
    }
    if (!why.isEmpty()) {
        setErrorText(tr("This PDF document cannot be shown. %1").arg(why));
        context->noteUnshown(describedAs(entry), why);
        updateChildVisibility();
        return;
    }
    loadDocument();
    if (reading && !hasDocument())
        context->noteUnshown(describedAs(entry), m_errorText + QLatin1Char('.'));
    updateChildVisibility();
}

void PdfDocument::loadLegacy(LegacyContentItem &item)
{
    PagedContainer::loadLegacy(item);
    const QString suffix = safeFileSuffix(QFileInfo(item.filePath).suffix());
    if (suffix == QLatin1String("pdf")) {
        m_keptEntry.reset();
        auto file = std::make_shared<QTemporaryFile>(temporaryPdfTemplate());
        if (file->open()) {
            file->write(item.fileData);
            // Closed so that the bytes are on disk when loadDocument() opens the file by name. The
            // QTemporaryFile object is kept in m_temporaryFile because the file is removed with
            // it.
            file->close();
            m_documentFilePath = file->fileName();
            m_temporaryFile = std::move(file);
        }
        loadDocument();
        // The frame becomes as large as the rendered picture, one unit per pixel.
        if (ensurePageRendered())
            setSize(QSizeF(m_pageImage.size()));
        return;
    }
    // An Office document: converted now while one package is opened, kept
    // for the lesson (and converted when it is opened) while the whole
    // legacy database is converted.
    setConverting(true);
    // Applied by officeConversionDone() to the size of the converted page; save() stores it if the
    // conversion is put off.
    m_importedScale = QSizeF(item.scaleX, item.scaleY);
    if (item.singlePackage || legacyConvertsAtOnce()) {
        convertImportedDocument(item.fileData, suffix);
    } else {
        // Put off: save() writes these bytes into the lesson, and load() starts the conversion
        // when it finds them.
        m_importedBytes = item.fileData;
        m_importedExtension = suffix;
    }
}

namespace {
std::function<bool()> &legacyQuery()
{
    // A static inside the function is made at its first use, whatever order the program's other
    // statics are set up in.
    static std::function<bool()> query;
    return query;
}
} // namespace

void PdfDocument::setLegacyConvertsAtOnce(std::function<bool()> query)
{
    legacyQuery() = std::move(query);
}

bool PdfDocument::legacyConvertsAtOnce()
{
    // Without a query, documents are converted at once.
    return legacyQuery() ? legacyQuery()() : true;
}

// --- Office conversion ----------------------------------------------------------

void PdfDocument::convertImportedDocument(const QByteArray &bytes, const QString &extension)
{
    const QString suffix = safeFileSuffix(extension);
    if (suffix.isEmpty()) {
        setErrorText(tr("The imported document has an unusable file type"));
        return;
    }
    // The downloads folder is made at start-up; make it again when it went.
    QDir().mkpath(downloadsPath());
    const QString name = nextDownloadFileName(QStringLiteral("document"), suffix, true);
    // Both names are settled before anything is written, so a folder without a usable target name
    // gets no stray source file.
    const QString target = nextPdfFileName(QStringLiteral("converted"), true);
    if (name.isEmpty() || target.isEmpty()) {
        setErrorText(tr("Cannot write to the downloads folder %1").arg(downloadsPath()));
        return;
    }
    const QString sourcePath = downloadsPath() + name;
    QSaveFile file(sourcePath);
    // QSaveFile puts the file in place at commit(), so the converter never opens a half-written
    // one. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setErrorText(tr("Cannot write to the downloads folder %1").arg(downloadsPath()));
        return;
    }
    setConverting(true);
    startOfficeConversion(sourcePath, downloadsPath() + target);
}

void PdfDocument::startOfficeConversion(const QString &sourcePath, const QString &targetPath)
{
    // Gives null when no converter can be had; the failure then takes the same path as a
    // conversion that went wrong.
    DocumentConverter *converter = DocumentConverter::create(nullptr, this);
    if (!converter) {
        officeConversionFailed(nullptr);
        return;
    }
    connect(converter, &DocumentConverter::conversionDone, this, &PdfDocument::officeConversionDone);
    connect(converter, &DocumentConverter::conversionFailed, this, &PdfDocument::officeConversionFailed);
    // Either outcome ends the converter's work. deleteLater() waits for the event loop, so the
    // slots above can finish first.
    connect(converter, &DocumentConverter::conversionDone, converter, &QObject::deleteLater);
    connect(converter, &DocumentConverter::conversionFailed, converter, &QObject::deleteLater);
    if (!converter->convert(sourcePath, targetPath)) {
        const QString why = converter->errorString();
        converter->deleteLater();
        // Sets the general message and leaves the progress animation; the more exact reason, where
        // there is one, replaces that message afterwards.
        officeConversionFailed(nullptr);
        if (!why.isEmpty())
            setErrorText(tr("The document could not be converted: %1").arg(why));
    }
}

void PdfDocument::officeConversionDone(QString pdfPath, ShapePtr)
{
    // Replaces the animation's size. fitToPageAspect() keeps this area of 25600 when setSource()
    // loads the page, so a page that cannot be rendered still has a usable frame.
    setSize(QSizeF(160, 160));
    // Must be set before setSource(), which may already lead to a render; set later, it would not
    // reach that picture.
    m_fillBackground = true;
    setSource(pdfPath);
    if (ensurePageRendered()) {
        // A picture of 600 x 800 with a scale of 0.5 each way gives a frame of 300 x 400. The
        // scale is cleared afterwards so that it is neither saved nor applied again.
        if (!m_importedScale.isEmpty()) {
            setSize(QSizeF(m_pageImage.width() * m_importedScale.width(),
                           m_pageImage.height() * m_importedScale.height()));
            if (existingQuickItem())
                updateQuickItem(false);
            geometryChanged();
            m_importedScale = QSizeF(0, 0);
        } else {
            setSize(QSizeF(m_pageImage.size()));
        }
    }
    // From here on the PDF itself is saved, so the Office bytes are no longer needed in the
    // lesson.
    m_importedBytes.clear();
    m_importedExtension.clear();
}

void PdfDocument::officeConversionFailed(ShapePtr)
{
    // The imported bytes stay, so that the next opening of the lesson tries
    // again; the shape leaves the progress animation and says what happened.
    setConverting(false);
    setErrorText(tr("The document could not be converted to PDF"));
}

// --- Export, extraction and capture ---------------------------------------------

void PdfDocument::paintPageAnnotations(QPixmap &pixmap, int page) const
{
    const QRectF b = boundingRect();
    if (pixmap.isNull() || b.width() <= 0 || b.height() <= 0)
        return;
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Maps board coordinates to pixels. With a frame of 300 x 400 at (100, 50) and a pixmap of 600
    // x 800 the scale is 2, and the point (250, 250) lands on (300, 400), the centre of both.
    painter.scale(pixmap.width() / b.width(), pixmap.height() / b.height());
    painter.translate(-b.topLeft());
    // Annotations lie on the board turned with the page while the pixmap is upright, so the
    // painter turns them back about the frame's centre.
    if (angle() != 0) {
        const QPointF c = b.center();
        painter.translate(c);
        painter.rotate(-angle());
        painter.translate(-c);
    }
    for (const ShapePtr &child : pageChildren(page)) {
        if (child)
            child->paintForExport(&painter);
    }
    painter.end();
}

void PdfDocument::cloneAnnotationsInto(Image &image, int page) const
{
    const QPointF imageCentre = image.boundingRect().center();
    const QPointF ownCentre = center();
    // A frame without width gives no ratio, and the copies then keep their size.
    const double factor = frameSize().width() > 0 ? image.boundingRect().width() / frameSize().width() : 1.0;
    for (const ShapePtr &child : pageChildren(page)) {
        if (!child)
            continue;
        ShapePtr copy = child->clone(true);
        // On the board the annotations turn with the page; the picture is upright.
        if (angle() != 0)
            copy->rotateBy(-angle(), ownCentre.x(), ownCentre.y());
        // Moved first and scaled after, about the image's centre. With a factor of 0.6, an
        // annotation 50 right of the page's centre ends 30 right of the image's centre; scaling
        // about that point before the move would misplace it.
        copy->moveBy(imageCentre.x() - ownCentre.x(), imageCentre.y() - ownCentre.y());
        copy->scaleBy(factor, imageCentre.x(), imageCentre.y());
        image.addChild(copy, true);
    }
}

QList<std::shared_ptr<Image>> PdfDocument::extractPages()
{
    QList<std::shared_ptr<Image>> images;
    if (!hasDocument())
        return images;
    const int count = pageCount();
    for (int page = 0; page < count; ++page) {
        const QPixmap pixmap = pagePixmap(page);
        auto image = std::make_shared<Image>(pixmap, parent());
        image->setCenter(QPointF(200, 200));
        image->setFrameSize(pageSizePoints(page) * 0.3);
        // Comes after the frame size is set, because the annotations are scaled by the image's
        // width. All images share one centre, so it is up to the caller to spread them out.
        cloneAnnotationsInto(*image, page);
        images.append(image);
    }
    return images;
}

ShapePtr PdfDocument::createCaptureImage(QPixmap picture, int page, QPointF centre)
{
    auto image = std::make_shared<Image>(std::move(picture), host() ? parent() : nullptr);
    image->setCenter(centre);
    // Set before the annotations are cloned, which take their scale from it; here the factor comes
    // out as 0.6.
    image->setFrameSize(frameSize() * 0.6);
    cloneAnnotationsInto(*image, page);
    return image;
}

void PdfDocument::capture(std::function<void()> done)
{
    if (!hasDocument())
        return;
    const QPixmap pixmap = pagePixmap(currentPage());
    if (pixmap.isNull())
        return;
    CaptureEntry entry;
    entry.thumbnail = pixmap;
    // The annotations go on a transparent sheet of the page's size, so the entry holds the plain
    // page and its markings apart and the two can be laid over each other.
    QPixmap overlay(pixmap.size());
    overlay.fill(Qt::transparent);
    paintPageAnnotations(overlay, currentPage());
    entry.annotatedThumbnail = overlay;
    entry.page = currentPage();
    entry.image = createCaptureImage(pixmap.copy(), currentPage(), center());
    appendCaptureEntry(entry);
    ensureAdorner(true);
    repaint();
    // Called after a finished capture; the early returns above leave it out.
    if (done)
        done();
}

bool PdfDocument::exportPdf(const QString &path, QString *error)
{
    // Reports the reason, logs it and returns false, so that each failure can leave the function
    // in one line.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        qWarning("PDF export: %s", qPrintable(why));
        return false;
    };
    if (!hasDocument())
        return fail(tr("There is no PDF document to export"));
    // Whatever is at the path stays until commit(). A return before that lets the QSaveFile
    // discard what was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(tr("Cannot write %1: %2").arg(path, file.errorString()));
    bool ok = true;
    {
        // The block makes sure that the painter and then the writer are gone before the file is
        // committed or cancelled.
        QPdfWriter writer(&file);
        const QScreen *screen = QGuiApplication::primaryScreen();
        writer.setResolution(screen ? qRound(screen->logicalDotsPerInch()) : 96);
        const QSizeF first = pageSizePoints(0);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSize(qRound(first.width()), qRound(first.height())),
                                     QStringLiteral("custom"), QPageSize::FuzzyMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(tr("Cannot write %1").arg(path));
        // Page pictures are one pixel per point: scale points to the writer's dots.
        const double scale = writer.resolution() / 72.0;
        const int count = pageCount();
        for (int page = 0; page < count && ok; ++page) {
            QPixmap pixmap = pagePixmap(page);
            paintPageAnnotations(pixmap, page);
            painter.save();
            painter.scale(scale, scale);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(0, 0, pixmap);
            painter.restore();
            // Asked for between pages alone; after the last one it would add an empty page.
            if (page + 1 < count && !writer.newPage())
                ok = false;
        }
        if (!painter.end())
            ok = false;
    }
    if (!ok) {
        // Marks the file as failed, so the one already at the path is left as it was.
        file.cancelWriting();
        return fail(tr("Cannot write %1").arg(path));
    }
    if (!file.commit())
        return fail(tr("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

namespace {
// Runs while the program's statics are set up. The key equals typeName(), and the shape is made
// without a path because load() brings the document.
[[maybe_unused]] const ShapeFactory::Registration pdfRegistration(QStringLiteral("pdf"), [](QObject *p) -> ShapePtr {
    return std::make_shared<PdfDocument>(QString(), p);
});
} // namespace
