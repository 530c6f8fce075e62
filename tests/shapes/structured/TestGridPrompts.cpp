// The table shape's row menu and a schedule prompt run for real once, on the
// X server: the radial menu shown over the canvas, its notes item tapped,
// the record's name typed into the record dialog that opens; custom field
// values edited in the fields dialog reach the schedule.

#include "tests/HangLimit.h"
#include "tests/WhenShown.h"
#include "tests/canvas/PointerFixture.h"

#include "app/EducationEdition.h"
#include "instruments/GroupConfig.h"
#include "medical/MedicalColumnDialog.h"
#include "medical/MedicalFieldsDialog.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalRecordDialog.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/GridScheduleSupport.h"
#include "ui/IconSet.h"
#include "ui/MenuItem.h"
#include "ui/RadialMenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs a Grid over a MedicalSchedule through its record, fields and column dialogs and checks what
// the schedule holds afterwards. Each test hands whenShown a callback before the step that opens
// the dialog; the callback fills in the form and closes it, and the test then reads the schedule's
// model. The edition is set on Grid statically, so the tests that set HealthEdition clear it again
// at their end.
class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

using TestDialogs::whenShown;

} // namespace

class TestGridPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The row menu test finds its item by comparing icon pointers with medicalNotesIcon, so
        // the icons are set up before any menu is built.
        initIcons();
        ensureGroupsLoaded();
    }

    void rowMenuEditsRecord()
    {
        HealthEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        f.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.canvas, HangLimit::kMs));
        // The test keeps its own pointer to the record it adds, so it can later tell whether the
        // dialog changed this very object.
        auto *schedule = new MedicalSchedule;
        auto record = std::make_shared<MedicalRecord>();
        record->patientName = QStringLiteral("Old Name");
        schedule->addRecord(record);
        auto grid = std::make_shared<Grid>(schedule, &f.canvas);
        grid->setScheduleSupport(MedicalGridSupport::shared());
        grid->setBoundingRect(QRectF(100, 100, 600, 300));
        f.page->addShape(grid);

        // The point lies 100 to the right of and 90 below the top left corner of the grid's
        // rectangle, and has to hit the row of the single record.
        QWidget *menu = grid->holdMenu(QPointF(200, 190), &f.canvas);
        auto *radial = qobject_cast<RadialMenu *>(menu);
        // The cast gives null both when no menu came back and when it is another kind of widget,
        // so this one check covers both.
        QVERIFY(radial);
        radial->move(150, 150);
        radial->show();
        QVERIFY(QTest::qWaitForWindowExposed(radial, HangLimit::kMs));
        MenuItem *notes = nullptr;
        // The menu's items are told apart by their icon, so the test depends neither on their
        // order nor on where the menu places them.
        for (MenuItem *item : radial->findChildren<MenuItem *>()) {
            if (item->icon() == medicalNotesIcon.get())
                notes = item;
        }
        QVERIFY(notes);
        bool asked = false;
        QString shownName;
        QString okText;
        // Registered before the tap, because the dialog waits for an answer once it is open. The
        // old name is read before it is overwritten, which shows that the form was filled from the
        // record.
        whenShown("MedicalRecordDialog", [&](QDialog *dialog) {
            asked = true;
            auto *form = static_cast<MedicalRecordDialog *>(dialog);
            shownName = form->nameBox()->text();
            okText = form->okButton()->text();
            form->nameBox()->setText(QStringLiteral("New Name"));
            QTest::mouseClick(form->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(notes, Qt::LeftButton, Qt::NoModifier, notes->rect().center());
        // The dialog may open from the event loop after the click has returned, so this waits for
        // the callback instead of checking at once.
        QTRY_VERIFY(asked);
        QCOMPARE(shownName, QStringLiteral("Old Name"));
        QCOMPARE(okText, QStringLiteral("Edit"));
        // The name is checked twice: in the shared record, which shows it was edited in place, and
        // in column 1 of the model, which is what the table displays.
        QCOMPARE(record->patientName, QStringLiteral("New Name"));
        QCOMPARE(schedule->index(0, 1).data().toString(), QStringLiteral("New Name"));
        // The edition is a local object but is set through a static call, so it is cleared before
        // the object goes out of scope.
        Grid::setEdition(nullptr);
    }

    void fieldsDialogEditsCustomValues_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    // Given a schedule with a custom column, when a cell of the fields
    // dialog the grid opens is edited, then the schedule shows the value
    // only when the dialog was accepted.
    void fieldsDialogEditsCustomValues()
    {
        QFETCH(bool, accept);
        HealthEdition e;
        Grid::setEdition(&e);
        auto *schedule = new MedicalSchedule;
        schedule->setCustomColumns({{QStringLiteral("Ward"), 0}}, true);
        auto record = std::make_shared<MedicalRecord>();
        record->customFieldValues.insert(QStringLiteral("Ward"), QStringLiteral("A"));
        schedule->addRecord(record);
        Grid grid(schedule);
        grid.setScheduleSupport(MedicalGridSupport::shared());
        bool asked = false;
        QString shown;
        // Both data rows make the same edit from "A" to "B"; they differ just in how the dialog is
        // closed, so a different result comes from accept or reject alone.
        whenShown("MedicalFieldsDialog", [&](QDialog *dialog) {
            asked = true;
            auto *fields = static_cast<MedicalFieldsDialog *>(dialog);
            QAbstractItemModel *model = fields->tableView()->model();
            shown = model->index(0, 0).data().toString();
            model->setData(model->index(0, 0), QStringLiteral("B"));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        grid.editFields(0);
        // Checked without waiting: editFields has to return after the dialog was answered, unlike
        // the menu tap above.
        QVERIFY(asked);
        QCOMPARE(shown, QStringLiteral("A"));
        // Custom columns come after the fixed ones, so the first custom column has the index
        // fixedColumnCount.
        const int column = MedicalSchedule::fixedColumnCount;
        QCOMPARE(schedule->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Ward"));
        QCOMPARE(schedule->index(0, column).data().toString(), accept ? QStringLiteral("B") : QStringLiteral("A"));
        Grid::setEdition(nullptr);
    }

    // Given an empty schedule, when a record is added through the record
    // dialog, then the schedule has the typed patient with a new id.
    void newRecordDialogAddsRow()
    {
        auto *schedule = new MedicalSchedule;
        Grid grid(schedule);
        grid.setScheduleSupport(MedicalGridSupport::shared());
        whenShown("MedicalRecordDialog", [](QDialog *dialog) {
            auto *form = static_cast<MedicalRecordDialog *>(dialog);
            form->nameBox()->setText(QStringLiteral("Ann Lee"));
            // With the female button checked, column 2 of the new row has to read 0.
            form->femaleButton()->setChecked(true);
            QTest::mouseClick(form->okButton(), Qt::LeftButton);
        });
        grid.scheduleSupport()->newRecord(grid);
        QCOMPARE(schedule->rowCount(), 1);
        QCOMPARE(schedule->index(0, 1).data().toString(), QStringLiteral("Ann Lee"));
        QCOMPARE(schedule->index(0, 2).data().toInt(), 0);
        const QString id = schedule->recordAt(0)->patientId;
        // QUuid::fromString gives a null id for text that is not a UUID. QUuid's default text form
        // starts with a brace, so the second check demands the form without braces.
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(!id.startsWith(QLatin1Char('{')));

        // The same call with the dialog cancelled must leave the row count at 1.
        whenShown("MedicalRecordDialog", [](QDialog *dialog) { dialog->reject(); });
        grid.scheduleSupport()->newRecord(grid);
        QCOMPARE(schedule->rowCount(), 1);
    }

    // A column added and deleted again in the column dialog leaves the same
    // list, yet the schedule's model is reset.
    void columnDialogAddAndRemoveResets()
    {
        auto *schedule = new MedicalSchedule;
        schedule->setCustomColumns({{QStringLiteral("Ward"), 0}}, true);
        Grid grid(schedule);
        grid.setScheduleSupport(MedicalGridSupport::shared());
        // The spy is created after the first setCustomColumns call, so a reset caused by that call
        // is not counted.
        QSignalSpy resets(schedule, &QAbstractItemModel::modelReset);
        whenShown("MedicalColumnDialog", [](QDialog *dialog) {
            auto *columns = static_cast<MedicalColumnDialog *>(dialog);
            columns->nameBox()->setText(QStringLiteral("Bed"));
            columns->addColumn();
            // "Bed" is row 1, after "Ward" in row 0. The row is made current first because
            // removeColumn takes no argument; removing row 0 instead would leave "Bed" and fail
            // the comparison below.
            columns->fieldsView()->setCurrentIndex(columns->fieldsView()->model()->index(1, 0));
            columns->removeColumn();
            columns->accept();
        });
        grid.scheduleSupport()->editColumns(grid);
        QCOMPARE(schedule->customColumnNames(), QStringList{QStringLiteral("Ward")});
        QVERIFY(resets.count() >= 1);
    }
};

QTEST_MAIN(TestGridPrompts)
#include "TestGridPrompts.moc"
