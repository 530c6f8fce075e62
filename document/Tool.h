#pragma once

#include <QObject>
#include <QRectF>
#include <QTransform>

#include <memory>

class QPainter;

/// Base of everything that follows one pointer gesture on the canvas and paints
/// itself there: every page object (Shape and its descendants) and the
/// canvas's transient pointer tools (eraser, lasso, crop, drag controllers).
///
/// The canvas feeds a tool the points of one gesture (canvas pixels), asks how
/// to repaint while the gesture runs, tells it when the gesture ends and paints
/// it into the canvas buffer, thumbnails and exports. Tools are owned through
/// shared pointers; the QObject parent (the canvas's ToolOwner) is used only
/// to reach the canvas, never to delete the tool. GUI thread only.
class Tool : public QObject
{
    Q_OBJECT

public:
    explicit Tool(QObject *parent = nullptr);
    ~Tool() override;

    /// One point of the gesture in canvas coordinates with the stroke width
    /// the canvas computed for it.
    virtual void addPoint(QPointF point, double width) = 0;
    /// The gesture ended; `self` is the shared pointer that owns this tool.
    virtual void finish(std::shared_ptr<Tool> self);
    /// Paints the tool in canvas coordinates.
    virtual void paint(QPainter *painter) = 0;
    /// Paints the tool as large as fits into `target`, keeping its aspect
    /// ratio, centred, with the exporting flag set.
    virtual void paintInto(QPainter *painter, QRectF target);
    /// Paints with the exporting flag set (thumbnails, export, printing).
    virtual void paintForExport(QPainter *painter);
    /// Transient feedback painted over the finished canvas buffer.
    virtual void paintFeedback(QPainter *painter);
    /// Paints only the newest part of the gesture (see paintsIncrementally).
    virtual void paintIncremental(QPainter *painter);
    virtual bool paintsIncrementally() const;
    /// Whether everything the tool paints is lines and fills of its own
    /// geometry (no text, no pictures), so that a picture of it 16 times
    /// smaller shows where it paints cell for cell.
    virtual bool paintsGeometryOnly() const;
    /// Area covered by the newest part of the gesture.
    virtual QRectF incrementalRect() const;
    /// For a tool that is not a shape: repaint the whole buffer at the end.
    virtual bool repaintsOnFinish() const;
    /// The tool's unrotated geometry in canvas coordinates.
    virtual QRectF boundingRect() const = 0;
    virtual void setBoundingRect(QRectF rect);
    /// Rectangle of the selection frame.
    virtual QRectF frameRect() const;
    /// Area to repaint when the tool changes.
    virtual QRectF outerRect() const;

    /// Translate by (cx, cy), rotate by `angle` degrees, translate back.
    static QTransform rotationTransform(double angle, double cx, double cy);
    static void rotatePainter(QPainter *painter, double angle, double cx, double cy);

    /// True only while paintForExport runs: shapes whose picture normally comes
    /// from their QML item paint themselves directly then.
    static bool isExporting();
};
