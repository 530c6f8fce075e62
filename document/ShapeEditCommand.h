#pragma once

#include "document/Command.h"

#include <QJsonObject>

#include <any>
#include <functional>
#include <memory>

struct ShapeState;

/// One edit of a shape's content in place (a table's cells, rows and columns,
/// a tag's or a quiz card's text, a task card's details), recorded: made
/// before the edit, which captures the content, finished after it. The shape
/// says what its content is: `capture` takes it, `restore` puts a captured
/// one back exactly (recorded values, never differences); it is also told
/// the content at the step's other end, so that it can leave alone what
/// changed meanwhile outside the edit (rows a ward schedule received). The
/// geometry is kept with it, since an edit may grow the shape; it is put back
/// only while the shape lies where the step left it (a card dragged to
/// another column of its board, or off it, since keeps the frame it has
/// there).
///
/// Whether the edit changed anything is decided on the shape's saved form:
/// finish() answers false when the form is the same as before, and the caller
/// then pushes nothing (a dialog cancelled, the same text typed again).
/// GUI thread only.
class ShapeEditCommand : public Command
{
public:
    using Capture = std::function<std::any()>;
    /// Puts `content` back; `other` is the content at the step's other end
    /// (after the edit when undoing, before it when redoing).
    using Restore = std::function<void(const std::any &content, const std::any &other)>;

    ShapeEditCommand(ShapePtr shape, Capture capture, Restore restore);
    ~ShapeEditCommand() override;

    /// Records the content after the edit; true when the shape's saved form
    /// changed.
    bool finish();

    /// The shape, null before finish().
    ShapePtr shape() const { return m_shape; }

    void redo() override;
    void undo() override;

    /// Runs `edit` on `shape` between a capture before and one after, and
    /// pushes the step on the history of the canvas that shows the shape when
    /// the saved form changed. Answers whether it did.
    static bool record(ShapePtr shape, Capture capture, Restore restore, const std::function<void()> &edit);
    /// The shared pointer that holds `shape` on the page its host shows (also
    /// inside a shape there, see Shape::innerShapes); null when it is not there.
    static ShapePtr sharedOf(const Shape *shape);
    /// The step pushed on the history of the shape's canvas when `finish`
    /// says it changed something.
    static bool push(const std::shared_ptr<ShapeEditCommand> &command);

private:
    /// Where the shape lies on the page: on it or in which shape, and where
    /// in that one (Shape::innerPlace); not found when it lies on neither.
    struct Place
    {
        bool found = false;
        const Shape *holder = nullptr;
        int slot = 0;
        bool operator==(const Place &other) const
        {
            return found == other.found && holder == other.holder && slot == other.slot;
        }
    };
    Place placeOf(const ShapePtr &shape) const;
    void apply(const std::any &content, const std::any &other, const std::shared_ptr<ShapeState> &state,
               const Place &expected);
    static QJsonObject savedForm(Shape *shape);

    /// Held weakly while the edit runs (an edit does not keep a shape that
    /// goes meanwhile), then kept by the step.
    std::weak_ptr<Shape> m_editing;
    ShapePtr m_shape;
    Capture m_capture;
    Restore m_restore;
    std::any m_before;
    std::any m_after;
    std::shared_ptr<ShapeState> m_stateBefore;
    std::shared_ptr<ShapeState> m_stateAfter;
    /// The page the shape lay on when the edit began, and where on it at
    /// each end.
    PagePtr m_page;
    Place m_placeBefore;
    Place m_placeAfter;
    QJsonObject m_savedBefore;
};
