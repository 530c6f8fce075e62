#pragma once

#include "canvas/Scrollable.h"
#include "document/FramedShape.h"

/// A table shape over an optional table model (not owned).
/// Made empty by the shape factory and filled by load().
class Grid : public FramedShape, public Scrollable
{
    Q_OBJECT

public:
    Grid(QObject *model, QObject *parent = nullptr);
    Grid(const Grid &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool creatableByTap() const override;
    bool forceTextureAfterScale() const override;
    /// A press on the strip along the right edge (30 inside to 20 outside)
    /// of rows taller than the table scrolls them.
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;

    // Scrollable: the content scrolls vertically inside the frame; until the
    // content is laid out it is as tall as the frame.
    double scrollOffset() const override { return m_scrollOffset; }
    void setScrollOffset(double offset) override;
    double contentHeight() const override;
    double viewportHeight() const override;
    double visibleHeight() const override;
    double headerHeight() const override { return m_headerHeight; }
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }
    void setContentExtent(double extent) { m_contentExtent = extent; }

    /// The table model shown (not owned; a team roster for roster tables).
    QObject *tableModel() const { return m_model; }
    /// The title drawn over the table (a roster's team name).
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    /// Marks the bench players of a roster table against the page's sports
    /// field; with a command the change joins it. Rosters come with their
    /// field's substitutions; until then there is nothing to mark.
    void updateSubstitutes(bool syncPages, CommandPtr group);
    void setHeaderHeight(double height) { m_headerHeight = height; }

private:
    QObject *m_model = nullptr;
    QString m_title;
    double m_scrollOffset = 0;
    double m_contentExtent = 0;
    double m_headerHeight = 0;
};
