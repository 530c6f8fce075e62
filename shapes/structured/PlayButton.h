#pragma once

#include "document/FramedShape.h"

/// The button that starts and stops the page activity: "Play" on green while
/// the activity is stopped, "Stop" on red while it runs. It has no state of
/// its own: it shows and switches its canvas's activity state, and cannot be
/// moved or transformed while the activity runs. Saved and loaded by
/// FramedShape alone. Made empty by the shape factory and filled by load().
/// GUI thread only.
class PlayButton : public FramedShape
{
    Q_OBJECT

public:
    explicit PlayButton(QObject *parent = nullptr);
    PlayButton(const PlayButton &other);

    /// End of the creation gesture: a side shorter than a control button
    /// becomes the default (200 wide, 80 high), each on its own.
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    /// Switches the canvas's activity; not handled without a canvas.
    bool activate(QPointF point) override;
    bool creatableByTap() const override;
    bool isLocked() const override;
    void activityStateChanged() override;
    bool canArrange() const override;

    static constexpr double defaultWidth = 200;
    static constexpr double defaultHeight = 80;

    /// Paints the button over the bounding rectangle (only on a canvas).
    void paintButton(QPainter *painter);
};
