#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QObject>
#include <QUuid>

class Document;

/// One page of a lesson: the ordered stack of its shapes (first painted
/// first) and the shape shown full screen on it. Held through PagePtr; never
/// owns its document. GUI thread only.
class Page : public QObject
{
    Q_OBJECT

public:
    explicit Page(Document *document = nullptr);
    ~Page() override;

    Document *document() const { return m_document; }
    QUuid id() const { return m_id; }
    const QList<ShapePtr> &shapes() const { return m_shapes; }

    /// Appends a shape on top; emits shapeAdded, then shapeOrderChanged.
    void addShape(ShapePtr shape);
    /// Removes the first occurrence; emits shapeRemoved in every case.
    void removeShape(ShapePtr shape);
    /// The element of shapes() that holds `raw`, null when none.
    ShapePtr findShape(const Shape *raw) const;

    ShapePtr fullScreenShape() const { return m_fullScreenShape; }
    void setFullScreenShape(ShapePtr shape);
    /// Null clears; a shape that is not on the page leaves the field as it is.
    void setFullScreenShape(Shape *raw);

signals:
    void shapeAdded(ShapePtr shape);
    void shapeRemoved(ShapePtr shape);
    void shapeOrderChanged();

private:
    Document *m_document = nullptr;
    QList<ShapePtr> m_shapes;
    ShapePtr m_fullScreenShape;
    QUuid m_id = QUuid::createUuid();
};
