#pragma once

#include "shapes/ink/FilledShape.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTransform>

/// A filled and outlined vector outline from a path element of an imported
/// SVG page. Besides its frame it keeps the outline (canvas pixels, as
/// imported), the SVG path data it came from and the mapping that brought the
/// SVG coordinates onto the page: page point = (SVG point - viewbox offset) /
/// viewbox scale. The lesson file stores the data and the mapping, and loading
/// parses the data again.
///
/// The outline is drawn mapped from its own bounding rectangle onto the frame,
/// so it moves and stretches with it; while the frame is the outline's
/// bounding rectangle (as the importer makes it) it is drawn where it was
/// imported.
///
/// As for auto-shapes, the framed shape's alpha is the fill colour's alpha.
/// GUI thread only.
class Path : public FilledShape
{
    Q_OBJECT

public:
    /// Empty outline, opaque white fill, scale 1, offset (0, 0), no data.
    explicit Path(QObject *parent = nullptr);
    /// An outline already mapped onto the page; the frame becomes its
    /// bounding rectangle.
    Path(QPainterPath outline, double viewboxScale, QPointF viewboxOffset, QString pathData,
         QObject *parent = nullptr);
    Path(const Path &other);

    /// The outline as imported or rebuilt from the data (canvas pixels).
    QPainterPath outline() const { return m_path; }
    /// The outline where it is drawn: mapped onto the frame.
    QPainterPath drawnOutline() const { return outlineTransform().map(m_path); }
    QString pathData() const { return m_pathData; }
    double viewboxScale() const { return m_viewboxScale; }
    QPointF viewboxOffset() const { return m_viewboxOffset; }

    // Tool
    void paint(QPainter *painter) override;

    // Shape
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    void paintContent(QPainter *painter) override;
    bool acceptsStyle(bool fill) const override;
    bool canFlip() const override;

private:
    void draw(QPainter *painter) const;
    QTransform outlineTransform() const;

    QPainterPath m_path;
    double m_viewboxScale = 1.0;
    QPointF m_viewboxOffset;
    QString m_pathData;
};
