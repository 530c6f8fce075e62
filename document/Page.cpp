#include "document/Page.h"

#include "document/Container.h"

#include "document/AnimatedShape.h"
#include "document/Document.h"
#include "document/Shape.h"
#include "ui/Animations.h"
#include "ui/SvgPainting.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPdfWriter>
#include <QPropertyAnimation>
#include <QScopedValueRollback>
#include <QSet>
#include <QScreen>

#include <cmath>
#include <random>

namespace {

constexpr int kArrangeMs = 750;
constexpr int kLineBaseMargin = 15;

/// Moves each listed shape of `shapes` with `step` (from its current index to
/// the index it returns); shapes not on the page are skipped.
template <typename Step>
void reorder(QList<ShapePtr> &shapes, const QList<ShapePtr> &list, Step step)
{
    const int n = shapes.size();
    for (const ShapePtr &shape : list) {
        const int from = shapes.indexOf(shape);
        if (from < 0)
            continue;
        const int to = step(from, n);
        if (to != from)
            shapes.move(from, to);
    }
}

/// A uniform integer in [low, high]; the midpoint when the range is empty
/// (the shape is larger than the area on that axis).
int drawInRange(std::mt19937 &generator, double low, double high)
{
    const int a = static_cast<int>(std::trunc(low));
    const int b = static_cast<int>(std::trunc(high));
    if (b < a)
        return static_cast<int>(std::trunc((low + high) / 2));
    return std::uniform_int_distribution<int>(a, b)(generator);
}

} // namespace

Page::Page(Document *document)
    : m_document(document)
{
}

Page::~Page() = default;

PagePtr Page::clone()
{
    auto copy = std::make_shared<Page>(m_document);
    copy->m_background = m_background;
    copy->m_backgroundImage = m_backgroundImage;
    copy->m_keptBackgroundImage = m_keptBackgroundImage;
    const QList<ShapePtr> sources = m_shapes;
    for (const ShapePtr &shape : sources)
        copy->m_shapes.append(shape->clone(true));
    for (int i = 0; i < sources.size(); ++i) {
        if (ShapePtr made = copy->m_shapes.at(i))
            made->fixCloneReferences(copy, this, sources.at(i));
    }
    copy->m_shapes.removeAll(nullptr);
    copy->updateSyncSourceShapes();
    return copy;
}

void Page::addShape(ShapePtr shape)
{
    const ShapePtr keep = shape;
    m_shapes.append(keep);
    m_departures.returned(keep.get());
    ++m_orderRevision;
    if (keep && keep->isSyncSource())
        m_syncSourceShapes.append(keep);
    emit shapeAdded(keep);
    const QScopedValueRollback<Shape *> appending(m_appendingShape, keep.get());
    emit shapeOrderChanged();
}

void Page::insertShape(int index, ShapePtr shape)
{
    const ShapePtr keep = shape;
    m_shapes.insert(index, keep);
    m_departures.returned(keep.get());
    ++m_orderRevision;
    if (keep && keep->isSyncSource())
        m_syncSourceShapes.append(keep);
    emit shapeAdded(keep);
}

void Page::removeShape(ShapePtr shape)
{
    const ShapePtr keep = shape;
    // Searched from the top, where the shapes just drawn or moved are: a
    // shape is on a page once, and a full scan of a large page costs more
    // than the rest of a stroke's release.
    const int index = m_shapes.lastIndexOf(keep);
    if (index >= 0) {
        m_departures.left(keep, index > 0 ? m_shapes.at(index - 1) : nullptr,
                          index > 1 ? m_shapes.at(index - 2) : nullptr);
        m_shapes.removeAt(index);
    }
    ++m_orderRevision;
    if (keep && keep->isSyncSource())
        m_syncSourceShapes.removeOne(keep);
    emit shapeRemoved(keep);
}

void Page::removeShapeAt(int index)
{
    m_departures.left(m_shapes.at(index), index > 0 ? m_shapes.at(index - 1) : nullptr,
                      index > 1 ? m_shapes.at(index - 2) : nullptr);
    const ShapePtr keep = m_shapes.takeAt(index);
    ++m_orderRevision;
    if (keep && keep->isSyncSource())
        m_syncSourceShapes.removeOne(keep);
    emit shapeRemoved(keep);
}

void Page::setShapes(const QList<ShapePtr> &newShapes, bool detach)
{
    const QList<ShapePtr> incoming = newShapes;
    const QList<ShapePtr> old = m_shapes;
    QSet<const Shape *> incomingSet, oldSet;
    incomingSet.reserve(incoming.size());
    oldSet.reserve(old.size());
    for (const ShapePtr &shape : incoming)
        incomingSet.insert(shape.get());
    for (const ShapePtr &shape : old)
        oldSet.insert(shape.get());
    QList<ShapePtr> leaving;
    for (int i = 0; i < old.size(); ++i) {
        const ShapePtr &shape = old.at(i);
        if (incomingSet.contains(shape.get()))
            continue;
        if (detach && shape)
            shape->detachQuickItem();
        leaving.append(shape);
        m_departures.left(shape, i > 0 ? old.at(i - 1) : nullptr, i > 1 ? old.at(i - 2) : nullptr);
    }
    for (const ShapePtr &shape : incoming) {
        if (!oldSet.contains(shape.get()))
            m_departures.returned(shape.get());
    }
    m_shapes = incoming;
    ++m_orderRevision;
    // As removeShape: a shape is reported gone once the page no longer
    // holds it (a tag list fitted to the tags left must not count it).
    for (const ShapePtr &shape : qAsConst(leaving))
        emit shapeRemoved(shape);
    for (const ShapePtr &shape : incoming) {
        if (!oldSet.contains(shape.get()))
            emit shapeAdded(shape);
    }
    updateSyncSourceShapes();
    const QScopedValueRollback<Shape *> noAppend(m_appendingShape, nullptr);
    emit shapeOrderChanged();
}

void Page::applyChange(const ShapeListChange &change, bool forward, ShapeListChange::Scope scope, bool detach)
{
    QList<ShapePtr> next = change.applied(m_shapes, forward, scope, &m_departures);
    if (scope == ShapeListChange::Scope::Content) {
        // A shape that joins comes back from off the page; one that lies in
        // a shape of the page by now (a card dropped onto a board since) went
        // there without a step and stays.
        QSet<const Shape *> here;
        here.reserve(m_shapes.size());
        for (const ShapePtr &shape : qAsConst(m_shapes))
            here.insert(shape.get());
        QList<ShapePtr> joining;
        for (const ShapePtr &shape : qAsConst(next)) {
            if (!here.contains(shape.get()))
                joining.append(shape);
        }
        if (!joining.isEmpty()) {
            const QSet<const Shape *> within = shapesWithin(next);
            for (const ShapePtr &shape : qAsConst(joining)) {
                if (within.contains(shape.get()))
                    next.removeOne(shape);
            }
        }
    }
    if (next != m_shapes) {
        setShapes(next, detach);
        return;
    }
    // As setShapes: the receivers stack the items again (a shape pinned or
    // unpinned in place).
    const QScopedValueRollback<Shape *> noAppend(m_appendingShape, nullptr);
    emit shapeOrderChanged();
}

QList<ShapePtr> Page::held(const QList<ShapePtr> &shapes) const
{
    QList<ShapePtr> result;
    for (const ShapePtr &shape : shapes) {
        if (holds(shape.get()))
            result.append(shape);
    }
    return result;
}

QSet<const Shape *> Page::shapesWithin(const QList<ShapePtr> &shapes)
{
    QSet<const Shape *> within;
    QList<ShapePtr> pending;
    for (const ShapePtr &shape : shapes)
        pending += shape->innerShapes();
    // Groups hold groups (and boards cards) only so deep; a shape met twice
    // is looked into once.
    for (int depth = 0; depth <= kMaxNesting && !pending.isEmpty(); ++depth) {
        QList<ShapePtr> next;
        for (const ShapePtr &shape : qAsConst(pending)) {
            if (!shape || within.contains(shape.get()))
                continue;
            within.insert(shape.get());
            next += shape->innerShapes();
        }
        pending = next;
    }
    return within;
}

bool Page::locate(const Shape *shape, ShapePtr *holder) const
{
    if (holder)
        holder->reset();
    if (!shape)
        return false;
    for (auto it = m_shapes.crbegin(); it != m_shapes.crend(); ++it) {
        if (it->get() == shape)
            return true;
    }
    // Level by level, as shapesWithin.
    QList<std::pair<ShapePtr, ShapePtr>> pending;
    for (const ShapePtr &outer : m_shapes) {
        for (const ShapePtr &inner : outer->innerShapes())
            pending.append({inner, outer});
    }
    QSet<const Shape *> seen;
    for (int depth = 0; depth <= kMaxNesting && !pending.isEmpty(); ++depth) {
        QList<std::pair<ShapePtr, ShapePtr>> next;
        for (const auto &entry : qAsConst(pending)) {
            if (!entry.first || seen.contains(entry.first.get()))
                continue;
            if (entry.first.get() == shape) {
                if (holder)
                    *holder = entry.second;
                return true;
            }
            seen.insert(entry.first.get());
            for (const ShapePtr &inner : entry.first->innerShapes())
                next.append({inner, entry.first});
        }
        pending = next;
    }
    return false;
}

bool Page::holds(const Shape *shape) const
{
    // From the top, where the shapes just drawn or moved are.
    for (auto it = m_shapes.crbegin(); it != m_shapes.crend(); ++it) {
        if (it->get() == shape)
            return true;
    }
    return false;
}

ShapePtr Page::findShape(const Shape *raw) const
{
    for (const ShapePtr &shape : m_shapes) {
        if (shape.get() == raw)
            return shape;
    }
    return nullptr;
}

void Page::updateSyncSourceShapes()
{
    m_syncSourceShapes.clear();
    for (const ShapePtr &shape : qAsConst(m_shapes)) {
        if (shape && shape->isSyncSource())
            m_syncSourceShapes.append(shape);
    }
}

void Page::setFullScreenShape(ShapePtr shape)
{
    m_fullScreenShape = std::move(shape);
}

void Page::setFullScreenShape(Shape *raw)
{
    if (!raw) {
        m_fullScreenShape = nullptr;
        return;
    }
    if (ShapePtr found = findShape(raw))
        m_fullScreenShape = found;
}

void Page::resetActivity()
{
    const QList<ShapePtr> shapes = m_shapes;
    for (const ShapePtr &shape : shapes)
        shape->resetActivity();
}

void Page::sendToBack(const QList<ShapePtr> &list)
{
    reorder(m_shapes, list, [](int, int) { return 0; });
    ++m_orderRevision;
}

void Page::bringToFront(const QList<ShapePtr> &list)
{
    reorder(m_shapes, list, [](int, int n) { return n - 1; });
    ++m_orderRevision;
}

void Page::moveDown(const QList<ShapePtr> &list)
{
    reorder(m_shapes, list, [](int i, int) { return i > 0 ? i - 1 : i; });
    ++m_orderRevision;
}

void Page::moveUp(const QList<ShapePtr> &list)
{
    reorder(m_shapes, list, [](int i, int n) { return i < n - 1 ? i + 1 : i; });
    ++m_orderRevision;
}

ShapePtr Page::findFirstOfType(const QString &typeName) const
{
    for (const ShapePtr &shape : m_shapes) {
        if (shape && shape->typeName() == typeName)
            return shape;
    }
    return nullptr;
}

ShapePtr Page::findFirstOfTypeWithin(const QString &typeName) const
{
    QList<ShapePtr> pending = m_shapes;
    // A shape met twice is searched once.
    QSet<const Shape *> seen;
    for (int i = 0; i < pending.size(); ++i) {
        const ShapePtr shape = pending.at(i);
        if (!shape || seen.contains(shape.get()))
            continue;
        seen.insert(shape.get());
        if (shape->typeName() == typeName)
            return shape;
        pending += shape->innerShapes();
    }
    return nullptr;
}

void Page::moveShape(int from, int to)
{
    m_shapes.move(from, to);
    ++m_orderRevision;
    const QScopedValueRollback<Shape *> noAppend(m_appendingShape, nullptr);
    emit shapeOrderChanged();
}

void Page::moveToPinnedGroup(ShapePtr shape)
{
    const ShapePtr keep = shape;
    const int a = m_shapes.indexOf(keep);
    if (a < 0)
        return;
    int p = 0;
    while (p < m_shapes.size() && m_shapes.at(p)->isPinned())
        ++p;
    if (a < p)
        --p;
    moveShape(a, std::max(p, 0));
}

void Page::setBackground(QColor color)
{
    m_background = color;
    emit backgroundChanged();
}

void Page::setBackgroundImage(QPixmap pixmap, std::shared_ptr<KeptEntry> kept)
{
    m_backgroundImage = std::move(pixmap);
    m_keptBackgroundImage = std::move(kept);
    emit backgroundImageChanged();
}

QColor Page::effectiveBackground() const
{
    if (m_document && m_background.alpha() == 0)
        return m_document->background();
    return m_background;
}

QPixmap Page::effectiveBackgroundImage() const
{
    if (m_backgroundImage.isNull() && m_background.alpha() == 0 && m_document)
        return m_document->backgroundImage();
    return m_backgroundImage;
}

void Page::paintBackground(QPainter *painter, QRect rect) const
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(effectiveBackground());
    painter->drawRect(rect);
    const QPixmap picture = effectiveBackgroundImage();
    if (!picture.isNull())
        drawPixmapInRect(painter, picture, QRectF(rect), true);
}

void Page::setSyncSource(bool on, const QList<QUuid> &targets)
{
    m_isSyncSource = on;
    m_syncTargets = targets;
}

void Page::renderThumbnail(QPainter *painter, QSize boardSize, QRect target)
{
    if (m_rendering)
        return;
    m_rendering = true;
    if (boardSize.isEmpty() && m_document)
        boardSize = m_document->originalBoardSize();
    if (boardSize.isEmpty())
        boardSize = defaultBoardSize();
    const double s = std::min(double(target.width()) / boardSize.width(),
                              double(target.height()) / boardSize.height());
    painter->save();
    paintBackground(painter, target);
    painter->setPen(Qt::lightGray);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(target);
    painter->translate(target.x(), target.y());
    painter->scale(s, s);
    const QList<ShapePtr> shapes = m_shapes;
    for (const ShapePtr &shape : shapes)
        Container::paintForExportWithChildren(shape.get(), painter);
    painter->restore();
    m_rendering = false;
}

void Page::paintInto(QPainter *painter, QRect rect)
{
    paintBackground(painter, rect);
    const QList<ShapePtr> shapes = m_shapes;
    for (const ShapePtr &shape : shapes)
        Container::paintForExportWithChildren(shape.get(), painter);
}

bool Page::print(QPagedPaintDevice *device, QSize boardSize)
{
    if (boardSize.isEmpty())
        boardSize = defaultBoardSize();
    const QSizeF points = device->pageLayout().fullRect(QPageLayout::Point).size();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const int width = static_cast<int>(std::trunc(std::trunc(points.width()) * dpi / 72));
    const int height = static_cast<int>(std::trunc(std::trunc(points.height()) * dpi / 72));
    const double s = std::min(double(width) / boardSize.width(), double(height) / boardSize.height());
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.scale(s, s);
    const QList<ShapePtr> shapes = m_shapes;
    for (const ShapePtr &shape : shapes)
        Container::paintForExportWithChildren(shape.get(), &painter);
    return painter.end();
}

bool Page::exportPdf(const QString &path, QSize size)
{
    if (size.isEmpty())
        return false;
    QPdfWriter writer(path);
    Document::setUpPdfWriter(writer, size);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paintInto(&painter, QRect(QPoint(0, 0), size));
    return painter.end();
}

QList<ShapePtr> Page::arrangeableShapes() const
{
    QList<ShapePtr> result;
    for (const ShapePtr &shape : m_shapes) {
        if (shape && shape->canArrange())
            result.append(shape);
    }
    return result;
}

void Page::animate(const QList<ShapePtr> &shapes, const QList<QRectF> &targets,
                   const QList<double> &angles, std::function<void()> done)
{
    // Parented to the page so that an arrangement still running when the page
    // goes away ends with it; it deletes itself when it finishes.
    auto *group = new QParallelAnimationGroup(this);
    for (int i = 0; i < shapes.size(); ++i) {
        Shape *shape = shapes.at(i).get();
        auto *proxy = new AnimatedShape(shape, shape->parent());
        group->addAnimation(createPropertyAnimation(proxy, "bounds", shape->boundingRect(), targets.at(i),
                                                    kArrangeMs, QEasingCurve::OutCubic));
        group->addAnimation(createPropertyAnimation(proxy, "angle", shape->angle(), angles.at(i), kArrangeMs,
                                                    QEasingCurve::OutCubic));
        // A proxy without a parent would outlive the arrangement otherwise.
        if (!proxy->parent())
            proxy->setParent(group);
    }
    connect(group, &QAbstractAnimation::finished, group, &QObject::deleteLater);
    connect(group, &QAbstractAnimation::finished, this, [this, done = std::move(done)]() {
        if (done)
            done();
        emit pageArranged();
    });
    group->start();
}

void Page::arrangeGrid(QRect area, std::function<void()> done)
{
    const QList<ShapePtr> shapes = arrangeableShapes();
    const int n = shapes.size();
    if (n == 0)
        return;
    int cols = static_cast<int>(std::floor(std::sqrt(double(n))));
    if (cols * cols != n)
        ++cols;
    int rows = n / cols;
    if (rows == 0 || n % cols != 0)
        ++rows;
    const int cellW = area.width() / (cols + 1);
    const int cellH = area.height() / (rows + 1);
    int cx = area.left() + cellW;
    int cy = area.top() + cellH;
    QList<QRectF> targets;
    for (int i = 0; i < n; ++i) {
        targets.append(QRectF(cx - cellW / 2, cy - cellH / 2, cellW, cellH));
        if ((i + 1) % cols != 0) {
            cx += cellW;
        } else {
            cx = area.left() + cellW;
            cy += cellH;
        }
    }
    animate(shapes, targets, QVector<double>(n, 0.0).toList(), std::move(done));
}

void Page::arrangeLine(QRect area, std::function<void()> done)
{
    const QList<ShapePtr> shapes = arrangeableShapes();
    const int n = shapes.size();
    if (n == 0)
        return;
    const int step = area.width() / (n + 1);
    double x = area.left() + step;
    QList<QRectF> targets;
    for (const ShapePtr &shape : shapes) {
        const QRectF b = shape->boundingRect();
        QSizeF size = b.size();
        if (b.width() > step)
            size *= step / b.width();
        targets.append(QRectF(x - size.width() / 2, area.bottom() - size.height() - kLineBaseMargin,
                              size.width(), size.height()));
        x += step;
    }
    animate(shapes, targets, QVector<double>(n, 0.0).toList(), std::move(done));
}

void Page::scatter(QRect area, std::function<void()> done)
{
    const QList<ShapePtr> shapes = arrangeableShapes();
    std::random_device source;
    std::mt19937 generator(source());
    std::uniform_int_distribution<int> angles(0, 360);
    QList<QRectF> targets;
    QList<double> targetAngles;
    for (const ShapePtr &shape : shapes) {
        const QSizeF size = shape->boundingRect().size();
        const double w = size.width();
        const double h = size.height();
        const int x = drawInRange(generator, area.left() + w / 2, area.right() - w / 2);
        const int y = drawInRange(generator, area.top() + h / 2, area.bottom() - h / 2);
        targetAngles.append(angles(generator));
        targets.append(QRectF(x - w / 2, y - h / 2, w, h));
    }
    animate(shapes, targets, targetAngles, std::move(done));
}

QList<QUuid> pageIds(const QList<PagePtr> &pages)
{
    QList<QUuid> ids;
    for (const PagePtr &page : pages)
        ids.append(page ? page->id() : QUuid());
    return ids;
}
