// Canvas: what the items of the context menus run on a held shape or on the
// page. Almost every action is one undo step, either run (executeCommand) or
// recorded after the change (pushCommand, Document::push); the command and
// its texts are fixed per action.

#include "canvas/Canvas.h"

#include "app/AtomicFile.h"
#include "app/Clock.h"
#include "app/Settings.h"
#include "canvas/BackgroundDialog.h"
#include "canvas/CanvasSelection.h"
#include "canvas/CanvasServices.h"
#include "canvas/PointerRouter.h"
#include "document/AddShapeCommand.h"
#include "document/BackgroundCommand.h"
#include "document/ClearAnnotationsCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/GestureCommand.h"
#include "document/GroupCommand.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "document/PropertyCommand.h"
#include "document/RemoveShapeCommand.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "ui/FlipDialog.h"
#include "ui/ModalDialogs.h"
#include "ui/Notification.h"

#include <QBuffer>
#include <QDir>
#include <QEasingCurve>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <utility>

namespace {

constexpr int kFadeTickMs = 16;
// A paste moves both the pasted copy and the stored copy by this distance, right and down, so
// repeated pastes form a staircase.
constexpr int kPasteStep = 20;
constexpr int kActionNoticeMs = 2000;
constexpr int kScreenshotSide = 480;

/// Writes `picture` as a PNG file at `path`, whole or not at all.
bool savePng(const QPixmap &picture, const QString &path)
{
    // The picture is encoded in memory first, so an encoding failure returns before the file at
    // `path` is involved at all.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return false;
    AtomicFile file(path);
    // Each step runs only if the one before it succeeded: a failed open or write skips the commit,
    // and true means that all three went through.
    return file.open() && file.write(bytes) && file.commit();
}

} // namespace

void Canvas::setDocument(Document *document)
{
    // The old document must be let go before the pointer changes, or its signals would still reach
    // this canvas. The changed handler is a lambda that cannot be named here, so the null slot
    // removes every connection from that signal to this canvas.
    if (m_document) {
        disconnect(m_document, &Document::aboutToSave, this, &Canvas::finishPendingDeletes);
        disconnect(m_document, &Document::changed, this, nullptr);
    }
    m_document = document;
    if (!m_document)
        return;
    // A shape fading out on its way off the page must not be saved with it.
    connect(m_document, &Document::aboutToSave, this, &Canvas::finishPendingDeletes);
    // An undo or redo that moved tags fits the list once it is done.
    connect(m_document, &Document::changed, this, [this] {
        // The flag is only exchanged when no step is running, so a signal that arrives in the
        // middle of a step leaves it set for a later one. It is cleared before the relayout, so a
        // change signalled from there does not start a second one.
        if (m_stepsRunning == 0 && std::exchange(m_tagListFitDue, false))
            relayoutTagList();
    });
}

// --- Adding and removing -----------------------------------------------------------

void Canvas::addShapes(const QList<ShapePtr> &shapes)
{
    // An empty list returns here, which also guarantees that `parent` is set when it is executed
    // below.
    if (!m_page || shapes.isEmpty())
        return;
    // The first command doubles as the parent of the rest, so that the whole list is one undo
    // step. With three shapes, the command of the first carries those of the second and third.
    std::shared_ptr<AddShapeCommand> parent;
    for (const ShapePtr &shape : shapes) {
        auto command = std::make_shared<AddShapeCommand>(shape, m_page);
        if (!parent)
            parent = command;
        else
            parent->append(command);
    }
    executeCommand(parent);
}

// Takes the shape off the current page at once, with no fade. deleteShape uses it for shapes that
// have no quick item.
void Canvas::removeShape(ShapePtr shape)
{
    if (shape && m_page)
        executeCommand(std::make_shared<RemoveShapeCommand>(shape, m_page));
}

// Deletes the whole selection if the shape is part of it, otherwise just this shape. Shapes with a
// quick item are queued in m_pendingDeletes and leave the page when finishDelete runs, after the
// fade or when a save cuts it short.
void Canvas::deleteShape(ShapePtr shape)
{
    if (!shape)
        return;
    // The list is a copy made before deselectAll, which would otherwise take away the shapes still
    // to be deleted.
    const QList<ShapePtr> doomed = isSelected(shape.get()) ? m_select->shapes() : QList<ShapePtr>{shape};
    deselectAll();
    for (const ShapePtr &s : doomed) {
        if (s->isFullScreen())
            s->toggleFullScreen();
        if (s->quickItem()) {
            // Pinned, it can no longer be hit or moved while it fades.
            const bool pinned = s->isPinned();
            s->setPinned(true);
            // The page and the earlier pin state are kept because both may differ by the end of
            // the fade: another page may be shown, and the shape has just been pinned.
            // finishDelete passes both to the remove command.
            m_pendingDeletes.append({s, m_page, Clock::nowMs(), pinned});
        } else {
            removeShape(s);
        }
    }
    // The timer is created on the first fade, owned by the canvas and reused. One timer serves all
    // fades, including those still running from an earlier delete, as each entry has its own start
    // time.
    if (!m_pendingDeletes.isEmpty()) {
        if (!m_fadeTimer) {
            m_fadeTimer = new QTimer(this);
            m_fadeTimer->setInterval(kFadeTickMs);
            connect(m_fadeTimer, &QTimer::timeout, this, &Canvas::advancePendingDeletes);
        }
        m_fadeTimer->start();
    }
}

// Derives the opacity from the time elapsed and not from the number of ticks, so late ticks
// shorten nothing and lengthen nothing. Halfway through, the curve gives 1 - 0.5³ = 0.875 and the
// shape is drawn at opacity 0.125.
void Canvas::advancePendingDeletes()
{
    const qint64 now = Clock::nowMs();
    const QEasingCurve curve(QEasingCurve::OutCubic);
    // The index advances only for entries that stay. finishDelete removes entry i, the next one
    // moves into its place and is handled in the following round with the same index.
    for (int i = 0; i < m_pendingDeletes.size();) {
        const PendingDelete &pending = m_pendingDeletes.at(i);
        const double progress = double(now - pending.startMs) / deleteFadeMs;
        if (progress >= 1.0) {
            // `pending` refers into the list and is invalid once finishDelete has taken the entry
            // out, hence the immediate continue.
            finishDelete(i);
            continue;
        }
        // The lower bound catches a clock that was set back: the negative progress counts as 0 and
        // the shape stays fully opaque.
        pending.shape->setOpacity(1.0 - curve.valueForProgress(std::max(0.0, progress)));
        ++i;
    }
    if (m_pendingDeletes.isEmpty() && m_fadeTimer)
        m_fadeTimer->stop();
}

// Ends all running fades at once, whatever their progress. Taking index 0 until the list is empty
// keeps the order in which the shapes were deleted.
void Canvas::finishPendingDeletes()
{
    while (!m_pendingDeletes.isEmpty())
        finishDelete(0);
    if (m_fadeTimer)
        m_fadeTimer->stop();
}

void Canvas::finishDelete(int index)
{
    // The entry is copied and leaves the list before the command runs, so a nested call to
    // finishPendingDeletes cannot finish it a second time.
    const PendingDelete pending = m_pendingDeletes.takeAt(index);
    pending.shape->setOpacity(0);
    // Off the page it was deleted from, which need not be the page shown now.
    if (pending.page)
        executeCommand(std::make_shared<RemoveShapeCommand>(pending.shape, pending.page, pending.pinned));
}

// --- Copy, paste, duplicate --------------------------------------------------------

void Canvas::copyShape(ShapePtr shape)
{
    // The clipboard holds its own clone, and paste clones that again, so later edits to the
    // original or to a pasted shape do not show up in the next paste.
    if (shape)
        m_copiedShape = shape->clone(true);
}

void Canvas::paste()
{
    if (!m_copiedShape || !m_page)
        return;
    ShapePtr copy = m_copiedShape->clone(true);
    if (!copy)
        return;
    // Both shapes move so that the stored one keeps pace: the first paste lands 20 away from the
    // copied shape, the second 40, the third 60.
    copy->moveBy(kPasteStep, kPasteStep);
    m_copiedShape->moveBy(kPasteStep, kPasteStep);
    // A copy that would land entirely outside the visible canvas is moved to its top-left corner.
    // With its bounds starting at (5000, 300) both shapes move by (-5000, -300), so this paste
    // lands at (0, 0) and the next at (20, 20).
    if (!copy->boundingRect().toRect().intersects(rect())) {
        const QPointF topLeft = copy->boundingRect().topLeft();
        copy->moveBy(-topLeft.x(), -topLeft.y());
        m_copiedShape->moveBy(-topLeft.x(), -topLeft.y());
    }
    addShape(copy);
    selectShape(copy, true);
    redraw();
}

ShapePtr Canvas::duplicate(ShapePtr shape)
{
    if (!shape || !m_page)
        return nullptr;
    setModified(true);
    ShapePtr copy = shape->clone(true);
    if (!copy)
        return nullptr;
    addShape(copy);
    // The offset is applied directly, with no command of its own: undoing the addition takes the
    // shape away together with its offset.
    copy->moveBy(duplicateOffset, duplicateOffset);
    updateShape(copy);
    redraw();
    return copy;
}

// --- Pin, unpin, link --------------------------------------------------------------

void Canvas::pinShape(ShapePtr shape)
{
    if (!shape)
        return;
    // The command is created before the pin state changes and finished after it, so it brackets
    // the change. The other property actions below keep the same order.
    auto command = std::make_shared<PropertyCommand>(shape, QStringLiteral("pinned"), tr("Pin undone"), tr("Pin redone"));
    command->setPage(m_page, this);
    setModified(true);
    deselectAll();
    shape->setPinned(true);
    if (m_page)
        m_page->moveToPinnedGroup(shape);
    redraw();
    // Without a document there is no history to push to: the shape is still pinned, but nothing is
    // recorded.
    if (m_document) {
        command->finish();
        m_document->push(command);
    }
}

void Canvas::unpinShape(ShapePtr shape)
{
    if (!shape)
        return;
    auto command =
        std::make_shared<PropertyCommand>(shape, QStringLiteral("pinned"), tr("Unpin undone"), tr("Unpin redone"));
    command->setPage(m_page, this);
    setModified(true);
    shape->setPinned(false);
    redraw();
    if (m_document) {
        command->finish();
        m_document->push(command);
    }
}

void Canvas::removeLink(ShapePtr shape)
{
    if (!shape)
        return;
    auto command = std::make_shared<PropertyCommand>(shape, QStringLiteral("link"), tr("Remove link undone"),
                                                     tr("Remove link redone"));
    // An empty string stands for having no link.
    shape->setLink(QString());
    shape->repaint();
    if (m_document) {
        command->finish();
        m_document->push(command);
    }
}

// --- Flip and straighten ---------------------------------------------------------

void Canvas::flipShape(ShapePtr shape)
{
    if (!shape)
        return;
    FlipDialog dialog(m_mainWindow ? m_mainWindow : this);
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted)
        return;
    setModified(true);
    const bool horizontal = dialog.horizontalChecked();
    // Here the original stays as it is and the copy is flipped. The only undo step is the addition
    // made by duplicate; undoing it removes the copy, flip included.
    if (dialog.duplicateChecked()) {
        const ShapePtr copy = duplicate(shape);
        if (!copy)
            return;
        selectShape(copy, true);
        if (horizontal)
            copy->flipHorizontally();
        else
            copy->flipVertically();
        updateShape(copy);
        redraw();
        return;
    }
    // The property named here has to match the axis flipped below, since it tells the command
    // which value to follow.
    auto command = std::make_shared<PropertyCommand>(shape, horizontal ? QStringLiteral("flipX") : QStringLiteral("flipY"),
                                                     QString(), QString());
    if (horizontal)
        shape->flipHorizontally();
    else
        shape->flipVertically();
    updateShape(shape);
    redraw();
    command->finish();
    pushCommand(command);
}

void Canvas::straightenShape(ShapePtr shape)
{
    // A shape that is already upright returns here and leaves no undo step behind.
    if (!shape || shape->angle() == 0)
        return;
    auto command = std::make_shared<GestureCommand>(this);
    command->addShape(shape);
    // The centre is read before the turn and serves as its pivot, so the shape straightens on the
    // spot. At an angle of 30 the turn is -30.
    const QPointF centre = shape->boundingRect().center();
    shape->rotateBy(-shape->angle(), centre.x(), centre.y());
    updateShape(shape);
    redraw();
    command->finish();
    pushCommand(command);
}

// --- Infinite clone ---------------------------------------------------------------

void Canvas::enableInfiniteClone(ShapePtr shape)
{
    m_infiniteCloneSource = shape;
    if (shape)
        shape->setInfiniteClone(true);
}

void Canvas::disableInfiniteClone(ShapePtr shape)
{
    m_infiniteCloneSource.reset();
    if (shape)
        shape->setInfiniteClone(false);
}

// Runs enableInfiniteClone as the command's action and disableInfiniteClone as its undo;
// stopInfiniteClone passes the same pair the other way round.
void Canvas::startInfiniteClone(ShapePtr shape)
{
    // The command stays in the history and may outlive the canvas, so the lambdas check a guarded
    // pointer. The shape is held by a shared pointer and stays alive as long as the command does.
    QPointer<Canvas> self(this);
    executeCommand(std::make_shared<LambdaCommand>(
        [self, shape] {
            if (self)
                self->enableInfiniteClone(shape);
        },
        [self, shape] {
            if (self)
                self->disableInfiniteClone(shape);
        },
        this, tr("Infinite Clone started"), tr("Infinite Clone stopped")));
}

void Canvas::stopInfiniteClone(ShapePtr shape)
{
    QPointer<Canvas> self(this);
    executeCommand(std::make_shared<LambdaCommand>(
        [self, shape] {
            if (self)
                self->disableInfiniteClone(shape);
        },
        [self, shape] {
            if (self)
                self->enableInfiniteClone(shape);
        },
        this, tr("Infinite Clone stopped"), tr("Infinite Clone started")));
}

// --- Group, annotations -----------------------------------------------------------

void Canvas::groupShapes()
{
    // Fewer than two shapes make no group: no undo step that does nothing.
    if (m_page && m_select->shapes().size() >= 2)
        executeCommand(std::make_shared<GroupCommand>(m_page, this, false));
}

void Canvas::ungroupShapes()
{
    if (!m_page)
        return;
    // Only a selected group with children has something to ungroup.
    const QList<ShapePtr> &selected = m_select->shapes();
    // One group with children is enough. Plain shapes and empty containers in the same selection
    // neither count nor prevent the step.
    const bool any = std::any_of(selected.cbegin(), selected.cend(), [](const ShapePtr &shape) {
        const auto container = std::dynamic_pointer_cast<Container>(shape);
        return container && !container->children().isEmpty();
    });
    if (any)
        executeCommand(std::make_shared<GroupCommand>(m_page, this, true));
}

void Canvas::clearContainerAnnotation(ContainerPtr container)
{
    if (container)
        executeCommand(std::make_shared<ClearAnnotationsCommand>(container));
}

// --- Backgrounds ------------------------------------------------------------------

void Canvas::chooseBackground()
{
    // The local pointer keeps the page the dialog was opened for, even if m_page changes while the
    // dialog runs its event loop.
    const PagePtr page = m_page;
    if (!page)
        return;
    // The command has to exist before the dialog opens, because choices change the page while it
    // is still open. Without a document it stays null and the choice is applied without an undo
    // step.
    auto command = m_document ? std::make_shared<BackgroundCommand>(page, m_document) : nullptr;
    BackgroundDialog dialog(m_mainWindow ? m_mainWindow : this);
    dialog.setColor(page->background());
    // 0 nothing chosen, 1 a colour, 2 a picture: the choices apply at once.
    int kind = 0;
    connect(&dialog, &BackgroundDialog::imageSelected, this, [&kind, page](QPixmap image) {
        kind = 2;
        page->setBackgroundAligned(false);
        page->setBackgroundImage(image);
    });
    // The last choice wins: a colour picked after a picture sets `kind` back to 1 and clears the
    // picture, which would otherwise remain on the page beside the colour.
    connect(&dialog, &BackgroundDialog::colorChanged, this, [&kind, page](QColor color) {
        kind = 1;
        page->setBackground(color);
        page->setBackgroundImage(QPixmap());
    });
    // The dialog's result is not looked at, since the choices are already on the page by now;
    // `kind` tells whether there were any.
    ModalDialogs::exec(&dialog);
    if (kind != 0 && dialog.allPagesChecked()) {
        if (command)
            command->setAllPages(true);
        // The choice moves from this page to all pages: it is sent out with the signal first, then
        // cleared here, the picture to none or the colour to transparent. The signal must come
        // first because it reads the values from the page.
        if (kind == 2) {
            emit backgroundAllPages(page->backgroundImage(), Qt::white);
            page->setBackgroundImage(QPixmap());
        } else {
            emit backgroundAllPages(QPixmap(), page->background());
            page->setBackground(Qt::transparent);
        }
    }
    // Finishing comes last, so that the command also covers the clearing done for all pages. If
    // nothing was chosen, the command is dropped unpushed.
    if (kind != 0 && command) {
        command->finish();
        m_document->push(command);
    }
}

void Canvas::setShapeAsBackground(ShapePtr shape)
{
    const PagePtr page = m_page;
    if (!shape || !page)
        return;
    QPointer<Canvas> self(this);
    // The picture arrives through a callback, by which time another page may be shown or the
    // canvas may be gone. The captured page receives the background in any case; a null picture
    // changes nothing.
    shape->requestPixmap(size(), [self, page](QPixmap picture) {
        if (!self || picture.isNull())
            return;
        Document *document = self->document();
        // Created in the callback, right before the change, so that edits made while the picture
        // was being prepared are not bracketed by this command.
        auto command = document ? std::make_shared<BackgroundCommand>(page, document) : nullptr;
        page->setBackgroundAligned(false);
        page->setBackgroundImage(picture);
        if (command) {
            command->finish();
            document->push(command);
        }
    });
}

// --- Crop -------------------------------------------------------------------------

void Canvas::startCrop(ShapePtr shape)
{
    if (!shape)
        return;
    // A crop still open is ended before the new target is stored, because endCrop clears
    // m_cropTarget and switches the tool back to Select.
    if (m_cropPopup)
        endCrop();
    m_cropTarget = shape;
    setToolMode(ToolMode::Crop);
    // The popup belongs to the lesson window and may outlive the canvas.
    QPointer<Canvas> self(this);
    const QList<CanvasServices::PopupButton> buttons{
        {QStringLiteral("crop_crop"),
         [self] {
             if (self)
                 self->applyCrop(true);
         }},
        {QStringLiteral("crop_copy"),
         [self] {
             if (self)
                 self->applyCrop(false);
         }},
        {QStringLiteral("crop_cancel"),
         [self] {
             if (self)
                 self->endCrop();
         }},
    };
    QWidget *parent = m_mainWindow ? m_mainWindow : this;
    QWidget *popup = m_services->cropPopup(this, buttons, parent, [self] {
        if (self)
            self->endCrop();
    });
    if (!popup)
        return;
    m_cropPopup = popup;
    // Just above the shape, left-aligned with it, pushed into the canvas.
    QRectF area = shape->frameRect();
    area.setTop(area.top() - popup->height());
    area = area.intersected(QRectF(rect()));
    const QPoint topLeft = area.topLeft().toPoint();
    // move() expects coordinates of the popup's parent. The position is in canvas coordinates, so
    // it is mapped when the parent is an ancestor of the canvas and used as it is when the parent
    // is the canvas itself.
    popup->move(parent != this && parent->isAncestorOf(this) ? mapTo(parent, topLeft) : topLeft);
    popup->show();
    popup->raise();
}

// Renders the target, cuts out the crop rectangle and adds the piece as a new picture shape in the
// same place and at the crop angle. With `replace` the target leaves the page in the same undo
// step; otherwise it stays.
void Canvas::applyCrop(bool replace)
{
    const ShapePtr target = m_cropTarget;
    const PagePtr page = m_page;
    if (!target || !page)
        return;
    // Bounds, rectangle and angle are read now and captured by value, so the callback works with
    // the crop as it was when the button was pressed, even if the router's values change in the
    // meantime.
    const QRectF bounds = target->boundingRect();
    const QSize requested = bounds.size().toSize();
    const QRectF crop = m_router->m_cropRect;
    const double angle = m_router->m_cropAngle;
    QPointer<Canvas> self(this);
    target->requestPixmap(requested, [self, target, page, bounds, requested, crop, angle, replace](QPixmap picture) {
        // A late picture is dropped if the canvas is gone, the crop was cancelled or moved to
        // another target, or the page was switched. Cancelling is noticed because endCrop resets
        // m_cropTarget.
        if (!self || self->m_cropTarget != target || self->m_page != page)
            return;
        // The crop rectangle is turned by the crop angle about its top-left.
        QTransform turn;
        // The last call acts on a point first: move the corner to the origin, turn, move back. For
        // a 40 by 20 crop at (100, 100) turned by 90 degrees, the centre (120, 110) maps to (90,
        // 120).
        turn.translate(crop.left(), crop.top());
        turn.rotate(angle);
        turn.translate(-crop.left(), -crop.top());
        const QPointF centre = turn.map(crop.center());
        QRectF piece(target->mapToLocal(crop.topLeft()), crop.size());
        // A crop drawn right to left or bottom to top has a negative size. Normalizing turns x 80
        // with width -30 into x 50 with width 30, the same area with positive sides.
        piece = piece.normalized();
        // The picture may come in another size than requested, so the piece is scaled to its
        // pixels. With bounds 200 wide and a picture 400 wide, x 50 and width 30 become 100 and
        // 60. The checks on the bounds prevent a division by zero.
        if (picture.size() != requested && bounds.width() > 0 && bounds.height() > 0) {
            const double sx = picture.width() / bounds.width();
            const double sy = picture.height() / bounds.height();
            piece = QRectF(piece.x() * sx, piece.y() * sy, piece.width() * sx, piece.height() * sy);
        }
        const QPixmap cut = picture.copy(piece.toRect());
        const std::shared_ptr<FramedShape> image = ShapeFactory::createPictureShape(cut, self.data());
        // If no picture shape could be made, the crop ends with the target untouched.
        if (!image) {
            self->endCrop();
            return;
        }
        image->setCenter(centre);
        image->setSize(crop.normalized().size());
        image->setAngle(angle);
        // When both the target and the new picture are containers, the target's children are
        // copied onto the picture and so survive the crop.
        if (auto source = std::dynamic_pointer_cast<Container>(target)) {
            if (auto copy = std::dynamic_pointer_cast<Container>(ShapePtr(image)))
                copy->copyChildren(*source);
        }
        self->addShape(image);
        self->selectShape(ShapePtr(image), true);
        if (replace) {
            // One undo step: undoing the picture's addition brings the source back.
            if (const auto add = self->lastAddCommand())
                add->append(std::make_shared<RemoveShapeCommand>(target, page));
            self->detachShape(target);
            self->m_cropTarget.reset();
        }
        self->endCrop();
    });
}

// Leaves crop mode by every route: the cancel button, a finished crop, or the start of another
// one. It also copes with there being no popup, and then just resets tool, rectangle and target.
void Canvas::endCrop()
{
    if (QWidget *popup = m_cropPopup) {
        // The member is cleared before the popup is hidden, so a nested call triggered by hiding
        // finds no popup to close. Deletion is deferred because this can run from a callback of
        // one of the popup's own buttons.
        m_cropPopup = nullptr;
        popup->hide();
        popup->deleteLater();
    }
    setToolMode(ToolMode::Select);
    setCropRect(QRectF(), 0);
    m_cropTarget.reset();
    redraw();
}

// --- Export and print -------------------------------------------------------------

QString Canvas::nextExportFileName(const QString &suffix) const
{
    QString folder = exportLocation();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString prefix = QStringLiteral("kelpa_");
    // The new number is one above the largest in use, so gaps are not filled: with kelpa_1.png and
    // kelpa_7.png present, the next is kelpa_8.png. A name such as kelpa_old.png has no number and
    // counts as 0, and an empty folder starts at 1.
    int largest = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + suffix}, QDir::Files | QDir::CaseSensitive);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        QString number = name.mid(prefix.size());
        number.remove(suffix);
        bool ok = false;
        const int value = number.toInt(&ok);
        largest = std::max(largest, ok ? value : 0);
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + prefix + QString::number(largest + 1) + suffix;
}

void Canvas::reportExport(bool ok, const QString &path)
{
    // Splits the path for the two messages: success names the file, failure names the folder.
    const QFileInfo file(path);
    auto *notice = ok ? new Notification(tr("Exported %1").arg(file.fileName()), this)
                      : new Notification(tr("Could not write to the folder %1").arg(
                                             QDir::toNativeSeparators(file.absolutePath())),
                                         this, true);
    notice->showFor(kActionNoticeMs);
}

void Canvas::exportShape(ShapePtr shape)
{
    if (!shape)
        return;
    QPointer<Canvas> self(this);
    shape->requestPixmap(shape->boundingRect().size().toSize(), [self, shape](QPixmap picture) {
        if (!self || picture.isNull())
            return;
        shape->paintAnnotationsInto(picture);
        // The name is chosen just before writing and not when the export is requested, so an
        // export finished in the meantime is already counted and its number is not used again.
        const QString path = self->nextExportFileName(QStringLiteral(".png"));
        self->reportExport(savePng(picture, path), path);
    });
}

void Canvas::printPicture(QPrinter *printer, const QPixmap &picture)
{
    if (!printer || picture.isNull())
        return;
    // The page in the printer's own device pixels, so that the picture fills
    // its width or height whatever the resolution.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // The smaller ratio keeps the whole picture on the page in proportion. A 400 by 200 picture on
    // a page of 800 by 1000 has ratios 2 and 5; scale 2 prints it 800 by 400 from the top-left
    // corner. Small pictures are enlarged the same way.
    const double scale = std::min(page.width() / picture.width(), page.height() / picture.height());
    QPainter painter(printer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.drawPixmap(0, 0, picture);
}

void Canvas::printShape(ShapePtr shape)
{
    if (!shape)
        return;
    QPointer<Canvas> self(this);
    // The print dialog opens only once the picture has arrived, so a shape that yields no picture
    // brings up no dialog.
    shape->requestPixmap(shape->boundingRect().size().toSize(), [self, shape](QPixmap picture) {
        if (!self || picture.isNull())
            return;
        shape->paintAnnotationsInto(picture);
        QPrinter printer(QPrinter::ScreenResolution);
        QPrintDialog dialog(&printer, self.data());
        dialog.setWindowTitle(QStringLiteral("Kelpa"));
        if (ModalDialogs::exec(&dialog) == QDialog::Accepted)
            printPicture(&printer, picture);
    });
}

void Canvas::insertScreenshot()
{
    if (!m_page)
        return;
    // The canvas is grabbed before the new shape is added, so the screenshot does not contain
    // itself.
    const std::shared_ptr<FramedShape> image = ShapeFactory::createPictureShape(grabPixmap(), this);
    if (!image)
        return;
    // Shrinking before the addition means that the shape enters the page at its final size and the
    // addition is the only undo step.
    image->shrinkToFit(kScreenshotSide, kScreenshotSide);
    addShape(image);
    update();
}
