#pragma once

#include "document/ShapePtr.h"
#include "document/Tool.h"

#include <QList>
#include <QPointF>

#include <memory>

class Tag;

/// The pointer tool of a row dragged out of the tag list.
///
/// Matching mode (the page activity runs): the drop onto a tag is judged: the
/// row's own tag is correct, any other tag marks both wrong; the canvas counts
/// the answer. Removal mode (the page is edited): a drop anywhere but on a tag
/// list deletes the row's tag undoably. Positions are canvas pixels; the
/// parent is the canvas. Lives for one drag. GUI thread only.
class TagDragDrop : public Tool
{
public:
    /// Matching mode; `rows` are the list's rows at the start of the drag.
    TagDragDrop(std::shared_ptr<Tag> tag, QList<ShapePtr> rows, QObject *parent);
    /// Removal mode.
    TagDragDrop(std::shared_ptr<Tag> tag, QObject *parent);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

    bool isRemoval() const { return m_removal; }
    std::shared_ptr<Tag> tag() const { return m_tag; }

private:
    std::shared_ptr<Tag> m_tag;
    QList<ShapePtr> m_rows;
    QPointF m_position;
    bool m_removal = false;
};
