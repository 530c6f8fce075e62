#pragma once

#include "document/FramedShape.h"

#include <QList>

#include <memory>

/// A framed shape that holds child shapes (annotation strokes, grouped
/// shapes); the base of pictures, media players, cameras and documents.
/// Children are shared pointers in stacking order.
class Container : public FramedShape
{
    Q_OBJECT

public:
    /// A copy of the child list, as undo commands record it.
    struct Children
    {
        QList<ShapePtr> shapes;
    };

    explicit Container(QObject *parent = nullptr);
    Container(const Container &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void clearAnnotations() override;

    const QList<ShapePtr> &children() const { return m_children; }
    /// Appends a child; with a quick item, shows the child's item when `show`
    /// is set and stacks it above the container.
    void addChild(ShapePtr child, bool show);
    /// Removes a child and takes its item out of the scene.
    void removeChild(ShapePtr child);
    std::shared_ptr<Children> captureChildren() const;
    void restoreChildren(std::shared_ptr<Children> snapshot);

private:
    QList<ShapePtr> m_children;
};
