/*
 * Checks a sports field shape on a canvas page, with the two teams and the ball it creates,
 * through placement, settings, key frame animation, control buttons, painting and saved lessons.
 * Most cases start from a small scene whose field is sized and put on its page before the teams
 * are made, so the field is the page's first shape and the players and the ball follow it. The
 * lesson cases write a package to a shared temporary directory, open its entries directly, alter
 * them where needed and compare what a reload and a new save give back. Two pieces of state
 * outlive a single case, the group list and the field's settings runner, and both are reset after
 * each test function or data row.
 */
#include "tests/canvas/PointerFixture.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/PictureDecoding.h"
#include "document/ToolOwner.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "mainwindow/CommandBarButton.h"
#include "shapes/ink/Scribble.h"
#include "sports/ColorListPicker.h"
#include "sports/SportBall.h"
#include "sports/SportConfigDialog.h"
#include "sports/SportConfig.h"
#include "sports/SportPlayer.h"
#include "sports/SportsField.h"
#include "tests/PackageSurgery.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWidget>
#include <QLabel>
#include <QPainter>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

/// A canvas page holding a field of `sport` at 800 x 1200 around (400, 600)
/// with its players and ball.
struct FieldScene
{
    // The order matters: start positions are worked out from the field's centre and size, and the
    // team shapes go to the page the field stands on. Creating the players first would place them
    // by another geometry. Since the field is added before them, it stays at index 0 of the page,
    // which the saving tests rely on.
    explicit FieldScene(int sport = 8)
    {
        field = std::make_shared<SportsField>(sport, &f.canvas);
        field->setCenter(QPointF(400, 600));
        field->setSize(QSizeF(800, 1200));
        f.page->addShape(field);
        made = field->createPlayers(true);
    }
    // Declared first and so destroyed last: the shape references below are released while the
    // canvas and the page still exist.
    PointerFixture f;
    std::shared_ptr<SportsField> field;
    QList<ShapePtr> made;
};

QPointF centreOf(const ShapePtr &shape)
{
    return shape->boundingRect().center();
}

// The 8 x 8 size is part of the contract: the reload test compares picture sizes with it, and the
// undo test samples the pixel at (4, 4).
QPixmap solid(QColor color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return pixmap;
}

/// The entry that the first shape of page `page` names under `key`.
QString shapeEntry(const QString &package, int page, const QString &key)
{
    // A missing entry, page, shape or key does not fail here. Qt's JSON classes hand back
    // undefined values all the way down, so the result is then an empty string and the caller has
    // to check it.
    const QJsonObject lesson =
        QJsonDocument::fromJson(PackageSurgery::entryBytes(package, QStringLiteral("drawing.json"))).object();
    return lesson.value(QStringLiteral("pages")).toArray().at(page).toObject().value(QStringLiteral("shapes"))
        .toArray().at(0).toObject().value(key).toString();
}

/// The order of each frame's positions in the lesson at `package`, as
/// "time: shapeRef shapeRef ... | ...".
QString positionOrder(const QString &package)
{
    // Reads the first shape of the first page, which must be the field. A frame at time 2 that
    // lists the shapes 4, 1 and 5 in that order gives "2: 4 1 5", so a changed order shows up as
    // changed text.
    const QJsonObject lesson =
        QJsonDocument::fromJson(PackageSurgery::entryBytes(package, QStringLiteral("drawing.json"))).object();
    const QJsonArray frames = lesson.value(QStringLiteral("pages")).toArray().at(0).toObject()
        .value(QStringLiteral("shapes")).toArray().at(0).toObject().value(QStringLiteral("animationFrames")).toArray();
    QStringList order;
    for (const QJsonValue &frame : frames) {
        // A time that is missing reads as 0, and so does a missing shapeRef below; neither stops
        // the listing.
        QString line = QString::number(frame.toObject().value(QStringLiteral("time")).toDouble()) + QLatin1Char(':');
        for (const QJsonValue &position : frame.toObject().value(QStringLiteral("positions")).toArray())
            line += QLatin1Char(' ') + QString::number(position.toObject().value(QStringLiteral("shapeRef")).toInt());
        order << line;
    }
    return order.join(QStringLiteral(" | "));
}

} // namespace

// Qt Test runs the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name without that ending, which then runs once per row and gets
// its values through QFETCH. Sport 9, with two players a side, keeps the scenes small; sport 8
// gives full teams of eleven.
class TestSportsField : public QObject
{
    Q_OBJECT

private slots:
    // The lesson tests write into this directory, so the run stops here if it could not be
    // created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Qt Test calls this after each test function or row, also when a check has failed and left
    // the function early. Resetting the shared state here rather than at the end of a test keeps a
    // failure from leaking groups or a dialog runner into the next one.
    void cleanup()
    {
        groupList() = GroupList();
        SportsField::setSettingsRunner({});
    }

    void teamsFollowTheSportsStartPositions()
    {
        // Eleven guests, eleven home players and one ball make 23 new shapes; with the field
        // itself the page holds 24.
        FieldScene scene;
        QCOMPARE(scene.made.size(), 23);
        QCOMPARE(scene.f.page->shapes().size(), 24);
        const auto players = scene.field->players();
        QCOMPARE(players.size(), 22);
        QVERIFY(std::dynamic_pointer_cast<SportBall>(scene.made.last()));
        QCOMPARE(scene.field->ball(), scene.made.last());
        // The player list is one run of guests followed by one run of home players, so with eleven
        // a side the indices 0 to 10 are guests and 11 to 21 home. The index arithmetic below
        // depends on this order.
        QCOMPARE(scene.field->guestPlayers(), players.mid(0, 11));
        QCOMPARE(scene.field->homePlayers(), players.mid(11, 11));
        const auto config = SportConfig::forSport(8);
        for (int i = 0; i < players.size(); ++i) {
            // Start positions are fractions of half the field's size, measured from its centre.
            // With the field at (400, 600) and 800 x 1200, a start of (0.5, -0.5) lands at 400 +
            // 0.5 * 400 = 600 and 600 - 0.5 * 600 = 300.
            const QPointF start = i < 11 ? config->guestPositions.at(i) : config->homePositions.at(i - 11);
            QCOMPARE(centreOf(players.at(i)), QPointF(400 + start.x() * 400, 600 + start.y() * 600));
            QCOMPARE(players.at(i)->boundingRect().size(), QSizeF(48, 48));
            QCOMPARE(players.at(i)->isGuest(), i < 11);
        }
        // Keepers wear the keeper's shirt, the others the players'.
        const GameSettings settings = scene.field->gameSettings();
        QCOMPARE(players.at(0)->shirtColor(), settings.guestKeeperShirtColor);
        QCOMPARE(players.at(1)->shirtColor(), settings.guestPlayerShirtColor);
        QCOMPARE(players.at(11)->shirtColor(), settings.homeKeeperShirtColor);
        QCOMPARE(players.at(12)->shirtColor(), settings.homePlayerShirtColor);
        // Numbers start again at 1 in the second team: index 21 is the eleventh home player and
        // wears 11, not 22.
        QCOMPARE(players.at(0)->number(), 1);
        QCOMPARE(players.at(21)->number(), 11);
        QCOMPARE(centreOf(scene.field->ball()), QPointF(400, 600));
        QVERIFY(!scene.field->picture().isNull());
        // One start frame holding everyone.
        QCOMPARE(scene.field->animationFrames().size(), 1);
        QCOMPARE(scene.field->animationFrames().first().positions.size(), 23);
    }

    // The two teams take their sizes from separate position lists, so code must not assume equal
    // halves: 8 guests, 9 home players and the ball make 18 shapes.
    void baseballTeamsDifferInSize()
    {
        FieldScene scene(1);
        QCOMPARE(scene.field->guestPlayers().size(), 8);
        QCOMPARE(scene.field->homePlayers().size(), 9);
        QCOMPARE(scene.made.size(), 18);
    }

    // The field is turned by 30 degrees about its own centre, yet the player lands at (400 + 0.5 *
    // 400, 600 - 0.5 * 600) = (600, 300), the same point as on an upright field. Placement uses
    // centre and size and leaves the angle out.
    void placementIgnoresRotation()
    {
        FieldScene scene(9);
        scene.field->rotateBy(30, 400, 600);
        auto player = std::make_shared<SportPlayer>(&scene.f.canvas);
        scene.field->placePlayer(player, QPointF(0.5, -0.5));
        QCOMPARE(centreOf(player), QPointF(600, 300));
    }

    // A field built without a canvas is a valid object, but it has nowhere to put a team: creating
    // players yields an empty list and capturing the team geometry reports false.
    void withoutCanvasNoPlayers()
    {
        SportsField field(8);
        QVERIFY(field.createPlayers(true).isEmpty());
        QVERIFY(!field.captureTeamGeometry());
    }

    // Ties the home team to a class group by its name, compared with case: "Lions" finds the
    // group, "lions" does not. The three members take the first three places with their own ids
    // and numbers 20 to 22; the fourth player falls back to a null id and the number 4, its place
    // in the team.
    void teamTiedToAClassGroup()
    {
        QVector<GroupMember> members;
        for (const char *name : {"Ann", "Bea", "Cem"})
            members << GroupMember::fromName(QString::fromLatin1(name));
        for (int i = 0; i < members.size(); ++i) {
            members[i].number = 20 + i;
            // Random ids differ from the null id of an untied player, so the comparison below
            // cannot pass by accident.
            members[i].id = QUuid::createUuid();
        }
        groupList().addGroup(QStringLiteral("Lions"), members);
        for (const QString &name : {QStringLiteral("Lions"), QStringLiteral("lions")}) {
            PointerFixture f;
            GameSettings settings;
            settings.homeTeamName = name;
            // The team name has to be in the settings before createPlayers runs, because the
            // members are looked up while the players are being made.
            auto field = std::make_shared<SportsField>(settings, &f.canvas);
            f.page->addShape(field);
            field->createPlayers(true);
            const auto home = field->homePlayers();
            QCOMPARE(home.size(), 11);
            const bool tied = name == QStringLiteral("Lions");
            for (int i = 0; i < 11; ++i) {
                if (tied && i < 3) {
                    QCOMPARE(home.at(i)->uuid(), members.at(i).id);
                    QCOMPARE(home.at(i)->number(), 20 + i);
                } else {
                    QVERIFY(home.at(i)->uuid().isNull());
                    QCOMPARE(home.at(i)->number(), i + 1);
                }
            }
            // The group belongs to the home name alone; a guest stays untied even when the home
            // team has members.
            QVERIFY(field->guestPlayers().first()->uuid().isNull());
        }
    }

    // Asking for the sport the field already has returns false. A real change drops the 22 old
    // players and the old ball from the page and adds the new ones: one field, four players and
    // one ball remain.
    void changeSportMakesNewTeams()
    {
        FieldScene scene;
        QVERIFY(!scene.field->changeSport(8));
        QVERIFY(scene.field->changeSport(9));
        QCOMPARE(scene.field->sport(), 9);
        QCOMPARE(scene.field->players().size(), 4);
        QCOMPARE(scene.f.page->shapes().size(), 1 + 4 + 1);
        QCOMPARE(scene.field->ball()->sport(), 9);
        QCOMPARE(scene.field->picture().size(), SportConfig::fieldPixmap(9).size());
    }

    void gameSettingsDressThePlayers()
    {
        FieldScene scene(9);
        // With two players a side, index 0 is the guest keeper and index 3 the home team's second
        // player, so the two changed settings can be seen on two different players.
        GameSettings settings = scene.field->gameSettings();
        settings.guestKeeperShirtColor = Qt::yellow;
        settings.homePlayerShirtImage = solid(Qt::red);
        scene.field->applyGameSettings(settings);
        QCOMPARE(scene.field->players().at(0)->shirtColor(), QColor(Qt::yellow));
        // Pixmaps have no comparison by content. Equal cache keys show that the player wears the
        // very picture from the settings, not a repainted one.
        QVERIFY(scene.field->players().at(3)->shirtImage().cacheKey() == settings.homePlayerShirtImage.cacheKey());
        QCOMPARE(scene.field->players().size(), 4); // the same sport: the same players
    }

    // Carries settings, references and key frames through a saved lesson, then through a copied
    // page. Besides names, the settings hold a half-clear colour, a set picture and a null
    // picture, so that alpha and the absence of a shirt are covered as well.
    void saveAndReadBack()
    {
        FieldScene scene(9);
        GameSettings settings = scene.field->gameSettings();
        settings.homeTeamName = QStringLiteral("Lions");
        settings.guestTeamName = QStringLiteral("Bears");
        settings.homeKeeperShirtColor = Qt::white;
        settings.guestPlayerShirtColor = QColor(10, 20, 30, 40);
        settings.guestKeeperShirtImage = solid(Qt::green);
        settings.homePlayerShirtImage = QPixmap();
        scene.field->applyGameSettings(settings);
        // A key frame at time 2 for the first player.
        const auto player = scene.field->players().at(0);
        // The key position is filed under the field's current animation time, so the time is set
        // first, then the player is moved, then its place is recorded.
        scene.field->setAnimationTime(2);
        player->moveCenterTo(QPointF(100, 100));
        scene.field->recordKeyPosition(player);

        QJsonObject json;
        scene.field->save(json, nullptr);
        // Colours are stored as signed 32-bit ARGB numbers. Opaque white is 0xffffffff, which
        // reads as -1.
        QCOMPARE(json.value(QStringLiteral("homeKeeperShirtColor")).toInt(), -1);
        // The field writes no picture of its own; after the reload its picture is compared with
        // the one that belongs to the sport.
        QVERIFY(!json.contains(QStringLiteral("image")));

        Document document;
        auto page = std::make_shared<Page>(&document);
        // The new page takes the same shape objects in the same order, so the field stays at index
        // 0, the players at 1 to 4 and the ball at 5.
        for (const ShapePtr &shape : scene.f.page->shapes())
            page->addShape(shape);
        document.replacePages({page}, 0);
        const QString path = m_dir.filePath(QStringLiteral("field.klp"));
        QString error;
        QVERIFY2(document.save(path, QPixmap(), &error), qPrintable(error));

        Document reopened;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        const QList<ShapePtr> shapes = reopened.pageAt(0)->shapes();
        QCOMPARE(shapes.size(), 6);
        auto back = std::dynamic_pointer_cast<SportsField>(shapes.at(0));
        QVERIFY(back);
        QCOMPARE(back->sport(), 9);
        QCOMPARE(back->homeTeamName(), QStringLiteral("Lions"));
        QCOMPARE(back->guestTeamName(), QStringLiteral("Bears"));
        QCOMPARE(back->gameSettings().homeKeeperShirtColor, QColor(Qt::white));
        QCOMPARE(back->gameSettings().guestPlayerShirtColor, QColor(10, 20, 30, 40));
        QCOMPARE(back->gameSettings().guestKeeperShirtImage.size(), QSize(8, 8));
        QVERIFY(back->gameSettings().homePlayerShirtImage.isNull());
        QCOMPARE(back->picture().size(), SportConfig::fieldPixmap(9).size());
        // The references must lead to the very objects on the reopened page and not to equal
        // copies, otherwise moving a player through the field would leave the visible one in
        // place.
        QCOMPARE(back->players().size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(back->players().at(i), shapes.at(1 + i));
        QCOMPARE(back->ball(), shapes.at(5));
        QVERIFY(back->players().at(0)->isGuest());
        QVERIFY(!back->players().at(2)->isGuest());
        QCOMPARE(back->players().at(0)->shirtImage().size(), QSize(8, 8));
        QCOMPARE(back->animationFrames().keys(), (QList<double>{0, 2}));
        // The frame at time 2 holds just the recorded player, while the start frame holds all four
        // players and the ball.
        QCOMPARE(back->animationFrames().value(2).positions.value(back->players().at(0)), QPointF(100, 100));
        QCOMPARE(back->animationFrames().value(0).positions.size(), 5);

        // The copy of a page refers to the copied team and keeps the frames
        // (lessons are written from such copies).
        PagePtr copy = reopened.pageAt(0)->clone();
        auto copied = std::dynamic_pointer_cast<SportsField>(copy->shapes().at(0));
        QVERIFY(copied);
        QCOMPARE(copied->players().size(), 4);
        // Team index 1 is page index 2, because the field takes index 0. This checks that the
        // copied field points at the shapes of its own page and no longer at the originals.
        QCOMPARE(copied->players().at(1), copy->shapes().at(2));
        QCOMPARE(copied->ball(), copy->shapes().at(5));
        QCOMPARE(copied->animationFrames().keys(), (QList<double>{0, 2}));
        QCOMPARE(copied->animationFrames().value(2).positions.keys(), (QList<ShapePtr>{copy->shapes().at(1)}));
        // ... and who plays where, on which side.
        const QUuid member = QUuid::createUuid();
        back->players().at(2)->setMember(member, 9);
        // The earlier copy was made before the member was set, so a fresh one is needed. The
        // copied page is a temporary; the shared pointer keeps the field alive after the page has
        // gone.
        copied = std::dynamic_pointer_cast<SportsField>(reopened.pageAt(0)->clone()->shapes().at(0));
        QCOMPARE(copied->players().at(2)->uuid(), member);
        QCOMPARE(copied->players().at(2)->number(), 9);
        QVERIFY(copied->players().at(0)->isGuest());
        QVERIFY(!copied->players().at(2)->isGuest());
    }

    // A lesson opened and saved unchanged is the same file: the positions of
    // each key frame come out in the order the lesson lists them, whichever
    // that is (two opposite orders: one of them is never the order of the
    // shapes in memory).
    void unchangedKeyFramesSaveAsTheyWereRead_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::newRow("by shape number") << false;
        QTest::newRow("against the shape numbers") << true;
    }

    // Builds a lesson, rewrites the order of the positions inside its description, and then
    // demands that load and save reproduce that text exactly. An implementation that wrote
    // positions in some order of its own would pass one row at most.
    void unchangedKeyFramesSaveAsTheyWereRead()
    {
        QFETCH(bool, descending);
        // Given a lesson with a field whose frames at 0, 2 and 5 list their
        // positions in the row's order
        const QString lesson = m_dir.filePath(QStringLiteral("frames-%1.klp").arg(descending));
        // The block below gives the scene and its document their own scope, so both are gone
        // before the written package is edited.
        QString error;
        {
            FieldScene scene(9);
            const QList<std::shared_ptr<SportPlayer>> players = scene.field->players();
            // Time, move and record always go together here, since recording takes both the
            // current time and the shape's present centre.
            const auto recordAt = [&](double t, const ShapePtr &shape, QPointF centre) {
                scene.field->setAnimationTime(t);
                shape->moveCenterTo(centre);
                scene.field->recordKeyPosition(shape);
            };
            // Time 2 gets three positions and time 5 gets two, on top of the start frame with all
            // five. The recording order is deliberately mixed, so it matches neither row.
            recordAt(2, players.at(3), QPointF(120, 240));
            recordAt(2, players.at(0), QPointF(300, 200));
            recordAt(2, scene.field->ball(), QPointF(410, 590));
            recordAt(5, players.at(1), QPointF(90, 1000));
            recordAt(5, players.at(2), QPointF(700, 80));
            Document document;
            auto page = std::make_shared<Page>(&document);
            for (const ShapePtr &shape : scene.f.page->shapes())
                page->addShape(shape);
            document.replacePages({page}, 0);
            QVERIFY2(document.save(lesson, QPixmap(), &error), qPrintable(error));
        }
        QJsonObject drawing =
            QJsonDocument::fromJson(PackageSurgery::entryBytes(lesson, QStringLiteral("drawing.json"))).object();
        // Qt's JSON objects and arrays are values. Taking one out gives a copy, so each level is
        // held in a variable, changed, and put back from the inside out further down; without the
        // last insert the drawing would keep its old frames.
        QJsonArray pages = drawing.value(QStringLiteral("pages")).toArray();
        QJsonObject pageObject = pages.at(0).toObject();
        QJsonArray shapes = pageObject.value(QStringLiteral("shapes")).toArray();
        QJsonObject fieldObject = shapes.at(0).toObject();
        QJsonArray frames;
        for (const QJsonValue &value : fieldObject.value(QStringLiteral("animationFrames")).toArray()) {
            QJsonObject frame = value.toObject();
            QList<QJsonValue> positions;
            for (const QJsonValue &position : frame.value(QStringLiteral("positions")).toArray())
                positions << position;
            // A frame with a single position has no order to check, so such a frame would make
            // this test say nothing.
            QVERIFY(positions.size() >= 2);
            // The numbers are compared strictly in both directions, as std::sort requires; the row
            // decides just which way.
            std::sort(positions.begin(), positions.end(), [descending](const QJsonValue &a, const QJsonValue &b) {
                const int left = a.toObject().value(QStringLiteral("shapeRef")).toInt();
                const int right = b.toObject().value(QStringLiteral("shapeRef")).toInt();
                return descending ? left > right : left < right;
            });
            QJsonArray ordered;
            for (const QJsonValue &position : qAsConst(positions))
                ordered.append(position);
            frame.insert(QStringLiteral("positions"), ordered);
            frames.append(frame);
        }
        QCOMPARE(frames.size(), 3);
        fieldObject.insert(QStringLiteral("animationFrames"), frames);
        shapes.replace(0, fieldObject);
        pageObject.insert(QStringLiteral("shapes"), shapes);
        pages.replace(0, pageObject);
        drawing.insert(QStringLiteral("pages"), pages);
        // (written as the program writes a lesson's description)
        const QByteArray listed = QJsonDocument(drawing).toJson(QJsonDocument::Indented);
        // The same bytes serve as the expected description at the end, which is why they are made
        // in the indented form that a save produces.
        QVERIFY(PackageSurgery::replaceEntry(lesson, QStringLiteral("drawing.json"), listed, 6));

        // When it is opened and saved without a change, twice over
        QString from = lesson;
        // The second round opens what the first one wrote, so an order that survives a single pass
        // but not a repeated one is caught too.
        for (int round = 0; round < 2; ++round) {
            Document opened;
            QVERIFY2(opened.load(from, &error), qPrintable(error));
            const QString saved = m_dir.filePath(QStringLiteral("frames-saved-%1.klp").arg(round));
            QVERIFY2(opened.save(saved, QPixmap(), &error), qPrintable(error));
            // Then each frame lists its positions as the lesson did, and the
            // description is the same text
            QCOMPARE(positionOrder(saved), positionOrder(lesson));
            QVERIFY(PackageSurgery::entryBytes(saved, QStringLiteral("drawing.json")) == listed);
            from = saved;
        }
    }

    void refusedShirtPicturesAreKept_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("harm"); // the entry's new bytes; empty: damaged
        // A real picture in another format, so that row is refused for not being PNG and not for
        // being unreadable.
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        solid(Qt::green).save(&buffer, "BMP");
        QTest::newRow("home keeper's shirt, not a picture") << "homeKeeperShirtImage" << QByteArray("no shirt");
        QTest::newRow("home player's shirt, damaged") << "homePlayerShirtImage" << QByteArray();
        QTest::newRow("guest keeper's shirt, a picture that is not PNG") << "guestKeeperShirtImage" << bmp;
        QTest::newRow("guest player's shirt, damaged") << "guestPlayerShirtImage" << QByteArray();
    }

    // A shirt picture that cannot be shown must not be lost on save: its packed entry has to come
    // out as it went in, through repeated saves, a copied page and an undo. Only a newly chosen
    // shirt may take its place.
    void refusedShirtPicturesAreKept()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, harm);
        // Given a lesson with a field whose shirt picture entry the reader refuses
        const QString lesson = m_dir.filePath(QStringLiteral("shirts-%1.klp").arg(QTest::currentDataTag()));
        QString error;
        {
            FieldScene scene(9);
            GameSettings settings = scene.field->gameSettings();
            // All four shirts get a picture, because a shirt without one would leave its row no
            // package entry to harm.
            settings.homeKeeperShirtImage = solid(Qt::red);
            settings.homePlayerShirtImage = solid(Qt::yellow);
            settings.guestKeeperShirtImage = solid(Qt::blue);
            settings.guestPlayerShirtImage = solid(Qt::cyan);
            scene.field->applyGameSettings(settings);
            Document document;
            auto page = std::make_shared<Page>(&document);
            for (const ShapePtr &shape : scene.f.page->shapes())
                page->addShape(shape);
            document.replacePages({page}, 0);
            QVERIFY2(document.save(lesson, QPixmap(), &error), qPrintable(error));
        }
        const QString entry = shapeEntry(lesson, 0, key);
        // An absent key would give an empty name, and the harm below would then miss its target.
        QVERIFY2(entry.startsWith(QStringLiteral("image")), qPrintable(entry));
        // Empty bytes in the row ask for the stored entry itself to be damaged; otherwise the
        // entry is replaced with the row's bytes.
        if (harm.isEmpty())
            QVERIFY(PackageSurgery::damageEntry(lesson, entry));
        else
            QVERIFY(PackageSurgery::replaceEntry(lesson, entry, harm, 0));
        // Taken after the harm and before the first load, this is the reference that the later
        // saves are compared with.
        const PackageSurgery::RawEntry harmed = PackageSurgery::rawEntry(lesson, entry);
        QVERIFY(harmed.found);

        // When it is opened, changed elsewhere (a new page, then a duplicate
        // of the field's page) and saved, twice over
        for (int round = 0; round < 2; ++round) {
            Document opened;
            QStringList unshown;
            // The load as a whole succeeds. The refused shirt is reported through the third
            // argument, once, and the page is counted from 1 in the message.
            QVERIFY2(opened.load(lesson, &error, &unshown), qPrintable(error));
            // and the teacher is told
            QCOMPARE(unshown.size(), 1);
            QVERIFY2(unshown.first().startsWith(QStringLiteral("A shirt picture of the sports field on page 1: ")),
                     qPrintable(unshown.first()));
            // Round 0 adds an empty page and leaves two. Round 1 opens those two and adds a copy
            // of the field's page as the third, so the refused picture also has to follow a clone.
            opened.appendPage(round == 0 ? std::make_shared<Page>(&opened) : opened.pageAt(0)->clone());
            const QString saved = m_dir.filePath(QStringLiteral("shirts-saved.klp"));
            QVERIFY2(opened.save(saved, QPixmap(), &error), qPrintable(error));
            // Then the shirt it could not show is still the lesson's, as it was
            QCOMPARE(PackageSurgery::rawEntry(saved, shapeEntry(saved, 0, key)), harmed);
            // The last page is the clone, at index 2, and its field must name an entry with the
            // same untouched contents.
            if (round == 1)
                QCOMPARE(PackageSurgery::rawEntry(saved, shapeEntry(saved, opened.pageCount() - 1, key)), harmed);
            // QFile::rename does not overwrite, so the old lesson has to go before the saved one
            // can take its name and become the input of the next round.
            QVERIFY(QFile::remove(lesson));
            QVERIFY(QFile::rename(saved, lesson));
        }

        // A shirt chosen in the settings replaces it as one undo step;
        // undoing that brings it back, redoing replaces it again
        PointerFixture f;
        QVERIFY2(f.document.load(lesson, &error), qPrintable(error));
        const PagePtr page = f.document.pageAt(0);
        // The loaded shapes are put under this canvas's owner before the page is set, so that they
        // are tied to the canvas when it starts to show them.
        for (const ShapePtr &shape : page->shapes())
            shape->setParent(ToolOwner::parentFor(&f.canvas));
        f.canvas.setPage(page);
        auto field = std::dynamic_pointer_cast<SportsField>(page->shapes().at(0));
        QVERIFY(field);
        // The runner takes the place of showing the dialog: it fills in the one shirt under test
        // and answers as if the user had accepted. The key is captured by value because the runner
        // is stored outside this function and stays set until the cleanup.
        SportsField::setSettingsRunner([key](SportConfigDialog &dialog) {
            const QPixmap chosen = solid(Qt::magenta);
            if (key == QLatin1String("homeKeeperShirtImage"))
                dialog.setHomeKeeperShirtImage(chosen);
            else if (key == QLatin1String("homePlayerShirtImage"))
                dialog.setHomePlayerShirtImage(chosen);
            else if (key == QLatin1String("guestKeeperShirtImage"))
                dialog.setGuestKeeperShirtImage(chosen);
            else
                dialog.setGuestPlayerShirtImage(chosen);
            return int(QDialog::Accepted);
        });
        QVERIFY(field->showSettings(false));
        const QString step = m_dir.filePath(QStringLiteral("shirts-step.klp"));
        // Saves the current state and decodes the shirt from the written package, so the check
        // sees what a lesson would hold. If the save fails the image is null, its pixel colour is
        // invalid, and the comparison with magenta fails.
        const auto savedShirt = [&]() {
            return f.document.save(step, QPixmap(), &error)
                ? decodePictureBytes(PackageSurgery::entryBytes(step, shapeEntry(step, 0, key)), "PNG")
                : QImage();
        };
        QCOMPARE(savedShirt().pixelColor(4, 4), QColor(Qt::magenta));
        f.document.undo();
        QVERIFY2(f.document.save(step, QPixmap(), &error), qPrintable(error));
        // After the undo the raw entry has to match, which is stricter than having no shirt
        // picture to show: the refused bytes themselves must be back.
        QCOMPARE(PackageSurgery::rawEntry(step, shapeEntry(step, 0, key)), harmed);
        f.document.redo();
        QCOMPARE(savedShirt().pixelColor(4, 4), QColor(Qt::magenta));
    }

    // The page holds two shapes, the field at 0 and the player at 1. Of the five references, 0 is
    // the field itself, 7 and -1 lie outside the page, and the player is not a ball; what remains
    // is one player and no ball.
    void referencesThatNameNoBallOrPlayer()
    {
        PointerFixture f;
        auto player = std::make_shared<SportPlayer>(&f.canvas);
        auto field = std::make_shared<SportsField>(8, &f.canvas);
        f.page->addShape(field);
        f.page->addShape(player);
        QJsonObject json;
        json.insert(QStringLiteral("sport"), 8);
        json.insert(QStringLiteral("shapeRefs"), QJsonArray{1, 0, 1, 7, -1});
        field->load(json, nullptr);
        // The numbers can be turned into shapes only with the page at hand, so this runs after
        // load and after both shapes were added.
        field->resolveReferences(field, f.page.get(), nullptr);
        QVERIFY(!field->ball());
        QCOMPARE(field->players().size(), 1); // only the second reference to the player
        // A colour missing from the description loads as fully transparent, not as the sport's
        // default colour.
        QCOMPARE(field->gameSettings().homeKeeperShirtColor, QColor::fromRgba(0));
        QVERIFY(field->homeTeamName().isEmpty());
    }

    // Both objects start with sport 8, so a result of 0 shows that load overwrites the sport when
    // the key is absent instead of keeping the old one.
    void missingSportLoadsAsZero()
    {
        SportsField field(8);
        field.load(QJsonObject(), nullptr);
        QCOMPARE(field.sport(), 0);
        QCOMPARE(field.config(), SportConfig::forSport(0));
        SportBall ball(8);
        ball.load(QJsonObject(), nullptr);
        QCOMPARE(ball.sport(), 0);
        QCOMPARE(ball.picture().size(), SportConfig::ballPixmap(0).size());
    }

    // A shape between two of its key frames is placed in proportion to the time. The player is
    // held at (100, 100) at 0 and (300, 500) at 4, so at time 1 it has gone a quarter of the way:
    // 100 + 200 / 4 = 150 and 100 + 400 / 4 = 200.
    void keyFramesInterpolate()
    {
        FieldScene scene(9);
        const auto player = scene.field->players().at(0);
        const ShapePtr ball = scene.field->ball();
        const QPointF ballStart = centreOf(ball);
        player->moveCenterTo(QPointF(100, 100));
        // Reset after the move, so that the start frame holds the player at (100, 100) and not at
        // its place in the line-up.
        scene.field->resetAnimationFrames();
        scene.field->setAnimationTime(3.6); // recorded at 4
        player->moveCenterTo(QPointF(300, 500));
        scene.field->recordKeyPosition(player);
        QCOMPARE(scene.field->animationFrames().keys(), (QList<double>{0, 4}));
        scene.field->showAnimationAt(1);
        QCOMPARE(centreOf(player), QPointF(150, 200));
        // The frame at 4 was recorded for the player alone, so the ball has just its start
        // position and stays there.
        QCOMPARE(centreOf(ball), ballStart);
        // Past the last frame a shape keeps its last recorded position and is not carried further.
        scene.field->showAnimationAt(6);
        QCOMPARE(centreOf(player), QPointF(300, 500));
        scene.field->showAnimationAt(0);
        QCOMPARE(centreOf(player), QPointF(100, 100));
        // A finished drag records the key frame by itself.
        scene.field->setAnimationTime(2.5);
        // No explicit recording follows: moved() does it, at time 2.5 rounded to 3.
        player->moveCenterTo(QPointF(200, 200));
        player->moved();
        QCOMPARE(scene.field->animationFrames().value(3).positions.value(player), QPointF(200, 200));
    }

    void framesHoldingTheShapeCount_data()
    {
        // Each row names a shape, a time and the frames expected around it. One frame is expected
        // when the time hits a frame of that shape or lies outside its frames, and two when it
        // lies between them.
        QTest::addColumn<bool>("ofBall");
        QTest::addColumn<double>("time");
        QTest::addColumn<QList<double>>("frames");
        // The player is held at 0, 2 and 6, the ball at 0 and 4.
        QTest::newRow("player at a key frame") << false << 2.0 << QList<double>{2};
        // The frame at 4 is nearer but holds only the ball, so the search has to pass over it and
        // take 2 and 6 for the player.
        QTest::newRow("player between, past the ball's frame") << false << 3.0 << QList<double>{2, 6};
        QTest::newRow("player after the last") << false << 7.0 << QList<double>{6};
        QTest::newRow("player before the first") << false << -1.0 << QList<double>{0};
        QTest::newRow("ball past the player's frame") << true << 2.0 << QList<double>{0, 4};
        QTest::newRow("ball between") << true << 5.0 << QList<double>{4};
        QTest::newRow("ball at its frame") << true << 4.0 << QList<double>{4};
    }

    void framesHoldingTheShapeCount()
    {
        QFETCH(bool, ofBall);
        QFETCH(double, time);
        QFETCH(QList<double>, frames);
        FieldScene scene(9);
        const auto player = scene.field->players().at(0);
        const ShapePtr ball = scene.field->ball();
        // The start frame made with the teams already holds both shapes at 0, so 2, 4 and 6 are
        // all that needs recording.
        const auto recordAt = [&](double t, const ShapePtr &shape) {
            scene.field->setAnimationTime(t);
            shape->moveCenterTo(QPointF(10 * t, 20 * t));
            scene.field->recordKeyPosition(shape);
        };
        recordAt(2, player);
        recordAt(4, ball);
        recordAt(6, player);
        QList<double> found;
        for (const AnimationFrame &frame : scene.field->framesAround(time, ofBall ? ball : player))
            found << frame.time;
        QCOMPARE(found, frames);
        // A shape no frame holds is never moved.
        auto stranger = std::make_shared<SportPlayer>(&scene.f.canvas);
        // With no frame holding the shape the list is empty, for any of the rows' times, so
        // callers must not take a first frame for granted.
        QVERIFY(scene.field->framesAround(time, stranger).isEmpty());
    }

    void eraseButtonsAreOneUndoStep_data()
    {
        QTest::addColumn<bool>("contextBar");
        QTest::newRow("strip") << false;
        QTest::newRow("context bar") << true;
    }

    // The same erase action is reached from the strip on the field and from the context bar. Both
    // must clear the two strokes as one history entry, so that a single undo brings both back.
    void eraseButtonsAreOneUndoStep()
    {
        QFETCH(bool, contextBar);
        FieldScene scene(9);
        for (int i = 0; i < 2; ++i) {
            auto stroke = std::make_shared<Scribble>(&scene.f.canvas);
            stroke->setPoints({QPointF(100 + 50 * i, 300), QPointF(300, 500)}, 4, false);
            scene.field->addChild(stroke, false);
        }
        const QList<ShapePtr> strokes = scene.field->children();
        QCOMPARE(strokes.size(), 2);
        // Counted after the strokes were added, so the difference measures the erasing alone.
        const int history = scene.f.document.historySize();
        if (contextBar) {
            const QList<CommandBarButton *> buttons = scene.field->contextButtons();
            // Index 5 is the erase button, as the name list in stripButtons shows. Emitting the
            // signal stands for a click without showing the button.
            emit buttons.at(5)->clicked();
            // The list hands over newly made buttons, and deleting them is left to the caller.
            qDeleteAll(buttons);
        } else {
            const QRectF first = scene.field->controlButtonRect();
            // The sixth button's centre lies five steps to the right of the first one's, a step
            // being one button width plus the gap of 3.
            QVERIFY(scene.field->tap(first.center() + QPointF(5 * (first.width() + 3), 0), scene.field));
        }
        QVERIFY(scene.field->children().isEmpty());
        QCOMPARE(scene.f.document.historySize(), history + 1);
        scene.f.document.undo();
        // This compares the same stroke objects in the same order, so an undo that rebuilt or
        // reordered them would fail.
        QCOMPARE(scene.field->children(), strokes);
    }

    // Pins the order of the buttons, which other tests address by index, and checks that a tap
    // reaches the action at its place: reset is the third button, two steps from the first, and
    // settings is the first.
    void stripButtons()
    {
        FieldScene scene(9);
        QCOMPARE(scene.field->controlButtonCount(), 9); // eight, then full screen
        const QList<CommandBarButton *> buttons = scene.field->contextButtons();
        QStringList names;
        for (CommandBarButton *button : buttons)
            names << button->name();
        // Only the first eight names are compared, because the list may go on after them.
        QCOMPARE(names.mid(0, 8), (QStringList{"sport_settings", "camera_still", "sport_reset", "sport_annotate_solid",
                                                "sport_annotate_dashed", "sport_annotate_erase", "format_color",
                                                "sport_animation"}));
        qDeleteAll(buttons);

        // A tap on the reset button puts a moved player back.
        const auto player = scene.field->players().at(0);
        const QPointF start = centreOf(player);
        player->moveCenterTo(QPointF(5, 5));
        const QRectF first = scene.field->controlButtonRect();
        const double step = first.width() + 3; // the buttons stand 3 pixels apart
        QVERIFY(scene.field->tap(first.center() + QPointF(2 * step, 0), scene.field));
        QCOMPARE(centreOf(player), start);
        // A tap in the middle of the field hits no button and is reported as not handled.
        QVERIFY(!scene.field->tap(QPointF(400, 600), scene.field));

        // The settings button opens the dialog.
        int asked = 0;
        SportsField::setSettingsRunner([&](SportConfigDialog &) {
            ++asked;
            return int(QDialog::Rejected);
        });
        // The tap counts as handled even though the dialog is rejected, since the button was hit.
        QVERIFY(scene.field->tap(first.center(), scene.field));
        QCOMPARE(asked, 1);
        // The runner refers to the local counter, so it must not stay set once this function has
        // returned.
        SportsField::setSettingsRunner({});
    }

    void annotationLines()
    {
        FieldScene scene(9);
        Canvas &canvas = scene.f.canvas;
        // The style starts at 2, which is neither the solid style 1 nor the dashed style 3, so the
        // value restored at the end can be told apart from both.
        canvas.setDashStyle(2);
        scene.field->toggleSolidAnnotation();
        QCOMPARE(canvas.focusedContainer(), ShapePtr(scene.field));
        QCOMPARE(canvas.dashStyle(), 1);
        scene.field->toggleDashedAnnotation(); // switches the line, stays in
        QCOMPARE(canvas.focusedContainer(), ShapePtr(scene.field));
        QCOMPARE(canvas.dashStyle(), 3);
        scene.field->toggleDashedAnnotation(); // the current line leaves
        QVERIFY(canvas.focusedContainer() != ShapePtr(scene.field));
        QCOMPARE(canvas.dashStyle(), 2);
    }

    void colourPopupSetsTheLineColour()
    {
        FieldScene scene(9);
        scene.field->toggleColorPopup();
        auto *picker = qobject_cast<ColorListPicker *>(scene.field->colorPopup());
        QVERIFY(picker);
        // isHidden() looks at the widget's own state, so the check does not depend on the canvas
        // being on screen.
        QVERIFY(!picker->isHidden());
        emit picker->colorChanged(QColor(Qt::red));
        QCOMPARE(scene.f.canvas.lineColor(), QColor(Qt::red));
        QVERIFY(picker->isHidden());
        // The same picker object is shown again: choosing a colour hides it but must not delete
        // it, as the pointer is still in use here.
        scene.field->toggleColorPopup();
        QVERIFY(!picker->isHidden());
    }

    // Checks the painted number and name by counting ink, then the labels of the panel that a hold
    // opens. The shirt is 48 x 48 at the origin, so the number is looked for in rows 0 to 47 and
    // the name in rows 50 to 79.
    void playerShowsNumberAndMemberName()
    {
        GroupMember ann = GroupMember::fromName(QStringLiteral("Annabel"));
        ann.id = QUuid::createUuid();
        groupList().addGroup(QStringLiteral("Lions"), {ann});
        PointerFixture f;
        auto player = std::make_shared<SportPlayer>(&f.canvas);
        player->setBoundingRect(QRectF(0, 0, 48, 48));
        player->setShirtColor(QColor(0, 0, 128));
        // A null id means a player without a member: the number is painted, a name is not.
        player->setMember(QUuid(), 7);
        // Paints the adorner on a clear image and counts the nearly opaque pixels of the given
        // colour inside the area.
        const auto inkIn = [&](const QRect &area, QRgb ink) {
            QImage image(100, 100, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            player->paintAdorner(&painter);
            painter.end();
            int count = 0;
            // QRect's bottom() and right() are the last row and column inside, hence <=. The alpha
            // test is essential: a clear pixel is 0, and with its alpha bits forced on it would
            // equal opaque black and be counted as ink.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += (image.pixel(x, y) | 0xff000000) == ink && qAlpha(image.pixel(x, y)) > 200;
            return count;
        };
        QVERIFY(inkIn(QRect(0, 0, 48, 48), qRgb(255, 255, 255)) > 0); // a white number on a dark shirt
        QCOMPARE(inkIn(QRect(0, 50, 48, 30), qRgb(0, 0, 0)), 0);     // nobody's name
        player->setShirtColor(QColor(250, 250, 250));
        player->setMember(ann.id, 7);
        QVERIFY(inkIn(QRect(0, 0, 48, 48), qRgb(0, 0, 0)) > 0); // dark on a light shirt
        QVERIFY(inkIn(QRect(0, 50, 48, 30), qRgb(0, 0, 0)) > 0); // the name below

        // A hold opens the member's panel over the canvas.
        std::unique_ptr<QWidget> view(player->holdWidget());
        // The panel has the canvas as its parent and would delete itself on closing. Here it is
        // never closed, and the pointer, declared after the canvas, deletes it first, which also
        // takes it off its parent.
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), &f.canvas);
        QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("numberLbl"))->text(), QStringLiteral("7"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("nameLbl"))->text(), QStringLiteral("Annabel"));
        player->setMember(QUuid(), 3);
        std::unique_ptr<QWidget> nobody(player->holdWidget());
        QCOMPARE(nobody->findChild<QLabel *>(QStringLiteral("nameLbl"))->text(), QStringLiteral("Name"));
        QVERIFY(nobody->findChild<QLabel *>(QStringLiteral("photoLbl"))->pixmap());
    }

    // Tinting splits the disc by grey level: 115 is the last grey kept as rim, and from 116 up a
    // pixel takes the shirt's colour. Alpha is left as it was, so the soft edge stays soft.
    void shirtTintKeepsTheRim()
    {
        // A fixture disc: the rim's last dark grey, the lightest rim grey, white, and
        // a half transparent white edge.
        QImage disc(4, 1, QImage::Format_ARGB32);
        disc.setPixel(0, 0, qRgba(115, 115, 115, 255));
        disc.setPixel(1, 0, qRgba(116, 116, 116, 255));
        disc.setPixel(2, 0, qRgba(255, 255, 255, 255));
        disc.setPixel(3, 0, qRgba(255, 255, 255, 128));
        const QColor shirt(200, 30, 60);
        const QImage tinted =
            SportPlayer::tintDisc(QPixmap::fromImage(disc), shirt).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(tinted.pixel(0, 0), qRgba(115, 115, 115, 255));
        QCOMPARE(tinted.pixel(1, 0), qRgba(200, 30, 60, 255));
        QCOMPARE(tinted.pixel(2, 0), qRgba(200, 30, 60, 255));
        const QRgb edge = tinted.pixel(3, 0);
        QCOMPARE(qAlpha(edge), 128);
        // The small tolerance allows for rounding in premultiplied pixels: at alpha 128 a red of
        // 200 is held as 100, which comes back as 199.
        QVERIFY2(qAbs(qRed(edge) - 200) <= 2 && qAbs(qGreen(edge) - 30) <= 2 && qAbs(qBlue(edge) - 60) <= 2,
                 qPrintable(QColor::fromRgba(edge).name(QColor::HexArgb)));

        // The shipped disc: its middle takes the colour, its corner stays clear,
        // and every player of that colour shares one picture.
        const QPixmap shirtDisc = SportPlayer::tintedShirt(shirt);
        const QImage image = shirtDisc.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgba(200, 30, 60, 255));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // An equal cache key shows that the second call returned the stored picture instead of
        // tinting the disc again.
        QCOMPARE(SportPlayer::tintedShirt(shirt).cacheKey(), shirtDisc.cacheKey());
    }

    // The rows stand on both sides of the limit: 150 + 150 + 150 = 450 still gets a white number,
    // and one step more red, 451, gets a black one.
    void numberColourFollowsTheShirt_data()
    {
        QTest::addColumn<QColor>("shirt");
        QTest::addColumn<QColor>("number");
        QTest::newRow("r+g+b 450") << QColor(150, 150, 150) << QColor(Qt::white);
        QTest::newRow("r+g+b 451") << QColor(151, 150, 150) << QColor(Qt::black);
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    }

    void numberColourFollowsTheShirt()
    {
        QFETCH(QColor, shirt);
        QFETCH(QColor, number);
        PointerFixture f;
        auto player = std::make_shared<SportPlayer>(&f.canvas);
        player->setBoundingRect(QRectF(0, 0, 48, 48));
        player->setShirtColor(shirt);
        // A null id keeps a name out of the picture, so the ink counted below belongs to the
        // number.
        player->setMember(QUuid(), 8);
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        player->paintAdorner(&painter);
        painter.end();
        int ink = 0;
        // As in the ink count above, the alpha test keeps clear pixels from passing as black.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                ink += qAlpha(image.pixel(x, y)) > 200 && (image.pixel(x, y) | 0xff000000) == number.rgb();
        // More than 20 pixels are asked for, so a few stray dots at the edges do not count as a
        // number.
        QVERIFY(ink > 20);
    }

    void playersShowTheirNumbersInTheScene()
    {
        // A canvas showing its page in a QML scene of its own.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Scene.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick 2.0\nItem { objectName: \"sceneRoot\"; width: 1000; height: 800 }\n");
        // Closing flushes the text to disk; the widget below loads the file by its path.
        file.close();
        // Declared before the canvas, so it is destroyed after it and the scene outlives the
        // canvas that uses it.
        QQuickWidget quick(QUrl::fromLocalFile(file.fileName()));
        Canvas canvas;
        canvas.resize(1000, 800);
        canvas.setQuickWidget(&quick);
        auto page = std::make_shared<Page>();
        canvas.setPage(page);
        auto field = std::make_shared<SportsField>(9, &canvas);
        field->setCenter(QPointF(500, 400));
        field->setSize(QSizeF(400, 700));
        page->addShape(field);
        field->createPlayers(true);
        // The number and the name are painted by each player's adorner,
        // which shows with the player's own item.
        for (const auto &player : field->players()) {
            // The adorner item may appear only once events have been processed, so the check is
            // repeated for a while before it fails.
            QTRY_VERIFY(player->adornerItem());
            QCOMPARE(player->adornerItem()->parentItem(), quick.rootObject());
        }
        // A player taken off the page takes its adorner with it.
        const auto player = field->players().first();
        canvas.detachShape(player);
        // The item still exists after the player is detached, but it hangs under no parent item
        // and so has left the scene.
        QVERIFY(!player->adornerItem()->parentItem());
    }

    void eraserAndFlipLeaveTheFieldAlone()
    {
        FieldScene scene(9);
        // The stroke runs corner to corner across the whole field, so the missing result means
        // that the field refuses erasing, not that the eraser missed it.
        QVERIFY(!scene.field->erase({QPointF(0, 0), QPointF(800, 1200)}, 50).has_value());
        QVERIFY(!scene.field->canFlip());
    }

private:
    // Shared by all tests in the run and removed with its contents when the test object is
    // destroyed. File names carry the row or round where results must not overwrite each other.
    QTemporaryDir m_dir;
};

// Supplies main() with the application object that pixmaps and widgets need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSportsField)
#include "TestSportsField.moc"
