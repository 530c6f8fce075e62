#include "canvas/Canvas.h"

#include "app/Platform.h"
#include "app/Settings.h"
#include "canvas/ActivityShapes.h"
#include "canvas/BackgroundPaint.h"
#include "canvas/CanvasSelection.h"
#include "canvas/CanvasServices.h"
#include "canvas/DrawingStyle.h"
#include "canvas/GestureRecognizer.h"
#include "canvas/PageRenderer.h"
#include "canvas/PointerRouter.h"
#include "canvas/ThumbnailDragDrop.h"
#include "document/AddShapeCommand.h"
#include "document/CaptureImageCommand.h"
#include "document/ClearAnnotationsCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/HandleDrag.h"
#include "document/LinkOpener.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "document/ToolOwner.h"
#include "ui/Dialog.h"
#include "ui/Notification.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>

#include <utility>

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
    : MixedInputWidgetBase<QWidget>(parent)
    , m_services(&CanvasServices::none())
    , m_select(std::make_unique<CanvasSelection>(*this))
    , m_style(std::make_unique<DrawingStyle>(*this))
    , m_renderer(std::make_unique<PageRenderer>(*this))
    , m_router(std::make_unique<PointerRouter>(*this))
{
    // Shapes and tools made with the canvas as parent live under this owner:
    // Qt walks a widget's children on every paint, and a page may hold
    // thousands of shapes.
    new ToolOwner(this);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_router->init();
}

Canvas::~Canvas()
{
    // A worker may still paint into the buffer.
    if (m_renderer->m_bufferPaint)
        m_renderer->m_bufferPaint->waitForWorker();
    emit leavingPage();
    // Shapes still fading out leave their pages now, without an undo step:
    // the history may already be gone.
    for (const PendingDelete &pending : qAsConst(m_pendingDeletes)) {
        if (pending.page && pending.page->findShape(pending.shape.get())) {
            pending.shape->removedFromPage();
            pending.page->removeShape(pending.shape);
        }
    }
    m_pendingDeletes.clear();
    delete m_router->m_recognizer;
    m_router->m_recognizer = nullptr;
    m_select->shapes().clear();
    // Shapes and tools are owned by shared pointers; the canvas is only their
    // way to reach it, so they must not die with it.
    QObjectList children = this->children();
    if (QObject *owner = ToolOwner::parentFor(this); owner != this)
        children += owner->children();
    for (QObject *child : qAsConst(children)) {
        if (qobject_cast<Tool *>(child))
            child->setParent(nullptr);
    }
    delete std::exchange(m_renderer->m_textureRendererComponent, nullptr);
    // A lesson window's canvas takes its buffers, the scene's pictures and
    // the pages' tiles with it: once the window is gone, the memory goes back
    // to the system rather than waiting in the allocator.
    if (m_renderer->m_quickWidget && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { Platform::returnFreedMemory(); });
}

bool Canvas::deliverEvent(QEvent *event)
{
    return this->event(event);
}

int Canvas::pageCount() const
{
    return m_document ? m_document->pageCount() : -1;
}

// --- Page binding ------------------------------------------------------------------

void Canvas::connectPage(const PagePtr &page)
{
    connect(page.get(), &Page::shapeAdded, this, &Canvas::pageShapeAdded);
    connect(page.get(), &Page::shapeRemoved, this, &Canvas::pageShapeRemoved);
    connect(page.get(), &Page::shapeOrderChanged, this, &Canvas::pageShapeOrderChanged);
    connect(page.get(), &Page::backgroundImageChanged, this, &Canvas::pageBackgroundImageChanged);
    connect(page.get(), &Page::backgroundChanged, this, &Canvas::pageBackgroundChanged);
    connect(page.get(), &Page::pageArranged, this, &Canvas::pageArranged);
}

void Canvas::disconnectPage(const PagePtr &page)
{
    disconnect(page.get(), &Page::shapeAdded, this, &Canvas::pageShapeAdded);
    disconnect(page.get(), &Page::shapeRemoved, this, &Canvas::pageShapeRemoved);
    disconnect(page.get(), &Page::shapeOrderChanged, this, &Canvas::pageShapeOrderChanged);
    disconnect(page.get(), &Page::backgroundImageChanged, this, &Canvas::pageBackgroundImageChanged);
    disconnect(page.get(), &Page::backgroundChanged, this, &Canvas::pageBackgroundChanged);
    disconnect(page.get(), &Page::pageArranged, this, &Canvas::pageArranged);
}

void Canvas::forgetStrokes()
{
    m_lastStroke.reset();
    m_previousStroke.reset();
}

void Canvas::setLastStrokes(ShapePtr last, ShapePtr previous)
{
    m_lastStroke = std::move(last);
    m_previousStroke = std::move(previous);
}

void Canvas::setPage(PagePtr newPage)
{
    // A shape fading out leaves the page it was deleted from before that
    // page goes, and a stroke still painted on a worker reaches it.
    finishPendingDeletes();
    finishBackgroundPaint();
    if (m_page)
        emit leavingPage();
    if (m_page) {
        pauseAllMedia();
        removeSceneItems();
        disconnectPage(m_page);
        if (m_renderer->m_fullScreenBackgroundItem)
            m_renderer->m_fullScreenBackgroundItem->setVisible(false);
    }
    deleteBackgroundItem();
    clearBufferDelayed();
    forgetStrokes();
    m_cropTarget.reset();
    m_infiniteCloneSource.reset();
    clearSelection();
    m_select->pendingRepaint().clear();
    m_select->heldShapes().clear();

    m_page = std::move(newPage);
    m_playButtonDue = m_tagListDue = false;
    m_activity.countGroups(m_page.get());
    // The pictures of the page left and the scratch memory of showing the
    // new one stay in the allocator's heaps unless it is told to hand them
    // back.
    m_renderer->returnFreedMemoryAfterFrame();
    if (!m_page) {
        // Nothing to paint, but the old page must not stay on screen.
        update();
        return;
    }
    renderShapes(nullptr, true);
    if (!hasActivityShapes())
        setActivityRunning(false);
    connectPage(m_page);
    pageBackgroundChanged();
    createBackgroundItem();
    const QList<ShapePtr> shapes = m_page->shapes();
    for (const ShapePtr &shape : shapes)
        shape->attachQuickItem();
    restackItems();
    const ShapePtr fullScreen = m_page->fullScreenShape();
    if (fullScreen && fullScreen->hasQuickItem() && m_renderer->m_fullScreenBackgroundItem)
        m_renderer->m_fullScreenBackgroundItem->setVisible(true);
    if (QQuickItem *root = sceneRoot())
        root->update();
    updateScoreBoard();
    if (const ShapePtr focused = m_page->focusedContainer())
        emit containerFocused(std::dynamic_pointer_cast<Container>(focused));
}

void Canvas::pageShapeAdded(ShapePtr shape)
{
    if (!shape || !m_page)
        return;
    m_activity.shapeAdded(shape.get());
    shape->attachQuickItem();
    // Only a shape with an item of its own has a z here; the others rest in
    // the page's layers.
    if (QQuickItem *item = shape->hasQuickItem() ? shape->quickItem() : nullptr) {
        const int z = m_page->shapes().size() - 1;
        item->setZ(z);
        shape->setZ(z);
    }
    // The activity's start button and tag list come with the first shape
    // that needs them, without a step of their own. What a step brought
    // gets them once the step is made, as part of it (executeCommand): its
    // undo takes them away again, and a step that brings a tag back with
    // its list (an ungroup) needs none. Undo and redo give back what the
    // page held and make none.
    const bool replaying = m_document && m_document->isReplaying();
    if (!replaying) {
        m_playButtonDue = m_playButtonDue || shape->isActivityShape();
        m_tagListDue = m_tagListDue || shape->needsTagList();
        if (m_stepsRunning == 0)
            addDueActivityHelpers(false);
    }
    // The list shows a row for every tag of the page.
    if (shape->needsTagList())
        fitTagListToPage();
}

void Canvas::fitTagListToPage()
{
    // Within a step, or its undo or redo, the list is fitted once the step
    // is done: what the step moves in between (a tag that goes into a group
    // before the list does) must not shape it, or the list would come out
    // of a step and its replay in other sizes.
    if (m_stepsRunning > 0 || (m_document && m_document->isReplaying()))
        m_tagListFitDue = true;
    else
        relayoutTagList();
}

void Canvas::addDueActivityHelpers(bool withLastStep)
{
    // One in a group counts: ungrouping it would give the page two.
    const bool button = std::exchange(m_playButtonDue, false) && m_page
                        && !m_page->findFirstOfTypeWithin(QStringLiteral("playButton"));
    const bool list = std::exchange(m_tagListDue, false) && m_page
                      && !m_page->findFirstOfTypeWithin(QStringLiteral("tagList"));
    if (button)
        addActivityHelper(QStringLiteral("playButton"), QSizeF(200, 80), QPointF(width() - 240, 100), withLastStep);
    if (list)
        addActivityHelper(QStringLiteral("tagList"), QSizeF(240, 70), QPointF(width() - 260, 260), withLastStep);
}

void Canvas::addActivityHelper(const QString &typeName, QSizeF size, QPointF centre, bool withLastStep)
{
    auto helper = std::dynamic_pointer_cast<FramedShape>(createShapeOfType(typeName));
    if (!helper) {
        qWarning("Canvas: no shape type %s for the page activity", qPrintable(typeName));
        return;
    }
    helper->setParent(this);
    helper->setSize(size);
    helper->setCenter(centre);
    // A tag list fits its rows from the start (its top edge stays), as it
    // does whenever a tag comes or goes.
    if (typeName == QLatin1String("tagList"))
        ActivityShapes::fitTagList(*helper);
    if (withLastStep && m_document)
        m_document->addShapeWithLastStep(m_page, helper);
    else
        m_page->addShape(helper);
}

void Canvas::pageShapeRemoved(ShapePtr shape)
{
    // Removing a shape without an item moves no item either.
    if (m_page && m_itemOrderKnown && shape && !shape->hasQuickItem()
        && m_page->orderRevision() == m_itemOrderRevision + 1)
        m_itemOrderRevision = m_page->orderRevision();
    m_activity.shapeRemoved(shape.get());
    if (shape && shape->typeName() == QLatin1String("tag"))
        fitTagListToPage();
}

void Canvas::pageShapeOrderChanged()
{
    if (!m_page)
        return;
    // A shape without an item put on top moves no item: only the z of item
    // shapes is set here, and they count only each other. The walk over the
    // whole page is skipped when that append is the only change since the
    // item order was last known right.
    Shape *appended = m_page->appendingShape();
    if (m_itemOrderKnown && appended && !appended->hasQuickItem()
        && m_page->orderRevision() == m_itemOrderRevision + 1) {
        m_itemOrderRevision = m_page->orderRevision();
        return;
    }
    restackItems();
}

void Canvas::restackItems()
{
    if (!m_page)
        return;
    m_itemOrderKnown = true;
    m_itemOrderRevision = m_page->orderRevision();
    int n = 0;
    const QList<ShapePtr> shapes = m_page->shapes();
    for (const ShapePtr &shape : shapes) {
        // Asking a shape without an item for one would make it.
        QQuickItem *item = shape && shape->hasQuickItem() ? shape->quickItem() : nullptr;
        if (!item)
            continue;
        item->setZ(shape->isPinned() ? n / 100.0 - 1000 : n);
        if (shape->isFullScreen() && m_renderer->m_fullScreenBackgroundItem)
            m_renderer->m_fullScreenBackgroundItem->setZ(item->z() - 0.1);
        n = shape->setZ(n);
    }
}

void Canvas::pageBackgroundImageChanged()
{
    m_modified = true;
    deleteBackgroundItem();
    createBackgroundItem();
}

void Canvas::pageBackgroundChanged()
{
    if (!m_renderer->m_quickWidget || !m_page)
        return;
    const QColor colour = m_page->background();
    if (colour.alpha() != 0)
        m_renderer->m_quickWidget->setClearColor(colour);
    else if (m_document)
        m_renderer->m_quickWidget->setClearColor(m_document->background());
}

void Canvas::pageArranged()
{
    if (!m_select->shapes().isEmpty())
        updateSelectionBounds();
}

// --- Adding and removing shapes ------------------------------------------------------

void Canvas::executeCommand(CommandPtr command)
{
    if (!command)
        return;
    if (!m_document) {
        command->redo();
        return;
    }
    ++m_stepsRunning;
    m_document->execute(command);
    --m_stepsRunning;
    // The activity's helpers that the step's shapes need go with the step.
    if (m_stepsRunning == 0) {
        addDueActivityHelpers(true);
        if (std::exchange(m_tagListFitDue, false))
            relayoutTagList();
    }
}

void Canvas::pushCommand(CommandPtr command)
{
    if (m_document && command)
        m_document->push(command);
}

void Canvas::addShape(ShapePtr shape)
{
    if (!shape || !m_page)
        return;
    auto command = std::make_shared<AddShapeCommand>(shape, m_page);
    executeCommand(command);
    m_lastAddCommand = command;
}

void Canvas::insertShapeAtNextPosition(ShapePtr shape)
{
    if (!shape || !m_page)
        return;
    const double side = shape->insertSize();
    shape->shrinkToFit(side, side);
    const QRectF bounds = shape->boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    shape->moveCenterTo(m_insertPosition.x() + w / 2, m_insertPosition.y() + h / 2);
    // The control row sits above the shape: a shape placed at the top of the
    // board goes down far enough to keep it on the board.
    const double overhang = -shape->controlButtonRect().top();
    if (overhang > 0)
        shape->moveBy(0, overhang);
    addShape(shape);
    updateShape(shape);
    deselectAll();
    m_insertPosition.rx() += side + 20;
    if (m_insertPosition.x() + side / 2 > width())
        m_insertPosition = QPointF(20, shape->boundingRect().bottom() + 20);
}

std::shared_ptr<CaptureImageCommand> Canvas::addCapturedImage(ShapePtr image, Shape *source)
{
    if (!image || !m_page)
        return nullptr;
    auto framed = std::dynamic_pointer_cast<FramedShape>(m_page->findShape(source));
    if (!framed) {
        addShape(image);
        selectShape(image, true);
        redraw();
        return nullptr;
    }
    auto capture = std::make_shared<CaptureImageCommand>(framed);
    auto add = std::make_shared<AddShapeCommand>(image, m_page);
    executeCommand(add);
    m_lastAddCommand = add;
    selectShape(image, true);
    add->append(capture);
    redraw();
    return capture;
}

void Canvas::detachShapeFromPage(ShapePtr shape, PagePtr page)
{
    const ShapePtr keep = shape;
    if (!keep)
        return;
    keep->detachQuickItem();
    keep->removedFromPage();
    if (m_router->m_recognizer && page == m_page)
        m_router->m_recognizer->replaceShape(keep, nullptr);
    forgetStrokes();
    if (m_select->shapes().removeAll(keep) > 0) {
        emit shapeDeselected(keep);
        updateSelectionBounds();
    }
    m_select->heldShapes().removeAll(keep);
    m_select->pendingRepaint().removeAll(keep);
    if (page) {
        const int index = page->shapes().indexOf(keep);
        if (index >= 0) {
            m_modified = true;
            page->removeShapeAt(index);
        }
    }
    redraw();
}

void Canvas::detachShape(ShapePtr shape)
{
    detachShapeFromPage(std::move(shape), m_page);
}

void Canvas::discardShape(ShapePtr shape)
{
    if (!shape || !m_page || !m_page->findShape(shape.get()))
        return;
    if (shape->isFullScreen())
        shape->toggleFullScreen();
    detachShape(shape);
}

void Canvas::group()
{
    groupSelection();
    updateSelectionBounds();
    redraw();
    m_select->heldShapes().clear();
}

void Canvas::ungroup()
{
    ungroupSelection();
    updateSelectionBounds();
    redraw();
    m_select->heldShapes().clear();
}

void Canvas::pauseAllMedia()
{
    if (!m_page)
        return;
    const QList<ShapePtr> shapes = m_page->shapes();
    for (const ShapePtr &shape : shapes)
        shape->pauseMedia();
}

// --- Activity --------------------------------------------------------------------------

bool Canvas::hasActivityShapes() const
{
    return ActivityScore::hasActivityShapes(m_page.get());
}

void Canvas::setActivityRunning(bool running)
{
    if (running == m_activityRunning)
        return;
    m_activityRunning = running;
    if (running) {
        // The receiver writes the count; without one the last count stays.
        int total = m_activity.total();
        emit requestQuizCount(total);
        m_activity.start(total);
        deselectAll();
        updateScoreBoard();
    } else {
        emit resetActivity();
    }
    if (!m_page)
        return;
    const QList<ShapePtr> shapes = m_page->shapes();
    for (const ShapePtr &shape : shapes)
        shape->activityStateChanged();
}

void Canvas::addCorrectAnswer()
{
    m_activity.addCorrectAnswer();
    updateScoreBoard();
}

void Canvas::addWrongAnswer()
{
    m_activity.addWrongAnswer();
    updateScoreBoard();
}

void Canvas::updateScoreBoard()
{
    m_activity.showOn(m_page.get());
}

void Canvas::checkActivityCompleted()
{
    if (m_page && !ActivityScore::waitsForAnswers(m_page.get()))
        emit requestNextPageAnimated();
}

ShapePtr Canvas::tagList() const
{
    return ActivityScore::tagList(m_page.get());
}

ShapePtr Canvas::playButton() const
{
    return ActivityScore::playButton(m_page.get());
}

ShapePtr Canvas::scoreBoard() const
{
    return ActivityScore::scoreBoard(m_page.get());
}

void Canvas::relayoutTagList()
{
    // Also a list in a group: it comes out of the group fitting the tags.
    if (const ShapePtr list = m_page ? m_page->findFirstOfTypeWithin(QStringLiteral("tagList")) : nullptr)
        ActivityShapes::fitTagList(*list);
}

// --- Locks, flags, lock screen ------------------------------------------------------------

void Canvas::setFrameVisible(bool visible)
{
    m_frameVisible = visible;
    redraw();
}

void Canvas::setServices(CanvasServices *services)
{
    m_services = services ? services : &CanvasServices::none();
}

void Canvas::lockScreen()
{
    std::unique_ptr<QDialog> dialog(m_services->lockScreen());
    if (!dialog)
        return;
    centerOnParent(dialog.get(), this);
    dialog->exec();
}

// --- Captures and annotations ---------------------------------------------------------------

void Canvas::captureImage(FramedShape *shape)
{
    if (auto framed = std::dynamic_pointer_cast<FramedShape>(findShape(shape)))
        executeCommand(std::make_shared<CaptureImageCommand>(framed));
}

void Canvas::clearAnnotation(Container *shape)
{
    if (auto container = std::dynamic_pointer_cast<Container>(findShape(shape)))
        executeCommand(std::make_shared<ClearAnnotationsCommand>(container));
}

void Canvas::showNotice(const QString &text)
{
    (new Notification(text, this, false))->showFor(kNoticeMs);
}

std::shared_ptr<Tool> Canvas::activityDragTool(ShapePtr shape)
{
    return std::make_shared<ThumbnailDragDrop>(std::move(shape), this);
}

bool Canvas::isModified() const
{
    return m_document ? m_document->isModified() : m_modified;
}

void Canvas::setModified(bool modified)
{
    if (!m_document) {
        m_modified = modified;
        return;
    }
    if (modified)
        m_document->noteChangeOutsideHistory();
    else
        m_document->markSaved();
}
