/*
 * Carries out the hold menu actions that need to know particular shape kinds. The extraction
 * methods build new shapes over a web page summary, add them to the canvas and then move them
 * apart by fixed steps. The street view, player synchronising, sharing and PDF methods check their
 * input first and return early when something is missing or the user declines a dialog. The class
 * keeps no state: all of it lives in the canvas, the document, the shapes and the settings.
 */
#include "mainwindow/CanvasShapeActions.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "collaboration/MobileCollabShareDialog.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "document/Command.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "importexport/SelectPagesDialog.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"
#include "shapes/structured/Map.h"
#include "sports/SportsField.h"
#include "ui/ModalDialogs.h"
#include "ui/Notification.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Uses the "Canvas" translation context, the same one as the menu labels.
QString actionText(const char *source)
{
    return QCoreApplication::translate("Canvas", source);
}

/// The summary's frame: every extracted shape starts centred on it.
void placeLikeSummary(FramedShape &shape, const WebPageSummary &summary, bool withSize)
{
    const QRectF bounds = summary.boundingRect();
    shape.setCenter(bounds.center());
    if (withSize)
        shape.setSize(bounds.size());
}

// Offsets count steps of Canvas::duplicateOffset to the right and down. With a step of 32, {1, -2}
// moves a title by (32, -64), so title, description and image do not end up on the same spot.
constexpr int kTitleOffset[2] = {1, -2};
constexpr int kDescriptionOffset[2] = {1, 3};
constexpr int kImageOffset[2] = {-2, 1};

void moveByOffset(const ShapePtr &shape, const int (&steps)[2])
{
    shape->moveBy(Canvas::duplicateOffset * steps[0], Canvas::duplicateOffset * steps[1]);
}

} // namespace

// --- Web page summaries -----------------------------------------------------------

ShapePtr CanvasShapeActions::makeTitleText(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    auto title = std::make_shared<Text>(canvas);
    // The summary's size is only a starting point here: auto size is switched on next, and the
    // text is fitted once its HTML is set.
    placeLikeSummary(*title, *summary, true);
    title->setAutoSize(true);
    title->setHtml(summary->title());
    title->fitToDocument(nullptr);
    title->resolveReferences(title, nullptr, nullptr);
    return title;
}

ShapePtr CanvasShapeActions::makeDescriptionText(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    auto description = std::make_shared<Text>(canvas);
    // Unlike the title, the description is neither switched to auto size nor fitted to its
    // document, so it starts with the summary's own size.
    placeLikeSummary(*description, *summary, true);
    description->setHtml(summary->summary());
    description->resolveReferences(description, nullptr, nullptr);
    return description;
}

ShapePtr CanvasShapeActions::makeSummaryImage(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    // The copy gives the new picture pixel data of its own, apart from the summary's thumbnail.
    const QPixmap thumbnail = summary->thumbnail().copy();
    const std::shared_ptr<FramedShape> image = ShapeFactory::createPictureShape(thumbnail, canvas);
    if (!image)
        return nullptr;
    image->setCenter(summary->boundingRect().center());
    // The picture takes the thumbnail's pixel size, not the summary's frame, so its proportions
    // are kept.
    image->setSize(QSizeF(thumbnail.size()));
    if (!summary->hiresImageUrl().isEmpty()) {
        // Only an Image can load the larger picture by address; if the factory made another kind
        // of shape, that one keeps the thumbnail.
        if (auto picture = std::dynamic_pointer_cast<Image>(image))
            picture->loadFromUrl(summary->hiresImageUrl());
    }
    return image;
}

bool CanvasShapeActions::hasSummaryImage(const WebPageSummary &summary)
{
    return !summary.thumbnail().isNull() || !summary.hiresImageUrl().isEmpty();
}

void CanvasShapeActions::extractTitle(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    canvas->setModified(true);
    const ShapePtr title = makeTitleText(canvas, summary);
    // The shape is added while still centred on the summary and moved afterwards, so the offset
    // counts from the summary's centre.
    canvas->addShape(title);
    moveByOffset(title, kTitleOffset);
    canvas->redraw();
}

void CanvasShapeActions::extractDescription(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    canvas->setModified(true);
    const ShapePtr description = makeDescriptionText(canvas, summary);
    canvas->addShape(description);
    moveByOffset(description, kDescriptionOffset);
    canvas->redraw();
}

void CanvasShapeActions::extractImage(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    canvas->setModified(true);
    const ShapePtr image = makeSummaryImage(canvas, summary);
    if (!image)
        return;
    canvas->addShape(image);
    moveByOffset(image, kImageOffset);
    canvas->redraw();
}

void CanvasShapeActions::extractAll(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary)
{
    canvas->setModified(true);
    const ShapePtr title = makeTitleText(canvas, summary);
    const ShapePtr description = makeDescriptionText(canvas, summary);
    const ShapePtr image = hasSummaryImage(*summary) ? makeSummaryImage(canvas, summary) : nullptr;
    QList<ShapePtr> shapes{title, description};
    if (image)
        shapes << image;
    // All shapes go in with one call, which makes the extraction a single undo step; adding them
    // one by one would record several.
    canvas->addShapes(shapes);
    moveByOffset(title, kTitleOffset);
    moveByOffset(description, kDescriptionOffset);
    // The picture can still be null after hasSummaryImage said yes, because the factory may return
    // none.
    if (image)
        moveByOffset(image, kImageOffset);
    canvas->redraw();
}

// --- Street view ------------------------------------------------------------------

bool CanvasShapeActions::openStreetView(Canvas *canvas, double latitude, double longitude)
{
    const QString host = streetViewHost().trimmed();
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    // The host comes from the settings: it must stay a host, never a path,
    // query or user part of the address.
    address.setHost(host, QUrl::StrictMode);
    // Covers an empty setting as well as a host that strict parsing refused, which leaves the
    // address without a usable host.
    if (host.isEmpty() || !address.isValid() || address.host().isEmpty()) {
        canvas->showNotice(actionText("No map service is set up for street view."));
        return false;
    }
    // The finiteness tests are needed besides the range tests: every comparison with NaN is false,
    // so an unset coordinate would pass as being in range.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180)
        return false;
    // Sent only after all checks have passed, so a refused request leaves the window as it was.
    emit canvas->requestMinimize();
    address.setPath(QStringLiteral("/maps"));
    // Latitude 48.85837 and longitude 2.294481 give "cbll=48.85837,2.29448". Five decimals are
    // about one metre, and arg writes a decimal point whatever the user's locale, so the comma
    // stays a clear separator.
    address.setQuery(QStringLiteral("q&layer=c&cbll=%1,%2").arg(latitude, 0, 'f', 5).arg(longitude, 0, 'f', 5),
                     QUrl::TolerantMode);
    return QDesktopServices::openUrl(address);
}

bool CanvasShapeActions::goToStreetView(Canvas *canvas, const std::shared_ptr<Map> &map)
{
    if (!map)
        return false;
    // NaN marks a coordinate as unset; openStreetView refuses it, so a failed lookup cannot open
    // the place at 0, 0.
    double latitude = qQNaN();
    double longitude = qQNaN();
    // An invalid place (no map item yet) leaves the numbers unset: nothing opens.
    map->coordinateAt(QPointF(canvas->holdPosition()), latitude, longitude);
    return openStreetView(canvas, latitude, longitude);
}

// --- Sports players ---------------------------------------------------------------

void CanvasShapeActions::synchronizePlayers(Canvas *canvas)
{
    Document *document = canvas->document();
    const PagePtr current = canvas->page();
    if (!document || !current)
        return;
    QList<PagePtr> candidates = document->pagesWithSportsField();
    // Counted before the shown page is taken out, so a lone sports page that is the shown one
    // leaves nothing to copy to and ends here.
    if (candidates.size() < 2) {
        ModalDialogs::inform(actionText("Synchronize players"), actionText("No eligible pages found."), actionText("Yes"), canvas);
        return;
    }
    // Must happen before the dialog is made: the rows it returns are used below as indexes into
    // this same list.
    candidates.removeAll(current);
    SelectPagesDialog dialog(document, candidates, canvas, canvas);
    dialog.setSynchronizeMode();
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted)
        return;
    QList<int> rows = dialog.selectedPages();
    // Sorting makes the pages follow the candidate order, whatever order the dialog reports them
    // in.
    std::sort(rows.begin(), rows.end());
    QList<PagePtr> chosen;
    for (int row : qAsConst(rows)) {
        if (row >= 0 && row < candidates.size())
            chosen << candidates.at(row);
    }
    // One undo step for all chosen pages; none when no page changed.
    auto command = std::make_shared<Command>();
    for (const PagePtr &page : qAsConst(chosen))
        SportsField::syncPlayersToPage(current, page, command);
    if (!command->children().isEmpty())
        canvas->pushCommand(command);
    // Accepting without "keep in sync" also clears a sync source set earlier, while cancelling the
    // dialog returned above and leaves it alone.
    if (dialog.keepInSync())
        current->setSyncSource(true, pageIds(chosen));
    else
        current->setSyncSource(false, {});
}

// --- Sharing ----------------------------------------------------------------------

void CanvasShapeActions::shareShape(Canvas *, const ShapePtr &shape)
{
    if (!shape || !MobileCollaboration::instance())
        return;
    MobileCollabShareDialog dialog(nullptr);
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted)
        return;
    // The dialog ran its own event loop, in which collaboration may have ended, so the service is
    // fetched again instead of relying on the first check.
    MobileCollaboration *service = MobileCollaboration::instance();
    const std::shared_ptr<MobileCollabSharedFile> file = shape->createSharedFile();
    if (!service || !file)
        return;
    if (dialog.isSendToAll())
        service->sendToAllClients(file);
    else
        service->sendToClients(file, dialog.selectedClients());
}

// --- PDF documents ----------------------------------------------------------------

void CanvasShapeActions::exportPdfDocument(Canvas *canvas, const std::shared_ptr<PdfDocument> &document)
{
    if (!document)
        return;
    const QString path = canvas->nextExportFileName(QStringLiteral(".pdf"));
    QString error;
    const bool ok = document->exportPdf(path, &error);
    if (!ok && !error.isEmpty())
        qWarning().noquote() << "PDF export failed:" << error;
    // Reached on success and on failure alike; the detailed error text goes only to the log.
    canvas->reportExport(ok, path);
}

void CanvasShapeActions::extractPdfPages(Canvas *canvas, const std::shared_ptr<PdfDocument> &document)
{
    if (!document)
        return;
    const int pages = document->pageCount();
    // Exactly 10 pages are extracted at once; from 11 on the user is asked first, and declining
    // leaves the canvas untouched.
    if (pages > pagesWithoutQuestion
        && !ModalDialogs::question(actionText("Extract Pages"),
                                   actionText("Do you really want to extract all %1 pages?").arg(pages),
                                   canvas->mainWindow() ? canvas->mainWindow() : canvas))
        return;
    QList<ShapePtr> shapes;
    for (const std::shared_ptr<Image> &image : document->extractPages())
        shapes << image;
    canvas->addShapes(shapes);
    canvas->redraw();
}

// --- Videos -----------------------------------------------------------------------

void CanvasShapeActions::logIfUnloadedVideo(const ShapePtr &shape)
{
    // The cast gives null for other kinds of shape and for a null pointer, so callers may pass any
    // shape.
    if (auto video = std::dynamic_pointer_cast<Video>(shape))
        video->logIfUnloaded();
}
