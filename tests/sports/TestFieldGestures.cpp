// A sports field and its players under the canvas's own gestures: the key
// frame that a player dropped on a roster table, or swapped with another,
// leaves behind holds where each player ends; a hold on the grass of the
// pinned field opens no menu and leaves nothing on the board; a player
// dragged by touch or with the mouse lands, and is recorded, where it is let
// go.

#include "tests/canvas/PointerFixture.h"

#include "app/EducationEdition.h"
#include "canvas/GestureRecognizer.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "mainwindow/LessonCanvasServices.h"
#include "shapes/structured/Grid.h"
#include "sports/SportGridSupport.h"
#include "sports/SportPlayer.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"
#include "ui/Menu.h"

#include <QtTest>

namespace {

constexpr int kSoccer = 8;

/// The sport edition: roster tables take dropped players.
class SportEdition : public EducationEdition
{
public:
    bool hasSport() const override { return true; }
};

QVector<GroupMember> makeMembers(const QString &prefix, int count)
{
    QVector<GroupMember> members;
    for (int i = 0; i < count; ++i) {
        GroupMember member = GroupMember::fromName(QStringLiteral("%1 %2").arg(prefix).arg(i + 1));
        member.id = QUuid::createUuid();
        member.number = 100 + i;
        members << member;
    }
    return members;
}

QPointF centreOf(const ShapePtr &shape)
{
    return shape->boundingRect().center();
}

/// A soccer field of the Lions (13 members: 11 play, 2 on the bench) against
/// the Bears, with both roster tables right of it, all rows in view.
struct Match
{
    Match()
    {
        f.canvas.resize(1400, 1200);
        groupList().addGroup(QStringLiteral("Lions"), makeMembers(QStringLiteral("Lion"), 13));
        groupList().addGroup(QStringLiteral("Bears"), makeMembers(QStringLiteral("Bear"), 15));
        GameSettings settings;
        settings.sport = kSoccer;
        settings.homeTeamName = QStringLiteral("Lions");
        settings.guestTeamName = QStringLiteral("Bears");
        field = std::make_shared<SportsField>(settings, &f.canvas);
        field->setCenter(QPointF(300, 420));
        field->setSize(QSizeF(500, 760));
        f.page->addShape(field);
        field->createPlayers(true);
        home = roster(QStringLiteral("Lions"), false, 600);
        guests = roster(QStringLiteral("Bears"), true, 1000);
    }

    std::shared_ptr<Grid> roster(const QString &name, bool guest, double left)
    {
        auto *model = new SportTeamRoster(groupList().members(groupList().groupNames().indexOf(name)), guest);
        auto grid = std::make_shared<Grid>(model, &f.canvas);
        grid->setRosterSupport(SportGridSupport::shared());
        model->setParent(grid.get());
        grid->setTitle(name);
        grid->setBoundingRect(QRectF(left, 20, 270, 1150));
        grid->updateContentHeight();
        f.page->addShape(grid);
        grid->markSubstitutes(f.page.get());
        return grid;
    }

    /// A one-finger drag in 20 steps that brings the centre of what it
    /// drags onto `to`.
    void drag(QPointF from, QPointF to) { f.dragBy(false, from, to, QLineF(from, to).length() / 20, 16); }

    /// The middle of a roster row, where a finger lands on it; null when
    /// the row is not in view.
    static QPointF rowCentre(const std::shared_ptr<Grid> &grid, int row)
    {
        const QRectF r = grid->boundingRect();
        double first = -1;
        double last = -1;
        for (double y = r.top(); y < r.bottom(); y += 1) {
            if (grid->rowAt(QPointF(r.center().x(), y)) == row) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return first < 0 ? QPointF() : QPointF(r.center().x(), (first + last) / 2);
    }

    /// The roster row of the member a player stands for.
    static int rowOf(const std::shared_ptr<Grid> &grid, const std::shared_ptr<SportPlayer> &player)
    {
        return qobject_cast<SportTeamRoster *>(grid->tableModel())->indexOf(player->uuid(), player->number());
    }

    PointerFixture f;
    std::shared_ptr<SportsField> field;
    std::shared_ptr<Grid> home;
    std::shared_ptr<Grid> guests;
};

/// A field pinned under its players, as the lesson window leaves it, with
/// the window's own hold menus.
struct PinnedField
{
    PinnedField()
    {
        f.canvas.setServices(&LessonCanvasServices::instance());
        field = std::make_shared<SportsField>(kSoccer, &f.canvas);
        field->setCenter(QPointF(500, 400));
        field->setSize(QSizeF(1000, 800));
        f.page->addShape(field);
        field->createPlayers(true);
        field->setPinned(true);
    }

    /// A finger held still for `ms` on the canvas's clock.
    void holdFor(qint64 ms)
    {
        const qint64 end = f.clock.now() + ms;
        while (f.clock.now() < end) {
            f.clock.set(qMin(end, f.clock.now() + 10));
            f.canvas.gestureRecognizer()->holdTimerTick();
        }
    }

    /// Grass at least 60 px clear of every player and the ball, searched from
    /// `from` along its row and then downwards.
    QPointF grassFrom(QPointF from) const
    {
        for (double y = from.y(); y < 800; y += 10) {
            for (double x = from.x(); x < 1000; x += 10) {
                bool clear = true;
                for (const ShapePtr &shape : field->teamShapes())
                    clear = clear && !shape->boundingRect().adjusted(-60, -60, 60, 60).contains(QPointF(x, y));
                if (clear)
                    return QPointF(x, y);
            }
        }
        return QPointF();
    }

    /// Menus shown anywhere.
    static int shownMenus()
    {
        int shown = 0;
        for (QWidget *widget : QApplication::allWidgets())
            shown += qobject_cast<Menu *>(widget) && widget->isVisible() ? 1 : 0;
        return shown;
    }

    PointerFixture f;
    std::shared_ptr<SportsField> field;
};

/// What the finger does with home player 3 (or onto it).
enum class Gesture { OntoMatesRow, OntoBenchRow, OntoOtherTeamsRoster, OntoRosterHeader, MatesRowOntoPlayer };

} // namespace

Q_DECLARE_METATYPE(Gesture)

class TestFieldGestures : public QObject
{
    Q_OBJECT

private slots:
    void init() { Grid::setEdition(&m_edition); }
    void cleanup()
    {
        Grid::setEdition(nullptr);
        groupList() = GroupList();
    }

    void keyFrameHoldsWhereEachPlayerEnds_data();
    void keyFrameHoldsWhereEachPlayerEnds();
    void holdOnTheGrassOpensNoMenu_data();
    void holdOnTheGrassOpensNoMenu();
    void draggedPlayerLandsWhereLetGo_data();
    void draggedPlayerLandsWhereLetGo();

private:
    SportEdition m_edition;
};

void TestFieldGestures::keyFrameHoldsWhereEachPlayerEnds_data()
{
    QTest::addColumn<Gesture>("gesture");
    // Whether home players 3 and 5 change places (else 3 goes back home).
    QTest::addColumn<bool>("swap");

    QTest::newRow("player dropped on a team mate's row") << Gesture::OntoMatesRow << true;
    QTest::newRow("player dropped on a bench row") << Gesture::OntoBenchRow << false;
    QTest::newRow("player dropped on the other team's roster") << Gesture::OntoOtherTeamsRoster << false;
    QTest::newRow("player dropped on the roster's header") << Gesture::OntoRosterHeader << false;
    QTest::newRow("team mate's row dragged onto the player") << Gesture::MatesRowOntoPlayer << true;
}

void TestFieldGestures::keyFrameHoldsWhereEachPlayerEnds()
{
    QFETCH(Gesture, gesture);
    QFETCH(bool, swap);

    Match match;
    const auto player = match.field->homePlayers().at(3);
    const auto mate = match.field->homePlayers().at(5);
    const QPointF playerHome = centreOf(player);
    const QPointF mateHome = centreOf(mate);
    // The time line shows 3, where no key frame is yet.
    constexpr double kTime = 3;
    match.field->setAnimationTime(kTime);
    QVERIFY(!match.field->animationFrames().contains(kTime));

    // Where the finger takes the player, or where it starts.
    const QRectF table = match.home->boundingRect();
    QPointF point;
    switch (gesture) {
    case Gesture::OntoMatesRow:
    case Gesture::MatesRowOntoPlayer:
        point = Match::rowCentre(match.home, Match::rowOf(match.home, mate));
        break;
    case Gesture::OntoBenchRow:
        QVERIFY(qobject_cast<SportTeamRoster *>(match.home->tableModel())->isSubstitute(11));
        point = Match::rowCentre(match.home, 11);
        break;
    case Gesture::OntoOtherTeamsRoster:
        point = Match::rowCentre(match.guests, 3);
        break;
    case Gesture::OntoRosterHeader:
        point = QPointF(table.center().x(), table.top() + 8);
        QVERIFY(table.contains(point));
        QCOMPARE(match.home->rowAt(point), -1);
        break;
    }
    QVERIFY(!point.isNull());
    if (gesture == Gesture::MatesRowOntoPlayer)
        match.drag(point, playerHome);
    else
        match.drag(playerHome, point);

    // Where the gesture left them: never over a table.
    if (gesture == Gesture::OntoBenchRow)
        QCOMPARE(player->number(), 111); // the benched member came on
    QCOMPARE(centreOf(player), swap ? mateHome : playerHome);
    QCOMPARE(centreOf(mate), swap ? playerHome : mateHome);

    // The key frame at the shown time holds each moved player's end.
    const AnimationFrame frame = match.field->animationFrames().value(kTime);
    QCOMPARE(frame.positions.value(player, QPointF(-1, -1)), centreOf(player));
    if (swap)
        QCOMPARE(frame.positions.value(mate, QPointF(-1, -1)), centreOf(mate));

    // Replaying the formation to that moment moves nobody.
    QMap<ShapePtr, QPointF> ends;
    for (const ShapePtr &shape : match.field->teamShapes())
        ends.insert(shape, centreOf(shape));
    match.field->showAnimationAt(kTime);
    for (const ShapePtr &shape : match.field->teamShapes())
        QCOMPARE(centreOf(shape), ends.value(shape));
}

void TestFieldGestures::holdOnTheGrassOpensNoMenu_data()
{
    // Where the search for clear grass starts.
    QTest::addColumn<QPointF>("from");
    QTest::newRow("grass between the players") << QPointF(400, 250);
    QTest::newRow("grass by the field's corner") << QPointF(15, 15);
}

void TestFieldGestures::holdOnTheGrassOpensNoMenu()
{
    QFETCH(QPointF, from);
    PinnedField scene;
    const QPointF at = scene.grassFrom(from);
    QVERIFY(!at.isNull());
    QCOMPARE(scene.f.canvas.shapeAt(at, true), ShapePtr(scene.field));
    const QList<ShapePtr> order = scene.f.page->shapes();

    scene.f.press(1, at);
    scene.holdFor(700);
    scene.f.release(1, at);
    // No menu opens: it would have nothing in it, and its empty panel
    // stayed on the board as a dot. The field stays pinned under its
    // players, unselected.
    QVERIFY(!scene.f.canvas.openMenu());
    QCOMPARE(PinnedField::shownMenus(), 0);
    QVERIFY(scene.f.canvas.selectedShapes().isEmpty());
    QCOMPARE(scene.f.page->shapes(), order);
    QVERIFY(scene.field->isPinned());

    // A drag on the grass leaves the field where it is.
    const QRectF place = scene.field->boundingRect();
    scene.f.clock.advance(1000);
    scene.f.drag(at, at + QPointF(120, 80));
    QCOMPARE(scene.field->boundingRect(), place);
    QCOMPARE(PinnedField::shownMenus(), 0);
}

void TestFieldGestures::draggedPlayerLandsWhereLetGo_data()
{
    QTest::addColumn<bool>("withMouse");
    QTest::addColumn<double>("stepPx");
    // The time the animation's time line shows.
    QTest::addColumn<double>("time");

    QTest::newRow("mouse, 1 px moves, start formation") << true << 1.0 << 0.0;
    QTest::newRow("mouse, 8 px moves, key frame at 3") << true << 8.0 << 3.0;
    QTest::newRow("mouse, 19 px moves, key frame at 3") << true << 19.0 << 3.0;
    QTest::newRow("touch, 20 px moves, key frame at 3") << false << 20.0 << 3.0;
}

void TestFieldGestures::draggedPlayerLandsWhereLetGo()
{
    QFETCH(bool, withMouse);
    QFETCH(double, stepPx);
    QFETCH(double, time);
    Match match;
    const auto player = match.field->homePlayers().at(3);
    const QPointF start = centreOf(player);
    match.field->setAnimationTime(time);

    // Taken by the rim of its disc, let go 130 px away.
    const QPointF from = start + QPointF(-12, 9);
    const QPointF way(-70, -110);
    match.f.dragBy(withMouse, from, from + way, stepPx);

    // It stands where it was let go, and the formation holds that place.
    QCOMPARE(centreOf(player), start + way);
    QCOMPARE(match.field->animationFrames().value(time).positions.value(player, QPointF(-1, -1)), start + way);
    if (time > 0) {
        match.field->showAnimationAt(0);
        QCOMPARE(centreOf(player), start);
    }
    match.field->showAnimationAt(time);
    QCOMPARE(centreOf(player), start + way);
}

QTEST_MAIN(TestFieldGestures)
#include "TestFieldGestures.moc"
