#include "canvas/ActivityShapes.h"

#include "document/Shape.h"

#include <QHash>

namespace {

QHash<QString, ActivityShapes::AnswerCheck> &answerChecks()
{
    static QHash<QString, ActivityShapes::AnswerCheck> checks;
    return checks;
}

ActivityShapes::TagListFitter &tagListFitter()
{
    static ActivityShapes::TagListFitter fitter;
    return fitter;
}

ActivityShapes::ScoreSetter &scoreSetter()
{
    static ActivityShapes::ScoreSetter setter;
    return setter;
}

QHash<QString, ActivityShapes::DropHandler> &dropHandlers()
{
    static QHash<QString, ActivityShapes::DropHandler> handlers;
    return handlers;
}

} // namespace

namespace ActivityShapes {

void setDropHandler(const QString &typeName, DropHandler handler)
{
    dropHandlers().insert(typeName, std::move(handler));
}

bool dropOnto(Shape &target, std::shared_ptr<Shape> dropped)
{
    const auto it = dropHandlers().constFind(target.typeName());
    if (it == dropHandlers().constEnd() || !*it)
        return false;
    (*it)(target, std::move(dropped));
    return true;
}

void setAnswerCheck(const QString &typeName, AnswerCheck check)
{
    answerChecks().insert(typeName, std::move(check));
}

bool waitsForAnswer(const Shape &shape)
{
    const auto it = answerChecks().constFind(shape.typeName());
    return it != answerChecks().constEnd() && *it && (*it)(shape);
}

void setTagListFitter(TagListFitter fitter)
{
    tagListFitter() = std::move(fitter);
}

void fitTagList(Shape &tagList)
{
    if (tagListFitter())
        tagListFitter()(tagList);
}

void setScoreSetter(ScoreSetter setter)
{
    scoreSetter() = std::move(setter);
}

void showScore(Shape &scoreBoard, int total, int correct, int wrong)
{
    if (scoreSetter())
        scoreSetter()(scoreBoard, total, correct, wrong);
}

} // namespace ActivityShapes
