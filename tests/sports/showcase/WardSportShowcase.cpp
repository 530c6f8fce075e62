// A lesson window to look at and drive with xdotool, not a test:
//   ward_sport_showcase <installation folder> sport|ward|record|settings|animation|sync
// The edition comes from installation.ini in the given folder, read as the
// program reads its own. "sport": a soccer field of "Lions" against "Bears"
// with both team rosters; "ward": a ward schedule with two custom columns;
// "record": the record dialog with the lesson window's format bar;
// "settings": the game settings of a field being inserted ("POINT sports" is
// its sport list); "animation": an inserted field with its animation tool
// open ("TOOL x y w h" on screen); "sync": the player sync picker of page 1
// of four, fields on pages 1, 2 and 4. Prints
// the screen points a script needs ("POINT <name> <x> <y>"); in "record" it
// writes the room, bed and name boxes' texts and every focus change to stdout.

#include "app/Edition.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "mainwindow/CanvasShapeActions.h"
#include "mainwindow/FormatToolbar.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/LessonDialogServices.h"
#include "mainwindow/MainWindow.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalRecordDialog.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"
#include "shapes/ink/TextEditEx.h"
#include "sports/GameSettings.h"
#include "sports/SportGridSupport.h"
#include "sports/SportConfigDialog.h"
#include "sports/SportPlayer.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTimer>
#include <QUuid>

#include <cstdio>

namespace {

QVector<GroupMember> members(const QString &prefix, int count)
{
    QVector<GroupMember> list;
    for (int i = 0; i < count; ++i) {
        GroupMember member = GroupMember::fromName(QStringLiteral("%1 %2").arg(prefix).arg(i + 1));
        member.id = QUuid::createUuid();
        member.number = i + 1;
        list << member;
    }
    return list;
}

void point(const char *name, QWidget *widget, QPointF at)
{
    const QPoint p = widget->mapToGlobal(at.toPoint());
    std::printf("POINT %s %d %d\n", name, p.x(), p.y());
    std::fflush(stdout);
}

std::shared_ptr<Grid> roster(Canvas *canvas, const QString &title, bool guest, QRectF frame)
{
    const int group = groupList().groupNames().indexOf(title);
    auto *model = new SportTeamRoster(groupList().members(group), guest);
    auto grid = std::make_shared<Grid>(model, canvas);
    grid->setRosterSupport(SportGridSupport::shared());
    grid->setTitle(title);
    grid->setBoundingRect(frame);
    grid->updateContentHeight();
    canvas->addShape(grid);
    grid->markSubstitutes(canvas->page().get());
    return grid;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().size() < 3) {
        std::fprintf(stderr, "usage: ward_sport_showcase <installation folder> sport|ward|record|settings|animation|sync\n");
        return 2;
    }
    Edition::readInstalledFeatures(app.arguments().at(1));
    const QString mode = app.arguments().at(2);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Lato-Semibold.ttf"));
    initIcons();
    // The program slides its dialogs in; a still dialog is easier to shoot.
    setDialogSlideSuppressed(qEnvironmentVariableIsEmpty("KL_SHOWCASE_SLIDES"));

    if (mode == QLatin1String("record")) {
        MedicalSchedule schedule;
        MedicalRecordDialog dialog(&schedule, LessonDialogServices::instance());
        dialog.setRecord(std::make_shared<MedicalRecord>());
        dialog.move(200, 100);
        dialog.show();
        auto report = [&dialog] {
            std::printf("TEXTS room=[%s] bed=[%s] name=[%s]\n", qPrintable(dialog.roomBox()->text()),
                        qPrintable(dialog.bedBox()->text()), qPrintable(dialog.nameBox()->text()));
            std::fflush(stdout);
        };
        for (QLineEdit *box : {dialog.roomBox(), dialog.bedBox(), dialog.nameBox()})
            QObject::connect(box, &QLineEdit::textChanged, &dialog, report);
        QTimer::singleShot(500, &dialog, [&dialog] {
            point("room", dialog.roomBox(), dialog.roomBox()->rect().center());
            point("name", dialog.nameBox(), dialog.nameBox()->rect().center());
            point("notes", dialog.notesBox(), dialog.notesBox()->rect().center());
        });
        // The size box once the format bar shows.
        auto *watch = new QTimer(&dialog);
        QObject::connect(watch, &QTimer::timeout, &dialog, [&dialog, watch] {
            auto *bar = qobject_cast<FormatToolbar *>(dialog.formatToolbar());
            if (!bar || !bar->isVisible())
                return;
            point("size", bar->sizeComboBox(), QPointF(bar->sizeComboBox()->rect().right() - 6, bar->sizeComboBox()->rect().center().y()));
            watch->stop();
        });
        watch->start(200);
        return dialog.exec() == QDialog::Accepted ? 0 : 1;
    }

    MainWindow window;
    window.setGeometry(0, 0, 1920, 1080);
    Canvas *canvas = window.canvas();
    window.show();

    if (mode == QLatin1String("sync")) {
        // Fields on pages 1, 2 and 4 of four; the sync picker from page 1.
        QTimer::singleShot(300, &window, [canvas] {
            Document *lesson = canvas->document();
            for (int i = 1; i < 4; ++i)
                lesson->insertPage(i, std::make_shared<Page>());
            for (int index : {0, 1, 3}) {
                canvas->setPage(lesson->pageAt(index));
                auto field = std::make_shared<SportsField>(GameSettings(), canvas);
                field->setCenter(QPointF(700, 500));
                field->setSize(QSizeF(600, 800));
                canvas->addShape(field);
                for (const ShapePtr &shape : field->createPlayers(false))
                    canvas->addShape(shape);
            }
            canvas->setPage(lesson->pageAt(0));
            CanvasShapeActions::synchronizePlayers(canvas);
        });
    } else if (mode == QLatin1String("settings")) {
        // The settings dialog of a field being inserted, run as the field runs it.
        QTimer::singleShot(300, &window, [&window] {
            SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
                QTimer::singleShot(800, &dialog, [&dialog] {
                    if (auto *sports = dialog.findChild<QComboBox *>(QStringLiteral("sportsCombo")))
                        point("sports", sports, sports->rect().center());
                });
                return dialog.exec();
            });
            window.insertSportsField();
        });
    } else if (mode == QLatin1String("animation")) {
        // An inserted soccer field, as the window inserts one, then its
        // animation button.
        QTimer::singleShot(300, &window, [&window, canvas] {
            SportsField::setSettingsRunner([](SportConfigDialog &) { return int(QDialog::Accepted); });
            window.insertSportsField();
            for (const ShapePtr &shape : canvas->page()->shapes()) {
                if (auto field = std::dynamic_pointer_cast<SportsField>(shape)) {
                    field->toggleAnimationTool();
                    QTimer::singleShot(1500, canvas, [field] {
                        if (QWidget *tool = reinterpret_cast<QWidget *>(field->animationTool())) {
                            const QRect g(tool->mapToGlobal(QPoint(0, 0)), tool->size());
                            std::printf("TOOL %d %d %d %d visible=%d\n", g.x(), g.y(), g.width(), g.height(),
                                        tool->isVisible());
                            std::fflush(stdout);
                        }
                    });
                }
            }
        });
    } else if (mode == QLatin1String("sport")) {
        groupList().addGroup(QStringLiteral("Lions"), members(QStringLiteral("Lion"), 15));
        groupList().addGroup(QStringLiteral("Bears"), members(QStringLiteral("Bear"), 15));
        GameSettings settings;
        settings.sport = 8;
        settings.homeTeamName = QStringLiteral("Lions");
        settings.guestTeamName = QStringLiteral("Bears");
        auto field = std::make_shared<SportsField>(settings, canvas);
        field->setCenter(QPointF(700, 520));
        field->setSize(QSizeF(620, 960));
        canvas->addShape(field);
        for (const ShapePtr &shape : field->createPlayers(false))
            canvas->addShape(shape);
        field->setPinned(true);
        auto home = roster(canvas, QStringLiteral("Lions"), false, QRectF(1080, 40, 380, 1000));
        roster(canvas, QStringLiteral("Bears"), true, QRectF(1500, 40, 380, 1000));
        QTimer::singleShot(800, canvas, [canvas, field, home] {
            point("bench", canvas, QPointF(home->columnLeft(1) + home->columnWidth(1) / 2,
                                           home->boundingRect().top() + home->headerHeight() + 11.5 * home->rowHeight()));
            point("onfield", canvas, QPointF(home->columnLeft(1) + home->columnWidth(1) / 2,
                                             home->boundingRect().top() + home->headerHeight() + 0.5 * home->rowHeight()));
            point("own", canvas, field->homePlayers().at(0)->boundingRect().center());
            point("mate", canvas, field->homePlayers().at(3)->boundingRect().center());
            point("guest", canvas, field->guestPlayers().at(3)->boundingRect().center());
            point("grass", canvas, QPointF(field->boundingRect().left() + 60, field->boundingRect().center().y() + 40));
        });
    } else {
        auto *schedule = new MedicalSchedule;
        schedule->setCustomColumns({{QStringLiteral("Diet"), 0}, {QStringLiteral("Allergies"), 0}}, false);
        const char *names[] = {"Ann Lee", "Bo Roe", "Cleo Park"};
        for (int i = 0; i < 3; ++i) {
            auto record = std::make_shared<MedicalRecord>();
            record->patientId = QStringLiteral("P%1").arg(i + 1);
            record->patientName = QLatin1String(names[i]);
            record->roomNumber = QString::number(101 + i);
            record->bedNumber = QStringLiteral("1");
            record->patientSex = i % 2;
            record->customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("vegetarian"));
            record->customFieldValues.insert(QStringLiteral("Allergies"), QStringLiteral("none"));
            schedule->addRecord(record);
        }
        auto grid = std::make_shared<Grid>(schedule, canvas);
        grid->setScheduleSupport(MedicalGridSupport::shared());
        grid->setRosterSupport(SportGridSupport::shared());
        grid->setBoundingRect(QRectF(60, 80, 1700, 420));
        grid->updateContentHeight();
        canvas->addShape(grid);
    }
    return app.exec();
}
