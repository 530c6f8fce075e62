#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QString>

#include <memory>

class Canvas;
class CaptureImageCommand;
class Container;
class FramedShape;
class QQmlComponent;
class QQmlContext;
class QQuickItem;
class QWidget;
class Tool;
struct StyleState;

/// What shapes and undo steps on a page need of the view that shows it: the
/// shown page, the selection, repainting, the QML scene the shapes' items live
/// in, the locks and the activity state, running commands, and the requests a
/// shape makes of the window (page navigation, minimising, a short notice).
///
/// document/ is the model core and knows no view: a shape reaches its host
/// through its QObject parent, its host's ToolOwner (Shape::host());
/// commands get it from their caller. Canvas is the one implementation;
/// folders above the canvas reach the Canvas through canvas() (Shape::canvas()).
/// Coordinates are canvas pixels. GUI thread only.
class ShapeHost
{
public:
    virtual ~ShapeHost() = default;

    /// The canvas this host is, for the folders above canvas/ (document/ never
    /// dereferences it).
    virtual Canvas *canvas() = 0;
    /// The host as a widget: the parent of dialogs and notices, its rect()
    /// is the full-screen area, update() repaints a part of it.
    virtual QWidget *widget() = 0;

    /// Number of pages of the document shown, -1 without a document.
    virtual int pageCount() const = 0;
    /// The page shown now.
    virtual PagePtr page() const = 0;

    // Selection
    virtual QList<ShapePtr> &selectedShapes() = 0;
    virtual bool isSelected(const Shape *shape) const = 0;
    virtual void deselectAll() = 0;
    virtual void updateSelectionBounds() = 0;

    // Repainting and commands
    virtual void updateShape(Shape *shape) = 0;
    virtual void updateShape(ShapePtr shape) = 0;
    virtual void redraw() = 0;
    /// Runs the command through the document's history (only its redo
    /// without a document).
    virtual void executeCommand(CommandPtr command) = 0;
    /// Pushes a command whose change is already made (recorded) on the
    /// document's history; nothing without a document.
    virtual void pushCommand(CommandPtr command) = 0;
    /// Takes `shape` off `page` without undo (its item leaves the scene, it
    /// leaves the selection and the page).
    virtual void detachShapeFromPage(ShapePtr shape, PagePtr page) = 0;
    /// Runs an undoable capture of the shape's picture onto its capture stack.
    virtual void captureImage(FramedShape *shape) = 0;
    /// Places a picture taken out of a capture stack on the page; returns the
    /// capture command the source must finish, or null.
    virtual std::shared_ptr<CaptureImageCommand> addCapturedImage(ShapePtr image, Shape *source) = 0;

    // Containers and grouping (see Canvas for the details)
    virtual void moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container,
                                   PagePtr page, bool containerExists) = 0;
    virtual QList<ShapePtr> moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page) = 0;
    virtual void group() = 0;
    virtual void ungroup() = 0;
    /// Enters or leaves annotation mode of `container` (a container of the
    /// page shown) as one executed undo step, which it returns.
    virtual CommandPtr toggleAnnotationMode(ShapePtr container) = 0;

    // Drawing style
    virtual std::shared_ptr<StyleState> captureStyle() const = 0;
    virtual void restoreStyle(std::shared_ptr<StyleState> state) = 0;

    // Activity and locks
    virtual bool isActivityRunning() const = 0;
    virtual bool isScaleLocked() const = 0;
    virtual bool isRotationLocked() const = 0;
    /// The tool of a pan on `shape` while the page activity runs.
    virtual std::shared_ptr<Tool> activityDragTool(ShapePtr shape) = 0;

    // QML scene
    virtual QQmlContext *rootContext() const = 0;
    virtual QQmlComponent *textureRendererComponent() = 0;
    virtual QQuickItem *fullScreenBackground() const = 0;
    virtual void attachQuickItem(Shape *shape) = 0;
    virtual void detachQuickItem(Shape *shape) = 0;
    /// The shape has just made its QML item (Shape::quickItem): from now on it
    /// shows through it when its page is shown.
    virtual void quickItemCreated(Shape *shape) { (void)shape; }
    /// The picture of a shape without an item in the scene changed
    /// (Shape::update with a changed texture).
    virtual void restingShapeChanged(Shape *shape) { (void)shape; }

    // Requests to the window
    virtual void navigateToPage(int index) = 0;
    virtual void minimizeForExternalViewer() = 0;
    virtual void reportFullScreenToggled() = 0;
    /// Shows a short text over the host for a moment ("Shape pinned").
    virtual void showNotice(const QString &text) = 0;
};
