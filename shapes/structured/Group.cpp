/*
 * Draws a titled box with one slot for each shape it accepts and runs a drop activity on them.
 * While no activity runs, interactionTool() starts a GroupDragDrop, which adds the shape it is
 * released on or takes one out, and the box changes width by a slot. During the activity
 * dropShape() files shapes under m_correct or m_wrong, which paintBox() shows and isComplete()
 * checks against the accepted shapes still on the page. Those references are saved as indices:
 * load() keeps them pending and resolveReferences() must run afterwards to turn them into
 * pointers.
 */
#include "shapes/structured/Group.h"

#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "document/ArchiveContext.h"
#include "document/ShapeFactory.h"
#include "document/ToolOwner.h"
#include "shapes/media/Image.h"
#include "shapes/structured/InPlaceTextEdit.h"
#include "ui/IconSet.h"

#include <QJsonObject>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

Group::Group(QObject *parent)
    : FramedShape(parent)
{
}

// Takes over the frame and the title only. The accepted shapes belong to the source's page, so the
// copy has none until fixCloneReferences() finds their counterparts, and its activity starts
// without answers.
Group::Group(const Group &other)
    : FramedShape(other)
    , m_text(other.m_text)
{
}

ShapePtr Group::clone(bool)
{
    return std::make_shared<Group>(*this);
}

// Return ends the title editing: the key press is consumed here and enterPressed() reaches the
// editor's finish(), connected in startEditing().
bool Group::eventFilter(QObject *watched, QEvent *event)
{
    if (InPlaceTextEdit::isReturnPress(event)) {
        emit enterPressed();
        return true;
    }
    return FramedShape::eventFilter(watched, event);
}

void Group::finish(std::shared_ptr<Tool> self)
{
    const QRectF b = boundingRect();
    QSizeF size = b.size();
    // A tap or a very short drag leaves a side smaller than the control button. Such a side is
    // enlarged to hold one slot, with the title's height added vertically; the top left corner
    // stays where it was.
    if (size.width() < controlButtonSize())
        size.setWidth(slotSize);
    if (size.height() < controlButtonSize())
        size.setHeight(titleHeight + slotSize);
    if (size != b.size())
        setBoundingRect(QRectF(b.topLeft(), size));
    FramedShape::finish(self);
    startEditing(true);
}

QString Group::typeName() const
{
    return QStringLiteral("group");
}

bool Group::isActivityGroup() const
{
    return true;
}

QRectF Group::itemRect() const
{
    // The frame's pen is centred on the edge, so half its width falls outside the bounding
    // rectangle.
    const double w = lineWidth();
    return boundingRect().adjusted(-w, -w, w, w);
}

bool Group::creatableByTap() const
{
    return true;
}

bool Group::isActivityShape() const
{
    return true;
}

bool Group::canGoFullScreen() const
{
    return false;
}

bool Group::canArrange() const
{
    return false;
}

int Group::controlButtonCount() const
{
    return 1;
}

bool Group::isActivityRunning() const
{
    ShapeHost *view = host();
    return view && view->isActivityRunning();
}

// --- The page and its shapes -------------------------------------------------------------

Page *Group::ownPage() const
{
    // The page on show wins only if it holds this group. Otherwise m_page, set when references are
    // resolved or cloned, is used under the same condition.
    if (ShapeHost *view = host()) {
        const PagePtr shown = view->page();
        if (shown && shown->findShape(this))
            return shown.get();
    }
    if (m_page && m_page->findShape(this))
        return m_page;
    return nullptr;
}

bool Group::isOnPage(const ShapePtr &shape, Page *page) const
{
    // With no known page each shape counts as present, so nothing is filtered out of the accepted
    // list.
    return !page || page->findShape(shape.get());
}

// Filters at each call and leaves m_accepted as it is, so a shape that comes back to the page
// counts again.
QList<ShapePtr> Group::liveAcceptedShapes() const
{
    Page *page = ownPage();
    QList<ShapePtr> live;
    for (const ShapePtr &shape : m_accepted) {
        if (isOnPage(shape, page))
            live.append(shape);
    }
    return live;
}

ShapePtr Group::acceptedShapeAt(int index) const
{
    return index >= 0 && index < m_accepted.size() ? m_accepted.at(index) : nullptr;
}

void Group::frameChanged()
{
    if (hasQuickItem()) {
        updateQuickItem(false);
        update(true);
    }
}

void Group::addAcceptedShape(ShapePtr shape)
{
    if (!shape || m_accepted.contains(shape))
        return;
    m_accepted.append(shape);
    // Half a slot of shift goes with a whole slot of width, which keeps the left edge in place for
    // a frame sized about its centre. removeAcceptedShape() reverses both steps.
    setCenter(center() + QPointF(slotSize / 2, 0));
    setSize(frameSize() + QSizeF(slotSize, 0));
    frameChanged();
    if (Canvas *view = canvas())
        view->selectShape(this, false);
    repaint();
}

void Group::removeAcceptedShape(int index)
{
    if (index < 0 || index >= m_accepted.size())
        return;
    const ShapePtr gone = m_accepted.takeAt(index);
    // Thumbnails are keyed by the shape's address, so the entry goes along with the shape.
    m_thumbnails.remove(gone.get());
    setCenter(center() - QPointF(slotSize / 2, 0));
    setSize(frameSize() - QSizeF(slotSize, 0));
    frameChanged();
    repaint();
}

// --- The activity ------------------------------------------------------------------

void Group::addCorrectShape(ShapePtr shape)
{
    // Records a right answer without the scoring and the completion check that dropShape() adds.
    if (shape && !m_correct.contains(shape))
        m_correct.append(shape);
}

// Shapes that have left the page are not asked for: with A, B and C accepted and C deleted, A and
// B are enough. A group with no accepted shape on the page is complete at once.
bool Group::isComplete() const
{
    for (const ShapePtr &shape : liveAcceptedShapes()) {
        if (!m_correct.contains(shape))
            return false;
    }
    return true;
}

void Group::dropShape(ShapePtr shape)
{
    Canvas *view = canvas();
    if (!shape || !view)
        return;
    // A wrong shape is listed once, but each drop of it counts as a wrong answer and shakes the
    // box. Dropping a right shape again adds nothing to the score.
    if (!liveAcceptedShapes().contains(shape)) {
        if (!m_wrong.contains(shape))
            m_wrong.append(shape);
        view->addWrongAnswer();
        shake();
    } else if (!m_correct.contains(shape)) {
        // Has to come before the completion check, because the group's answer check reads
        // m_correct through isComplete().
        m_correct.append(shape);
        view->addCorrectAnswer();
        view->checkActivityCompleted();
    }
    update(true);
}

void Group::resetActivity()
{
    m_correct.clear();
    m_wrong.clear();
    // Only the accepted shapes' thumbnails are shown from now on.
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();) {
        const bool accepted = std::any_of(m_accepted.begin(), m_accepted.end(),
                                          [&](const ShapePtr &shape) { return shape.get() == it.key(); });
        // erase() returns the next valid iterator; advancing the erased one would be undefined.
        it = accepted ? std::next(it) : m_thumbnails.erase(it);
    }
    update(true);
}

void Group::activityStateChanged()
{
    update(true);
}

// --- Painting ------------------------------------------------------------------------

QRectF Group::slotRect(int index) const
{
    // Slots stand in one row below the title, in the unrotated frame, and `index` may be one past
    // the last shape for the plus sign. The inset is twice the line width: a line of 3 takes 6 off
    // each side, so a slot is 12 smaller than slotSize both ways.
    const QRectF r = boundingRect();
    const double m = 2 * lineWidth();
    return QRectF(r.left() + slotSize * index, r.top() + titleHeight, slotSize, slotSize).adjusted(m, m, -m, -m);
}

QRectF Group::badgeRect(const QRectF &slot)
{
    return QRectF(slot.right() - badgeSize, slot.bottom() - badgeSize, badgeSize, badgeSize);
}

void Group::refreshThumbnail(const Shape *shape)
{
    // Removing the entry is enough, since the next paintThumbnail() finds a null image and renders
    // it again.
    m_thumbnails.remove(shape);
}

void Group::paintThumbnail(QPainter *painter, const ShapePtr &shape, const QRectF &target)
{
    if (!shape || target.width() < 1 || target.height() < 1)
        return;
    // Rendered at the size it shows on the device, so a large picture is
    // scaled down once and not on every repaint.
    const double scale = std::max(1.0, std::sqrt(std::abs(painter->deviceTransform().determinant())));
    // The root of the determinant is the scale of a side. At a device scale of 2 the determinant
    // is 4, so a target of 100 by 80 is rendered at 200 by 160; below 1 the target's own size is
    // used.
    const QSize size = (target.size() * scale).toSize();
    // What tells that the shape changed: its size and angle, its picture
    // (a picture shape), else its texture while it has a valid one.
    qint64 textureKey = 0;
    if (auto *image = qobject_cast<Image *>(shape.get()))
        textureKey = image->picture().cacheKey();
    else if (shape->isTextured() && shape->isTextureValid())
        textureKey = shape->texture().cacheKey();
    Thumbnail &thumb = m_thumbnails[shape.get()];
    const QSizeF shapeSize = shape->boundingRect().size();
    // A new shape can get the address of one that is gone and so find its entry; comparing the
    // shape number as well catches that when the numbers differ.
    if (thumb.image.isNull() || thumb.shapeNumber != shape->shapeNumber() || thumb.size != size
        || thumb.shapeSize != shapeSize || thumb.angle != shape->angle() || thumb.textureKey != textureKey) {
        thumb.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A newly made QImage has undefined pixels, which would show wherever the shape paints
        // nothing.
        thumb.image.fill(Qt::transparent);
        QPainter p(&thumb.image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        shape->paintInto(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        p.end();
        thumb.shapeNumber = shape->shapeNumber();
        thumb.size = size;
        thumb.shapeSize = shapeSize;
        thumb.angle = shape->angle();
        thumb.textureKey = textureKey;
    }
    painter->drawImage(target, thumb.image);
}

void Group::paintBox(QPainter *painter)
{
    if (!canvas())
        return;
    const QRectF r = boundingRect();
    // A QPen of width 0 still draws a line one pixel wide, so a frame without a line needs a
    // transparent colour.
    QPen frame(lineWidth() > 0 ? lineColor() : QColor(Qt::transparent), lineWidth(), Qt::PenStyle(dashStyle()));
    frame.setJoinStyle(Qt::MiterJoin);

    painter->setFont(QFont(QStringLiteral("Lato Semibold"), 14));
    painter->setPen(QColor(Qt::black));
    painter->drawText(r.adjusted(0, 5, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_text);

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(Qt::gray));
    // Slots fill from the left with right answers, then wrong ones, whatever places the shapes
    // have in m_accepted. With 5 accepted, 2 right and 1 wrong, slots 0 and 1 show right answers,
    // slot 2 the wrong one, and 3 and 4 stay grey. Answers beyond the number of slots are not
    // drawn.
    const int correct = m_correct.size();
    const int dropped = correct + m_wrong.size();
    for (int i = 0; i < m_accepted.size(); ++i) {
        const QRectF slot = slotRect(i);
        if (i < correct) {
            paintThumbnail(painter, m_correct.at(i), slot);
            drawIcon(painter, activityCorrectGreenIcon, badgeRect(slot), Qt::gray);
        } else if (i < dropped) {
            paintThumbnail(painter, m_wrong.at(i - correct), slot);
            drawIcon(painter, activityIncorrectRedIcon, badgeRect(slot), Qt::gray);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(Qt::gray));
            painter->drawRect(slot);
        }
    }
    if (!isActivityRunning() && plusGreenIcon)
        plusGreenIcon->paint(painter, slotRect(m_accepted.size()).toRect(), Qt::AlignCenter);

    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
}

void Group::paintContent(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing);
    paintBox(painter);
}

void Group::paint(QPainter *painter)
{
    // With a Quick item and outside an export the box is not drawn here; paintContent() draws the
    // same box without applying the rotation.
    if (hasQuickItem() && !isExporting()) {
        Shape::paint(painter);
        return;
    }
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    paintBox(painter);
    painter->restore();
    Shape::paint(painter);
}

void Group::paintDecorations(QPainter *painter)
{
    if (!canvas())
        return;
    const QRectF b = boundingRect();
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    drawIcon(painter, textshapeIcon, controlButtonRect(), Qt::gray);
    // These are the accepted shapes in list order, the order in which interactionTool() counts the
    // slots, and not the answers given.
    for (int i = 0; i < m_accepted.size(); ++i)
        paintThumbnail(painter, m_accepted.at(i), slotRect(i));
    painter->restore();
    Shape::paint(painter);
}

QRectF Group::decoratedRect() const
{
    QRectF thumbnails;
    for (int i = 0; i < m_accepted.size(); ++i)
        thumbnails = thumbnails.united(slotRect(i));
    // Still null when there are no accepted shapes, so no margin is added around an empty
    // rectangle.
    if (thumbnails.isNull())
        return FramedShape::decoratedRect();
    // paintDecorations() turns the thumbnails about this centre, so the area has to cover the
    // turned slots.
    const QPointF c = boundingRect().center();
    // A pixel for the smooth edges of the scaled thumbnails.
    return FramedShape::decoratedRect().united(
        rotationTransform(angle(), c.x(), c.y()).mapRect(thumbnails.adjusted(-2, -2, 2, 2)));
}

// --- Pointer ---------------------------------------------------------------------------

bool Group::tap(QPointF point, ShapePtr)
{
    if (controlButtonAt(point, 1) != 0)
        return false;
    startEditing(false);
    return true;
}

std::shared_ptr<Tool> Group::interactionTool(QPointF point, ShapePtr)
{
    if (isActivityRunning())
        return nullptr;
    QPointF p = point;
    if (angle() != 0) {
        const QPointF c = boundingRect().center();
        // Turns the point back into the unrotated frame, where slotRect() is valid. The calls take
        // effect from last to first: to the origin, back by the angle, to the centre again. With
        // centre (100, 100) and an angle of 90, the point (100, 150) becomes (150, 100).
        p = QTransform().translate(c.x(), c.y()).rotate(-angle()).translate(-c.x(), -c.y()).map(point);
    }
    // Runs one past the last shape to include the plus slot, which is passed on as index -1,
    // meaning "add". A point in the margin between slots starts no tool.
    for (int i = 0; i <= m_accepted.size(); ++i) {
        if (slotRect(i).contains(p))
            return std::make_shared<GroupDragDrop>(this, i == m_accepted.size() ? -1 : i, parent());
    }
    return nullptr;
}

void Group::startEditing(bool fresh)
{
    InPlaceTextEdit::Setup setup;
    // Both callbacks hold a bare `this`, so they may run only while the group exists.
    setup.text = [this] { return m_text; };
    setup.setText = [this](const QString &text) { setText(text); };
    if (InPlaceTextEdit *edit = InPlaceTextEdit::open(this, fresh, std::move(setup)))
        connect(this, &Group::enterPressed, edit, &InPlaceTextEdit::finish);
}

// --- JSON and page copies ----------------------------------------------------------------

void Group::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    json.insert(QStringLiteral("text"), m_text);
    QJsonArray indices;
    // Without a context no index can be found, and the list is written empty.
    if (ArchiveContext *context = archive) {
        // A shape no longer on the page has no index: it is left out.
        for (const ShapePtr &shape : m_accepted) {
            const int index = context->savedShapeIndex(shape);
            if (index >= 0)
                indices.append(index);
        }
    }
    json.insert(QStringLiteral("acceptedShapes"), indices);
}

void Group::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    m_text = json.value(QStringLiteral("text")).toString();
    // Only the indices are kept, as the shapes they name may not have been loaded yet.
    m_pendingAcceptedIndices = json.value(QStringLiteral("acceptedShapes")).toArray();
}

void Group::resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive)
{
    Q_UNUSED(self);
    m_page = page;
    m_accepted.clear();
    ArchiveContext *context = archive;
    for (const QJsonValue &value : m_pendingAcceptedIndices) {
        if (!value.isDouble())
            continue;
        // The context's loaded shapes come first; the position on the page is used only when they
        // give no shape.
        ShapePtr shape = context ? context->loadedShapeAt(value.toInt(-1)) : nullptr;
        if (!shape && page) {
            const int index = value.toInt(-1);
            if (index >= 0 && index < page->shapes().size())
                shape = page->shapes().at(index);
        }
        // A group accepting itself would hold a shared pointer to itself and paint itself inside
        // its own slot. Repeated indices are taken once.
        if (shape && shape.get() != this && !m_accepted.contains(shape))
            m_accepted.append(shape);
    }
    // Calling this again without another load() finds nothing pending and leaves m_accepted empty.
    m_pendingAcceptedIndices = QJsonArray();
}

// Pairs shapes by position: the one at 3 on the old page becomes the one at 3 on the new page. The
// new page must therefore already hold its copies in the same order. A shape no longer on the old
// page is left out.
void Group::fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr source)
{
    auto *original = qobject_cast<Group *>(source.get());
    if (!original || !newPage || !oldPage)
        return;
    m_page = newPage.get();
    for (const ShapePtr &shape : original->m_accepted) {
        const int index = oldPage->shapes().indexOf(shape);
        if (index >= 0 && index < newPage->shapes().size())
            m_accepted.append(newPage->shapes().at(index));
    }
}

// --- GroupDragDrop -------------------------------------------------------------------------

GroupDragDrop::GroupDragDrop(Group *group, int index, QObject *parent)
    : Tool(parent)
    , m_group(group)
    , m_index(index)
{
}

void GroupDragDrop::addPoint(QPointF point, double)
{
    m_point = point;
}

QRectF GroupDragDrop::boundingRect() const
{
    return QRectF(m_point, QSizeF(100, 100));
}

void GroupDragDrop::paint(QPainter *painter)
{
    // The point is null until the first addPoint(), so nothing is drawn at the origin before that.
    if (m_point.isNull() || !m_group)
        return;
    const QRectF r = boundingRect();
    if (m_index < 0) {
        if (plusGreenIcon)
            plusGreenIcon->paint(painter, r.toRect(), Qt::AlignCenter);
        return;
    }
    // If the index no longer exists, acceptedShapeAt() returns null and paintThumbnail() draws
    // nothing.
    m_group->paintThumbnail(painter, m_group->acceptedShapeAt(m_index), r);
    drawIcon(painter, activityIncorrectRedIcon, Group::badgeRect(r), Qt::gray);
}

void GroupDragDrop::finish(std::shared_ptr<Tool>)
{
    Canvas *view = ToolOwner::canvasOf(this);
    if (!view || !m_group)
        return;
    const ShapePtr target = view->shapeAt(m_point, false);
    if (m_index < 0) {
        // Groups are refused, which also covers releasing the plus sign over the group it came
        // from.
        if (target && !qobject_cast<Group *>(target.get()))
            m_group->addAcceptedShape(target);
    } else if (target.get() != m_group) {
        // Any release off this group removes the shape, on empty canvas too, where `target` is
        // null; a release on the group changes nothing.
        m_group->removeAcceptedShape(m_index);
    }
    view->redraw();
}

namespace {
// The activity is open while a group lacks one of its shapes.
[[maybe_unused]] const bool answerCheckInstalled = [] {
    // The callbacks are registered under the name typeName() returns, and the casts are valid only
    // while no other class uses that name.
    ActivityShapes::setAnswerCheck(QStringLiteral("group"), [](const Shape &shape) {
        return !static_cast<const Group &>(shape).isComplete();
    });
    return true;
}();
[[maybe_unused]] const bool dropHandlerInstalled = [] {
    ActivityShapes::setDropHandler(QStringLiteral("group"), [](Shape &shape, ShapePtr dropped) {
        static_cast<Group &>(shape).dropShape(std::move(dropped));
    });
    return true;
}();
// The object is not read again; constructing it at program start is what registers the type.
[[maybe_unused]] const ShapeFactory::Registration groupRegistration(QStringLiteral("group"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Group>(p);
});
} // namespace
