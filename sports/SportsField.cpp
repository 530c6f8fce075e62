/*
 * Runs a sports field on a page: background picture, two teams with a ball, annotation buttons and
 * a key frame animation. Players stand in one list, guests before home players and the keeper
 * first on each side; positions, shirts and members are matched to it by index. The settings feed
 * createPlayers() and applyTeamLooks(), while moves of the players arrive as signals and end in
 * frames kept by time. Loading takes two passes, load() and then resolveReferences(), because the
 * team is stored as indexes into the page. The last part carries members over to the fields of
 * other pages.
 */
#include "sports/SportsField.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasServices.h"
#include "canvas/InteractionOverlay.h"
#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/Command.h"
#include "document/Document.h"
#include "document/GestureCommand.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "document/ToolOwner.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "shapes/structured/Grid.h"
#include "sports/AnimationTimelineCommand.h"
#include "sports/AnimationTimeline.h"
#include "sports/AnimationTool.h"
#include "sports/ColorListPicker.h"
#include "sports/GameSettingsConfig.h"
#include "sports/SportBall.h"
#include "sports/SportConfig.h"
#include "sports/SportPlayer.h"
#include "sports/SportConfigCommand.h"
#include "sports/SportConfigDialog.h"
#include "ui/IconSet.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QPointer>

#include <array>
#include <cmath>

namespace {

SportsField::SettingsRunner &settingsRunner()
{
    static SportsField::SettingsRunner runner;
    return runner;
}

constexpr double kPlayerSize = 48;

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

QPixmap fieldPicture(const std::shared_ptr<SportConfig> &config)
{
    return config ? config->fieldPicture() : QPixmap();
}

// Colours are stored as their ARGB value read as a signed 32-bit number.
QJsonValue colorValue(const QColor &color)
{
    // Opaque red, 0xffff0000, is written as -65536. Unsigned it would be 4294901760, too large for
    // the int that toInt() returns in colorOf().
    return qint32(color.rgba());
}

QColor colorOf(const QJsonValue &value)
{
    // The casts undo colorValue(): -65536 becomes 0xffff0000 again. A missing key gives 0, which
    // is fully transparent black.
    return QColor::fromRgba(quint32(qint32(value.toInt())));
}

// The index a lesson being written gives the shape, or -1 (names no shape)
// for one that is no longer on the page.
int savedIndex(const ArchiveContext *context, const ShapePtr &shape)
{
    return context && shape ? context->savedShapeIndex(shape) : -1;
}

/// One shirt picture of the settings: its key in the field's JSON, the
/// picture and what the lesson file holds of it when it could not be shown.
struct ShirtPicture
{
    const char *key;
    QPixmap *picture;
    std::shared_ptr<KeptEntry> *kept;
};

/// The four shirt pictures of `settings`, in the order of the JSON keys.
std::array<ShirtPicture, 4> shirtPictures(GameSettings &settings)
{
    // The pointers lead into `settings`, so the table is valid only while that object lives, and
    // writing through it changes the settings themselves. save() and load() both take their keys
    // from here, and showSettings() relies on the order home keeper, home player, guest keeper,
    // guest player.
    return {{{"homeKeeperShirtImage", &settings.homeKeeperShirtImage, &settings.homeKeeperShirtKept},
             {"homePlayerShirtImage", &settings.homePlayerShirtImage, &settings.homePlayerShirtKept},
             {"guestKeeperShirtImage", &settings.guestKeeperShirtImage, &settings.guestKeeperShirtKept},
             {"guestPlayerShirtImage", &settings.guestPlayerShirtImage, &settings.guestPlayerShirtKept}}};
}

ShapePtr pageShapeAt(Page *page, const QJsonValue &value)
{
    if (!page || !value.isDouble())
        return nullptr;
    const int index = value.toInt(-1);
    return index >= 0 && index < page->shapes().size() ? page->shapes().at(index) : nullptr;
}

QPointF centreOf(const ShapePtr &shape)
{
    return shape->boundingRect().center();
}

} // namespace

SportsField::SportsField(int sport, QObject *parent)
    : SportsField(SportConfig::forSport(sport), parent)
{
}

// `config` is read for the picture and the sport before it is moved into m_config, so the order of
// initialisation matters. A null config gives an empty picture and the default sport; the settings
// start from the defaults.
SportsField::SportsField(std::shared_ptr<SportConfig> config, QObject *parent)
    : Image(fieldPicture(config), parent, QByteArray(), QString())
    , m_sport(config ? config->sport : SportConfig::kDefaultSport)
    , m_config(std::move(config))
    , m_settings(*defaultGameSettings())
{
}

SportsField::SportsField(const GameSettings &settings, QObject *parent)
    : SportsField(settings.sport, parent)
{
    m_settings = settings;
}

// The copy starts without players, ball or frames. Those of the source belong to the source's
// page, and fixCloneReferences() later binds the copy to shapes of its own page.
SportsField::SportsField(const SportsField &other)
    : Image(other)
    , m_sport(other.m_sport)
    , m_config(other.m_config)
    , m_settings(other.m_settings)
{
}

SportsField::~SportsField()
{
    disconnectTeam();
    // The tool belongs to the canvas but reads this field's frames.
    if (m_animationTool) {
        disconnect(m_animationTool, nullptr, this, nullptr);
        m_animationTool->hide();
        m_animationTool->deleteLater();
    }
    if (m_colorPopup)
        m_colorPopup->deleteLater();
}

ShapePtr SportsField::clone(bool deep)
{
    auto copy = std::make_shared<SportsField>(*this);
    if (deep)
        copy->copyChildren(*this);
    return copy;
}

QString SportsField::typeName() const
{
    return QStringLiteral("sportsField");
}

bool SportsField::isSyncSource() const
{
    return true;
}

bool SportsField::canFlip() const
{
    return false;
}

bool SportsField::storesPicture() const
{
    return false;
}

std::optional<QList<ShapePtr>> SportsField::erase(QVector<QPointF>, double)
{
    return std::nullopt;
}

void SportsField::addedToPage(ShapePtr self)
{
    Image::addedToPage(self);
    repaintOnCanvas(self);
}

Canvas *SportsField::canvasParent() const
{
    return qobject_cast<Canvas *>(ToolOwner::viewOf(this));
}

GameSettings SportsField::gameSettings() const
{
    GameSettings settings = m_settings;
    settings.sport = m_sport;
    return settings;
}

void SportsField::applyGameSettings(const GameSettings &settings)
{
    if (settings.sport != m_sport)
        setSport(settings.sport);
    // The sport is set before this because setSport() replaces m_config, from which
    // applyTeamLooks() takes the number of players on each side.
    m_settings = settings;
    m_settings.sport = m_sport;
    applyTeamLooks();
}

// Swaps the configuration and the picture but leaves the players alone; changeSport() also
// rebuilds the team and tells showSettings() by its result that this was done.
void SportsField::setSport(int sport)
{
    m_sport = sport;
    m_settings.sport = sport;
    m_config = SportConfig::forSport(sport);
    setPixmap(fieldPicture(m_config));
    if (Canvas *canvas = canvasParent())
        emit canvas->requestFillViewport(this);
}

bool SportsField::changeSport(int sport)
{
    if (sport == m_sport)
        return false;
    setSport(sport);
    recreatePlayers();
    return true;
}

void SportsField::recreatePlayers()
{
    Canvas *canvas = canvasParent();
    if (!canvas)
        return;
    // The order matters: signals are cut and shapes taken off the canvas while the lists still
    // name them, and the lists are emptied before createPlayers(), which appends to m_players.
    // Without a canvas the old team stays untouched.
    disconnectTeam();
    for (const ShapePtr &shape : teamShapes())
        canvas->detachShape(shape);
    m_players.clear();
    m_ball.reset();
    createPlayers(true);
}

void SportsField::setSettingsRunner(SettingsRunner runner)
{
    settingsRunner() = std::move(runner);
}

// Fills the dialog from the field, runs it and takes over the answers when it is accepted;
// otherwise it returns false with nothing changed. A new field gets neither players nor an undo
// step here. An existing one has its team rebuilt where needed, and on a canvas the whole change
// is pushed as one command.
bool SportsField::showSettings(bool isNew)
{
    Canvas *canvas = canvasParent();
    SportConfigDialog dialog(canvas ? canvas->services().dialogs() : DialogServices::none(), canvas);
    dialog.setSport(m_sport);
    dialog.setHomeTeamName(m_settings.homeTeamName);
    dialog.setGuestTeamName(m_settings.guestTeamName);
    dialog.setHomeKeeperShirtColor(m_settings.homeKeeperShirtColor);
    dialog.setHomePlayerShirtColor(m_settings.homePlayerShirtColor);
    dialog.setGuestKeeperShirtColor(m_settings.guestKeeperShirtColor);
    dialog.setGuestPlayerShirtColor(m_settings.guestPlayerShirtColor);
    dialog.setHomeKeeperShirtImage(m_settings.homeKeeperShirtImage);
    dialog.setHomePlayerShirtImage(m_settings.homePlayerShirtImage);
    dialog.setGuestKeeperShirtImage(m_settings.guestKeeperShirtImage);
    dialog.setGuestPlayerShirtImage(m_settings.guestPlayerShirtImage);
    // Rosters are offered for a new field only.
    dialog.showRostersBox()->setVisible(isNew);
    const int result = settingsRunner() ? settingsRunner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;

    // A team tied to a class group before or after the change needs new players.
    const QStringList names = groupList().groupNames();
    // True when the name changed and the old or the new one is a class group. With a single group
    // "Class A", going from "Home" to "Class A" counts, while "Home" to "Reds" does not, as
    // players known by number alone serve both.
    const auto tiedChange = [&names](const QString &before, const QString &after) {
        return before != after && (names.contains(before) || names.contains(after));
    };
    const bool teamsChanged = tiedChange(m_settings.homeTeamName, dialog.homeTeamName())
                              || tiedChange(m_settings.guestTeamName, dialog.guestTeamName());
    std::shared_ptr<SportConfigCommand> command;
    // Built before the first setting changes and completed by captureAfter() after the last, so
    // the two calls enclose the whole change. `teamsChanged` therefore has to be worked out above,
    // while the old names are still stored.
    if (canvas && !isNew)
        command = std::make_shared<SportConfigCommand>(this, teamsChanged, canvas->page());
    // The names must be stored before the team is rebuilt, because createPlayers() looks up the
    // class groups by them.
    m_settings.homeTeamName = dialog.homeTeamName();
    m_settings.guestTeamName = dialog.guestTeamName();
    const int sport = dialog.sport();
    if (isNew) {
        if (sport != m_sport)
            setSport(sport);
    } else {
        const bool changed = changeSport(sport);
        if (teamsChanged && !changed)
            recreatePlayers();
    }
    m_settings.homeKeeperShirtColor = dialog.homeKeeperShirtColor();
    m_settings.homePlayerShirtColor = dialog.homePlayerShirtColor();
    m_settings.guestKeeperShirtColor = dialog.guestKeeperShirtColor();
    m_settings.guestPlayerShirtColor = dialog.guestPlayerShirtColor();
    // Listed in the order of shirtPictures(), because the loop below pairs the two by index.
    const QPixmap chosen[] = {dialog.homeKeeperShirtImage(), dialog.homePlayerShirtImage(),
                              dialog.guestKeeperShirtImage(), dialog.guestPlayerShirtImage()};
    const std::array<ShirtPicture, 4> shirts = shirtPictures(m_settings);
    for (size_t i = 0; i < shirts.size(); ++i) {
        // A shirt chosen now replaces one the lesson could not show;
        // choosing none leaves that one as the lesson file holds it.
        if (!chosen[i].isNull())
            shirts[i].kept->reset();
        *shirts[i].picture = chosen[i];
    }
    // Players rebuilt above were dressed in the old shirts, since colours and pictures are stored
    // after the rebuild; this puts the new ones on them.
    if (!isNew)
        applyTeamLooks();
    if (command) {
        command->captureAfter();
        canvas->pushCommand(command);
    }
    // New players (another sport, another class group) change who sits on the bench.
    if (canvas && !isNew)
        markRosters(canvas->page());
    m_showTeamRosters = isNew && dialog.showRosters();
    return true;
}

// There are two ways back to the start. When the number of players no longer fits the sport, say
// 21 players for 11 and 11 positions, the team is made anew. Otherwise the players keep their
// members and are just moved, as one undo step.
void SportsField::resetPlayers()
{
    const int positions = m_config ? m_config->guestPositions.size() + m_config->homePositions.size() : 0;
    if (m_players.size() != positions) {
        recreatePlayers();
        if (Canvas *canvas = canvasParent())
            markRosters(canvas->page());
        return;
    }
    // Taken before the first move, so that it holds the old places. The cast is valid because
    // captureTeamGeometry() creates a GestureCommand; without a canvas the result is null and the
    // moves go unrecorded.
    auto command = std::static_pointer_cast<GestureCommand>(captureTeamGeometry());
    int k = 0;
    for (const QPointF &position : m_config->guestPositions + m_config->homePositions)
        placePlayer(m_players.at(k++), position);
    if (m_ball)
        placePlayer(m_ball, QPointF(0, 0));
    if (command) {
        command->finish();
        if (Canvas *canvas = canvasParent())
            canvas->pushCommand(command);
    }
}

// Makes guests, home players and ball in that order and appends the players to m_players;
// guestPlayers() and homePlayers() cut the list by it. Signals are connected after the placing, so
// start positions are not recorded as moves, and the frame at time 0 is then taken from where the
// shapes stand. With `addToPage` false the shapes are returned without being put on the page.
QList<ShapePtr> SportsField::createPlayers(bool addToPage)
{
    Canvas *canvas = canvasParent();
    if (!canvas)
        return {};
    QList<ShapePtr> made;
    const GroupList &groups = groupList();
    const auto makeTeam = [&](bool guest) {
        const QString name = guest ? m_settings.guestTeamName : m_settings.homeTeamName;
        const int group = groups.groupNames().indexOf(name); // case-sensitive
        const QVector<GroupMember> members = group >= 0 ? groups.members(group) : QVector<GroupMember>();
        const QList<QPointF> positions = m_config ? (guest ? m_config->guestPositions : m_config->homePositions)
                                                  : QList<QPointF>();
        for (int i = 1; i <= positions.size(); ++i) {
            auto player = createPlayer(canvas, positions.at(i - 1), addToPage);
            player->setGuest(guest);
            const bool keeper = i == 1;
            player->setShirtColor(guest ? (keeper ? m_settings.guestKeeperShirtColor : m_settings.guestPlayerShirtColor)
                                        : (keeper ? m_settings.homeKeeperShirtColor : m_settings.homePlayerShirtColor));
            player->setShirtImage(guest ? (keeper ? m_settings.guestKeeperShirtImage : m_settings.guestPlayerShirtImage)
                                        : (keeper ? m_settings.homeKeeperShirtImage : m_settings.homePlayerShirtImage));
            // With 8 members and 11 positions, players 1 to 8 take the members' ids and numbers,
            // while 9 to 11 get the null id and their place as number. Members beyond the last
            // position are left out.
            if (members.size() < i) {
                player->setMember(QUuid(), i);
            } else {
                const GroupMember &member = members.at(i - 1);
                player->setMember(member.id, member.number);
            }
            made.append(player);
        }
    };
    makeTeam(true);
    makeTeam(false);
    made.append(createBall(canvas, addToPage));
    connectPositionSignals();
    resetAnimationFrames();
    return made;
}

std::shared_ptr<SportPlayer> SportsField::createPlayer(Canvas *canvas, QPointF position, bool addToPage)
{
    auto player = std::make_shared<SportPlayer>(canvas);
    placePlayer(player, position);
    m_players.append(player);
    if (addToPage && canvas->page())
        canvas->page()->addShape(player);
    return player;
}

std::shared_ptr<SportBall> SportsField::createBall(Canvas *canvas, bool addToPage)
{
    auto ball = std::make_shared<SportBall>(m_sport, canvas);
    m_ball = ball;
    placePlayer(ball, QPointF(0, 0));
    if (addToPage && canvas->page())
        canvas->page()->addShape(ball);
    return ball;
}

// Positions are fractions of half the field, measured from its centre: (0, 0) is the middle and
// (-1, 1) a corner. With the centre at (500, 300) and a frame of 800 x 400, (-0.5, 0.5) lands on
// (300, 400).
void SportsField::placePlayer(const ShapePtr &shape, QPointF position)
{
    auto *framed = dynamic_cast<FramedShape *>(shape.get());
    if (!framed)
        return;
    // The unturned frame: start positions do not follow the field's rotation.
    const QSizeF size(qMax(1.0, frameSize().width()), qMax(1.0, frameSize().height()));
    const QPointF c = center();
    framed->setCenter(QPointF(c.x() + position.x() * size.width() / 2, c.y() + position.y() * size.height() / 2));
    framed->setSize(QSizeF(kPlayerSize, kPlayerSize));
    framed->moveBy(0, 0);
}

QRectF SportsField::controlStripRect() const
{
    const QRectF first = controlButtonRect();
    return QRectF(first.left(), first.top(), boundingRect().width(), first.height());
}

// Runs `fit`, which may move and resize the field, then carries team, key frames and annotations
// to the same relative places. From a 400 x 200 frame centred on (200, 100) to 800 x 600 centred
// on (400, 300) the factors are 2 and 3, so a point at (300, 150) goes to (600, 450).
void SportsField::fitKeepingPlaces(const std::function<void(SportsField *)> &fit)
{
    const QPointF oldCentre = center();
    // Sides count as at least 1, which keeps the divisions below away from zero.
    const QSizeF oldSize(qMax(1.0, frameSize().width()), qMax(1.0, frameSize().height()));
    // Where each annotation stood before the fit moves the field.
    QList<QPointF> childCentres;
    for (const ShapePtr &child : children())
        childCentres << centreOf(child);
    fit(this);
    const QPointF newCentre = center();
    const double sx = qMax(1.0, frameSize().width()) / oldSize.width();
    const double sy = qMax(1.0, frameSize().height()) / oldSize.height();
    auto place = [&](QPointF point) {
        return newCentre + QPointF((point.x() - oldCentre.x()) * sx, (point.y() - oldCentre.y()) * sy);
    };
    for (const ShapePtr &shape : teamShapes())
        shape->moveCenterTo(place(centreOf(shape)));
    // Frames hold absolute points, so without the same mapping the animation would play at the old
    // place.
    for (AnimationFrame &frame : m_frames)
        frame.positions.moveCentres(place);
    // The saved centres are used because the fit may already have moved the children. Scaling is
    // done around the new centre, so it does not shift the child again. The second bound covers a
    // fit that changed the number of children.
    for (int i = 0; i < children().size() && i < childCentres.size(); ++i) {
        const ShapePtr &child = children().at(i);
        const QPointF centre = place(childCentres.at(i));
        child->moveCenterTo(centre);
        child->scaleWidthBy(sx, centre.x(), centre.y());
        child->scaleHeightBy(sy, centre.x(), centre.y());
    }
}

// Puts guest flag, colour and picture on the existing players and leaves members and places alone.
// `k` runs on across both calls of dress() while `i` starts anew, so with 11 guests the home
// keeper is player 11, counted from 0. A shorter list ends the work early.
void SportsField::applyTeamLooks()
{
    if (!m_config)
        return;
    int k = 0;
    const auto dress = [&](bool guest, int count) {
        for (int i = 0; i < count; ++i, ++k) {
            if (k >= m_players.size())
                return;
            const auto &player = m_players.at(k);
            if (!player)
                continue;
            const bool keeper = i == 0;
            player->setGuest(guest);
            player->setShirtColor(guest ? (keeper ? m_settings.guestKeeperShirtColor : m_settings.guestPlayerShirtColor)
                                        : (keeper ? m_settings.homeKeeperShirtColor : m_settings.homePlayerShirtColor));
            player->setShirtImage(guest ? (keeper ? m_settings.guestKeeperShirtImage : m_settings.guestPlayerShirtImage)
                                        : (keeper ? m_settings.homeKeeperShirtImage : m_settings.homePlayerShirtImage));
        }
    };
    dress(true, m_config->guestPositions.size());
    dress(false, m_config->homePositions.size());
}

QList<std::shared_ptr<SportPlayer>> SportsField::guestPlayers() const
{
    const int guests = m_config ? m_config->guestPositions.size() : 0;
    // Relies on the guests standing first in m_players. mid() returns what there is when the list
    // is shorter.
    return m_players.mid(0, guests);
}

QList<std::shared_ptr<SportPlayer>> SportsField::homePlayers() const
{
    const int guests = m_config ? m_config->guestPositions.size() : 0;
    const int homes = m_config ? m_config->homePositions.size() : 0;
    return m_players.mid(guests, homes);
}

// Players first, ball last: setTeamShapes() accepts a ball at the end alone. The list is a copy,
// so recreatePlayers() can walk it while detaching the shapes.
QList<ShapePtr> SportsField::teamShapes() const
{
    QList<ShapePtr> shapes;
    for (const auto &player : m_players)
        shapes.append(player);
    if (m_ball)
        shapes.append(m_ball);
    return shapes;
}

void SportsField::setTeamShapes(const QList<ShapePtr> &shapes)
{
    disconnectTeam();
    m_players.clear();
    m_ball.reset();
    for (int i = 0; i < shapes.size(); ++i) {
        if (i + 1 == shapes.size() && std::dynamic_pointer_cast<SportBall>(shapes.at(i)))
            m_ball = std::dynamic_pointer_cast<SportBall>(shapes.at(i));
        else if (auto player = std::dynamic_pointer_cast<SportPlayer>(shapes.at(i)))
            m_players.append(player);
    }
    connectPositionSignals();
}

// Creates the undo step with the team as it stands now; the caller makes the moves, then calls
// finish() and pushes it. Null without a canvas. resetPlayers() and onAnimationStopped() cast the
// result to GestureCommand, so the type made here cannot change alone.
CommandPtr SportsField::captureTeamGeometry()
{
    Canvas *canvas = canvasParent();
    if (!canvas)
        return nullptr;
    auto command = std::make_shared<GestureCommand>(canvas);
    for (const ShapePtr &shape : teamShapes())
        command->addShape(shape);
    return command;
}

// Feeds moves of the team into the key frames. Connections to lambdas are not deduplicated, so
// disconnectTeam() must come before a second call, or a move would be recorded twice.
void SportsField::connectPositionSignals()
{
    for (const auto &player : m_players) {
        if (!player)
            continue;
        // The connection lives as long as the player, so a shared pointer captured in its lambda
        // would keep the player alive for good; the weak one does not.
        std::weak_ptr<SportPlayer> weak = player;
        connect(player.get(), &SportPlayer::positionChanged, this, [this, weak] {
            if (auto shape = weak.lock())
                recordKeyPosition(shape);
        });
    }
    if (m_ball) {
        std::weak_ptr<SportBall> weak = m_ball;
        connect(m_ball.get(), &SportBall::positionChanged, this, [this, weak] {
            if (auto shape = weak.lock())
                recordKeyPosition(shape);
        });
    }
}

// Must run while m_players and m_ball still name the old shapes; once they are replaced, nothing
// here can find those shapes.
void SportsField::disconnectTeam()
{
    for (const auto &player : m_players) {
        if (player)
            disconnect(player.get(), &SportPlayer::positionChanged, this, nullptr);
    }
    if (m_ball)
        disconnect(m_ball.get(), &SportBall::positionChanged, this, nullptr);
}

// --- Key frame positions -----------------------------------------------------------

void FramePositions::insert(const ShapePtr &shape, QPointF centre)
{
    // The index maps a shape's address to its place in m_entries. A known shape has its centre
    // replaced on the spot, so a shape occurs once and the order of first insertion is kept.
    const auto found = m_index.constFind(shape.get());
    if (found != m_index.constEnd()) {
        m_entries[*found].second = centre;
        return;
    }
    m_index.insert(shape.get(), m_entries.size());
    m_entries.append({shape, centre});
}

QPointF FramePositions::value(const ShapePtr &shape, QPointF fallback) const
{
    const auto found = m_index.constFind(shape.get());
    return found == m_index.constEnd() ? fallback : m_entries.at(*found).second;
}

QList<ShapePtr> FramePositions::keys() const
{
    QList<ShapePtr> shapes;
    shapes.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        shapes << entry.first;
    return shapes;
}

void FramePositions::removeIf(const std::function<bool(const ShapePtr &)> &drop)
{
    // Dropping an entry shifts the later ones, so the index is rebuilt along with the list: when B
    // is dropped from A, B, C, the place of C goes from 2 to 1.
    QVector<Entry> kept;
    kept.reserve(m_entries.size());
    m_index.clear();
    for (Entry &entry : m_entries) {
        if (drop(entry.first))
            continue;
        // Has to come before the move below, which may leave entry.first null; kept.size() is the
        // place the entry is about to take.
        m_index.insert(entry.first.get(), kept.size());
        kept.append(std::move(entry));
    }
    m_entries = std::move(kept);
}

void FramePositions::moveCentres(const std::function<QPointF(QPointF)> &move)
{
    for (Entry &entry : m_entries)
        entry.second = move(entry.second);
}

bool FramePositions::operator==(const FramePositions &other) const
{
    // Order does not count. Equal sizes, and finding this side's shapes on the other, are enough
    // because a shape occurs once in a list.
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (const Entry &entry : m_entries) {
        const auto found = other.m_index.constFind(entry.first.get());
        if (found == other.m_index.constEnd() || other.m_entries.at(*found).second != entry.second)
            return false;
    }
    return true;
}

// Starts the animation over with one frame at time 0 that holds the team where it stands now, so
// the shapes must be placed before the call.
void SportsField::resetAnimationFrames()
{
    AnimationFrame frame;
    for (const ShapePtr &shape : teamShapes())
        frame.positions.insert(shape, centreOf(shape));
    m_frames.clear();
    m_frames.insert(0, frame);
    showFramesChanged();
}

void SportsField::showFramesChanged()
{
    if (AnimationTool *tool = animationTool())
        tool->timeline()->update();
}

// Writes the shape's present centre into the frame at the current time, rounded to a whole number:
// 7.4 goes to frame 7, 7.5 to frame 8. A frame made here holds this shape alone; findFrames()
// passes over it for the others, which go on between their own frames.
void SportsField::recordKeyPosition(const ShapePtr &shape)
{
    if (!shape)
        return;
    const double t = std::round(m_animationTime); // halves away from zero
    auto it = m_frames.find(t);
    if (it == m_frames.end()) {
        AnimationFrame frame;
        frame.time = t;
        it = m_frames.insert(t, frame);
    }
    it->positions.insert(shape, centreOf(shape));
}

// Gives the frames on either side of `time` that hold the shape. With frames at 0, 10 and 20 and a
// shape missing from 10, time 10 gives 0 and 20; a shape held by all three gets frame 10 as
// `before` and null as `after`. The pointers lead into m_frames and must not be kept across
// changes to it.
void SportsField::findFrames(double time, const ShapePtr &shape, const AnimationFrame **before,
                             const AnimationFrame **after) const
{
    *before = nullptr;
    *after = nullptr;
    // From the first frame at or after `time`: forwards to the first frame
    // holding the shape, backwards to the last one below it. A shape held
    // by every frame costs a search, not a walk over the whole animation.
    const auto from = m_frames.lowerBound(time);
    for (auto it = from; it != m_frames.constEnd(); ++it) {
        if (!it->positions.contains(shape))
            continue;
        if (it.key() == time) {
            *before = &it.value();
            return;
        }
        *after = &it.value();
        break;
    }
    // `from` is at or after `time`, so stepping back before the test starts the search below it.
    for (auto it = from; it != m_frames.constBegin();) {
        --it;
        if (it->positions.contains(shape)) {
            *before = &it.value();
            return;
        }
    }
}

QList<AnimationFrame> SportsField::framesAround(double time, const ShapePtr &shape) const
{
    const AnimationFrame *before = nullptr;
    const AnimationFrame *after = nullptr;
    findFrames(time, shape, &before, &after);
    QList<AnimationFrame> result;
    if (before)
        result.append(*before);
    if (after)
        result.append(*after);
    return result;
}

void SportsField::applyAnimationTime(double time, const ShapePtr &shape)
{
    if (!shape)
        return;
    const AnimationFrame *a = nullptr;
    const AnimationFrame *b = nullptr;
    findFrames(time, shape, &a, &b);
    if (!a && !b)
        return;
    QPointF to;
    if (a && b) {
        const QPointF pa = a->positions.value(shape);
        const QPointF pb = b->positions.value(shape);
        // Both frames are given only when `time` lies strictly between them, so the divisor is
        // above zero. From (100, 100) at 10 to (200, 300) at 20, time 14 gives the factor 0.4 and
        // the point (140, 180).
        to = pa + (pb - pa) * ((time - a->time) / (b->time - a->time));
    } else {
        // On a key frame, before the first or after the last one, the shape takes that frame's
        // place; nothing is extrapolated.
        to = (a ? a : b)->positions.value(shape);
    }
    shape->moveCenterTo(to);
    if (Canvas *canvas = canvasParent())
        canvas->updateShape(shape);
}

AnimationTool *SportsField::animationTool() const
{
    return static_cast<AnimationTool *>(m_animationTool.data());
}

// Stores the time and shows it in an open tool without moving a shape; showAnimationAt() moves the
// team as well.
void SportsField::setAnimationTime(double time)
{
    m_animationTime = time;
    if (AnimationTool *tool = animationTool())
        tool->showTime(time);
}

void SportsField::showAnimationAt(double time)
{
    setAnimationTime(time);
    for (const ShapePtr &shape : teamShapes())
        applyAnimationTime(time, shape);
}

// The tool is the source of the time here, so it is stored directly; setAnimationTime() would send
// it back to the tool.
void SportsField::onAnimationTimeChanged()
{
    if (AnimationTool *tool = animationTool())
        m_animationTime = tool->currentTime();
    // The live layer over the scene is repainted once for the whole team,
    // not once per player (each would repaint around the whole field).
    Canvas *canvas = canvasParent();
    // The batch works through its scope, so it must stay a named object that lives to the end of
    // the method.
    const InteractionOverlay::RefreshBatch batch(canvas ? canvas->overlay() : nullptr);
    for (const auto &player : qAsConst(m_players))
        applyAnimationTime(m_animationTime, player);
    if (m_ball)
        applyAnimationTime(m_animationTime, m_ball);
}

void SportsField::setAnimationFrames(const AnimationFrames &frames)
{
    // Assigned into the same member, because an open AnimationTool holds a pointer to m_frames.
    m_frames = frames;
    showFramesChanged();
}

// Opens one undo step for a whole run of the animation: the team's geometry with the timeline
// change appended. Both stay pending until onAnimationStopped(). Without a canvas there is no step
// to open.
void SportsField::onAnimationStarted()
{
    m_pendingAnimationCommand = captureTeamGeometry();
    if (!m_pendingAnimationCommand)
        return;
    m_pendingTimelineCommand = std::make_shared<AnimationTimelineCommand>(this);
    m_pendingAnimationCommand->append(m_pendingTimelineCommand);
}

void SportsField::onAnimationStopped()
{
    if (!m_pendingAnimationCommand)
        return;
    // Both parts must take the end state before the step is pushed. Resetting them afterwards
    // makes a second stop signal do nothing.
    std::static_pointer_cast<GestureCommand>(m_pendingAnimationCommand)->finish();
    if (m_pendingTimelineCommand)
        m_pendingTimelineCommand->captureAfter();
    if (Canvas *canvas = canvasParent())
        canvas->pushCommand(m_pendingAnimationCommand);
    m_pendingAnimationCommand.reset();
    m_pendingTimelineCommand.reset();
}

void SportsField::save(QJsonObject &json, ArchiveContext *archive)
{
    Image::save(json, archive);
    json.insert(QStringLiteral("sport"), m_sport);
    // Place 0 is kept for the ball, with -1 when there is none, and the players follow in list
    // order; resolveReferences() reads the array by the same rule.
    QJsonArray refs;
    refs.append(savedIndex(archive, m_ball));
    for (const auto &player : m_players)
        refs.append(savedIndex(archive, player));
    json.insert(QStringLiteral("shapeRefs"), refs);
    json.insert(QStringLiteral("homeTeamName"), m_settings.homeTeamName);
    json.insert(QStringLiteral("guestTeamName"), m_settings.guestTeamName);
    json.insert(QStringLiteral("homeKeeperShirtColor"), colorValue(m_settings.homeKeeperShirtColor));
    json.insert(QStringLiteral("homePlayerShirtColor"), colorValue(m_settings.homePlayerShirtColor));
    json.insert(QStringLiteral("guestKeeperShirtColor"), colorValue(m_settings.guestKeeperShirtColor));
    json.insert(QStringLiteral("guestPlayerShirtColor"), colorValue(m_settings.guestPlayerShirtColor));
    for (const ShirtPicture &shirt : shirtPictures(m_settings)) {
        // A shirt that could not be shown has a null picture but a kept entry, and is written back
        // from that. With neither there is no key, which load() reads as no picture.
        if (shirt.picture->isNull() && !*shirt.kept)
            continue;
        const QString entry = writeArchiveImage(archive, *shirt.picture, *shirt.kept);
        if (!entry.isEmpty())
            json.insert(QLatin1String(shirt.key), entry);
    }
    QJsonArray frames;
    for (const AnimationFrame &frame : m_frames) {
        QJsonArray positions;
        for (const FramePositions::Entry &held : frame.positions) {
            QJsonObject position;
            // A shape that is no longer on the page gets -1, and resolveReferences() then leaves
            // its position out.
            position.insert(QStringLiteral("shapeRef"), savedIndex(archive, held.first));
            position.insert(QStringLiteral("x"), held.second.x());
            position.insert(QStringLiteral("y"), held.second.y());
            positions.append(position);
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("time"), frame.time);
        entry.insert(QStringLiteral("positions"), positions);
        frames.append(entry);
    }
    json.insert(QStringLiteral("animationFrames"), frames);
}

void SportsField::load(const QJsonObject &json, ArchiveContext *archive)
{
    Image::load(json, archive);
    m_sport = json.value(QStringLiteral("sport")).toInt();
    m_config = SportConfig::forSport(m_sport);
    setPixmap(fieldPicture(m_config));
    m_settings.sport = m_sport;
    m_settings.homeTeamName = json.value(QStringLiteral("homeTeamName")).toString();
    m_settings.guestTeamName = json.value(QStringLiteral("guestTeamName")).toString();
    m_settings.homeKeeperShirtColor = colorOf(json.value(QStringLiteral("homeKeeperShirtColor")));
    m_settings.homePlayerShirtColor = colorOf(json.value(QStringLiteral("homePlayerShirtColor")));
    m_settings.guestKeeperShirtColor = colorOf(json.value(QStringLiteral("guestKeeperShirtColor")));
    m_settings.guestPlayerShirtColor = colorOf(json.value(QStringLiteral("guestPlayerShirtColor")));
    for (const ShirtPicture &shirt : shirtPictures(m_settings)) {
        *shirt.picture = QPixmap();
        // Picture and kept entry are cleared before the key is tested, so a lesson without the key
        // does not leave the previous shirt in place.
        shirt.kept->reset();
        const QJsonValue value = json.value(QLatin1String(shirt.key));
        if (value.isUndefined())
            continue;
        QString why;
        readArchiveImage(archive, *shirt.picture, value, shirt.kept, &why);
        if (*shirt.kept && archive)
            archive->noteUnshown(tr("A shirt picture of the sports field"), why);
    }
    // Indexes can be turned into shapes only with the page at hand, so the arrays wait for
    // resolveReferences().
    m_pendingShapeRefs = json.value(QStringLiteral("shapeRefs")).toArray();
    m_pendingAnimationFrames = json.value(QStringLiteral("animationFrames")).toArray();
}

// The second half of load(): turns the stored indexes into shapes of `page`. The players must be
// found before applyTeamLooks(), which dresses them by list place, and the frames are put straight
// into m_frames with their stored times. The pending arrays are used up here, so another run needs
// a fresh load() first.
void SportsField::resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive)
{
    Image::resolveReferences(self, page, archive);
    disconnectTeam();
    m_players.clear();
    m_ball.reset();
    for (int i = 0; i < m_pendingShapeRefs.size(); ++i) {
        const ShapePtr shape = pageShapeAt(page, m_pendingShapeRefs.at(i));
        if (i == 0)
            m_ball = std::dynamic_pointer_cast<SportBall>(shape);
        else if (auto player = std::dynamic_pointer_cast<SportPlayer>(shape))
            m_players.append(player);
    }
    connectPositionSignals();
    applyTeamLooks();
    m_frames.clear();
    for (const QJsonValue &value : qAsConst(m_pendingAnimationFrames)) {
        const QJsonObject object = value.toObject();
        AnimationFrame frame;
        frame.time = object.value(QStringLiteral("time")).toDouble();
        const QJsonArray positions = object.value(QStringLiteral("positions")).toArray();
        for (const QJsonValue &entry : positions) {
            const QJsonObject position = entry.toObject();
            if (const ShapePtr shape = pageShapeAt(page, position.value(QStringLiteral("shapeRef"))))
                frame.positions.insert(shape, QPointF(position.value(QStringLiteral("x")).toDouble(),
                                                      position.value(QStringLiteral("y")).toDouble()));
        }
        m_frames.insert(frame.time, frame);
    }
    m_pendingShapeRefs = QJsonArray();
    m_pendingAnimationFrames = QJsonArray();
}

// Binds a copied field to the copies of its team. `newPage` must hold its shapes in the order of
// `oldPage`, because a copy is looked up under the same index: the copy of shape 5 is shape 5 of
// the new page. Shapes without a copy are left out of team and frames.
void SportsField::fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr source)
{
    Image::fixCloneReferences(newPage, oldPage, source);
    auto *original = qobject_cast<SportsField *>(source.get());
    if (!original || !newPage || !oldPage)
        return;
    const auto cloneOf = [&](const ShapePtr &shape) -> ShapePtr {
        const int index = shape ? oldPage->shapes().indexOf(shape) : -1;
        return index >= 0 && index < newPage->shapes().size() ? newPage->shapes().at(index) : nullptr;
    };
    disconnectTeam();
    m_players.clear();
    for (const auto &player : original->m_players) {
        auto copy = std::dynamic_pointer_cast<SportPlayer>(cloneOf(player));
        if (!copy)
            continue;
        // A copy of the page (a duplicated page, or the copy a lesson is
        // written from) keeps who plays where: the player's own copy stands
        // for nobody.
        copy->setGuest(player->isGuest());
        copy->setUuid(player->uuid());
        m_players.append(copy);
    }
    m_ball = std::dynamic_pointer_cast<SportBall>(cloneOf(original->m_ball));
    connectPositionSignals();
    // Lessons are written from a copy of each page, so the copy keeps the
    // formation frames, bound to the copied players and ball.
    resetAnimationFrames();
    for (const AnimationFrame &frame : original->m_frames) {
        AnimationFrame copy;
        copy.time = frame.time;
        for (const FramePositions::Entry &entry : frame.positions) {
            if (const ShapePtr shape = cloneOf(entry.first))
                copy.positions.insert(shape, entry.second);
        }
        // insert() replaces a frame with the same time, so the original's frame 0 takes the place
        // of the one made by resetAnimationFrames().
        m_frames.insert(copy.time, copy);
    }
    m_animationTime = original->m_animationTime;
}

namespace {

constexpr int kSportButtons = 8;
constexpr int kSolidLine = 1;  // Qt::SolidLine
constexpr int kDottedLine = 3; // Qt::DotLine

// Same order as the icons in paintDecorations(), the cases in tap() and the actions in
// contextButtons(). A new button must go into all four at the same index, with kSportButtons
// raised.
const char *const kButtonNames[kSportButtons] = {"sport_settings",        "camera_still",
                                                 "sport_reset",           "sport_annotate_solid",
                                                 "sport_annotate_dashed", "sport_annotate_erase",
                                                 "format_color",          "sport_animation"};

} // namespace

int SportsField::controlButtonCount() const
{
    return Shape::controlButtonCount() + kSportButtons;
}

// Draws the field's own buttons from left to right, then hands the position after the last to
// paintControlButtons() for the rest of the row. The painter is turned about the field's centre,
// so the row follows its rotation; save() and restore() keep that turn out of later painting.
void SportsField::paintDecorations(QPainter *painter)
{
    if (!painter)
        return;
    const QRectF b = boundingRect();
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    QRectF r = controlButtonRect();
    Canvas *view = canvasParent();
    const bool annotating = view && view->focusedContainer().get() == this;
    const int dash = view ? view->dashStyle() : 0;
    const IconRendererSlot *icons[kSportButtons] = {&sportSettingsIcon,       &cameraStillIcon,
                                                    &sportResetIcon,          &sportAnnotateSolidIcon,
                                                    &sportAnnotateDashedIcon, &sportAnnotateEraseIcon,
                                                    &formatColorIcon,         &sportAnimationIcon};
    for (int i = 0; i < kSportButtons; ++i) {
        const IconRendererSlot *icon = icons[i];
        QColor ring = Qt::gray;
        // Green marks the annotation style in use. The field must have the canvas's focus and the
        // dash style must match, so the two buttons are never green together.
        if (annotating && i == 3 && dash == kSolidLine) {
            icon = &sportAnnotateSolidGreenIcon;
            ring = Qt::green;
        } else if (annotating && i == 4 && dash == kDottedLine) {
            icon = &sportAnnotateDashedGreenIcon;
            ring = Qt::green;
        }
        drawIcon(painter, *icon, r, ring);
        r.translate(controlButtonSize() + controlButtonMargin(), 0);
    }
    paintControlButtons(painter, int(r.left()), int(r.top()));
    painter->restore();
}

// False when the point hits no button; a hit returns true even if the action then finds nothing to
// do.
bool SportsField::tap(QPointF point, ShapePtr)
{
    const int index = controlButtonAt(point, controlButtonCount());
    if (index < 0)
        return false;
    switch (index) {
    case 0:
        openSettings();
        break;
    case 1:
        insertSnapshot();
        break;
    case 2:
        resetPlayers();
        break;
    case 3:
        toggleSolidAnnotation();
        break;
    case 4:
        toggleDashedAnnotation();
        break;
    case 5:
        clearAnnotationsAsStep();
        break;
    case 6:
        toggleColorPopup();
        break;
    case 7:
        toggleAnimationTool();
        break;
    default:
        activateControlButton(index);
        break;
    }
    return true;
}

// The slot is invoked by name, so its name and argument type are checked at run time, not by the
// compiler.
void SportsField::clearAnnotationsAsStep()
{
    // The canvas's clearing slot records one undo step.
    if (Canvas *canvas = canvasParent())
        QMetaObject::invokeMethod(canvas, "clearAnnotation", Q_ARG(Container *, this));
    else
        clearAnnotations();
}

bool SportsField::openSettings()
{
    return showSettings(false);
}

void SportsField::insertSnapshot()
{
    if (Canvas *canvas = canvasParent())
        canvas->insertScreenshot();
}

void SportsField::toggleSolidAnnotation()
{
    toggleAnnotation(kSolidLine);
}

void SportsField::toggleDashedAnnotation()
{
    toggleAnnotation(kDottedLine);
}

// Outside annotation the canvas's style is saved and annotation begins; choosing the style in use
// restores the saved one and ends it; the other style just takes over. Starting from style 2,
// solid saves 2 and sets 1, dashed sets 3, and dashed again brings back 2 and leaves annotation.
void SportsField::toggleAnnotation(int dashStyle)
{
    Canvas *canvas = canvasParent();
    if (!canvas)
        return;
    bool toggle = false;
    if (canvas->focusedContainer().get() != this) {
        m_savedDashStyle = canvas->dashStyle();
        canvas->setDashStyle(dashStyle);
        toggle = true;
    } else if (dashStyle == canvas->dashStyle()) {
        canvas->setDashStyle(m_savedDashStyle);
        toggle = true;
    } else {
        canvas->setDashStyle(dashStyle);
    }
    if (toggle)
        toggleAnnotationMode();
    canvas->updateShape(this);
}

void SportsField::toggleColorPopup()
{
    if (m_colorPopup) {
        m_colorPopup->setVisible(m_colorPopup->isHidden());
        return;
    }
    Canvas *canvas = canvasParent();
    if (!canvas)
        return;
    auto *picker = new ColorListPicker(canvas);
    picker->setObjectName(QStringLiteral("sportAnnotationColors"));
    m_colorPopup = picker;
    picker->move(boundingRect().topLeft().toPoint());
    picker->resize(300, 190);
    picker->show();
    picker->raise();
    // The lambda reaches the picker through a guarded pointer and the canvas through the picker's
    // parent, so it keeps no bare pointer to either.
    QPointer<QWidget> popup = picker;
    connect(picker, &ColorListPicker::colorChanged, this, [popup](QColor color) {
        if (!popup)
            return;
        if (auto *view = qobject_cast<Canvas *>(popup->parentWidget()))
            view->setLineColor(color);
        popup->hide();
    });
}

void SportsField::toggleAnimationTool()
{
    if (m_animationTool) {
        // deleteLater() removes the tool once control returns to the event loop. Cutting its
        // signals and hiding it takes it away from field and user at once.
        disconnect(m_animationTool, nullptr, this, nullptr);
        m_animationTool->hide();
        m_animationTool->deleteLater();
        m_animationTool = nullptr;
        return;
    }
    Canvas *canvas = canvasParent();
    if (!canvas)
        return;
    // The tool works on the field's own map through this pointer; showFramesChanged() makes it
    // repaint after a change.
    auto *tool = new AnimationTool(&m_frames, canvas);
    m_animationTool = tool;
    tool->show();
    connect(tool, &AnimationTool::currentTimeChanged, this, &SportsField::onAnimationTimeChanged);
    connect(tool, &AnimationTool::animationStarted, this, &SportsField::onAnimationStarted);
    connect(tool, &AnimationTool::animationStopped, this, &SportsField::onAnimationStopped);
}

QList<CommandBarButton *> SportsField::contextButtons()
{
    QList<CommandBarButton *> buttons;
    // The actions hold a guarded pointer and do nothing once the field is gone, in case a button
    // outlives it.
    QPointer<SportsField> self(this);
    const std::function<void()> actions[kSportButtons] = {
        [self] { if (self) self->openSettings(); },
        [self] { if (self) self->insertSnapshot(); },
        [self] { if (self) self->resetPlayers(); },
        [self] { if (self) self->toggleSolidAnnotation(); },
        [self] { if (self) self->toggleDashedAnnotation(); },
        [self] { if (self) self->clearAnnotationsAsStep(); },
        [self] { if (self) self->toggleColorPopup(); },
        [self] { if (self) self->toggleAnimationTool(); },
    };
    QWidget *parent = canvasParent();
    for (int i = 0; i < kSportButtons; ++i) {
        const QString name = QString::fromLatin1(kButtonNames[i]);
        CommandBarButton *button = nullptr;
        if (i == 3 || i == 4) {
            button = ShapeHooks::makeToggleButton(name, parent, actions[i], QStringLiteral("green"), [self] {
                Canvas *view = self ? self->canvasParent() : nullptr;
                return view && view->focusedContainer().get() == self.data();
            });
        } else {
            button = ShapeHooks::makeContextButton(name, parent, actions[i]);
        }
        if (button)
            buttons << button;
    }
    buttons << Shape::contextButtons();
    return buttons;
}

// --- Synchronisation between pages ---------------------------------------------

SportsField::SyncPlayersCommand::SyncPlayersCommand(PagePtr page)
    : m_page(std::move(page))
{
}

void SportsField::SyncPlayersCommand::redo()
{
    // The member changes run first, because the bench marks depend on who plays; refreshing
    // earlier would mark the old state.
    Command::redo();
    refreshRosters();
}

void SportsField::SyncPlayersCommand::undo()
{
    Command::undo();
    refreshRosters();
}

void SportsField::SyncPlayersCommand::refreshRosters()
{
    markRosters(m_page);
}

void SportsField::markRosters(const PagePtr &page)
{
    if (!page)
        return;
    const QList<ShapePtr> shapes = page->shapes();
    for (const ShapePtr &shape : shapes) {
        if (auto grid = std::dynamic_pointer_cast<Grid>(shape))
            grid->markSubstitutes(page.get());
    }
}

// Copies who plays where from one page's field to the other's and returns the step, already part
// of `group` when one is given. Null when a page has no field or both pages are the same. The
// teams are repointed first, since a list that names shapes of another page would send the changes
// to the wrong players.
CommandPtr SportsField::syncPlayersToPage(const PagePtr &source, const PagePtr &target, const CommandPtr &group)
{
    const auto sourceField = fieldOf(source);
    const auto targetField = fieldOf(target);
    if (!sourceField || !targetField || source == target)
        return nullptr;
    sourceField->repointTeam(source);
    targetField->repointTeam(target);
    auto command = std::make_shared<SyncPlayersCommand>(target);
    if (group)
        group->append(command);
    syncTeams(sourceField.get(), targetField, command);
    // This method does not go through redo(), so the rosters are marked here.
    command->refreshRosters();
    return command;
}

void SportsField::syncPlayersToSyncTargets(const PagePtr &page, Document *document, const CommandPtr &group)
{
    if (!page || !document || !page->isSyncSource())
        return;
    for (const PagePtr &target : document->pagesByIds(page->syncTargets()))
        syncPlayersToPage(page, target, group);
}

void SportsField::syncTeams(SportsField *source, const std::shared_ptr<SportsField> &target, const CommandPtr &command)
{
    if (!source || !target)
        return;
    const QString sourceHome = source->homeTeamName();
    const QString sourceGuest = source->guestTeamName();
    const QString targetHome = target->homeTeamName();
    const QString targetGuest = target->guestTeamName();
    // Fields whose sides carry the same names are paired side by side even
    // when both sides share one name.
    const bool straight = sourceHome == targetHome && sourceGuest == targetGuest;
    // Sides are matched by team name. With Reds at home to Blues in the source and Blues at home
    // to Reds in the target, the pairing is crossed: the source's home players go to the target's
    // guests and its guests to the target's home side. When a single name matches, just that side
    // is copied; when none does, nothing changes.
    const bool crossed = !straight && (sourceHome == targetGuest || sourceGuest == targetHome);
    if (crossed) {
        if (sourceHome == targetGuest)
            copyPlayerMembers(source->homePlayers(), target->guestPlayers(), command);
        if (sourceGuest == targetHome)
            copyPlayerMembers(source->guestPlayers(), target->homePlayers(), command);
    } else {
        if (sourceHome == targetHome)
            copyPlayerMembers(source->homePlayers(), target->homePlayers(), command);
        if (sourceGuest == targetGuest)
            copyPlayerMembers(source->guestPlayers(), target->guestPlayers(), command);
    }
}

void SportsField::copyPlayerMembers(const QList<std::shared_ptr<SportPlayer>> &sources,
                                    const QList<std::shared_ptr<SportPlayer>> &targets, const CommandPtr &command)
{
    // The changes mark the rosters of the page they were made on.
    const auto sync = std::dynamic_pointer_cast<SyncPlayersCommand>(command);
    const PagePtr page = sync ? sync->page() : nullptr;
    // Players are paired by list place: with 11 sources and 7 targets the first 7 are changed, and
    // the remaining sources have no counterpart.
    const int count = qMin(sources.size(), targets.size());
    for (int i = 0; i < count; ++i) {
        const auto &from = sources.at(i);
        const auto &to = targets.at(i);
        if (!from || !to)
            continue;
        CommandPtr change = to->substitute(from->uuid(), from->number(), page);
        if (command)
            command->append(change);
    }
}

// Makes the team agree with what is on `page`. Players and ball no longer there are dropped; if no
// player remains, the loose players of the page may be adopted instead. True means that the team
// changed.
bool SportsField::repointTeam(const PagePtr &page)
{
    if (!page)
        return false;
    const auto onPage = [&page](const ShapePtr &shape) { return shape && page->findShape(shape.get()); };
    QList<std::shared_ptr<SportPlayer>> players;
    for (const auto &player : qAsConst(m_players)) {
        if (onPage(player))
            players.append(player);
    }
    std::shared_ptr<SportBall> ball = onPage(m_ball) ? m_ball : nullptr;
    const bool stale = players.size() != m_players.size() || ball != m_ball;
    bool adopted = false;
    if (players.isEmpty()) {
        int fields = 0;
        QList<std::shared_ptr<SportPlayer>> loose;
        std::shared_ptr<SportBall> looseBall;
        for (const ShapePtr &shape : page->shapes()) {
            if (std::dynamic_pointer_cast<SportsField>(shape))
                ++fields;
            else if (auto player = std::dynamic_pointer_cast<SportPlayer>(shape))
                loose.append(player);
            else if (auto found = std::dynamic_pointer_cast<SportBall>(shape); found && !looseBall)
                looseBall = found;
        }
        // Adoption needs exactly one field, as with two there is no telling whose players they
        // are. They join in page order, which applyTeamLooks() then reads as guests first, keeper
        // first.
        if (fields == 1 && !loose.isEmpty()) {
            players = loose;
            if (!ball)
                ball = looseBall;
            adopted = true;
        }
    }
    if (!stale && !adopted)
        return false;
    disconnectTeam();
    m_players = players;
    m_ball = ball;
    connectPositionSignals();
    if (adopted) {
        applyTeamLooks();
        // The adopted shapes are new to this team, so the animation starts over from where they
        // stand.
        resetAnimationFrames();
        return true;
    }
    // Key frames keep only the shapes that are still in the team.
    const QList<ShapePtr> team = teamShapes();
    for (AnimationFrame &frame : m_frames) {
        frame.positions.removeIf([&team](const ShapePtr &shape) { return !team.contains(shape); });
    }
    return true;
}

namespace {
// The object exists for its constructor, which registers the maker during static initialisation.
// The string is the one typeName() returns, and the two must stay equal. The default sport lasts
// until load() sets the stored one.
[[maybe_unused]] const ShapeFactory::Registration sportsFieldRegistration(QStringLiteral("sportsField"), [](QObject *p) -> ShapePtr {
    return std::make_shared<SportsField>(SportConfig::kDefaultSport, p);
});
} // namespace
