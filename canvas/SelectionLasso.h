#pragma once

#include "document/Tool.h"

#include <QPointF>

/// The rubber band of a pan in select mode that starts on empty canvas: a
/// dashed rectangle from the first to the last point of the drag. At the end
/// it selects, on its parent canvas, the shapes lying mostly inside it.
/// A start of (0, 0) counts as not set yet. GUI thread only.
class SelectionLasso : public Tool
{
    Q_OBJECT

public:
    explicit SelectionLasso(QObject *parent);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    /// From the start (top left) to the end (bottom right); width and height
    /// are negative when the drag went up or left.
    QRectF boundingRect() const override;
    QRectF outerRect() const override;

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }

private:
    QPointF m_start;
    QPointF m_end;
};
