#pragma once

#include "document/Command.h"
#include "document/Container.h"
#include "document/ShapeListChange.h"

#include <QList>
#include <QSet>

#include <map>

class ShapeHost;

/// Grouping the selection into a container, or giving back the children of
/// the selected containers (executed). The first redo asks the canvas to do
/// it; every later redo and undo puts back what it changed of the page's
/// shape list, the child lists of the containers whose children it changed,
/// and the selection. A shape that went elsewhere since (a card dropped onto
/// a board) is left there: it comes back neither onto the page nor into a
/// container.
class GroupCommand : public Command
{
public:
    /// Records the page's shapes, the canvas selection and the children of
    /// every container on the page; `canvas` is not owned.
    GroupCommand(PagePtr page, ShapeHost *canvas, bool ungroup);
    ~GroupCommand() override;

    void redo() override;
    void undo() override;

private:
    using ChildLists = std::map<std::shared_ptr<Container>, std::shared_ptr<Container::Children>>;
    static ChildLists captureChildLists(const QList<ShapePtr> &shapes);
    void replay(bool forward, const ChildLists &children, const QList<ShapePtr> &selection);

    /// Held until the first redo makes `m_change` of it.
    QList<ShapePtr> m_shapesBefore;
    ShapeListChange m_change;
    QList<ShapePtr> m_selectionBefore;
    QList<ShapePtr> m_selectionAfter;
    ChildLists m_childrenBefore;
    ChildLists m_childrenAfter;
    PagePtr m_page;
    ShapeHost *m_canvas = nullptr;
    bool m_applied = false;
    bool m_ungroup = false;
};
