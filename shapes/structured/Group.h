#pragma once

#include "document/FramedShape.h"

/// A group of a class list that takes shapes dropped on it during the page activity.
/// Made empty by the shape factory and filled by load().
class Group : public FramedShape
{
    Q_OBJECT

public:
    explicit Group(QObject *parent = nullptr);
    Group(const Group &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool creatableByTap() const override;
    bool canArrange() const override;
    bool isActivityShape() const override;

    /// The shapes that belong in this group.
    const QList<ShapePtr> &acceptedShapes() const { return m_accepted; }
    void setAcceptedShapes(const QList<ShapePtr> &shapes) { m_accepted = shapes; }
    /// Accepted shapes that were dropped on the group.
    const QList<ShapePtr> &correctShapes() const { return m_correct; }
    void addCorrectShape(ShapePtr shape);
    /// True when every accepted shape is in the correct list.
    bool isComplete() const;
    /// A shape dropped on the group while the page activity runs: a shape
    /// the group does not accept goes to the wrong list (once), counts a
    /// wrong answer and shakes the group; an accepted one not yet in the
    /// correct list goes there, counts a right answer and checks whether the
    /// activity is complete. Then the group repaints.
    void dropShape(ShapePtr shape);
    const QList<ShapePtr> &wrongShapes() const { return m_wrong; }

private:
    QList<ShapePtr> m_accepted;
    QList<ShapePtr> m_correct;
    QList<ShapePtr> m_wrong;
};
