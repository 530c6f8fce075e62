/*
 * Lets the user drag a roster member over the page and put it in for a player there. While the
 * pointer moves, addPoint remembers the position and picks the mark and the name that paint shows.
 * On release, finish looks up the player at the last position again and decides anew, so the
 * mark's colour is only a hint. A member already on the page swaps places with the target;
 * otherwise the target becomes that member and substituted hands its undo step on.
 */
#include "sports/SportSubstitutePlayers.h"

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "document/ToolOwner.h"
#include "instruments/GroupList.h"
#include "sports/SportPlayer.h"
#include "ui/IconSet.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

/// The three recoloured marks, made together once.
struct SubstituteIcons
{
    IconRendererSlot gray, green, red;
};

SubstituteIcons &substituteIcons()
{
    static SubstituteIcons icons;
    // The gray slot stands for all three, since they are loaded together. The renderers stay owned
    // by this static object.
    if (!icons.gray) {
        const QString file = iconResourcePath(QStringLiteral("sport_substitute"));
        loadRecoloredIcon(icons.gray, file, QStringLiteral("gray"));
        loadRecoloredIcon(icons.green, file, QStringLiteral("green"));
        loadRecoloredIcon(icons.red, file, QStringLiteral("red"));
    }
    return icons;
}

} // namespace

QSvgRenderer *SportSubstitutePlayers::grayIcon() { return substituteIcons().gray.get(); }
QSvgRenderer *SportSubstitutePlayers::greenIcon() { return substituteIcons().green.get(); }
QSvgRenderer *SportSubstitutePlayers::redIcon() { return substituteIcons().red.get(); }

SportSubstitutePlayers::SportSubstitutePlayers(GroupMember member, bool guest, Canvas *canvas)
    : Tool(canvas)
    , m_member(std::move(member))
    , m_guest(guest)
{
    // Loads the marks now, so that the first movement need not wait for them.
    substituteIcons();
}

Canvas *SportSubstitutePlayers::canvas() const
{
    return ToolOwner::canvasOf(this);
}

std::shared_ptr<SportPlayer> SportSubstitutePlayers::playerAt(QPointF point) const
{
    Canvas *c = canvas();
    if (!c || !c->page())
        return nullptr;
    // A shape that is not a player gives null, just like an empty spot.
    return std::dynamic_pointer_cast<SportPlayer>(c->shapeAt(point, false));
}

void SportSubstitutePlayers::addPoint(QPointF point, double)
{
    m_point = point;
    // Gray is the state over no player. Setting it and clearing the name first keeps nothing from
    // the previous position when the function returns early.
    m_icon = grayIcon();
    m_hoverName.clear();
    Canvas *c = canvas();
    if (!c)
        return;
    const std::shared_ptr<SportPlayer> target = playerAt(point);
    if (!target)
        return;
    // A release changes something only over another player of the team.
    const std::shared_ptr<SportPlayer> current = SportPlayer::findOnPage(c->page().get(), m_member, m_guest);
    // Red marks the member's own player and those of the other team. If the member is not on the
    // page, current is null and any player of its team gets green.
    m_icon = target != current && target->isGuest() == m_guest ? greenIcon() : redIcon();
    const GroupMember hovered = groupList().findMember(target->uuid());
    if (hovered.hasId())
        m_hoverName = hovered.name;
}

void SportSubstitutePlayers::finish(std::shared_ptr<Tool>)
{
    Canvas *c = canvas();
    // No mark means that no point has come in yet, so there is no position to act on.
    if (!c || !m_icon)
        return;
    std::shared_ptr<SportPlayer> target = playerAt(m_point);
    if (!target || target->isGuest() != m_guest)
        return;
    std::shared_ptr<SportPlayer> other = SportPlayer::findOnPage(c->page().get(), m_member, m_guest);
    if (other == target)
        return;
    // The swap is its own undo step. The same members stay on the page, so the bench does not
    // change and substituted is not emitted.
    if (other) {
        SportPlayer::swapPlaces(other, target, c);
        return;
    }
    // The step is already on the history when the signal goes out; receivers add to it rather than
    // push it again.
    if (CommandPtr command = target->substitute(m_member))
        emit substituted(command);
}

void SportSubstitutePlayers::paint(QPainter *painter)
{
    if (!painter || !m_icon)
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QRectF mark(m_point.x() - m_radius, m_point.y() - m_radius, 2 * m_radius, 2 * m_radius);
    m_icon->render(painter, mark);
    // A name column either side of the mark, 10 px clear of it.
    const QRectF area = boundingRect();
    // With a radius of 20 the area is 340 wide and each column 170 - 20 - 10 = 140. The left one
    // ends at 140 and the mark begins at 150.
    const double w = area.width() / 2 - m_radius - 10;
    painter->drawText(QRectF(area.left(), area.top(), w, area.height()),
                      Qt::AlignRight | Qt::AlignCenter | Qt::TextWordWrap, m_member.name);
    if (!m_hoverName.isEmpty())
        painter->drawText(QRectF(area.right() - w, area.top(), w, area.height()),
                          Qt::AlignLeft | Qt::AlignCenter | Qt::TextWordWrap, m_hoverName);
    painter->restore();
}

// Centred on the pointer, with 150 px on each side of the mark for the names. paint derives its
// columns from this width, so the two must change together.
QRectF SportSubstitutePlayers::boundingRect() const
{
    const double width = int(2 * (m_radius + 150));
    const double height = 100;
    return QRectF(m_point.x() - width / 2, m_point.y() - height / 2, width, height);
}
