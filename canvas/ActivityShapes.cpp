/*
 * Routes the canvas's requests to callbacks kept for the whole process: two tables keyed by shape
 * type name, and two single slots. A request with nothing installed ends as false or as no action.
 * ActivityScore holds the counts of one activity and sends them through the score callback to the
 * board it finds on the page.
 */
#include "canvas/ActivityShapes.h"

#include "document/Page.h"
#include "document/Shape.h"

#include <QHash>

namespace {

// A static inside the function is built on the first call, so registration objects in other
// sources can install their callbacks during static initialization, whatever the order of the
// sources.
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
    // A second handler for the same type name replaces the first.
    dropHandlers().insert(typeName, std::move(handler));
}

bool dropOnto(Shape &target, std::shared_ptr<Shape> dropped)
{
    const auto it = dropHandlers().constFind(target.typeName());
    // An empty handler may have been installed, and calling an empty std::function throws, so it
    // counts as none.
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

// --- The activity's counts ---------------------------------------------------------

void ActivityScore::start(int total)
{
    m_total = total;
    m_correct = 0;
    m_wrong = 0;
}

void ActivityScore::showOn(const Page *page) const
{
    if (const ShapePtr board = scoreBoard(page))
        ActivityShapes::showScore(*board, m_total, m_correct, m_wrong);
}

void ActivityScore::countGroups(const Page *page)
{
    // Reset before the null test, so that a null page leaves no groups from the page before.
    m_groupsOnPage = 0;
    if (!page)
        return;
    for (const ShapePtr &shape : page->shapes())
        shapeAdded(shape.get());
}

void ActivityScore::shapeAdded(const Shape *shape)
{
    if (shape && shape->isActivityGroup())
        ++m_groupsOnPage;
}

void ActivityScore::shapeRemoved(const Shape *shape)
{
    // The count must not go below zero: from 0, removing an uncounted group would give -1, and the
    // next group added would bring it only to 0, so pageHasGroups() would deny a group that is
    // there.
    if (shape && shape->isActivityGroup() && m_groupsOnPage > 0)
        --m_groupsOnPage;
}

bool ActivityScore::hasActivityShapes(const Page *page)
{
    if (!page)
        return false;
    for (const ShapePtr &shape : page->shapes()) {
        if (shape && shape->isActivityShape())
            return true;
    }
    return false;
}

bool ActivityScore::waitsForAnswers(const Page *page)
{
    if (!page)
        return false;
    for (const ShapePtr &shape : page->shapes()) {
        if (shape && ActivityShapes::waitsForAnswer(*shape))
            return true;
    }
    return false;
}

ShapePtr ActivityScore::tagList(const Page *page)
{
    return page ? page->findFirstOfType(QStringLiteral("tagList")) : nullptr;
}

ShapePtr ActivityScore::playButton(const Page *page)
{
    return page ? page->findFirstOfType(QStringLiteral("playButton")) : nullptr;
}

ShapePtr ActivityScore::scoreBoard(const Page *page)
{
    return page ? page->findFirstOfType(QStringLiteral("scoreBoard")) : nullptr;
}
