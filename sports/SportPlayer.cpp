#include "sports/SportPlayer.h"

#include "canvas/Canvas.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"

#include <QJsonObject>
#include <QPointer>

SportPlayer::SportPlayer(QObject *parent)
    : FramedShape(parent)
{
}

SportPlayer::SportPlayer(const SportPlayer &other)
    : FramedShape(other)
    , m_team(other.m_team)
    , m_uuid(other.m_uuid)
    , m_number(other.m_number)
{
}

void SportPlayer::save(QJsonObject &json)
{
    FramedShape::save(json);
    json.insert(QStringLiteral("team"), m_team);
    json.insert(QStringLiteral("uuid"), m_uuid.toString(QUuid::WithoutBraces));
    json.insert(QStringLiteral("number"), m_number);
}

void SportPlayer::load(const QJsonObject &json)
{
    FramedShape::load(json);
    setTeam(json.value(QStringLiteral("team")).toInt());
    m_uuid = QUuid::fromString(json.value(QStringLiteral("uuid")).toString());
    m_number = json.value(QStringLiteral("number")).toInt();
}

void SportPlayer::setMember(const QUuid &id, int number)
{
    m_uuid = id;
    m_number = number;
    update(true);
}

CommandPtr SportPlayer::substitute(const GroupMember &member)
{
    Canvas *c = canvas();
    if (!c)
        return nullptr;
    const QUuid oldId = m_uuid;
    const int oldNumber = m_number;
    const QUuid newId = member.id;
    const int newNumber = member.number;
    QPointer<SportPlayer> self(this);
    auto command = std::make_shared<LambdaCommand>(
        [self, newId, newNumber] {
            if (self)
                self->setMember(newId, newNumber);
        },
        [self, oldId, oldNumber] {
            if (self)
                self->setMember(oldId, oldNumber);
        },
        c, QString(), QString());
    setMember(newId, newNumber);
    c->pushCommand(command);
    return command;
}

std::shared_ptr<SportPlayer> SportPlayer::findOnPage(Page *page, const GroupMember &member, bool guest)
{
    if (!page)
        return nullptr;
    for (const ShapePtr &shape : page->shapes()) {
        auto player = std::dynamic_pointer_cast<SportPlayer>(shape);
        if (player && player->team() == (guest ? 1 : 0) && player->uuid() == member.id
            && player->number() == member.number)
            return player;
    }
    return nullptr;
}

ShapePtr SportPlayer::clone(bool)
{
    return std::make_shared<SportPlayer>(*this);
}

QString SportPlayer::typeName() const
{
    return QStringLiteral("sportPlayer");
}

bool SportPlayer::isScaleFixed() const
{
    return true;
}

bool SportPlayer::isRotationFixed() const
{
    return true;
}

bool SportPlayer::hasNoHoldMenu() const
{
    return true;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("sportPlayer"), [](QObject *p) -> ShapePtr {
    return std::make_shared<SportPlayer>(p);
});
} // namespace
