/*
 * Carries one tag through a drag: addPoint keeps just the latest position, paint draws the label
 * there, and finish acts on the shape found under it. The constructor used fixes the mode: with
 * the list's rows a drop is judged and counted, without them it can delete the tag.
 */
#include "shapes/structured/TagDragDrop.h"

#include "app/StyleConstants.h"
#include "canvas/Canvas.h"
#include "document/ToolOwner.h"
#include "shapes/structured/Tag.h"
#include "ui/IconSet.h"

#include <QFont>
#include <QPainter>

TagDragDrop::TagDragDrop(std::shared_ptr<Tag> tag, QList<ShapePtr> rows, QObject *parent)
    : Tool(parent)
    , m_tag(std::move(tag))
    , m_rows(std::move(rows))
{
}

TagDragDrop::TagDragDrop(std::shared_ptr<Tag> tag, QObject *parent)
    : Tool(parent)
    , m_tag(std::move(tag))
    , m_removal(true)
{
}

void TagDragDrop::addPoint(QPointF point, double)
{
    m_position = point;
}

QRectF TagDragDrop::boundingRect() const
{
    // The pointer is at the top left corner; the label and the removal icon are both drawn inside
    // this fixed area.
    return QRectF(m_position, QSizeF(200, 100));
}

void TagDragDrop::finish(std::shared_ptr<Tool>)
{
    auto *canvas = ToolOwner::canvasOf(this);
    if (!canvas || !m_tag)
        return;
    const ShapePtr target = canvas->shapeAt(m_position, false);
    if (m_removal) {
        if (!target || target->typeName() != QLatin1String("tagList")) {
            canvas->deleteShape(m_tag);
            canvas->redraw();
        }
        return;
    }
    // The positions are stored crosswise: row 0 dropped on the marker of row 2 gives the dragged
    // tag drop index 2 and the target answer index 0, so that marker shows 1. A target that is not
    // among the rows gives -1. A drop beside any tag has a null cast and counts as no answer.
    if (auto targetTag = std::dynamic_pointer_cast<Tag>(target)) {
        m_tag->setDropIndex(m_rows.indexOf(targetTag));
        targetTag->setAnswerIndex(m_rows.indexOf(m_tag));
        if (targetTag == m_tag) {
            m_tag->setMatchState(Tag::MatchedCorrectly);
            canvas->addCorrectAnswer();
            canvas->checkActivityCompleted();
        } else {
            targetTag->setMatchState(Tag::MatchedWrongly);
            m_tag->setMatchState(Tag::MatchedWrongly);
            canvas->addWrongAnswer();
        }
        if (const ShapePtr list = canvas->tagList())
            list->update(true);
    }
    canvas->redraw();
}

void TagDragDrop::paint(QPainter *painter)
{
    if (!m_tag)
        return;
    const QRectF r = boundingRect();
    painter->save();
    QFont font(uiFontFamily);
    font.setPointSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, m_tag->text());
    if (m_removal)
        drawIcon(painter, activityIncorrectRedIcon, QRectF(r.right() - 32, r.bottom() - 32, 32, 32), Qt::gray);
    painter->restore();
}
