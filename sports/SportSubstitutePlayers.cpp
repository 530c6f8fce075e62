#include "sports/SportSubstitutePlayers.h"

#include "canvas/Canvas.h"
#include "document/GestureCommand.h"
#include "document/Page.h"
#include "document/ToolOwner.h"
#include "sports/SportPlayer.h"
#include "ui/IconSet.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr double kMarkSize = 50;

IconRendererSlot &markIcon(const char *color)
{
    static IconRendererSlot gray, green, red;
    IconRendererSlot &slot = QByteArray(color) == "green" ? green : QByteArray(color) == "red" ? red : gray;
    if (!slot)
        loadRecoloredIcon(slot, iconResourcePath(QStringLiteral("sport_substitute.svg")), QString::fromLatin1(color));
    return slot;
}

} // namespace

SportSubstitutePlayers::SportSubstitutePlayers(GroupMember member, bool guest, Canvas *canvas)
    : Tool(canvas)
    , m_member(std::move(member))
    , m_guest(guest)
{
}

Canvas *SportSubstitutePlayers::canvas() const
{
    return ToolOwner::canvasOf(this);
}

void SportSubstitutePlayers::addPoint(QPointF point, double)
{
    m_point = point;
    m_moved = true;
}

std::shared_ptr<SportPlayer> SportSubstitutePlayers::playerAt(QPointF point) const
{
    Canvas *c = canvas();
    if (!c || !c->page())
        return nullptr;
    const QList<ShapePtr> shapes = c->page()->shapes();
    // The topmost player first.
    for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
        auto player = std::dynamic_pointer_cast<SportPlayer>(*it);
        if (player && player->boundingRect().contains(point))
            return player;
    }
    return nullptr;
}

void SportSubstitutePlayers::finish(std::shared_ptr<Tool>)
{
    Canvas *c = canvas();
    if (!c || !m_moved)
        return;
    std::shared_ptr<SportPlayer> target = playerAt(m_point);
    if (!target || target->team() != (m_guest ? 1 : 0))
        return;
    std::shared_ptr<SportPlayer> other = SportPlayer::findOnPage(c->page().get(), m_member, m_guest);
    if (other == target)
        return;
    if (other) {
        auto command = std::make_shared<GestureCommand>(c);
        command->addShape(target);
        command->addShape(other);
        const QRectF targetRect = target->boundingRect();
        target->setBoundingRect(other->boundingRect());
        other->setBoundingRect(targetRect);
        command->finish();
        c->pushCommand(command);
        return;
    }
    if (CommandPtr command = target->substitute(m_member))
        emit substituted(command);
}

void SportSubstitutePlayers::paint(QPainter *painter)
{
    if (!m_moved)
        return;
    std::shared_ptr<SportPlayer> player = playerAt(m_point);
    const char *color = !player ? "gray" : player->team() == (m_guest ? 1 : 0) ? "green" : "red";
    drawIcon(painter, markIcon(color), boundingRect());
}

QRectF SportSubstitutePlayers::boundingRect() const
{
    return QRectF(m_point.x() - kMarkSize / 2, m_point.y() - kMarkSize / 2, kMarkSize, kMarkSize);
}
