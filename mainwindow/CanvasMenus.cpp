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
#include "shapes/structured/Grid.h"
#include "shapes/structured/Map.h"
#include "sports/SportsField.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <QCoreApplication>
#include <QTextEdit>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("Canvas", source);
}

CanvasMenus::SportsQuery &sportsQuery()
{
    static CanvasMenus::SportsQuery query;
    return query;
}

// The canvas asks here for its hold menus, its text menu, its crop popup and
// the log line of each video.
[[maybe_unused]] const bool makersInstalled = [] {
    Canvas::setContextMenuMaker([](Canvas *canvas, ShapePtr shape, QPoint point) -> QWidget * {
        return shape ? CanvasMenus::createShapeMenu(canvas, std::move(shape), point)
                     : CanvasMenus::createCanvasMenu(canvas);
    });
    Canvas::setTextMenuMaker([](QWidget *editor, QWidget *parent) -> QWidget * {
        auto *edit = qobject_cast<QTextEdit *>(editor);
        return edit ? TextEditEx::createContextMenu(edit, parent) : nullptr;
    });
    Canvas::setCropPopupMaker(
        [](const QList<CommandBarButton *> &buttons, QWidget *parent, std::function<void()> closed) -> QWidget * {
            auto *popup = new CommandBarPopup(buttons, parent);
            QObject::connect(popup, &CommandBarPopup::closed, popup, [closed] {
                if (closed)
                    closed();
            });
            return popup;
        });
    Canvas::setVideoLogger(&CanvasShapeActions::logIfUnloadedVideo);
    return true;
}();

} // namespace

void CanvasMenus::setSportsQuery(SportsQuery query)
{
    sportsQuery() = std::move(query);
}

bool CanvasMenus::sportsOffered()
{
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
    if (canvas->isActivityRunning()) {
        items << new MenuItem(text("Stop activity"), [canvas] { canvas->setActivityRunning(false); }, nullptr);
    } else {
        items << new MenuItem(text("Background"), [canvas] { canvas->chooseBackground(); }, nullptr)
              << new MenuItem(text("Paste"), [canvas] { canvas->paste(); }, nullptr)
              << new MenuItem(text("Lock screen"), [canvas] { QMetaObject::invokeMethod(canvas, "lockScreen"); },
                              nullptr)
              << new MenuItem(text("Minimize"), [canvas] { emit canvas->requestMinimize(); }, nullptr)
              << new MenuItem(text("Exit Kelpa"), [canvas] { emit canvas->requestExit(); }, nullptr);
    }
    return makeMenu(canvas, items);
}

QWidget *CanvasMenus::createShapeMenu(Canvas *canvas, ShapePtr shape, QPoint pos)
{
    if (!canvas || !shape || shape->hasNoHoldMenu())
        return nullptr;
    if (canvas->isActivityRunning())
        return createCanvasMenu(canvas);
    QList<MenuItem *> items;
    if (shape->isInfiniteClone()) {
        items << new MenuItem(text("Stop cloning"), [canvas, shape] { canvas->stopInfiniteClone(shape); }, nullptr);
        return makeMenu(canvas, items);
    }
    if (std::dynamic_pointer_cast<SportsField>(shape)) {
        // A sports field offers only what it adds itself.
    } else if (shape->isPinned()) {
        items << new MenuItem(text("Unpin"), [canvas, shape] { canvas->unpinShape(shape); }, nullptr);
    } else {
        items = standardItems(canvas, shape);
    }
    shape->addHoldMenuItems(QPointF(pos), items);
    return makeMenu(canvas, items);
}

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
    const bool clipsChildren = container && container->clipsChildren();

    if (selection.size() == 1 && std::dynamic_pointer_cast<Container>(selection.first()))
        add("Ungroup", [canvas] { canvas->ungroupShapes(); });
    if (selection.size() > 1)
        add("Group", [canvas] { canvas->groupShapes(); });
    if (sportsOffered() && std::dynamic_pointer_cast<Grid>(shape))
        add("Synchronize", [canvas] { CanvasShapeActions::synchronizePlayers(canvas); });
    add("Pin to location", [canvas, shape] { canvas->pinShape(shape); });
    if (shape->link().isEmpty()) {
        add("Link to page", [canvas, shape] { canvas->linkToPage(shape); });
        add("Link to file", [canvas, shape] { canvas->linkToFile(shape); });
        add("Link to webpage", [canvas, shape] { canvas->linkToWebpage(shape); });
    } else {
        add("Remove link", [canvas, shape] { canvas->removeLink(shape); });
    }
    if (shape->canFlip())
        add("Flip", [canvas, shape] { canvas->flipShape(shape); });
    add("Straighten", [canvas, shape] { canvas->straightenShape(shape); });
    if (map) {
        // The map shape cannot turn a screen point into a place yet, so the
        // street view has no point to open: the item shows, disabled.
        MenuItem *streetView = add("Go to street view", [] {});
        streetView->setEnabled(false);
    }
    if (shape->canCrop())
        add("Crop", [canvas, shape] { canvas->startCrop(shape); });
    if (MobileCollaboration::instance())
        add("Share", [canvas, shape] { CanvasShapeActions::shareShape(canvas, shape); });
    add("Duplicate", [canvas, shape] { canvas->duplicateShape(shape); });
    if (!map)
        add("Infinite clone", [canvas, shape] { canvas->startInfiniteClone(shape); });
    add("Copy", [canvas, shape] { canvas->copyShape(shape); });
    if (clipsChildren || map)
        add("Set as background", [canvas, shape] { canvas->setShapeAsBackground(shape); });
    if (clipsChildren)
        add("Clear annotation", [canvas, container] { canvas->clearContainerAnnotation(container); });
    add("Export", [canvas, shape] { canvas->exportShape(shape); });
    add("Print", [canvas, shape] { canvas->printShape(shape); });
    if (summary) {
        add("Extract title", [canvas, summary] { CanvasShapeActions::extractTitle(canvas, summary); });
        add("Extract description", [canvas, summary] { CanvasShapeActions::extractDescription(canvas, summary); });
        if (CanvasShapeActions::hasSummaryImage(*summary))
            add("Extract image", [canvas, summary] { CanvasShapeActions::extractImage(canvas, summary); });
        add("Extract all", [canvas, summary] { CanvasShapeActions::extractAll(canvas, summary); });
    }
    add("Delete", [canvas, shape] { canvas->deleteShape(shape); });
    return items;
}
