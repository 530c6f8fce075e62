#include "sports/SportsField.h"

#include "document/Command.h"
#include "document/EraseCommand.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "sports/SportBall.h"
#include "sports/SportPlayer.h"

namespace {

std::shared_ptr<SportsField> fieldOf(const PagePtr &page)
{
    if (!page)
        return nullptr;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto field = std::dynamic_pointer_cast<SportsField>(shape))
            return field;
    }
    return nullptr;
}

bool isPlayer(const ShapePtr &shape)
{
    return std::dynamic_pointer_cast<SportPlayer>(shape) || std::dynamic_pointer_cast<SportBall>(shape);
}

} // namespace

SportsField::SportsField(int sport, QObject *parent)
    : FramedShape(parent)
    , m_sport(sport)
{
}

SportsField::SportsField(const SportsField &other)
    : FramedShape(other)
    , m_sport(other.m_sport)
{
}

ShapePtr SportsField::clone(bool)
{
    return std::make_shared<SportsField>(*this);
}

QString SportsField::typeName() const
{
    return QStringLiteral("sportsField");
}

bool SportsField::isSyncSource() const
{
    return true;
}

void SportsField::syncPlayersToPage(const PagePtr &source, const PagePtr &target, const CommandPtr &command,
                                    ShapeHost *canvas)
{
    const auto sourceField = fieldOf(source);
    const auto targetField = fieldOf(target);
    if (!sourceField || !targetField || source == target || !command)
        return;
    auto change = std::make_shared<EraseCommand>(target, canvas);
    change->captureBefore();
    const QList<ShapePtr> before = target->shapes();
    for (const ShapePtr &shape : before) {
        if (isPlayer(shape))
            target->removeShape(shape);
    }
    // Players keep their place relative to the field's centre.
    const QPointF shift = targetField->boundingRect().center() - sourceField->boundingRect().center();
    const QList<ShapePtr> players = source->shapes();
    for (const ShapePtr &shape : players) {
        if (!isPlayer(shape))
            continue;
        if (ShapePtr copy = shape->clone(true)) {
            copy->moveBy(shift.x(), shift.y());
            target->addShape(copy);
        }
    }
    change->captureAfter();
    command->append(change);
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("sportsField"), [](QObject *p) -> ShapePtr {
    return std::make_shared<SportsField>(8, p);
});
} // namespace
