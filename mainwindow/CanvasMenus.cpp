/*
 * Builds the menus that open on a hold, either for the canvas or for one shape. createShapeMenu
 * filters the special cases first (running activity, cloning, sports field, pinned shape) and
 * takes the standard items only when none applies, then lets the shape add its own. Each item
 * wraps its action in guarded, so a click reaches the canvas only while it still exists. makeMenu
 * finally puts the collected items into one Menu widget, which the caller shows.
 */
#include "mainwindow/CanvasMenus.h"

#include "app/Edition.h"
#include "canvas/Canvas.h"
#include "collaboration/MobileCollaboration.h"
#include "document/Container.h"
#include "document/Shape.h"
#include "mainwindow/CanvasShapeActions.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/Map.h"
#include "sports/SportsField.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextEdit>

namespace {

// Labels are looked up in the "Canvas" translation context, not under this class's name, so a new
// label needs its translation there.
QString text(const char *source)
{
    return QCoreApplication::translate("Canvas", source);
}

/// An item's action on `canvas`, skipped when the canvas is gone (the menu
/// belongs to the lesson window and may outlive it).
std::function<void()> guarded(Canvas *canvas, std::function<void(Canvas *)> action)
{
    QPointer<Canvas> target(canvas);
    return [target, action] {
        if (target)
            action(target);
    };
}

// The query lives in a function-local static, so it is constructed on first use and can be set
// whatever the order in which static objects are initialised.
CanvasMenus::SportsQuery &sportsQuery()
{
    static CanvasMenus::SportsQuery query;
    return query;
}

} // namespace

void CanvasMenus::setSportsQuery(SportsQuery query)
{
    sportsQuery() = std::move(query);
}

bool CanvasMenus::sportsOffered()
{
    // An empty std::function tests false, so installing an empty query brings back the edition's
    // answer.
    return sportsQuery() ? sportsQuery()() : edition->hasSport();
}

QWidget *CanvasMenus::makeMenu(Canvas *canvas, const QList<MenuItem *> &items)
{
    QList<QWidget *> widgets;
    for (MenuItem *item : items)
        widgets << item;
    return new Menu(widgets, canvas->mainWindow() ? canvas->mainWindow() : canvas, true);
}

QWidget *CanvasMenus::createCanvasMenu(Canvas *canvas)
{
    if (!canvas)
        return nullptr;
    QList<MenuItem *> items;
    // A running activity hides all other canvas actions, so stopping it is the only choice
    // offered.
    if (canvas->isActivityRunning()) {
        items << new MenuItem(
            text("Stop activity"), guarded(canvas, [](Canvas *target) { target->setActivityRunning(false); }), nullptr);
    } else {
        auto add = [&items, canvas](const char *label, std::function<void(Canvas *)> action) {
            items << new MenuItem(text(label), guarded(canvas, std::move(action)), nullptr);
        };
        add("Background", [](Canvas *target) { target->chooseBackground(); });
        add("Paste", [](Canvas *target) { target->paste(); });
        // The slot is found by its name at run time: if lockScreen is renamed or is no longer
        // invokable, this still compiles and the item does nothing but log a warning.
        add("Lock screen", [](Canvas *target) { QMetaObject::invokeMethod(target, "lockScreen"); });
        add("Minimize", [](Canvas *target) { emit target->requestMinimize(); });
        add("Exit Kelpa", [](Canvas *target) { emit target->requestExit(); });
    }
    return makeMenu(canvas, items);
}

QWidget *CanvasMenus::createShapeMenu(Canvas *canvas, ShapePtr shape, QPoint pos)
{
    if (!canvas || !shape || shape->hasNoHoldMenu())
        return nullptr;
    // While an activity runs, a hold on a shape gives the same menu as a hold on empty canvas, so
    // no shape can be changed from here.
    if (canvas->isActivityRunning())
        return createCanvasMenu(canvas);
    QList<MenuItem *> items;
    // A cloning shape gets this single item and returns before addHoldMenuItems, so items of its
    // own kind are left out as well.
    if (shape->isInfiniteClone()) {
        items << new MenuItem(text("Stop cloning"),
            guarded(canvas, [shape](Canvas *target) { target->stopInfiniteClone(shape); }), nullptr);
        return makeMenu(canvas, items);
    }
    // This test has to come before the pinned one: a pinned sports field would otherwise get an
    // "Unpin" item.
    if (std::dynamic_pointer_cast<SportsField>(shape)) {
        // A sports field offers only what it adds itself.
    } else if (shape->isPinned()) {
        items << new MenuItem(
            text("Unpin"), guarded(canvas, [shape](Canvas *target) { target->unpinShape(shape); }), nullptr);
    } else {
        items = standardItems(canvas, shape);
    }
    // Runs for pinned shapes too, so what a shape adds here must make sense next to "Unpin" as
    // well as after the standard items.
    shape->addHoldMenuItems(QPointF(pos), items);
    // A menu with nothing in it (a sports field adds no item) is not shown:
    // its empty panel stayed on the board as a dark dot.
    if (items.isEmpty())
        return nullptr;
    return makeMenu(canvas, items);
}

// Appends the items in the order of the calls below. The conditions are read once, while the menu
// is built, so a selection or link that changes while it is open neither adds nor removes an item;
// the actions run later, against the canvas as it is at that time.
QList<MenuItem *> CanvasMenus::standardItems(Canvas *canvas, const ShapePtr &shape)
{
    QList<MenuItem *> items;
    auto add = [&items](const char *label, std::function<void()> action) {
        auto *item = new MenuItem(text(label), std::move(action), nullptr);
        items << item;
        return item;
    };
    const QList<ShapePtr> &selection = canvas->selectedShapes();
    const auto container = std::dynamic_pointer_cast<Container>(shape);
    const auto map = std::dynamic_pointer_cast<Map>(shape);
    const auto summary = std::dynamic_pointer_cast<WebPageSummary>(shape);
    const auto pdf = std::dynamic_pointer_cast<PdfDocument>(shape);
    // The container pointer is null for other kinds of shape and must be tested before the call.
    const bool clipsChildren = container && container->clipsChildren();

    // Grouping works on the selection, not on the held shape. With exactly one selected container
    // only "Ungroup" appears, with two or more shapes only "Group", and with nothing selected
    // neither.
    if (selection.size() == 1 && std::dynamic_pointer_cast<Container>(selection.first()))
        add("Ungroup", guarded(canvas, [](Canvas *target) { target->ungroupShapes(); }));
    if (selection.size() > 1)
        add("Group", guarded(canvas, [](Canvas *target) { target->groupShapes(); }));
    if (sportsOffered() && std::dynamic_pointer_cast<Grid>(shape))
        add("Synchronize", guarded(canvas, [](Canvas *target) { CanvasShapeActions::synchronizePlayers(target); }));
    add("Pin to location", guarded(canvas, [shape](Canvas *target) { target->pinShape(shape); }));
    // A shape holds one link at a time as far as this menu goes: an existing link has to be
    // removed before the three ways of making one are offered again.
    if (shape->link().isEmpty()) {
        add("Link to page", guarded(canvas, [shape](Canvas *target) { target->linkToPage(shape); }));
        add("Link to file", guarded(canvas, [shape](Canvas *target) { target->linkToFile(shape); }));
        add("Link to webpage", guarded(canvas, [shape](Canvas *target) { target->linkToWebpage(shape); }));
    } else {
        add("Remove link", guarded(canvas, [shape](Canvas *target) { target->removeLink(shape); }));
    }
    if (shape->canFlip())
        add("Flip", guarded(canvas, [shape](Canvas *target) { target->flipShape(shape); }));
    add("Straighten", guarded(canvas, [shape](Canvas *target) { target->straightenShape(shape); }));
    if (map)
        add("Go to street view",
            guarded(canvas, [map](Canvas *target) { CanvasShapeActions::goToStreetView(target, map); }));
    if (shape->canCrop())
        add("Crop", guarded(canvas, [shape](Canvas *target) { target->startCrop(shape); }));
    if (MobileCollaboration::instance())
        add("Share", guarded(canvas, [shape](Canvas *target) { CanvasShapeActions::shareShape(target, shape); }));
    add("Duplicate", guarded(canvas, [shape](Canvas *target) { target->duplicateShape(shape); }));
    if (!map)
        add("Infinite clone", guarded(canvas, [shape](Canvas *target) { target->startInfiniteClone(shape); }));
    add("Copy", guarded(canvas, [shape](Canvas *target) { target->copyShape(shape); }));
    if (clipsChildren || map)
        add("Set as background", guarded(canvas, [shape](Canvas *target) { target->setShapeAsBackground(shape); }));
    if (clipsChildren)
        add("Clear annotation",
            guarded(canvas, [container](Canvas *target) { target->clearContainerAnnotation(container); }));
    // Both branches use the same label, but a PDF document goes through its own export instead of
    // the general shape export.
    if (pdf)
        add("Export", guarded(canvas, [pdf](Canvas *target) { CanvasShapeActions::exportPdfDocument(target, pdf); }));
    else
        add("Export", guarded(canvas, [shape](Canvas *target) { target->exportShape(shape); }));
    add("Print", guarded(canvas, [shape](Canvas *target) { target->printShape(shape); }));
    if (summary) {
        add("Extract title",
            guarded(canvas, [summary](Canvas *target) { CanvasShapeActions::extractTitle(target, summary); }));
        add("Extract description",
            guarded(canvas, [summary](Canvas *target) { CanvasShapeActions::extractDescription(target, summary); }));
        // This item depends on the summary having a picture, while "Extract all" is offered either
        // way and leaves a missing picture out.
        if (CanvasShapeActions::hasSummaryImage(*summary))
            add("Extract image",
                guarded(canvas, [summary](Canvas *target) { CanvasShapeActions::extractImage(target, summary); }));
        add("Extract all",
            guarded(canvas, [summary](Canvas *target) { CanvasShapeActions::extractAll(target, summary); }));
    }
    if (pdf)
        add("Extract all",
            guarded(canvas, [pdf](Canvas *target) { CanvasShapeActions::extractPdfPages(target, pdf); }));
    add("Delete", guarded(canvas, [shape](Canvas *target) { target->deleteShape(shape); }));
    return items;
}
