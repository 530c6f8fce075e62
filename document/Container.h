#pragma once

#include "document/FramedShape.h"

#include <QList>
#include <QMap>

#include <memory>

/// A framed shape that holds child shapes (annotation strokes, grouped
/// shapes); the base of pictures, media players, cameras and documents.
/// Children are shared pointers in stacking order.
class Container : public FramedShape
{
    Q_OBJECT

public:
    /// A copy of the child list, as undo commands record it. A paged
    /// container also records which page each child is filed under.
    struct Children
    {
        QList<ShapePtr> shapes;
        QMap<int, QList<ShapePtr>> pages;
    };

    explicit Container(QObject *parent = nullptr);
    Container(const Container &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void clearAnnotations() override;

    // Tool
    /// The frame; with clipsChildren() widened to take in the children.
    QRectF frameRect() const override;
    QRectF outerRect() const override;

    // Shape: geometry, state, scene and painting are handed on to the
    // children, so that a group or an annotated picture acts as one object.
    /// Writes "children": every child's own object, in list order.
    void save(QJsonObject &json, ArchiveContext *archive) override;
    /// Rebuilds the children from "children" (unknown types are skipped).
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    std::shared_ptr<ShapeState> captureState() override;
    void restoreState(std::shared_ptr<ShapeState> state) override;
    std::shared_ptr<StyleState> captureStyle() override;
    void applyStyle(std::shared_ptr<StyleState> state) override;
    void attachQuickItem() override;
    void detachQuickItem() override;
    /// The container's own item entered the scene (a held group): its
    /// children leave the layers it rested in with it and show through
    /// items of their own above it.
    void attachedToScene() override;
    void moveBy(double dx, double dy) override;
    void rotateBy(double angle, double cx, double cy) override;
    void scaleBy(double factor, double cx, double cy) override;
    void invalidateTexture() override;
    /// The most restrictive factor of the container's and every child's.
    double boundScale(double factor) const override;
    double boundScaleX(double factor) const override;
    double boundScaleY(double factor) const override;
    void scaleContent(double sx, double sy) override;
    /// Erases the children: none when no child is hit; else one copy of the
    /// container (clone without children) holding each hit child's pieces and
    /// a deep clone of every other child. This container stays unchanged.
    std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width) override;
    void scaleLineWidth(double factor) override;
    /// Stores the alpha; 0 or more also goes to every child (-1, mixed, does not).
    void setAlpha(int alpha) override;
    void setOpacity(double opacity) override;
    /// Paints the children over a picture of the unrotated content.
    void paintAnnotationsInto(QPixmap &pixmap) override;
    /// A picture of the capture with the children copied onto it.
    ShapePtr createCaptureImage(QPixmap picture, int page, QPointF centre) override;

    /// The children shown now (all of them; a paged container only the
    /// current page's). Whoever paints the container paints these after it.
    virtual QList<ShapePtr> shownChildren() const;
    /// Paints `shape` for export and then, for a container, its shown
    /// children the same way (pages, thumbnails, prints).
    static void paintForExportWithChildren(Shape *shape, QPainter *painter);
    /// Union of the children's outer rectangles; empty without children.
    QRectF childrenBounds() const;
    /// Stacks the children's items above the container's, each taking the
    /// next number; returns the number after the last child.
    int setZ(int z) override;

    const QList<ShapePtr> &children() const { return m_children; }
    /// The children, then the shapes of the capture stack.
    QList<ShapePtr> innerShapes() const override;
    /// Appends a child; with a quick item, shows the child's item when `show`
    /// is set and stacks it above the container.
    virtual void addChild(ShapePtr child, bool show);
    /// Removes a child and takes its item out of the scene.
    virtual void removeChild(ShapePtr child);
    /// Removes `child` and appends each of `pieces` as a shown child;
    /// nothing when `child` is not a child of this container.
    virtual void replaceChild(ShapePtr child, const QList<ShapePtr> &pieces);
    virtual std::shared_ptr<Children> captureChildren() const;
    virtual void restoreChildren(std::shared_ptr<Children> snapshot);
    /// Empties the child list without touching the children's items (they
    /// are back on the page when this is called).
    virtual void clearChildren();
    /// Appends a deep clone (with their own children) of each of `source`'s
    /// children; no quick item is attached. Copying from itself is allowed.
    virtual void copyChildren(const Container &source);

    /// True for content shapes that carry annotations (pictures, videos,
    /// cameras, documents): they stay when their children leave. A plain
    /// container is dissolved when its children are taken out.
    virtual bool clipsChildren() const;

    // Style: the container takes a style when a child does, and hands line
    // style changes on to its children.
    bool acceptsStyle(bool fill) const override;
    void setLineColor(QColor color) override;
    void setLineAlpha(int alpha) override;
    void setLineWidth(double width) override;
    void setDashStyle(int style) override;
    /// Sets the frame (unrotated) to the union of the children's outer
    /// rectangles; nothing without children.
    void fitToChildren();
    /// The children's common alpha, or -1 (mixed) when they differ.
    void updateFillAlphaFromChildren();

    /// Set when the container was reused by grouping or ends annotation mode
    /// with children; cleared when it is deselected.
    bool annotationFlag() const { return m_annotationFlag; }
    void setAnnotationFlag(bool flag) { m_annotationFlag = flag; }

public slots:
    void deselected() override;
    /// Enters or leaves annotation mode of this container on its canvas (an
    /// undo step); nothing when the container is not on the page shown.
    void toggleAnnotationMode();

protected:
    /// Puts a child into the scene. The children of a container that shows
    /// through an item of its own (a picture, a document) show through items
    /// of their own too, above it; those of a resting group rest with it.
    void attachChild(const ShapePtr &child);
    /// Files one piece of an erased child (`original`, a child of the
    /// container being erased) into this copy.
    virtual void appendErasedPiece(const ShapePtr &original, ShapePtr piece);
    /// Appends to the child list only (no item, no repaint).
    void appendChildQuietly(ShapePtr child) { m_children.append(std::move(child)); }
    /// Removes the first occurrence from the child list only.
    void takeChildQuietly(const ShapePtr &child) { m_children.removeOne(child); }

private:
    QList<ShapePtr> m_children;
    bool m_annotationFlag = false;
};
