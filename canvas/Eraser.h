#pragma once

#include "document/Tool.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

class Canvas;

/// The eraser of one contact in eraser mode. It collects the contact's path
/// (page coordinates) and paints it as a white trail with a gray ring of its
/// size at the newest point; on release it offers the path to every shape of
/// the page (or to the children of the container in annotation mode) and
/// puts each hit shape's remaining pieces in its place, one undo step per
/// release. The parent is the canvas; with another parent the eraser only
/// collects and paints. GUI thread only.
class Eraser : public Tool
{
    Q_OBJECT

public:
    /// The diameter before the canvas sets its own (page pixels).
    static constexpr double kDefaultDiameter = 30.0;
    /// The canvas's eraser is this many line widths wide.
    static constexpr double kLineWidthFactor = 7.5;

    explicit Eraser(QObject *parent = nullptr);
    ~Eraser() override;

    /// Number of erasers alive (one per erasing contact).
    static int liveCount();

    void setDiameter(double diameter) { m_diameter = diameter; }
    double diameter() const { return m_diameter; }
    const QVector<QPointF> &points() const { return m_points; }

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    void paintIncremental(QPainter *painter) override;
    bool paintsIncrementally() const override;
    QRectF incrementalRect() const override;
    void paintFeedback(QPainter *painter) override;
    QRectF boundingRect() const override;

private:
    /// The trail's polyline from point `from` to the last.
    void paintTrail(QPainter *painter, int from) const;
    /// Clears the live layer with the trails once no other eraser is active.
    static void clearTrails(Canvas *canvas, bool erasedSomething);
    /// Index of the first point that paintIncremental draws.
    int incrementalStart() const;

    QVector<QPointF> m_points;
    QRectF m_bounds;
    double m_diameter = kDefaultDiameter;
};
