#include "shapes/structured/Tag.h"

#include "canvas/ActivityShapes.h"
#include "document/ShapeFactory.h"

Tag::Tag(QObject *parent)
    : FramedShape(parent)
{
}

Tag::Tag(const Tag &other)
    : FramedShape(other)
    , m_matchState(other.m_matchState)
    , m_text(other.m_text)
    , m_dropIndex(other.m_dropIndex)
    , m_answerIndex(other.m_answerIndex)
{
}

ShapePtr Tag::clone(bool)
{
    return std::make_shared<Tag>(*this);
}

QString Tag::typeName() const
{
    return QStringLiteral("tag");
}

bool Tag::canGoFullScreen() const
{
    return false;
}

bool Tag::creatableByTap() const
{
    return true;
}

bool Tag::isActivityShape() const
{
    return true;
}

bool Tag::needsTagList() const
{
    return true;
}

void Tag::setMatchState(int state)
{
    m_matchState = state;
    update(true);
    repaint();
}

void Tag::resetActivity()
{
    m_matchState = NotPlaced;
    m_dropIndex = -1;
    m_answerIndex = -1;
    update(true);
    repaint();
}

namespace {
// The activity is open while a tag is not matched correctly.
[[maybe_unused]] const bool answerCheckInstalled = [] {
    ActivityShapes::setAnswerCheck(QStringLiteral("tag"), [](const Shape &shape) {
        return static_cast<const Tag &>(shape).matchState() != Tag::MatchedCorrectly;
    });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("tag"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Tag>(p);
});
} // namespace
