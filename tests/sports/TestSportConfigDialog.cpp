/*
 * Tests the settings dialog of a sports field, first alone and then through the field's
 * showSettings(). No window waits for input: ProbeDialogServices answers the picture and team
 * editor requests, and a runner set on SportsField fills in the dialog and returns its result. The
 * field tests then compare players, key frames, roster marks and history before the change, after
 * undo and after redo. The runner, the group list and the default settings are shared by the
 * process, and cleanup() resets the first two.
 */
#include "tests/canvas/PointerFixture.h"

#include "document/Document.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "tests/ProbeDialogServices.h"
#include "sports/ColorListPicker.h"
#include "sports/GameSettingsConfig.h"
#include "sports/SportBall.h"
#include "sports/SportConfig.h"
#include "sports/SportConfigDialog.h"
#include "sports/SportGridSupport.h"
#include "sports/SportPlayer.h"
#include "shapes/structured/Grid.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"
#include "ui/Notification.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page with one field and its players, tennis unless told otherwise: two players a side and a
// ball, five shapes in all. The field is centred at (400, 600).
struct FieldScene
{
    explicit FieldScene(int sport = 9)
    {
        field = std::make_shared<SportsField>(sport, &f.canvas);
        field->setCenter(QPointF(400, 600));
        field->setSize(QSizeF(800, 1200));
        f.page->addShape(field);
        field->createPlayers(true);
    }
    PointerFixture f;
    std::shared_ptr<SportsField> field;
};

// Reads the team from the page instead of from the field, in page order. Comparing it with
// teamShapes() shows that no player is left over, missing or out of order.
QList<ShapePtr> teamOnPage(const PagePtr &page)
{
    QList<ShapePtr> team;
    for (const ShapePtr &shape : page->shapes()) {
        if (std::dynamic_pointer_cast<SportPlayer>(shape) || std::dynamic_pointer_cast<SportBall>(shape))
            team << shape;
    }
    return team;
}

} // namespace

class TestSportConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and data row. The runner is static, so one left behind would answer the
    // dialog of the next test.
    void cleanup()
    {
        SportsField::setSettingsRunner({});
        groupList() = GroupList();
    }

    void newDialogShowsItsDefaults()
    {
        groupList().addGroup(QStringLiteral("Lions"), {});
        groupList().addGroup(QStringLiteral("Bears"), {});
        SportConfigDialog dialog;
        QCOMPARE(dialog.sportsCombo()->count(), 11);
        QCOMPARE(dialog.sportsCombo()->currentText(), QStringLiteral("American Football"));
        QCOMPARE(dialog.sport(), 0);
        QCOMPARE(dialog.homeTeamName(), QStringLiteral("Home Team"));
        QCOMPARE(dialog.guestTeamName(), QStringLiteral("Guest Team"));
        QCOMPARE(dialog.homeTeamNameBox()->count(), 2);
        // Groups appear in the order they were added, so the second one is at index 1.
        QCOMPARE(dialog.homeTeamNameBox()->itemText(1), QStringLiteral("Bears"));
        const QColor first = dialog.findChild<ColorListPicker *>(QStringLiteral("homeKeeperColorPicker"))->currentColor();
        // All four colours start on the same picker entry, whichever colour that is.
        for (const QColor &c : {dialog.homeKeeperShirtColor(), dialog.homePlayerShirtColor(),
                                dialog.guestKeeperShirtColor(), dialog.guestPlayerShirtColor()})
            QCOMPARE(c, first);
        QVERIFY(dialog.homeKeeperShirtImage().isNull() && dialog.guestPlayerShirtImage().isNull());
        QVERIFY(dialog.showRosters());
        // The list has entries 0 to 10, so 99 leaves it without a current one.
        dialog.setSport(99);
        QCOMPARE(dialog.sport(), 8); // no current entry reads as Soccer
        // The name box also takes free text; a team need not be a class group.
        dialog.setHomeTeamName(QStringLiteral("Not a group"));
        QCOMPARE(dialog.homeTeamName(), QStringLiteral("Not a group"));
    }

    void cancelledPictureChoiceLeavesNoPicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shirt.png"));
        QImage shirt(10, 12, QImage::Format_ARGB32);
        shirt.fill(Qt::red);
        QVERIFY(shirt.save(path));
        // One answer for each click, in order: a good file, an empty path as from a cancelled
        // choice, and a file that does not exist. takeFirst() needs a non-empty list, so a further
        // click needs a further answer.
        QStringList answers{path, QString(), dir.filePath(QStringLiteral("missing.png"))};
        QStringList filters;
        ProbeDialogServices dialogs;
        // Captures the lists by reference; they are declared before the dialog and so outlive it.
        dialogs.pictures = [&](DialogServices::PictureUse, const QStringList &nameFilters, QWidget *) {
            filters = nameFilters;
            return answers.takeFirst();
        };
        SportConfigDialog dialog(dialogs);
        dialog.findChild<QPushButton *>(QStringLiteral("homeKeeperShirtBtn"))->click();
        QCOMPARE(dialog.homeKeeperShirtImage().size(), QSize(10, 12));
        QVERIFY(filters.contains(QStringLiteral("*.png")));
        dialog.findChild<QPushButton *>(QStringLiteral("homeKeeperShirtBtn"))->click();
        // Cancelling takes away the picture chosen before, instead of keeping it.
        QVERIFY(dialog.homeKeeperShirtImage().isNull());
        dialog.findChild<QPushButton *>(QStringLiteral("guestPlayerShirtBtn"))->click();
        // This shirt had no picture yet, so a missing file leaves it at none.
        QVERIFY(dialog.guestPlayerShirtImage().isNull());
    }

    void unreadableShirtFileKeepsThePicture_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::newRow("not a picture") << QByteArray("GIF89a but not really a picture");
        QTest::newRow("missing file") << QByteArray();
    }

    void unreadableShirtFileKeepsThePicture()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("shirt.png"));
        QImage shirt(10, 12, QImage::Format_ARGB32);
        shirt.fill(Qt::blue);
        QVERIFY(shirt.save(good));
        const QString bad = dir.filePath(QStringLiteral("striped.png"));
        // For the empty row the file is not created, so the same path stands for a missing file.
        if (!content.isEmpty()) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QStringList answers{good, bad};
        ProbeDialogServices dialogs;
        dialogs.pictures = [&](DialogServices::PictureUse, const QStringList &, QWidget *) {
            return answers.takeFirst();
        };
        // The parent on which the notice is expected. It is declared before the dialog, so the
        // dialog is destroyed first and is no longer a child when the board deletes its children.
        QWidget board;
        SportConfigDialog dialog(dialogs, &board);
        dialog.findChild<QPushButton *>(QStringLiteral("guestKeeperShirtBtn"))->click();
        // An equal cache key later proves that the very same image was kept, which the size alone
        // could not.
        const qint64 chosen = dialog.guestKeeperShirtImage().cacheKey();
        QCOMPARE(dialog.guestKeeperShirtImage().size(), QSize(10, 12));
        // A readable file gives no notice, so the single one counted below belongs to the second
        // click.
        QVERIFY(board.findChildren<Notification *>().isEmpty());

        dialog.findChild<QPushButton *>(QStringLiteral("guestKeeperShirtBtn"))->click();
        QCOMPARE(dialog.guestKeeperShirtImage().cacheKey(), chosen);
        const QList<Notification *> notices = board.findChildren<Notification *>();
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first()->isError());
        // The notice has to name the file that could not be read.
        QVERIFY2(notices.first()->text().contains(QStringLiteral("striped.png")), qPrintable(notices.first()->text()));
    }

    void saveAsDefaultKeepsTheTeamNames()
    {
        // Points at the settings shared by the process, so saveDefault() is visible through it at
        // once.
        GameSettings *defaults = defaultGameSettings();
        defaults->homeTeamName = QStringLiteral("Our team");
        SportConfigDialog dialog;
        dialog.setSport(2);
        dialog.setHomeTeamName(QStringLiteral("Other"));
        dialog.setGuestPlayerShirtColor(QColor(1, 2, 3));
        dialog.saveDefault();
        QCOMPARE(defaults->sport, 2);
        QCOMPARE(defaults->guestPlayerShirtColor, QColor(1, 2, 3));
        // The sport and colours are taken over, but "Other" in the dialog must not replace the
        // stored team name.
        QCOMPARE(defaults->homeTeamName, QStringLiteral("Our team"));
        // Written to sport.config: reading it again gives the same.
        deleteDefaultGameSettings();
        // Asks for the settings again instead of using the old pointer, which is no longer valid
        // once they have been deleted.
        QCOMPARE(defaultGameSettings()->sport, 2);
        QCOMPARE(defaultGameSettings()->guestPlayerShirtColor, QColor(1, 2, 3));
    }

    void teamsEditorRefillsTheNamesWhenAccepted()
    {
        ProbeDialogServices dialogs;
        // Stands in for the team editor: adds a group as a user would and reports that the dialog
        // was accepted.
        dialogs.modal = [](QDialog *) {
            groupList().addGroup(QStringLiteral("Eagles"), {});
            return int(QDialog::Accepted);
        };
        SportConfigDialog dialog(dialogs);
        dialog.setGuestTeamName(QStringLiteral("Typed"));
        const QRect before = dialog.geometry();
        dialog.showTeams();
        // Index 0, as the group list was empty before.
        QCOMPARE(dialog.guestTeamNameBox()->findText(QStringLiteral("Eagles")), 0);
        // Refilling the box must not overwrite a name typed by hand.
        QCOMPARE(dialog.guestTeamName(), QStringLiteral("Typed"));
        QCOMPARE(dialog.geometry(), before);
    }

    void colourChangeIsOneUndoStepKeepingThePlayers()
    {
        FieldScene scene;
        const QList<ShapePtr> team = scene.field->teamShapes();
        const QColor before = scene.field->gameSettings().homePlayerShirtColor;
        // The runner gets the dialog after the field has filled it in, so just the one value it
        // sets differs from the current settings.
        SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
            dialog.setHomePlayerShirtColor(QColor(Qt::magenta));
            return int(QDialog::Accepted);
        });
        const int history = scene.f.document.historySize();
        QVERIFY(scene.field->showSettings(false));
        QCOMPARE(scene.f.document.historySize(), history + 1);
        // Of the four tennis players the one at index 3 wears the home player colour, not a
        // keeper's or a guest's.
        QCOMPARE(scene.field->players().at(3)->shirtColor(), QColor(Qt::magenta));
        scene.f.document.undo();
        QCOMPARE(scene.field->gameSettings().homePlayerShirtColor, before);
        QCOMPARE(scene.field->players().at(3)->shirtColor(), before);
        // Compares pointers: a colour change recolours the existing players and must not create
        // new ones.
        QCOMPARE(teamOnPage(scene.f.page), team);
        scene.f.document.redo();
        QCOMPARE(scene.field->players().at(3)->shirtColor(), QColor(Qt::magenta));
        QCOMPARE(teamOnPage(scene.f.page), team);
    }

    void sportChangeSwapsTheTeamsOnUndo()
    {
        FieldScene scene; // tennis: 2 + 2 and a ball
        const QList<ShapePtr> tennis = scene.field->teamShapes();
        SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
            dialog.setSport(2); // basketball: 5 + 5
            return int(QDialog::Accepted);
        });
        QVERIFY(scene.field->showSettings(false));
        QCOMPARE(scene.field->sport(), 2);
        const QList<ShapePtr> basketball = scene.field->teamShapes();
        // Five players a side and the ball.
        QCOMPARE(basketball.size(), 11);
        QCOMPARE(teamOnPage(scene.f.page), basketball);
        scene.f.document.undo();
        QCOMPARE(scene.field->sport(), 9);
        // Undo puts the original shapes back rather than building an equal team, so pointers held
        // elsewhere stay valid.
        QCOMPARE(teamOnPage(scene.f.page), tennis);
        QCOMPARE(scene.field->teamShapes(), tennis);
        // The picture has to change back with the sport, or the tennis players would stand on a
        // basketball field.
        QCOMPARE(scene.field->picture().size(), SportConfig::fieldPixmap(9).size());
        scene.f.document.redo();
        QCOMPARE(teamOnPage(scene.f.page), basketball);
        QCOMPARE(scene.field->teamShapes(), basketball);
    }

    void replacedTeamsKeepTheirKeyFrames_data()
    {
        QTest::addColumn<bool>("newSport");
        // Of the home roster's 20 placeholder rows, how many sit on the bench
        // after the change (tennis plays 2 of them).
        QTest::addColumn<int>("benchAfter");
        // Basketball plays 5 of the 20 rows, which leaves 15.
        QTest::newRow("sport changed") << true << 15;
        // The roster still bears the old team name, which no player belongs to after the change,
        // so all 20 rows are on the bench.
        QTest::newRow("team tied to a class group") << false << 20;
    }

    void replacedTeamsKeepTheirKeyFrames()
    {
        QFETCH(bool, newSport);
        QFETCH(int, benchAfter);
        groupList().addGroup(QStringLiteral("Lions"), {});
        FieldScene scene; // tennis
        const QList<ShapePtr> before = scene.field->teamShapes();
        auto *roster = new SportTeamRoster(false);
        auto grid = std::make_shared<Grid>(roster, &scene.f.canvas);
        grid->setRosterSupport(SportGridSupport::shared());
        roster->setParent(grid.get());
        // The title is what links the roster to the home team, so it is taken from the field.
        grid->setTitle(scene.field->homeTeamName());
        scene.f.page->addShape(grid);
        const auto bench = [roster] {
            int n = 0;
            for (int row = 0; row < roster->rowCount(); ++row)
                n += roster->isSubstitute(row);
            return n;
        };
        grid->markSubstitutes(scene.f.page.get());
        // 20 placeholder rows less the 2 home players.
        QCOMPARE(bench(), 18);
        // A formation of three key frames: 0, 2 and 5.
        const auto player = scene.field->players().at(1);
        // Puts the player at (200, 100) for time 2 and at (500, 250) for time 5. The time is set
        // first, as the position is recorded for the time the field is at.
        for (double t : {2.0, 5.0}) {
            scene.field->setAnimationTime(t);
            player->moveCenterTo(QPointF(100 * t, 50 * t));
            scene.field->recordKeyPosition(player);
        }
        const AnimationFrames frames = scene.field->animationFrames();
        // The loop records only 2 and 5; the start formation at 0 was there already.
        QCOMPARE(frames.keys(), (QList<double>{0, 2, 5}));
        SportsField::setSettingsRunner([newSport](SportConfigDialog &dialog) {
            if (newSport)
                dialog.setSport(2); // basketball
            else
                dialog.setHomeTeamName(QStringLiteral("Lions"));
            return int(QDialog::Accepted);
        });
        QVERIFY(scene.field->showSettings(false));
        const QList<ShapePtr> after = scene.field->teamShapes();
        QVERIFY(after != before);
        // The new players have no part in the old movements, so just a start formation is left.
        QCOMPARE(scene.field->animationFrames().size(), 1);
        QCOMPARE(bench(), benchAfter);

        scene.f.document.undo();
        QCOMPARE(scene.field->teamShapes(), before);
        QCOMPARE(bench(), 18);
        QCOMPARE(scene.field->animationFrames().keys(), frames.keys());
        // Key frames refer to shapes, so equal positions here also mean that they refer to the
        // original players again.
        for (double t : frames.keys())
            QCOMPARE(scene.field->animationFrames().value(t).positions, frames.value(t).positions);
        // The formation plays as before.
        scene.field->showAnimationAt(3.5);
        // 3.5 lies halfway between 2 and 5, so the player stands halfway between (200, 100) and
        // (500, 250).
        QCOMPARE(player->boundingRect().center(), QPointF(350, 175));

        scene.f.document.redo();
        QCOMPARE(scene.field->teamShapes(), after);
        QCOMPARE(bench(), benchAfter);
        QCOMPARE(scene.field->animationFrames().size(), 1);
        // One entry for each shape of the new team, none for the old one.
        QCOMPARE(scene.field->animationFrames().first().positions.size(), after.size());
        QVERIFY(scene.field->animationFrames().first().positions.contains(after.first()));
    }

    void teamTiedToAGroupGetsNewPlayers()
    {
        GroupMember ann = GroupMember::fromName(QStringLiteral("Ann"));
        ann.number = 7;
        ann.id = QUuid::createUuid();
        // One member for two home players: Ann takes the first place.
        groupList().addGroup(QStringLiteral("Lions"), {ann});
        FieldScene scene;
        const QList<ShapePtr> before = scene.field->teamShapes();
        SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
            dialog.setHomeTeamName(QStringLiteral("Lions"));
            return int(QDialog::Accepted);
        });
        QVERIFY(scene.field->showSettings(false));
        QCOMPARE(scene.field->homePlayers().first()->uuid(), ann.id);
        QCOMPARE(scene.field->homePlayers().first()->number(), 7);
        // Tying a team to a group replaces the players even though the sport stays the same.
        QVERIFY(scene.field->teamShapes() != before);
        scene.f.document.undo();
        QCOMPARE(teamOnPage(scene.f.page), before);
        // The expected name is read from the shared defaults, which an earlier test in the same
        // run may have changed.
        QCOMPARE(scene.field->homeTeamName(), defaultGameSettings()->homeTeamName);
    }

    void cancelChangesNothing()
    {
        FieldScene scene;
        // Changes the sport and then rejects, so a value taken over before the result is checked
        // would show.
        SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
            dialog.setSport(0);
            return int(QDialog::Rejected);
        });
        const int history = scene.f.document.historySize();
        QVERIFY(!scene.field->showSettings(false));
        QCOMPARE(scene.field->sport(), 9);
        // Not even an empty step may be added to the history.
        QCOMPARE(scene.f.document.historySize(), history);
    }

    void resetPutsEveryoneBackAsOneStep()
    {
        FieldScene scene;
        const auto player = scene.field->players().at(1);
        // The place given by the start formation, noted before the player is moved away.
        const QPointF start = player->boundingRect().center();
        player->moveCenterTo(QPointF(10, 10));
        scene.field->ball()->moveCenterTo(QPointF(20, 20));
        const int history = scene.f.document.historySize();
        scene.field->resetPlayers();
        QCOMPARE(player->boundingRect().center(), start);
        // The ball's start place is the middle of the field.
        QCOMPARE(scene.field->ball()->boundingRect().center(), QPointF(400, 600));
        // The player and the ball go back together, so a single undo is enough.
        QCOMPARE(scene.f.document.historySize(), history + 1);
        scene.f.document.undo();
        // Undo returns to where the player was dragged, not to the start place.
        QCOMPARE(player->boundingRect().center(), QPointF(10, 10));
    }
};

QTEST_MAIN(TestSportConfigDialog)
#include "TestSportConfigDialog.moc"
