#pragma once

#include <QString>

#include <functional>
#include <memory>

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
