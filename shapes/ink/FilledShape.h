#pragma once

#include "document/FramedShape.h"

#include <QColor>

/// A framed shape with a fill colour (auto-shapes, paths). The framed
/// shape's alpha is the fill colour's alpha; the outline keeps the line
/// colour's own alpha. Its item reaches one line width beyond the frame, and
/// scaling scales the line width with it.
class FilledShape : public FramedShape
{
    Q_OBJECT

public:
    explicit FilledShape(QObject *parent = nullptr);
    FilledShape(const FilledShape &other);

    // Shape
    std::shared_ptr<StyleState> captureStyle() override;
    void applyStyle(std::shared_ptr<StyleState> state) override;
    QRectF itemRect() const override;
    void scaleBy(double factor, double cx, double cy) override;
    QColor fillColor() const override;
    void setFillColor(QColor color) override;
    int alpha() const override;
    void setAlpha(int alpha) override;

protected:
    QColor m_fillColor = QColor(255, 255, 255, 255);
};
