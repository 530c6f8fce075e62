// Players kept in step between pages: the pairing of teams by name, the
// undo of a synchronisation with the rosters' bench marks, the lesson written
// afterwards, the pages a sync source names, a field whose references were
// lost, and a substitution on a sync source as one undo step with the
// synchronised page.

#include "tests/canvas/PointerFixture.h"

#include "document/Command.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/GridRosterSupport.h"
#include "sports/SportBall.h"
#include "sports/SportGridSupport.h"
#include "sports/SportPlayer.h"
#include "sports/SportSubstitutePlayers.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A sport is a plain index into the table of sports; 8 gives 11 players a side, so 22 players and
// a ball on each field.
constexpr int kSoccer = 8;
constexpr int kHandball = 5; // 7 players a team

// The name counts from 1 but the number from 100, so index 3 is "Lion 4" with number 103. The
// expected values below rely on that offset.
QVector<GroupMember> makeMembers(const QString &prefix, int count)
{
    QVector<GroupMember> members;
    for (int i = 0; i < count; ++i) {
        GroupMember member = GroupMember::fromName(QStringLiteral("%1 %2").arg(prefix).arg(i + 1));
        // Every member gets a random id, so two members with the same number, such as the first
        // Lion and the first Bear, still differ.
        member.id = QUuid::createUuid();
        member.number = 100 + i;
        members << member;
    }
    return members;
}

/// What a player stands for.
struct Member
{
    QUuid id;
    int number = 0;
    // Both parts must agree: a sync that carried over the id but left the old shirt number would
    // count as a difference.
    bool operator==(const Member &other) const { return id == other.id && number == other.number; }
};

// QCOMPARE finds this overload by argument-dependent lookup and prints its text when two members
// differ. The string comes from QTest::toString, as Qt Test frees it with delete[].
char *toString(const Member &member)
{
    return QTest::toString(QStringLiteral("%1 #%2").arg(member.id.toString(QUuid::WithoutBraces)).arg(member.number));
}

Member memberOf(const std::shared_ptr<SportPlayer> &player)
{
    return {player->uuid(), player->number()};
}

// The order of the players is kept, so two results can be compared place by place.
QList<Member> membersOf(const QList<std::shared_ptr<SportPlayer>> &players)
{
    QList<Member> members;
    for (const auto &player : players)
        members << memberOf(player);
    return members;
}

/// A lesson of two pages on one canvas, each with a sports field and its
/// players; the canvas shows the first page.
struct TwoPages
{
    // Needs the groups in groupList() beforehand if players are to stand for members, because the
    // players are created here. fieldOn() leaves the canvas on the page it filled, so the last
    // step turns back to the first page.
    TwoPages(int sourceSport, const QString &sourceHome, const QString &sourceGuest, int targetSport,
             const QString &targetHome, const QString &targetGuest)
    {
        f.document.insertPage(1, second);
        source = fieldOn(f.page, sourceSport, sourceHome, sourceGuest);
        target = fieldOn(second, targetSport, targetHome, targetGuest);
        f.canvas.setPage(f.page);
    }

    // Builds the field with the canvas showing its page and leaves it showing. Team names are
    // taken as given; a name that matches a group ties that side to the group's members.
    std::shared_ptr<SportsField> fieldOn(const PagePtr &page, int sport, const QString &home, const QString &guest)
    {
        f.canvas.setPage(page);
        GameSettings settings;
        settings.sport = sport;
        settings.homeTeamName = home;
        settings.guestTeamName = guest;
        auto field = std::make_shared<SportsField>(settings, &f.canvas);
        field->setCenter(QPointF(400, 500));
        field->setSize(QSizeF(600, 900));
        page->addShape(field);
        field->createPlayers(true);
        return field;
    }

    /// A roster table of the team of that name on the page, beside the field.
    std::shared_ptr<Grid> roster(const PagePtr &page, const QString &title, bool guest)
    {
        // indexOf gives -1 for a title that is no group, and the roster is then built from the
        // side alone, without members.
        const int group = groupList().groupNames().indexOf(title);
        auto *model = group >= 0 ? new SportTeamRoster(groupList().members(group), guest) : new SportTeamRoster(guest);
        auto grid = std::make_shared<Grid>(model, &f.canvas);
        grid->setRosterSupport(SportGridSupport::shared());
        // The model was made with a plain new; as a child of the grid it is deleted with the grid.
        model->setParent(grid.get());
        grid->setTitle(title);
        // The field spans x from 100 to 700, the home roster 800 to 1070 and the guest roster 1200
        // to 1470, so a point on a player never falls on a table.
        grid->setBoundingRect(QRectF(guest ? 1200 : 800, 0, 270, 700));
        grid->updateContentHeight();
        page->addShape(grid);
        // Marks the rows against the players standing on the page, so the field must have its
        // players by now. With 15 members and 11 players, rows 11 to 14 end up on the bench.
        grid->markSubstitutes(page.get());
        return grid;
    }

    // Members are destroyed in reverse order, so the field pointers and the second page let go
    // before the fixture with the canvas the fields were built on.
    PointerFixture f;
    PagePtr second = std::make_shared<Page>();
    std::shared_ptr<SportsField> source;
    std::shared_ptr<SportsField> target;
};

// Gives null for a grid with another kind of model; the grids passed here come from
// TwoPages::roster().
SportTeamRoster *rosterOf(const std::shared_ptr<Grid> &grid)
{
    return qobject_cast<SportTeamRoster *>(grid->tableModel());
}

/// The rows of the roster on the bench.
QList<int> bench(const std::shared_ptr<Grid> &grid)
{
    // Rows are collected from the top down, so results can be compared with ascending literal
    // lists.
    QList<int> rows;
    SportTeamRoster *roster = rosterOf(grid);
    for (int row = 0; row < roster->rowCount(); ++row) {
        if (roster->isSubstitute(row))
            rows << row;
    }
    return rows;
}

// Looks each shape up by address, so an equal copy on the page does not count. A field without a
// team gives true, which is why callers that care also check the number of players.
bool onItsPage(const std::shared_ptr<SportsField> &field, const PagePtr &page)
{
    for (const ShapePtr &shape : field->teamShapes()) {
        if (!page->findShape(shape.get()))
            return false;
    }
    return true;
}

} // namespace

// Each test builds its own TwoPages, changes players on the source field and checks the target
// field after a sync. The group list is shared by the whole process and is the one state that has
// to be reset in between.
class TestPlayerSync : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and every data row. Without it, groups added by
    // one test would tie the teams of the next to members.
    void cleanup() { groupList() = GroupList(); }

    void teamsArePairedByName_data();
    void teamsArePairedByName();
    void undoRestoresMembersAndBenchMarks();
    void aLessonWrittenAfterASyncKeepsTheTeam();
    void syncTargetsThatNameNoPageAreSkipped();
    void aFieldThatLostItsTeamTakesThePagesPlayers();
    void substitutionOnASyncSourceIsOneStep();
};

void TestPlayerSync::teamsArePairedByName_data()
{
    QTest::addColumn<int>("sourceSport");
    QTest::addColumn<QString>("sourceHome");
    QTest::addColumn<QString>("sourceGuest");
    QTest::addColumn<int>("targetSport");
    QTest::addColumn<QString>("targetHome");
    QTest::addColumn<QString>("targetGuest");
    // The source side each target side takes its members from ("" untouched).
    QTest::addColumn<QString>("homeFrom");
    // An empty string means that side must keep the members it had.
    QTest::addColumn<QString>("guestFrom");

    QTest::newRow("same names") << kSoccer << "A" << "B" << kSoccer << "A" << "B" << "home" << "guest";
    // The name decides, not the side: target home "B" takes the source guests, and they become
    // home players there.
    QTest::newRow("crossed names") << kSoccer << "A" << "B" << kSoccer << "B" << "A" << "guest" << "home";
    QTest::newRow("only the home names match") << kSoccer << "A" << "B" << kSoccer << "A" << "C" << "home" << "";
    // Target guest "A" finds its name at the source's home side, while target home "C" finds none
    // and stays as it was.
    QTest::newRow("only one name crossed") << kSoccer << "A" << "B" << kSoccer << "C" << "A" << "" << "home";
    QTest::newRow("no name in common") << kSoccer << "A" << "B" << kSoccer << "C" << "D" << "" << "";
    // With "A" on both sides each name fits twice; the same side wins, so home takes home and
    // guest takes guest.
    QTest::newRow("one name on both sides") << kSoccer << "A" << "A" << kSoccer << "A" << "A" << "home" << "guest";
    // Only the first seven of the eleven source players find a counterpart.
    QTest::newRow("11 onto 7 players") << kSoccer << "A" << "B" << kHandball << "A" << "B" << "home" << "guest";
    // The first seven targets change and players 7 to 10 of each side keep their old members.
    QTest::newRow("7 onto 11 players") << kHandball << "A" << "B" << kSoccer << "A" << "B" << "home" << "guest";
}

void TestPlayerSync::teamsArePairedByName()
{
    QFETCH(int, sourceSport);
    QFETCH(QString, sourceHome);
    QFETCH(QString, sourceGuest);
    QFETCH(int, targetSport);
    QFETCH(QString, targetHome);
    QFETCH(QString, targetGuest);
    QFETCH(QString, homeFrom);
    QFETCH(QString, guestFrom);

    TwoPages pages(sourceSport, sourceHome, sourceGuest, targetSport, targetHome, targetGuest);
    // Every source player stands for a member of its own.
    int n = 0;
    // Fresh ids make a mix-up of two players visible. Soccer uses the numbers 50 to 71 for its 22
    // players, handball 50 to 63 for its 14.
    for (const auto &player : pages.source->players())
        player->setMember(QUuid::createUuid(), 50 + n++);
    // Taken before the sync, these lists are the yardstick both for what must change and for what
    // must stay.
    const QList<ShapePtr> shapesBefore = pages.second->shapes();
    const QList<Member> homeBefore = membersOf(pages.target->homePlayers());
    const QList<Member> guestBefore = membersOf(pages.target->guestPlayers());
    const QList<QPointF> placesBefore = [&] {
        QList<QPointF> places;
        for (const ShapePtr &shape : pages.target->teamShapes())
            places << shape->boundingRect().center();
        return places;
    }();

    auto group = std::make_shared<Command>();
    // The sync takes effect during this call; the returned command is the means to take it back.
    const CommandPtr sync = SportsField::syncPlayersToPage(pages.f.page, pages.second, group);
    QVERIFY(std::dynamic_pointer_cast<SportsField::SyncPlayersCommand>(sync));
    // The command is added to the group even in the row where no name matches and no player
    // changes.
    QCOMPARE(group->children(), QList<CommandPtr>{sync});

    // Checks one target side against the source side named by from. A failed check inside leaves
    // just the lambda, but Qt Test still records the test as failed.
    const auto expect = [&](const QList<std::shared_ptr<SportPlayer>> &targets, const QList<Member> &before,
                            const QString &from, bool guest) {
        const QList<std::shared_ptr<SportPlayer>> sources = from == QLatin1String("home")    ? pages.source->homePlayers()
                                                            : from == QLatin1String("guest") ? pages.source->guestPlayers()
                                                                                             : QList<std::shared_ptr<SportPlayer>>();
        // For 11 onto 7 and 7 onto 11 this is 7. An empty from gives an empty source list, hence
        // 0, and every target is then compared with its old member.
        const int paired = qMin(sources.size(), targets.size());
        for (int i = 0; i < targets.size(); ++i) {
            const Member wanted = i < paired ? memberOf(sources.at(i)) : before.at(i);
            QVERIFY2(memberOf(targets.at(i)) == wanted, qPrintable(QStringLiteral("%1 player %2").arg(guest ? "guest" : "home").arg(i)));
            // The side belongs to the target's place, so it must hold even when the members came
            // from the other side of the source.
            QCOMPARE(targets.at(i)->isGuest(), guest);
        }
    };
    expect(pages.target->homePlayers(), homeBefore, homeFrom, false);
    expect(pages.target->guestPlayers(), guestBefore, guestFrom, true);
    // The target keeps its own players where they stood: only who they stand for changed.
    QCOMPARE(pages.second->shapes(), shapesBefore);
    QVERIFY(onItsPage(pages.target, pages.second));
    for (int i = 0; i < placesBefore.size(); ++i)
        QCOMPARE(pages.target->teamShapes().at(i)->boundingRect().center(), placesBefore.at(i));

    // The group was not pushed to the document, so the command itself is undone here.
    sync->undo();
    QCOMPARE(membersOf(pages.target->homePlayers()), homeBefore);
    QCOMPARE(membersOf(pages.target->guestPlayers()), guestBefore);
}

void TestPlayerSync::undoRestoresMembersAndBenchMarks()
{
    const QVector<GroupMember> lions = makeMembers(QStringLiteral("Lion"), 15);
    const QVector<GroupMember> bears = makeMembers(QStringLiteral("Bear"), 15);
    // Both groups must exist before TwoPages creates the players, so that player i of a side
    // stands for member i of its group.
    groupList().addGroup(QStringLiteral("Lions"), lions);
    groupList().addGroup(QStringLiteral("Bears"), bears);
    TwoPages pages(kSoccer, QStringLiteral("Lions"), QStringLiteral("Bears"), kSoccer, QStringLiteral("Lions"),
                   QStringLiteral("Bears"));
    auto home = pages.roster(pages.second, QStringLiteral("Lions"), false);
    auto guests = pages.roster(pages.second, QStringLiteral("Bears"), true);
    QCOMPARE(bench(home), (QList<int>{11, 12, 13, 14}));
    // On the source Lion 13 came in for Lion 4, and Bear 12 for the keeper.
    pages.source->homePlayers().at(3)->setMember(lions.at(12).id, lions.at(12).number);
    // Member index 11 takes the place of index 0, so after the sync row 0 should be on the bench
    // and row 11 in play.
    pages.source->guestPlayers().at(0)->setMember(bears.at(11).id, bears.at(11).number);

    auto group = std::make_shared<Command>();
    SportsField::syncPlayersToPage(pages.f.page, pages.second, group);
    // The sync has already been applied; pushing the group puts it in the document's history,
    // which undo() and redo() below work on.
    pages.f.canvas.pushCommand(group);
    QCOMPARE(memberOf(pages.target->homePlayers().at(3)), (Member{lions.at(12).id, 112}));
    // Lion index 12 now plays in place of index 3, so row 12 leaves the bench and row 3 joins it.
    // The marks follow although the roster was not part of the call.
    QCOMPARE(bench(home), (QList<int>{3, 11, 13, 14}));
    QCOMPARE(bench(guests), (QList<int>{0, 12, 13, 14}));

    pages.f.document.undo();
    // Back to the target's own member, index 3 with number 103, rather than to the source's.
    QCOMPARE(memberOf(pages.target->homePlayers().at(3)), (Member{lions.at(3).id, 103}));
    QCOMPARE(memberOf(pages.target->guestPlayers().at(0)), (Member{bears.at(0).id, 100}));
    QCOMPARE(bench(home), (QList<int>{11, 12, 13, 14}));
    QCOMPARE(bench(guests), (QList<int>{11, 12, 13, 14}));
    pages.f.document.redo();
    // Redo has to bring back the members and the bench marks together.
    QCOMPARE(memberOf(pages.target->guestPlayers().at(0)), (Member{bears.at(11).id, 111}));
    QCOMPARE(bench(guests), (QList<int>{0, 12, 13, 14}));
}

void TestPlayerSync::aLessonWrittenAfterASyncKeepsTheTeam()
{
    const QVector<GroupMember> lions = makeMembers(QStringLiteral("Lion"), 12);
    // There is no group named Bears, so only the home side has members to compare after loading.
    groupList().addGroup(QStringLiteral("Lions"), lions);
    TwoPages pages(kSoccer, QStringLiteral("Lions"), QStringLiteral("Bears"), kSoccer, QStringLiteral("Lions"),
                   QStringLiteral("Bears"));
    pages.source->homePlayers().at(5)->setMember(lions.at(11).id, lions.at(11).number);
    // Without a group the sync is applied directly and leaves no command to undo.
    SportsField::syncPlayersToPage(pages.f.page, pages.second, nullptr);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("synced.klp"));
    QString error;
    QVERIFY2(pages.f.document.save(path, QPixmap(), &error), qPrintable(error));
    Document reopened;
    QVERIFY2(reopened.load(path, &error), qPrintable(error));
    // Source and target page are held to the same values, as the sync made their home teams equal.
    for (int index : {0, 1}) {
        const PagePtr page = reopened.pageAt(index);
        std::shared_ptr<SportsField> field;
        for (const ShapePtr &shape : page->shapes()) {
            // The assignment is intended: field stays null when no shape of the page is a sports
            // field, and the check below then fails.
            if ((field = std::dynamic_pointer_cast<SportsField>(shape)))
                break;
        }
        QVERIFY(field);
        // Every reference named a shape of the page: the whole team and the ball are back.
        QCOMPARE(field->players().size(), 22);
        QVERIFY(field->ball());
        QVERIFY(onItsPage(field, page));
        // And each player stands for its member, on its side.
        QCOMPARE(memberOf(field->homePlayers().at(5)), (Member{lions.at(11).id, 111}));
        QCOMPARE(memberOf(field->homePlayers().at(0)), (Member{lions.at(0).id, 100}));
        QVERIFY(field->guestPlayers().at(0)->isGuest());
        QVERIFY(!field->homePlayers().at(0)->isGuest());
    }
}

void TestPlayerSync::syncTargetsThatNameNoPageAreSkipped()
{
    TwoPages pages(kSoccer, QStringLiteral("A"), QStringLiteral("B"), kSoccer, QStringLiteral("A"), QStringLiteral("B"));
    const auto player = pages.source->homePlayers().at(2);
    player->setMember(QUuid::createUuid(), 77);
    auto group = std::make_shared<Command>();
    // Not a sync source yet: nothing.
    SportsField::syncPlayersToSyncTargets(pages.f.page, &pages.f.document, group);
    QVERIFY(group->children().isEmpty());

    // Of the three target ids only the middle one names a page, so exactly one command must come
    // out and the unknown ids on either side of it must not stop the loop.
    pages.f.page->setSyncSource(true, {QUuid::createUuid(), pages.second->id(), QUuid::createUuid()});
    SportsField::syncPlayersToSyncTargets(pages.f.page, &pages.f.document, group);
    QCOMPARE(group->children().size(), 1);
    QCOMPARE(std::static_pointer_cast<SportsField::SyncPlayersCommand>(group->children().first())->page(), pages.second);
    QCOMPARE(memberOf(pages.target->homePlayers().at(2)), memberOf(player));
    // Without a document nothing is synchronised.
    auto none = std::make_shared<Command>();
    // The page is a sync source by now, so the missing document is the sole reason for nothing to
    // happen.
    SportsField::syncPlayersToSyncTargets(pages.f.page, nullptr, none);
    QVERIFY(none->children().isEmpty());
}

void TestPlayerSync::aFieldThatLostItsTeamTakesThePagesPlayers()
{
    TwoPages pages(kSoccer, QStringLiteral("A"), QStringLiteral("B"), kSoccer, QStringLiteral("A"), QStringLiteral("B"));
    // The shapes stay on the page throughout; this list records them in field order, to compare
    // with after the mending.
    const QList<ShapePtr> team = pages.target->teamShapes();
    // A lesson written by an earlier Synchronize: the field names none of the
    // players that stand on its page.
    QJsonObject json;
    // The field's own saved form is the starting point, so just the references and the key frames
    // differ from a normal lesson.
    pages.target->save(json, nullptr);
    QJsonArray refs;
    // 23 entries are the 22 players and the ball; -1 refers to no shape.
    for (int i = 0; i < 23; ++i)
        refs.append(-1);
    json.insert(QStringLiteral("shapeRefs"), refs);
    json.insert(QStringLiteral("animationFrames"), QJsonArray());
    pages.target->load(json, nullptr);
    // Loading reads the numbers and this step turns them into shapes; with nothing but -1 the
    // field ends up without players.
    pages.target->resolveReferences(pages.target, pages.second.get(), nullptr);
    QVERIFY(pages.target->players().isEmpty());
    // ... and its copies all stood in the home team.
    for (const ShapePtr &shape : team) {
        if (auto player = std::dynamic_pointer_cast<SportPlayer>(shape))
            player->setGuest(false);
    }

    const auto keeper = pages.source->guestPlayers().at(0);
    keeper->setMember(QUuid::createUuid(), 42);
    SportsField::syncPlayersToPage(pages.f.page, pages.second, nullptr);
    // Same shapes in the same order as before. The guest flags were all cleared, so the split into
    // sides cannot have come from them.
    QCOMPARE(pages.target->teamShapes(), team);
    QVERIFY(pages.target->guestPlayers().at(0)->isGuest());
    QCOMPARE(memberOf(pages.target->guestPlayers().at(0)), memberOf(keeper));
    // The start formation holds the team it took.
    QCOMPARE(pages.target->animationFrames().size(), 1);
    // One position for each of the 22 players and the ball, although the loaded field had no key
    // frames.
    QCOMPARE(pages.target->animationFrames().first().positions.size(), 23);

    // A player taken off the page without the field knowing: the next sync
    // drops it from the team and from the key frames.
    const ShapePtr gone = team.at(5);
    pages.second->removeShape(gone);
    SportsField::syncPlayersToPage(pages.f.page, pages.second, nullptr);
    QVERIFY(!pages.target->teamShapes().contains(gone));
    QCOMPARE(pages.target->players().size(), 21);
    QVERIFY(onItsPage(pages.target, pages.second));
    QVERIFY(!pages.target->animationFrames().first().positions.contains(gone));
    // The return value tells whether anything had to change; after the sync has mended the team it
    // must be false.
    QVERIFY(!pages.target->repointTeam(pages.second)); // nothing left to mend
}

void TestPlayerSync::substitutionOnASyncSourceIsOneStep()
{
    const QVector<GroupMember> lions = makeMembers(QStringLiteral("Lion"), 15);
    groupList().addGroup(QStringLiteral("Lions"), lions);
    TwoPages pages(kSoccer, QStringLiteral("Lions"), QStringLiteral("Bears"), kSoccer, QStringLiteral("Lions"),
                   QStringLiteral("Bears"));
    auto sourceRoster = pages.roster(pages.f.page, QStringLiteral("Lions"), false);
    auto targetRoster = pages.roster(pages.second, QStringLiteral("Lions"), false);
    // From here a substitution on the first page also has to reach the second.
    pages.f.page->setSyncSource(true, {pages.second->id()});
    const auto player = pages.source->homePlayers().at(3);
    const auto copy = pages.target->homePlayers().at(3);
    const QList<int> benchBefore{11, 12, 13, 14};

    // Lion 14 dragged from the bench onto Lion 4.
    GridRosterSupport *support = sourceRoster->rosterSupport();
    QVERIFY(support);
    // Row 13 is Lion 14, a bench row since 11 to 14 are marked. The cast checks that the roster
    // hands out the substitution tool.
    auto tool = std::dynamic_pointer_cast<SportSubstitutePlayers>(support->substituteTool(*sourceRoster, 13));
    QVERIFY(tool);
    const int history = pages.f.document.historySize();
    // The point decides which player is replaced, so it must lie on Lion 4.
    tool->addPoint(player->boundingRect().center(), 1);
    tool->finish(tool);
    // Two players on two pages and two rosters change, but the history may grow by one step only.
    QCOMPARE(pages.f.document.historySize(), history + 1);
    const Member in{lions.at(13).id, 113};
    QCOMPARE(memberOf(player), in);
    QCOMPARE(memberOf(copy), in);
    // Row 13 now plays and row 3 sits on the bench, on both pages alike.
    for (const auto &roster : {sourceRoster, targetRoster})
        QCOMPARE(bench(roster), (QList<int>{3, 11, 12, 14}));

    // Undone while the synchronised page shows: both pages and both rosters go back.
    pages.f.canvas.setPage(pages.second);
    pages.f.document.undo();
    // Lion 4, index 3 with number 103, is the member both players stood for at the start.
    const Member out{lions.at(3).id, 103};
    QCOMPARE(memberOf(player), out);
    QCOMPARE(memberOf(copy), out);
    QCOMPARE(bench(sourceRoster), benchBefore);
    QCOMPARE(bench(targetRoster), benchBefore);

    // Redo replays the synchronisation with it.
    pages.f.document.redo();
    QCOMPARE(memberOf(player), in);
    QCOMPARE(memberOf(copy), in);
    QCOMPARE(bench(sourceRoster), (QList<int>{3, 11, 12, 14}));
    QCOMPARE(bench(targetRoster), (QList<int>{3, 11, 12, 14}));
}

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestPlayerSync)
#include "TestPlayerSync.moc"
