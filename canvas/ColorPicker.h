#pragma once

#include "document/Tool.h"

#include <QColor>

/// The colour picker of one contact in colour-pick mode: every point samples
/// the canvas's still picture (Canvas::colorPickImage) and the canvas emits
/// colorPicking with the colour; the release confirms the last one with
/// colorPicked. Points outside the picture are skipped. Paints nothing. The
/// parent is the canvas; with another parent, or before any picture was
/// grabbed, it does nothing. From the first sampled point to the release it
/// holds a style edit open on the canvas, so the live colours are one undo
/// step. GUI thread only.
class ColorPicker : public Tool
{
    Q_OBJECT

public:
    explicit ColorPicker(QObject *parent = nullptr);
    ~ColorPicker() override;

    /// The last sampled colour; invalid until a point inside the picture.
    QColor color() const { return m_color; }

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

private:
    QColor m_color;
    bool m_editOpen = false;
};
