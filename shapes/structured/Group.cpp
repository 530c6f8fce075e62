#include "shapes/structured/Group.h"

#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "document/ShapeFactory.h"

Group::Group(QObject *parent)
    : FramedShape(parent)
{
}

Group::Group(const Group &other)
    : FramedShape(other)
{
}

ShapePtr Group::clone(bool)
{
    return std::make_shared<Group>(*this);
}

void Group::addCorrectShape(ShapePtr shape)
{
    if (shape && !m_correct.contains(shape))
        m_correct.append(shape);
}

bool Group::isComplete() const
{
    for (const ShapePtr &shape : m_accepted) {
        if (!m_correct.contains(shape))
            return false;
    }
    return true;
}

void Group::dropShape(ShapePtr shape)
{
    if (!shape)
        return;
    Canvas *view = canvas();
    if (!m_accepted.contains(shape)) {
        if (!m_wrong.contains(shape))
            m_wrong.append(shape);
        if (view)
            view->addWrongAnswer();
        shake();
    } else if (!m_correct.contains(shape)) {
        m_correct.append(shape);
        if (view) {
            view->addCorrectAnswer();
            view->checkActivityCompleted();
        }
    }
    repaint();
}

QString Group::typeName() const
{
    return QStringLiteral("group");
}

bool Group::canGoFullScreen() const
{
    return false;
}

bool Group::creatableByTap() const
{
    return true;
}

bool Group::canArrange() const
{
    return false;
}

bool Group::isActivityShape() const
{
    return true;
}

namespace {
// The activity is open while a group lacks one of its shapes.
[[maybe_unused]] const bool answerCheckInstalled = [] {
    ActivityShapes::setAnswerCheck(QStringLiteral("group"), [](const Shape &shape) {
        return !static_cast<const Group &>(shape).isComplete();
    });
    return true;
}();
[[maybe_unused]] const bool dropHandlerInstalled = [] {
    ActivityShapes::setDropHandler(QStringLiteral("group"), [](Shape &shape, ShapePtr dropped) {
        static_cast<Group &>(shape).dropShape(std::move(dropped));
    });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("group"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Group>(p);
});
} // namespace
