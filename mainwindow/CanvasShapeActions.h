#pragma once

#include "document/ShapePtr.h"

#include <memory>

class Canvas;
class Map;
class PdfDocument;
class WebPageSummary;

/// The shape actions of the canvas's hold menus that need shape kinds above
/// the canvas: web page summary extraction, street view, synchronising sports
/// players, sharing with phones and the video log. Each acts on the canvas it
/// is given, through its undoable entry points. GUI thread only.
class CanvasShapeActions
{
public:
    /// New shapes made from a web page summary, parented to the canvas.
    static ShapePtr makeTitleText(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    static ShapePtr makeDescriptionText(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    static ShapePtr makeSummaryImage(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    /// Each adds its shape (one undo step) moved by (32, -64), (32, 96) and
    /// (-64, 32).
    static void extractTitle(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    static void extractDescription(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    static void extractImage(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    /// Title, description and (when there is one) image as one undo step.
    static void extractAll(Canvas *canvas, const std::shared_ptr<WebPageSummary> &summary);
    static bool hasSummaryImage(const WebPageSummary &summary);

    /// Opens the street-view page of the map service (the streetViewHost
    /// setting) at a latitude and longitude in degrees, after asking the
    /// window to make room. No host: a notice and nothing opens; an invalid
    /// or out-of-range point opens nothing. True when an address was opened.
    static bool openStreetView(Canvas *canvas, double latitude, double longitude);
    /// The street view at the place of the map under the last hold position.
    static bool goToStreetView(Canvas *canvas, const std::shared_ptr<Map> &map);

    /// Copies the shown page's sports players to the sports-field pages the
    /// user picks, as one recorded undo step; with one such page or none it
    /// only says "No eligible pages found.". Nothing without a document.
    static void synchronizePlayers(Canvas *canvas);
    /// Sends the shape's shared file to every phone or to the chosen ones,
    /// while collaboration runs.
    static void shareShape(Canvas *canvas, const ShapePtr &shape);
    /// Writes the document with its annotations as the next PDF export and
    /// says where it went, or that it could not be written.
    static void exportPdfDocument(Canvas *canvas, const std::shared_ptr<PdfDocument> &document);
    /// One picture per page as one undo step, the first page's on top; more
    /// than 10 pages only after the user agrees.
    static void extractPdfPages(Canvas *canvas, const std::shared_ptr<PdfDocument> &document);
    static constexpr int pagesWithoutQuestion = 10;

    /// Logs the page link of a video whose playback failed.
    static void logIfUnloadedVideo(const ShapePtr &shape);
};
