#pragma once

#include "document/ShapePtr.h"

#include <QString>

#include <functional>
#include <memory>

class Page;
class Shape;

/// What the canvas asks of the page activity's shapes (tags, groups, quiz
/// cards, the tag list and the score board), which live in
/// shapes/structured/ above the canvas. Each of those types installs its
/// answer from a static registration object in its own source when the
/// library loads; the canvas finds the shapes by type name. Until a type is
/// installed its shapes never wait for an answer and need no upkeep.
/// GUI thread only.
namespace ActivityShapes {

/// True while a shape still waits for its right answer (a tag not matched
/// correctly, a group not complete, a correct quiz card not yet answered).
using AnswerCheck = std::function<bool(const Shape &shape)>;
/// Installs the check of one shape type (typeName()).
void setAnswerCheck(const QString &typeName, AnswerCheck check);
/// False for a type without a check.
bool waitsForAnswer(const Shape &shape);

/// Fits a tag list to its tags.
using TagListFitter = std::function<void(Shape &tagList)>;
void setTagListFitter(TagListFitter fitter);
void fitTagList(Shape &tagList);

/// Shows the counts of the activity on a score board.
using ScoreSetter = std::function<void(Shape &scoreBoard, int total, int correct, int wrong)>;
void setScoreSetter(ScoreSetter setter);
void showScore(Shape &scoreBoard, int total, int correct, int wrong);

/// Takes a shape dragged onto an activity shape (a thumbnail dropped on a
/// group counts as an answer).
using DropHandler = std::function<void(Shape &target, std::shared_ptr<Shape> dropped)>;
void setDropHandler(const QString &typeName, DropHandler handler);
/// False (and nothing happens) for a type without a handler.
bool dropOnto(Shape &target, std::shared_ptr<Shape> dropped);

} // namespace ActivityShapes

/// The counts of the page activity on one canvas: the questions of the page
/// (counted when the activity starts), the right and wrong answers since,
/// and how many of the page's shapes are groups of the activity (kept as
/// the page's shapes come and go, so that a press need not walk the page).
/// It finds the page's helper shapes (tag list, play button, score board)
/// by type name and shows the counts on the score board. GUI thread only.
class ActivityScore
{
public:
    /// A new activity of `total` questions: no answers yet.
    void start(int total);
    void addCorrectAnswer() { ++m_correct; }
    void addWrongAnswer() { ++m_wrong; }
    int total() const { return m_total; }
    int correctAnswers() const { return m_correct; }
    int wrongAnswers() const { return m_wrong; }
    /// Shows the counts on the page's score board, when it has one.
    void showOn(const Page *page) const;

    /// Counts the groups of a page just shown (none for null).
    void countGroups(const Page *page);
    void shapeAdded(const Shape *shape);
    void shapeRemoved(const Shape *shape);
    bool pageHasGroups() const { return m_groupsOnPage > 0; }

    /// Whether the page holds a shape of the activity.
    static bool hasActivityShapes(const Page *page);
    /// Whether a shape of the page still waits for its right answer.
    static bool waitsForAnswers(const Page *page);
    static ShapePtr tagList(const Page *page);
    static ShapePtr playButton(const Page *page);
    static ShapePtr scoreBoard(const Page *page);

private:
    int m_total = 0;
    int m_correct = 0;
    int m_wrong = 0;
    int m_groupsOnPage = 0;
};
