/*
 * Draws a player as a tinted disc or a shirt picture, with number and name painted by the adorner,
 * and changes which member it stands for. The shown picture is derived: changes of colour or shirt
 * picture go through updatePicture, and loading rebuilds the disc from the stored colour. Changing
 * the member follows a fixed order, in which the command reads the old state when constructed,
 * setMember changes the player, and captureAfter reads the new state. Undo and redo replay those
 * states through setMember and then have the team's roster tables on the page marked again.
 * Swapping two players changes only their rectangles, not their members.
 */
#include "sports/SportPlayer.h"

#include "canvas/Canvas.h"
#include "document/GestureCommand.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/ToolOwner.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "shapes/structured/Grid.h"
#include "sports/SportPlayerView.h"
#include "sports/SportTeamRoster.h"
#include "ui/Utilities.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>

namespace {

// The key is the ARGB value in hex, so alpha counts too: opaque red gives "ffff0000", and the same
// red half transparent gets a cache entry of its own.
QString colorKey(const QColor &color)
{
    return QString::number(color.rgba(), 16);
}

} // namespace

SportPlayer::SportPlayer(QObject *parent)
    : Image(tintedShirt(Qt::white), parent, QByteArray(), QString())
{
}

SportPlayer::SportPlayer(const SportPlayer &other)
    : Image(other)
    , m_number(other.m_number)
    , m_shirtColor(other.m_shirtColor)
    , m_shirtImage(other.m_shirtImage)
{
}

QPixmap SportPlayer::tintedShirt(const QColor &color)
{
    // Entries stay for the whole run, one pixmap for each colour used. A QPixmap belongs to the
    // GUI thread, and the cache has no lock.
    static QHash<QString, QPixmap> cache;
    const QString key = colorKey(color);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    QPixmap disc(QStringLiteral(":/sports/circle.png"));
    // Without the resource a similar disc is drawn. The 3 px pen lies half outside the ellipse, so
    // the rim spans 0.5 to 99.5 and just fits the 100 px image.
    if (disc.isNull()) {
        QImage drawn(100, 100, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(Qt::darkGray, 3));
        painter.drawEllipse(QRectF(2, 2, 96, 96));
        // Painting has to end before the image is converted, while no painter is active on it.
        painter.end();
        disc = QPixmap::fromImage(drawn);
    }
    const QPixmap tinted = tintDisc(disc, color);
    cache.insert(key, tinted);
    return tinted;
}

// The tolerance is measured from white: a channel of 116 is 139 away and is still replaced, one of
// 115 is 140 away and is not.
QPixmap SportPlayer::tintDisc(const QPixmap &disc, const QColor &color)
{
    // Pixels near white take the shirt colour outright; the dark rim and its
    // anti-aliased edge stay, so light shirts keep their outline.
    return replaceColor(disc, Qt::white, color, 140);
}

// A shirt picture wins over the colour. A colour set meanwhile is kept and shows once the picture
// is set back to null.
void SportPlayer::updatePicture()
{
    setPicture(m_shirtImage.isNull() ? tintedShirt(m_shirtColor) : m_shirtImage);
}

void SportPlayer::setShirtColor(const QColor &color)
{
    m_shirtColor = color;
    updatePicture();
    // The number's colour follows the shirt's.
    updateAdorner();
}

void SportPlayer::setShirtImage(const QPixmap &picture)
{
    m_shirtImage = picture;
    updatePicture();
}

void SportPlayer::setNumber(int number)
{
    m_number = number;
    update(true);
    updateAdorner();
}

void SportPlayer::attachedToScene()
{
    Image::attachedToScene();
    // Made when the player first shows in a scene (never on a worker that
    // reads or writes a lesson); the canvas attaches it with the player.
    ensureAdorner(true);
}

bool SportPlayer::canFlip() const
{
    return false;
}

int SportPlayer::controlButtonCount() const
{
    return 0;
}

void SportPlayer::moved()
{
    Image::moved();
    emit positionChanged();
}

// The picture can be made again from the shirt colour that save writes, so the pixels need not go
// into the archive.
bool SportPlayer::storesPicture() const
{
    return false;
}

// Deliberately empty, so that the decorations of Image are not painted on a player.
void SportPlayer::paintDecorations(QPainter *)
{
}

void SportPlayer::paintAdorner(QPainter *painter)
{
    Image::paintAdorner(painter);
    if (!painter)
        return;
    const QRectF r = boundingRect();
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::HighQualityAntialiasing);
    // A dark number on light shirts, a white one on dark shirts.
    const int sum = m_shirtColor.red() + m_shirtColor.green() + m_shirtColor.blue();
    // The three channels add up to at most 765. Yellow gives 510 and a black number, pure red 255
    // and a white one; a sum of exactly 450 still gives white.
    painter->setPen(sum > 450 ? Qt::black : Qt::white);
    QFont font(QStringLiteral("Lato Semibold"), 10, 50);
    // Half the disc's height, so 30 px on a disc 60 px high. The lower limit of 1 matters because
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(qMax(1, int(r.height() / 2)));
    painter->setFont(font);
    painter->drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(m_number));
    if (!m_uuid.isNull()) {
        // The name is not kept in the player but looked up by id at each painting. An id that
        // leads to no member leaves just the number.
        const GroupMember member = groupList().findMember(m_uuid);
        if (member.hasId()) {
            // The member's name in the band below the disc.
            QRectF band = frameRect();
            band.setTop(r.bottom());
            // The size comes from the full band, before its top moves down: a band of 40 px gives
            // 16 px letters, drawn in the remaining 36 px.
            font.setPixelSize(qMax(1, int(band.height() * 2 / 5)));
            painter->setFont(font);
            painter->setPen(Qt::black);
            band.setTop(band.top() + 4);
            painter->drawText(band, Qt::AlignCenter | Qt::AlignTop | Qt::TextWordWrap, member.name);
        }
    }
    painter->restore();
}

QWidget *SportPlayer::holdWidget()
{
    auto *view = new SportPlayerView(qobject_cast<QWidget *>(ToolOwner::viewOf(this)));
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setNumber(m_number);
    const GroupMember member = groupList().findMember(m_uuid);
    view->setPhoto(member.photo());
    // Without a member the panel keeps its own "Name" text.
    if (member.hasId())
        view->setName(member.name);
    return view;
}

void SportPlayer::save(QJsonObject &json, ArchiveContext *archive)
{
    Image::save(json, archive);
    json.insert(QStringLiteral("uuid"), m_uuid.toString(QUuid::WithoutBraces));
    // An opaque colour exceeds the range of a signed int, which toInt in load could not read back.
    // The cast wraps it, so opaque white is stored as -1 and load turns -1 into ffffffff again.
    json.insert(QStringLiteral("shirtColor"), qint32(m_shirtColor.rgba()));
    json.insert(QStringLiteral("number"), m_number);
}

void SportPlayer::load(const QJsonObject &json, ArchiveContext *archive)
{
    Image::load(json, archive);
    // A missing or malformed id becomes the null id. It is set before the number, whose setter
    // refreshes the item and the adorner.
    m_uuid = QUuid::fromString(json.value(QStringLiteral("uuid")).toString());
    setShirtColor(QColor::fromRgba(quint32(qint32(json.value(QStringLiteral("shirtColor")).toInt()))));
    setNumber(json.value(QStringLiteral("number")).toInt());
}

// Sets both values before refreshing, so no painting shows the new id with the old number.
void SportPlayer::setMember(const QUuid &id, int number)
{
    m_uuid = id;
    m_number = number;
    update(true);
    updateAdorner();
}

std::shared_ptr<SportPlayer::SubstituteCommand> SportPlayer::substituteCommand(const PagePtr &page)
{
    // Locking the weak pointer gives null for a player not owned by a shared_ptr, where
    // shared_from_this would throw. The command then holds no player and its own part does
    // nothing.
    return std::make_shared<SubstituteCommand>(weak_from_this().lock(), page);
}

CommandPtr SportPlayer::substitute(const GroupMember &member)
{
    Canvas *c = canvas();
    // The command must be made before setMember, because its constructor takes the before state.
    auto command = substituteCommand(c ? c->page() : nullptr);
    setMember(member.id, member.number);
    command->captureAfter();
    if (c)
        c->pushCommand(command);
    return command;
}

CommandPtr SportPlayer::substitute(const QUuid &id, int number, const PagePtr &page)
{
    auto command = substituteCommand(page);
    setMember(id, number);
    command->captureAfter();
    return command;
}

SportPlayer::SubstituteCommand::SubstituteCommand(std::shared_ptr<SportPlayer> player, PagePtr page)
    : m_player(std::move(player))
    , m_page(std::move(page))
{
    if (m_player) {
        m_beforeId = m_player->uuid();
        m_beforeNumber = m_player->number();
    }
}

void SportPlayer::SubstituteCommand::captureAfter()
{
    if (!m_player)
        return;
    m_afterId = m_player->uuid();
    m_afterNumber = m_player->number();
}

void SportPlayer::SubstituteCommand::redo()
{
    // The base call comes before the player check, so the child commands run even when the command
    // holds no player.
    Command::redo();
    if (!m_player)
        return;
    m_player->setMember(m_afterId, m_afterNumber);
    refreshRosters();
}

void SportPlayer::SubstituteCommand::undo()
{
    if (m_player) {
        m_player->setMember(m_beforeId, m_beforeNumber);
        refreshRosters();
    }
    Command::undo();
}

void SportPlayer::SubstituteCommand::refreshRosters()
{
    if (!m_page || !m_player)
        return;
    // Goes over the tables of the player's side only; a substitution leaves the other team's bench
    // as it was.
    for (const ShapePtr &shape : m_page->shapes()) {
        auto grid = std::dynamic_pointer_cast<Grid>(shape);
        auto *roster = grid ? qobject_cast<SportTeamRoster *>(grid->tableModel()) : nullptr;
        if (roster && roster->isVisitingTeam() == m_player->isGuest())
            grid->markSubstitutes(m_page.get());
    }
}

std::shared_ptr<SportPlayer> SportPlayer::findOnPage(Page *page, const GroupMember &member, bool guest)
{
    if (!page)
        return nullptr;
    for (const ShapePtr &shape : page->shapes()) {
        auto player = std::dynamic_pointer_cast<SportPlayer>(shape);
        // The number is compared as well as the id, because placeholder players share the null id
        // and differ only by number. With several matches the first in page order is returned.
        if (player && player->isGuest() == guest && player->uuid() == member.id
            && player->number() == member.number)
            return player;
    }
    return nullptr;
}

void SportPlayer::swapPlaces(const std::shared_ptr<SportPlayer> &first, const std::shared_ptr<SportPlayer> &second,
                             Canvas *canvas)
{
    if (!first || !second || first == second)
        return;
    std::shared_ptr<GestureCommand> command;
    if (canvas) {
        // Both shapes join the gesture before they move and finish comes after, so that the step
        // spans the old and the new places.
        command = std::make_shared<GestureCommand>(canvas);
        command->addShape(first);
        command->addShape(second);
    }
    // Whole rectangles are exchanged, so each player also takes the other's size. The first one is
    // saved because the next line overwrites it.
    const QRectF firstPlace = first->boundingRect();
    first->setBoundingRect(second->boundingRect());
    second->setBoundingRect(firstPlace);
    if (command) {
        command->finish();
        canvas->pushCommand(command);
    }
    emit first->positionChanged();
    emit second->positionChanged();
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
// Registers at program start, before main runs. The key has to stay equal to typeName, or players
// stored under that name would find no maker.
[[maybe_unused]] const ShapeFactory::Registration sportPlayerRegistration(QStringLiteral("sportPlayer"), [](QObject *p) -> ShapePtr {
    return std::make_shared<SportPlayer>(p);
});
} // namespace
