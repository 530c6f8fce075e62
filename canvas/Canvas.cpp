#include "canvas/Canvas.h"

#include "app/Settings.h"
#include "canvas/ThumbnailDragDrop.h"
#include "document/CaptureImageCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/GestureCommand.h"
#include "document/LambdaCommand.h"
#include "document/LinkOpener.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/StyleCommand.h"
#include "document/StyleState.h"
#include "ui/Notification.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>

namespace {

constexpr int kNoticeMs = 2000;

// Shapes on the canvas ask before a linked file opens (document/ shows no
// dialog of its own).
[[maybe_unused]] const bool fileLinkQuestionRegistered = [] {
    LinkOpener::setConfirmFunction([](const QString &path, QWidget *parent) {
        const QString text = QCoreApplication::translate("Shape", "Open this file?\n\n%1").arg(path);
        return QMessageBox::question(parent, QCoreApplication::translate("Shape", "Open File"), text,
                                     QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Open;
    });
    return true;
}();

} // namespace

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
    , m_lineWidth(defaultLineWidth())
    , m_lineColor(defaultLineColor())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Canvas::~Canvas()
{
    // Shapes and tools are owned by shared pointers; the canvas is only their
    // way to reach it, so they must not die with it.
    const QObjectList children = this->children();
    for (QObject *child : children) {
        if (qobject_cast<Tool *>(child))
            child->setParent(nullptr);
    }
    delete m_textureRendererComponent;
}

int Canvas::pageCount() const
{
    return m_document ? m_document->pageCount() : -1;
}

void Canvas::setPage(PagePtr page)
{
    if (m_page == page)
        return;
    deselectAll();
    if (m_page) {
        for (const ShapePtr &shape : m_page->shapes())
            shape->detachQuickItem();
        if (m_fullScreenBackgroundItem)
            m_fullScreenBackgroundItem->setVisible(false);
    }
    m_page = std::move(page);
    if (m_page) {
        // Shapes without an item of their own rest in the page's layers.
        renderShapes(nullptr, false);
        for (const ShapePtr &shape : m_page->shapes())
            shape->attachQuickItem();
        syncRestingLayers();
        const ShapePtr fullScreen = m_page->fullScreenShape();
        if (fullScreen && fullScreen->hasQuickItem() && m_fullScreenBackgroundItem)
            m_fullScreenBackgroundItem->setVisible(true);
    }
    update();
}

bool Canvas::isSelected(const Shape *shape) const
{
    for (const ShapePtr &selected : m_selection) {
        if (selected.get() == shape)
            return true;
    }
    return false;
}

void Canvas::selectShape(ShapePtr shape, bool bringToFront)
{
    if (!shape)
        return;
    m_selection = {shape};
    updateSelectionBounds();
    if (bringToFront && m_page && m_page->findShape(shape.get())) {
        m_page->removeShape(shape);
        m_page->addShape(shape);
    }
    emit shapeSelected(shape);
    update();
}

void Canvas::deselectAll()
{
    const QList<ShapePtr> previous = m_selection;
    m_selection.clear();
    for (const ShapePtr &shape : previous)
        shape->deselected();
    if (!previous.isEmpty()) {
        redraw();
        emit shapeDeselected(nullptr);
    }
    updateSelectionBounds();
}

void Canvas::updateSelectionBounds()
{
    QRectF bounds;
    for (const ShapePtr &shape : m_selection)
        bounds = bounds.united(shape->outerRect());
    m_selectionBounds = bounds;
    emit selectionBoundsChanged(bounds);
}

ShapePtr Canvas::shapeAt(QPointF pos, bool includePinned) const
{
    if (!m_page)
        return nullptr;
    const ShapePtr fullScreen = m_page->fullScreenShape();
    if (fullScreen && fullScreen->contains(pos))
        return fullScreen;
    for (const ShapePtr &selected : m_selection) {
        if (selected && selected->isOverControlButton(pos))
            return selected;
    }
    const QList<ShapePtr> &shapes = m_page->shapes();
    for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
        const ShapePtr &shape = *it;
        if (!shape || (shape->isPinned() && !includePinned))
            continue;
        if (shape->contains(pos))
            return shape;
    }
    return nullptr;
}

ShapePtr Canvas::cloneInfiniteShape(ShapePtr shape)
{
    if (!shape || !shape->isInfiniteClone() || !m_page)
        return shape;
    ShapePtr clone = shape->clone(true);
    if (!clone)
        return shape;
    m_page->addShape(clone);
    return clone;
}

void Canvas::detachShapeFromPage(ShapePtr shape, PagePtr page)
{
    const ShapePtr keep = shape;
    if (!keep || !page || !page->findShape(keep.get()))
        return;
    keep->detachQuickItem();
    keep->removedFromPage();
    m_heldShapes.removeAll(keep);
    if (m_selection.removeAll(keep) > 0) {
        updateSelectionBounds();
        emit shapeDeselected(keep);
    }
    page->removeShape(keep);
    redraw();
}

void Canvas::executeCommand(CommandPtr command)
{
    if (!command)
        return;
    if (m_document)
        m_document->execute(command);
    else
        command->redo();
}

void Canvas::pushCommand(CommandPtr command)
{
    if (m_document && command)
        m_document->push(command);
}

void Canvas::addShape(ShapePtr shape)
{
    PagePtr page = m_page;
    if (!shape || !page)
        return;
    auto command = std::make_shared<LambdaCommand>(
        [this, shape, page] {
            page->addShape(shape);
            if (page == m_page && shape->quickItem())
                shape->attachQuickItem();
            shape->addedToPage(shape);
        },
        [this, shape, page] {
            m_selection.removeAll(shape);
            shape->detachQuickItem();
            shape->removedFromPage();
            page->removeShape(shape);
            redraw();
        },
        this, QString(), QString());
    executeCommand(command);
    m_lastAddCommand = command;
}

void Canvas::captureImage(FramedShape *shape)
{
    if (!shape || !m_page)
        return;
    auto framed = std::dynamic_pointer_cast<FramedShape>(m_page->findShape(shape));
    if (framed)
        executeCommand(std::make_shared<CaptureImageCommand>(framed));
}

std::shared_ptr<CaptureImageCommand> Canvas::addCapturedImage(ShapePtr image, Shape *source)
{
    std::shared_ptr<CaptureImageCommand> capture;
    if (m_page) {
        if (auto framed = std::dynamic_pointer_cast<FramedShape>(m_page->findShape(source)))
            capture = std::make_shared<CaptureImageCommand>(framed);
    }
    addShape(image);
    if (capture && m_lastAddCommand)
        m_lastAddCommand->append(capture);
    selectShape(image, false);
    return capture;
}

// --- Containers and grouping ---------------------------------------------------

void Canvas::moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container, PagePtr page,
                               bool containerExists)
{
    if (!container || !page)
        return;
    const bool shown = page == m_page;
    for (const ShapePtr &shape : shapes) {
        if (!shape || shape == container)
            continue;
        container->addChild(shape, shown);
        page->removeShape(shape);
        m_heldShapes.removeAll(shape);
        m_selection.removeAll(shape);
    }
    if (!containerExists) {
        container->fitToChildren();
        page->addShape(container);
        if (shown) {
            if (container->quickItem())
                container->attachQuickItem();
            if (!m_heldShapes.contains(container))
                m_heldShapes.append(container);
        }
    }
}

QList<ShapePtr> Canvas::moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page)
{
    if (!container || !page)
        return {};
    QList<ShapePtr> moved = container->children();
    const bool shown = page == m_page;
    for (const ShapePtr &child : moved) {
        if (shown) {
            if (!m_heldShapes.contains(child))
                m_heldShapes.append(child);
            if (!m_selection.contains(child))
                m_selection.append(child);
        }
        page->addShape(child);
    }
    if (container->clipsChildren()) {
        container->clearChildren();
        moved.append(container);
    } else {
        if (shown)
            m_selection.removeAll(container);
        container->detachQuickItem();
        page->removeShape(container);
        m_heldShapes.removeAll(container);
        container->clearChildren();
    }
    return moved;
}

void Canvas::group()
{
    m_modified = true;
    if (m_selection.size() < 2 || !m_page)
        return;
    std::shared_ptr<Container> container;
    for (const ShapePtr &shape : m_selection) {
        auto candidate = std::dynamic_pointer_cast<Container>(shape);
        if (candidate && candidate->clipsChildren() && candidate->annotationFlag() && candidate->children().isEmpty()) {
            container = candidate;
            break;
        }
    }
    const bool reused = container != nullptr;
    if (!container) {
        container = std::make_shared<Container>(this);
        container->setAlpha(-1);
    }
    const QList<ShapePtr> moved = m_selection;
    moveIntoContainer(moved, container, m_page, reused);
    if (!reused)
        container->updateFillAlphaFromChildren();
    deselectAll();
    selectShape(container, true);
    if (reused)
        container->setAnnotationFlag(true);
    if (m_gestureCommand)
        m_gestureCommand->setDroppedInto(moved, container, reused);
    updateSelectionBounds();
    redraw();
    m_heldShapes.clear();
}

void Canvas::ungroup()
{
    m_modified = true;
    if (m_page) {
        const QList<ShapePtr> selected = m_selection;
        for (const ShapePtr &shape : selected) {
            auto container = std::dynamic_pointer_cast<Container>(shape);
            if (!container || container->children().isEmpty())
                continue;
            const QList<ShapePtr> moved = moveOutOfContainer(container, m_page);
            if (m_gestureCommand)
                m_gestureCommand->setTakenOutOf(moved, container);
        }
    }
    updateSelectionBounds();
    redraw();
    m_heldShapes.clear();
}

// --- Drawing style ---------------------------------------------------------------

std::shared_ptr<StyleState> Canvas::captureStyle() const
{
    auto state = std::make_shared<StyleState>();
    state->fillColor = m_fillColor;
    state->fillColor.setAlpha(m_fillAlpha);
    state->lineColor = m_lineColor;
    state->lineColor.setAlpha(m_lineAlpha);
    state->lineWidth = m_lineWidth;
    state->dashStyle = m_dashStyle;
    return state;
}

void Canvas::restoreStyle(std::shared_ptr<StyleState> state)
{
    if (!state)
        return;
    m_fillColor = state->fillColor;
    m_fillAlpha = m_fillColor.alpha();
    m_fillColor.setAlpha(255);
    m_lineColor = state->lineColor;
    m_lineAlpha = m_lineColor.alpha();
    m_lineColor.setAlpha(255);
    m_lineWidth = state->lineWidth;
    m_dashStyle = state->dashStyle;
}

void Canvas::startChangingStyle()
{
    m_pendingStyleCommand = std::make_shared<StyleCommand>(this);
}

void Canvas::stopChangingStyle()
{
    if (!m_pendingStyleCommand)
        return;
    if (m_document) {
        m_pendingStyleCommand->finish();
        m_document->push(m_pendingStyleCommand);
    }
    m_pendingStyleCommand.reset();
}

void Canvas::recordSelectionStyles()
{
    if (!m_pendingStyleCommand)
        return;
    for (const ShapePtr &shape : m_selection) {
        if (!m_pendingStyleCommand->contains(shape))
            m_pendingStyleCommand->addShape(shape);
    }
}

void Canvas::setScaleLocked(bool locked)
{
    m_scaleLocked = locked;
    update();
}

void Canvas::setRotationLocked(bool locked)
{
    m_rotationLocked = locked;
    update();
}

void Canvas::showNotice(const QString &text)
{
    (new Notification(text, this, false))->showFor(kNoticeMs);
}

std::shared_ptr<Tool> Canvas::activityDragTool(ShapePtr shape)
{
    return std::make_shared<ThumbnailDragDrop>(std::move(shape), this);
}
