#include "shapes/structured/TagList.h"

#include "app/StyleConstants.h"
#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagDragDrop.h"
#include "ui/IconSet.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

TagList::TagList(QObject *parent)
    : FramedShape(parent)
{
}

TagList::TagList(const TagList &other)
    : FramedShape(other)
{
}

ShapePtr TagList::clone(bool)
{
    return std::make_shared<TagList>(*this);
}

QString TagList::typeName() const
{
    return QStringLiteral("tagList");
}

QList<std::shared_ptr<Tag>> TagList::pageTags() const
{
    QList<std::shared_ptr<Tag>> tags;
    Canvas *c = canvas();
    const PagePtr page = c ? c->page() : nullptr;
    if (!page)
        return tags;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto tag = std::dynamic_pointer_cast<Tag>(shape))
            tags.append(tag);
    }
    std::stable_sort(tags.begin(), tags.end(), [](const std::shared_ptr<Tag> &a, const std::shared_ptr<Tag> &b) {
        return a->timeStamp() < b->timeStamp();
    });
    return tags;
}

void TagList::updateSize()
{
    const int n = pageTags().size();
    const double height = n * rowHeight + 2 * margin + (n - 1) * spacing;
    const QRectF old = boundingRect();
    setSize(QSizeF(old.width(), height));
    setCenter(QPointF(old.left() + old.width() / 2, old.top() + height / 2));
    if (hasQuickItem()) {
        updateQuickItem(false);
        update(true);
    }
    repaint();
}

void TagList::paint(QPainter *painter)
{
    if (!hasQuickItem() || isExporting()) {
        painter->save();
        const QRectF b = boundingRect();
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        paintList(painter);
        painter->restore();
    }
    Shape::paint(painter);
}

void TagList::paintContent(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::HighQualityAntialiasing);
    paintList(painter);
}

QRectF TagList::itemRect() const
{
    const double w = lineWidth();
    return boundingRect().adjusted(-w, -w, w, w);
}

void TagList::paintList(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    const QRect b = bounds.toRect();
    painter->save();
    QLinearGradient background(b.topLeft(), b.bottomRight());
    background.setColorAt(0, QColor(QStringLiteral("#CADADA")));
    background.setColorAt(1, QColor(QStringLiteral("#A1B1B1")));
    painter->fillRect(b, background);

    QFont font(uiFontFamily);
    font.setPointSize(14);
    painter->setFont(font);
    QPen ring(QColor(QStringLiteral("#E1E9EA")), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);

    const int m = int(margin);
    const int s = int(spacing);
    const int rh = int(rowHeight);
    const int d = rh - 2 * s;
    int y = b.top() + m;
    const QList<std::shared_ptr<Tag>> tags = pageTags();
    for (int k = 0; k < tags.size(); ++k) {
        const std::shared_ptr<Tag> &tag = tags.at(k);
        const QRect circle(b.left() + m, y + s, d, d);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(circle);
        const int cy = circle.top() + d / 2;
        const QPoint from(circle.right() + 1, cy);
        const QPoint to(from.x() + m, cy);
        painter->drawLine(from, to);

        const QRect row(to.x(), y, b.right() + 1 - m - to.x(), rh);
        QLinearGradient rowFill(row.topLeft(), row.bottomRight());
        rowFill.setColorAt(0, QColor(QStringLiteral("#DFE9E9")));
        rowFill.setColorAt(1, QColor(QStringLiteral("#D0D8D9")));
        painter->fillRect(row, rowFill);

        painter->setPen(Qt::black);
        painter->drawText(circle, Qt::AlignCenter, QString::number(k + 1));
        painter->drawText(row.adjusted(m, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tag->text());

        if (tag->matchState() != Tag::NotPlaced) {
            const QRect mark(row.right() + 1 - m - rh, y, rh, rh);
            if (tag->matchState() == Tag::MatchedCorrectly)
                drawIcon(painter, activityCorrectGreenIcon, mark, Qt::gray);
            else if (tag->dropIndex() >= 0)
                drawIcon(painter, activityIncorrectRedIcon, mark, Qt::gray);
        }
        y += rh + s;
    }
    painter->restore();
}

std::shared_ptr<Tool> TagList::interactionTool(QPointF point, ShapePtr)
{
    Canvas *c = canvas();
    if (!c)
        return nullptr;
    const QRectF b = boundingRect();
    if (angle() != 0)
        point = rotationTransform(-angle(), b.center().x(), b.center().y()).map(point);
    const QList<std::shared_ptr<Tag>> tags = pageTags();
    double y = b.top() + margin;
    for (const std::shared_ptr<Tag> &tag : tags) {
        if (y < point.y() && point.y() < y + rowHeight) {
            if (c->isActivityRunning()) {
                QList<ShapePtr> rows;
                for (const std::shared_ptr<Tag> &t : tags)
                    rows.append(t);
                return std::make_shared<TagDragDrop>(tag, rows, c);
            }
            return std::make_shared<TagDragDrop>(tag, c);
        }
        y += rowHeight + spacing;
    }
    return nullptr;
}

void TagList::resetActivity()
{
    update(true);
}

namespace {
[[maybe_unused]] const bool fitterInstalled = [] {
    ActivityShapes::setTagListFitter([](Shape &shape) { static_cast<TagList &>(shape).updateSize(); });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("tagList"), [](QObject *p) -> ShapePtr {
    return std::make_shared<TagList>(p);
});
} // namespace
