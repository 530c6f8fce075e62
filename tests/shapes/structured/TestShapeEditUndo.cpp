// Every in-place edit of a shape is one undo step: after the edit the history
// holds one more step; undo gives back exactly the page's saved form from
// before the edit with the shape still on the page; redo gives the edit back.
// One table row per kind of edit: the ward table's records, rows, custom
// columns, column order and sorting, a tag's text, a quiz card's text and
// answer flag, a task card's details. An edit that changes nothing is no
// step.

#include "tests/HangLimit.h"
#include "tests/WhenShown.h"
#include "tests/canvas/PointerFixture.h"
#include "tests/JsonDifference.h"

#include "app/EducationEdition.h"
#include "instruments/GroupConfig.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalRecordDialog.h"
#include "medical/MedicalSchedule.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/QuizToolbar.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Drives a ward table, a tag, a quiz card and a task card through their edits on a fixture page,
// then compares the page's saved JSON, the history size and the live records after the edit, after
// undo and after redo. Ward dialogs are mostly replaced by callbacks handed to MedicalGridSupport,
// so a test decides what a form returns and can deliver a hospital message while it is open. The
// general test takes its rows from the kinds() table, which initTestCase must fill first. The
// prompts and the Grid's edition are static state shared by the tests: init sets the edition, a
// test sets its prompts, and cleanup resets both.
class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

using TestDialogs::whenShown;

// Saves the whole page rather than the one shape, so a side effect of an edit on another part of
// the page shows up as a difference too.
QJsonObject savedForm(Page &page)
{
    QJsonObject json;
    page.save(json, nullptr);
    return json;
}

/// Empty when the page's saved form is `expected`, else the first difference.
QString differenceFrom(const QJsonObject &expected, Page &page)
{
    // Callers compare the result with an empty QString, so a failing check prints the difference
    // itself and not two whole documents.
    return JsonDifference::firstDifference(expected, savedForm(page));
}

/// A ward table of two patients and a custom column on the fixture's page.
std::shared_ptr<Grid> wardTable(PointerFixture &f)
{
    // The schedule becomes the grid's table model; scheduleOf gets it back from there by a cast.
    auto *schedule = new MedicalSchedule;
    // The column is set before the records, and both patients hold "A" in it. One kind of edit
    // changes that to "B", and anEditThatWritesWhatIsThereIsNoStep writes "A" again to show that
    // nothing happens.
    schedule->setCustomColumns({{QStringLiteral("Ward"), 0}}, true);
    for (const char *name : {"Ann Lee", "Bo Park"}) {
        auto record = std::make_shared<MedicalRecord>();
        // The id is the name in lower case with hyphens, so "Ann Lee" becomes "ann-lee". Keep the
        // two patients in this order: the tests address Ann Lee as row 0 and Bo Park as row 1.
        record->patientId = QString::fromLatin1(name).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        record->patientName = QString::fromLatin1(name);
        record->customFieldValues.insert(QStringLiteral("Ward"), QStringLiteral("A"));
        schedule->addRecord(record);
    }
    auto grid = std::make_shared<Grid>(schedule, &f.canvas);
    grid->setScheduleSupport(MedicalGridSupport::shared());
    grid->setBoundingRect(QRectF(100, 100, 700, 400));
    // The table goes onto the page directly and not as an undo step. Tests that count steps from
    // zero, such as receivedRowOutlivesUndo with its 2, depend on this.
    f.page->addShape(grid);
    return grid;
}

// The shape must be a Grid, since the pointer cast is unchecked. The model's type is checked: the
// result is null when the table's model is not a MedicalSchedule.
MedicalSchedule *scheduleOf(const ShapePtr &shape)
{
    return qobject_cast<MedicalSchedule *>(std::static_pointer_cast<Grid>(shape)->tableModel());
}

/// Ends the open in-place edit of `shape` with `text` typed.
template<typename S>
void typeInPlace(PointerFixture &f, S *shape, const QString &text)
{
    // The shape's startEditing must have run before this, as the editor is looked up among the
    // canvas's descendants and the last one found is taken as the open one.
    const QList<QTextEdit *> editors = f.canvas.findChildren<QTextEdit *>();
    // A failed check here leaves only this helper, not the test that called it. The caller has to
    // ask QTest::currentTestFailed() before it goes on.
    QVERIFY(!editors.isEmpty());
    // Replaces the whole text, so the `text` given is what the shape should hold afterwards, not
    // an addition to it.
    editors.last()->setPlainText(text);
    // Emitting the shape's own signal stands in for the Enter key and ends the edit. S can be any
    // shape class that has this signal.
    emit shape->enterPressed();
}

// One row of the general test. `make` builds the shape and puts it on the page; `edit` then
// changes it exactly once. `edit` returns nothing: it reports failure through QVERIFY, which the
// test picks up with currentTestFailed().
struct EditKind {
    std::function<ShapePtr(PointerFixture &)> make;
    /// Makes the edit; false when it could not be made.
    std::function<void(PointerFixture &, const ShapePtr &)> edit;
};

// The table is built on first use and returned by reference, so that initTestCase can fill it and
// the data function can read it. QMap keeps its keys sorted, so the rows run in alphabetical order
// and not in the order of insertion.
QMap<QString, EditKind> &kinds()
{
    static QMap<QString, EditKind> table;
    return table;
}

} // namespace

class TestShapeEditUndo : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the data functions, which is why editIsOneUndoStep_data finds the table
    // filled. The lambdas stored here run later, once per row, against a fixture of their own;
    // they must not keep anything from one row to the next.
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
        auto &k = kinds();
        k.insert("table: new record", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      // This prompt fills the new record itself and leaves the RecordWrite
                      // argument unset. undoneRowsTakeTheirSortedPlaces hands back a write
                      // instead, so both ways of adding a record are exercised.
                      prompts.newRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *, MedicalGridSupport::RecordWrite &) {
                          record->patientName = QStringLiteral("Cy Dunn");
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      auto grid = std::static_pointer_cast<Grid>(shape);
                      // The centre of controlButtonRect is the button that adds a record. The
                      // button for the columns lies two button steps to its right, as the column
                      // rows below work out.
                      QVERIFY(grid->tap(grid->controlButtonRect().center(), grid));
                  }});
        k.insert("table: record edited", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      // The prompt does not touch the record. It hands back a function that makes
                      // the change, to be run once the form has closed, so a message that arrives
                      // while the form is open comes before the write.
                      prompts.editRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                              MedicalGridSupport::RecordWrite &write) {
                          // The shared pointer is captured by value because the function runs
                          // after this prompt has returned; a reference to the prompt's parameter
                          // would no longer be good by then.
                          write = [record] {
                              record->patientName = QStringLiteral("Ann Lee-Park");
                              record->notesPlain = QStringLiteral("nil by mouth");
                          };
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      std::static_pointer_cast<Grid>(shape)->editRecord(0);
                  }});
        k.insert("table: equipment assigned", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      prompts.equipment = [](QUuid &id) {
                          // A fresh id cannot already be in the row's equipment, so the edit is
                          // sure to change something. Giving an id the record holds already makes
                          // no step, as a later test shows.
                          id = QUuid::createUuid();
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      std::static_pointer_cast<Grid>(shape)->assignEquipment(1);
                  }});
        k.insert("table: personnel assigned", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      prompts.personnel = [](GroupMember &member) {
                          // Assigning a default member first drops whatever the caller passed in,
                          // so that the name is all this picker sets.
                          member = GroupMember();
                          member.name = QStringLiteral("Nurse Eve");
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      std::static_pointer_cast<Grid>(shape)->assignPersonnel(0);
                  }});
        k.insert("table: custom field value", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      prompts.fields = [](MedicalSchedule &, MedicalRecord &record,
                                          QVector<MedicalSchedule::CustomColumn> &, bool &) {
                          // Unlike the record form, this prompt writes into the record it is given
                          // at once. The columns and the removed flag stay untouched, so the
                          // change is the one value, from "A" to "B" in Bo Park's row.
                          record.customFieldValues.insert(QStringLiteral("Ward"), QStringLiteral("B"));
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      std::static_pointer_cast<Grid>(shape)->editFields(1);
                  }});
        k.insert("table: custom column from the fields", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      prompts.fields = [](MedicalSchedule &, MedicalRecord &record,
                                          QVector<MedicalSchedule::CustomColumn> &columns, bool &removed) {
                          // Replaces "Ward" by "Diet", flags the removal and fills the new column,
                          // all in one dialog. The columns and the record's value must therefore
                          // come and go together in a single step.
                          columns = {{QStringLiteral("Diet"), 0}};
                          removed = true;
                          record.customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("soft"));
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      std::static_pointer_cast<Grid>(shape)->editFields(0);
                  }});
        k.insert("table: custom column added", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      prompts.columns = [](QVector<MedicalSchedule::CustomColumn> &columns, bool &) {
                          // Appending leaves "Ward" in place, so the removed flag is left alone;
                          // the row below clears the list and sets it.
                          columns.append({QStringLiteral("Bed side"), 0});
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      auto grid = std::static_pointer_cast<Grid>(shape);
                      // The columns button is reached by moving two button steps to the right from
                      // the centre of the first button, at the same height.
                      const QPointF button = grid->controlButtonRect().center() + QPointF(2 * grid->controlButtonStep(), 0);
                      QVERIFY(grid->tap(button, grid));
                  }});
        k.insert("table: custom column removed", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      MedicalGridSupport::Prompts prompts;
                      prompts.columns = [](QVector<MedicalSchedule::CustomColumn> &columns, bool &removed) {
                          columns.clear();
                          removed = true;
                          return true;
                      };
                      MedicalGridSupport::setPrompts(prompts);
                      auto grid = std::static_pointer_cast<Grid>(shape);
                      const QPointF button = grid->controlButtonRect().center() + QPointF(2 * grid->controlButtonStep(), 0);
                      QVERIFY(grid->tap(button, grid));
                  }});
        k.insert("table: column moved", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      auto grid = std::static_pointer_cast<Grid>(shape);
                      const QPointF handle = grid->columnHandleRect(0).center();
                      // The tool that drags the column is asked for at the handle of the column in
                      // place 0, just as a press there would get it. No tool at that point fails
                      // the row.
                      const std::shared_ptr<Tool> mover = grid->interactionTool(handle, grid);
                      QVERIFY(mover);
                      // Ten units to the right of the middle puts the drop clearly in the right
                      // half of the column in place 3 instead of on its centre, where the side
                      // would be a matter of rounding.
                      mover->addPoint(grid->columnBodyRect(3).center() + QPointF(10, 0), 1);
                      mover->finish(mover);
                  }});
        k.insert("table: sorted", {wardTable, [](PointerFixture &, const ShapePtr &shape) {
                      auto grid = std::static_pointer_cast<Grid>(shape);
                      // A point 20 units inside the heading of the column in place 1. The two
                      // patients were added in name order already, so the test's check that the
                      // saved form changed is what shows that the tap did something.
                      const QPointF heading(grid->columnLeft(1) + 20, grid->boundingRect().top() + 20);
                      QVERIFY(grid->tap(heading, grid));
                  }});
        k.insert("tag text", {[](PointerFixture &f) -> ShapePtr {
                                  auto tag = std::make_shared<Tag>(&f.canvas);
                                  tag->setText(QStringLiteral("apple"));
                                  tag->setBoundingRect(QRectF(200, 200, 160, 50));
                                  // The list is laid out again before the test takes its first
                                  // saved form, so a position the layout gives the tag counts as
                                  // the state before the edit and not as part of it.
                                  f.page->addShape(tag);
                                  // The page's tag list, laid out as the canvas keeps it.
                                  f.canvas.relayoutTagList();
                                  return tag;
                              },
                              [](PointerFixture &f, const ShapePtr &shape) {
                                  auto *tag = static_cast<Tag *>(shape.get());
                                  tag->startEditing(false);
                                  // The new text is much longer than "apple", so the tag's size
                                  // may change with it. Since whole saved forms are compared, undo
                                  // has to bring back the size as well as the text.
                                  typeInPlace(f, tag, QStringLiteral("a rather longer pear"));
                              }});
        k.insert("quiz card text and answer", {[](PointerFixture &f) -> ShapePtr {
                                                   auto card = std::make_shared<QuizCard>(&f.canvas);
                                                   card->setText(QStringLiteral("2 + 2 = 5"));
                                                   card->setBoundingRect(QRectF(200, 200, 300, 200));
                                                   f.page->addShape(card);
                                                   return card;
                                               },
                                               [](PointerFixture &f, const ShapePtr &shape) {
                                                   auto *card = static_cast<QuizCard *>(shape.get());
                                                   card->startEditing(false);
                                                   // The toolbar belongs to the open edit, so it can be
                                                   // looked up only after startEditing.
                                                   const auto bars = f.canvas.findChildren<QuizToolbar *>();
                                                   QVERIFY(!bars.isEmpty());
                                                   // The answer flag must be set before the text,
                                                   // because typeInPlace ends the edit. Both changes
                                                   // then have to land in the one step that the test
                                                   // allows.
                                                   bars.last()->setCorrectChecked(true);
                                                   typeInPlace(f, card, QStringLiteral("2 + 2 = 4"));
                                               }});
        k.insert("task card", {[](PointerFixture &f) -> ShapePtr {
                                   auto task = std::make_shared<Task>(&f.canvas);
                                   task->setTitle(QStringLiteral("Mark essays"));
                                   task->setBoundingRect(QRectF(200, 200, 200, 250));
                                   f.page->addShape(task);
                                   return task;
                               },
                               [](PointerFixture &, const ShapePtr &shape) {
                                   // The answer is arranged before edit() is called, since that
                                   // call opens the dialog and its result is checked on return.
                                   // The cast inside relies on the class name given here.
                                   whenShown("TaskDialog", [](QDialog *dialog) {
                                       static_cast<TaskDialog *>(dialog)->summaryBox->setText(QStringLiteral("Mark all essays"));
                                       dialog->accept();
                                   });
                                   QVERIFY(std::static_pointer_cast<Task>(shape)->edit(true));
                               }});
    }

    // Runs before each test row. The Grid is given a bare pointer, which is why the edition is a
    // member of the test object and not a local.
    void init() { Grid::setEdition(&m_health); }
    // Runs after each row, also after a failed one. Many prompts capture a test's locals by
    // reference, so they must not stay installed once that test has returned.
    void cleanup()
    {
        Grid::setEdition(nullptr);
        MedicalGridSupport::setPrompts({});
    }

    void editIsOneUndoStep_data()
    {
        QTest::addColumn<QString>("kind");
        // A kind added in initTestCase becomes a row here with no further change.
        for (const QString &kind : kinds().keys())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void editIsOneUndoStep()
    {
        QFETCH(QString, kind);
        // The key comes from the table itself, so it is there; for an unknown key operator[] would
        // quietly insert an empty entry whose functions cannot be called.
        const EditKind &k = kinds()[kind];
        PointerFixture f;
        f.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.canvas, HangLimit::kMs));
        const ShapePtr shape = k.make(f);
        // Both the saved form and the step count are taken after the shape is made, so whatever
        // making it does to the page or the history does not count as the edit.
        const QJsonObject before = savedForm(*f.page);
        const int steps = f.document.historySize();

        k.edit(f, shape);
        // A failed QVERIFY inside the edit returns from its lambda only. Without this check the
        // test would go on and report misleading differences after the real failure.
        if (QTest::currentTestFailed())
            return;
        // Work that the edit left in the event queue runs before the second saved form is taken;
        // otherwise it could turn up later as a difference after redo.
        QCoreApplication::processEvents();
        const QJsonObject after = savedForm(*f.page);
        // Without this check an edit that did nothing would pass the comparisons after undo and
        // redo.
        QVERIFY2(after != before, "the edit changed nothing");
        QCOMPARE(f.document.historySize(), steps + 1);

        f.document.undo();
        // The list is searched for the same shared pointer, so an undo that put an equal copy in
        // the shape's place would fail here even though the saved form matches.
        QVERIFY(f.page->shapes().contains(shape));
        QCOMPARE(differenceFrom(before, *f.page), QString());
        f.document.redo();
        QVERIFY(f.page->shapes().contains(shape));
        QCOMPARE(differenceFrom(after, *f.page), QString());
        // And back once more: the steps replay recorded values.
        f.document.undo();
        QCOMPARE(differenceFrom(before, *f.page), QString());
        // scheduleOf casts to Grid unchecked, so it may be called for the table kinds alone; their
        // keys all start with "table".
        if (kind.startsWith(QLatin1String("table"))) {
            // The same schedule object stays the table's (its listener with it).
            QVERIFY(scheduleOf(shape));
        }
    }

    // A patient the schedule receives between an edit and its undo stays on
    // the table through undo and redo.
    void receivedRowOutlivesUndo()
    {
        PointerFixture f;
        auto grid = wardTable(f);
        MedicalGridSupport::Prompts prompts;
        prompts.newRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *, MedicalGridSupport::RecordWrite &) {
            record->patientName = QStringLiteral("Cy Dunn");
            return true;
        };
        prompts.editRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                MedicalGridSupport::RecordWrite &write) {
            write = [record] { record->patientName = QStringLiteral("Ann Lee-Park"); };
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        MedicalSchedule *schedule = scheduleOf(grid);
        QVERIFY(grid->tap(grid->controlButtonRect().center(), grid));
        grid->editRecord(0);
        // Adding a row and renaming one are the two steps. The absolute number holds because
        // building the ward table leaves the history empty.
        QCOMPARE(f.document.historySize(), 2);
        auto admitted = std::make_shared<MedicalRecord>();
        admitted->patientId = QStringLiteral("dee-fox");
        admitted->patientName = QStringLiteral("Dee Fox");
        // The patient goes straight into the schedule, not through the grid, so the two undo calls
        // below take back the rename and then the new row, and never this one.
        schedule->addRecord(admitted);

        f.document.undo();
        f.document.undo();
        // Ann Lee, Bo Park, Cy Dunn and Dee Fox make four rows; undo takes out Cy Dunn, so three
        // remain and Dee Fox moves up from row 3 to row 2.
        QCOMPARE(schedule->rowCount(), 3);
        QCOMPARE(schedule->recordAt(0)->patientName, QStringLiteral("Ann Lee"));
        // Compares pointers: the row must still hold the very record that was received, not a
        // rebuilt copy.
        QCOMPARE(schedule->recordAt(2), admitted);
        QCOMPARE(schedule->patient(QStringLiteral("dee-fox")), admitted);
        f.document.redo();
        f.document.redo();
        QCOMPARE(schedule->rowCount(), 4);
        QCOMPARE(schedule->recordAt(0)->patientName, QStringLiteral("Ann Lee-Park"));
        // Checks merely that the patient still has a row. Redo puts Cy Dunn back, and this test
        // does not fix which of the two comes first.
        QVERIFY(schedule->rowOfPatient(QStringLiteral("dee-fox")) >= 0);
    }

    // Undo and redo of an edit by hand take its rows out and put them back
    // one by one, not the whole table: the rows as the teacher sees them
    // (sorted) stay right, also when the hospital system discharged,
    // admitted or renamed patients since, so that the edit's rows are no
    // longer where they were. The ward, sorted by name: Ann Lee, Bo Park and
    // Dee Fox, each a known patient. Each step is followed by the rows from
    // top to bottom and the count of known patients.
    void undoneRowsTakeTheirSortedPlaces_data()
    {
        // A step is "add", "rename ... as ...", "sort by name", "undo", "redo" or a hospital
        // message. `seen` needs one entry for each step, since the test reads it by the same
        // index.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("seen");

        // Cy Dunn is added in place 2, then moves up to place 1 when Ann Lee is discharged. An
        // undo that went by the old place would take out Dee Fox, who is in place 2 by then.
        QTest::newRow("a record added, patients discharged and admitted since")
            << QStringList{"add Cy Dunn", "A03 Ann Lee", "A01 Eve Hart", "undo", "redo", "undo"}
            << QStringList{"Ann Lee, Bo Park, Cy Dunn, Dee Fox | 4", "Bo Park, Cy Dunn, Dee Fox | 4",
                           "Bo Park, Cy Dunn, Dee Fox, Eve Hart | 5", "Bo Park, Dee Fox, Eve Hart | 4",
                           "Bo Park, Cy Dunn, Dee Fox, Eve Hart | 5", "Bo Park, Dee Fox, Eve Hart | 4"};
        // The renamed patient drops from the top to the bottom, which again moves Cy Dunn from
        // place 2 to 1. The new name came from the hospital, so neither undo nor redo may touch
        // it.
        QTest::newRow("a record added, a patient renamed past it since")
            << QStringList{"add Cy Dunn", "A08 Ann Lee as Zoe Ash", "undo", "redo"}
            << QStringList{"Ann Lee, Bo Park, Cy Dunn, Dee Fox | 4", "Bo Park, Cy Dunn, Dee Fox, Zoe Ash | 4",
                           "Bo Park, Dee Fox, Zoe Ash | 3", "Bo Park, Cy Dunn, Dee Fox, Zoe Ash | 4"};
        // Ann Lee in place 0 sorts to place 2 as Ezra Lee, so undo has to restore the name and
        // also move the row back up.
        QTest::newRow("a name changed in the form, its row moving")
            << QStringList{"rename Ann Lee as Ezra Lee", "undo", "redo", "undo"}
            << QStringList{"Bo Park, Dee Fox, Ezra Lee | 3", "Ann Lee, Bo Park, Dee Fox | 3",
                           "Bo Park, Dee Fox, Ezra Lee | 3", "Ann Lee, Bo Park, Dee Fox | 3"};
        // Two steps are undone in turn: the first undo brings back the ascending order with four
        // rows, the second takes out Cy Dunn. Redo repeats them in the order in which they were
        // made.
        QTest::newRow("a record added, then sorted the other way")
            << QStringList{"add Cy Dunn", "sort by name", "undo", "undo", "redo", "redo"}
            << QStringList{"Ann Lee, Bo Park, Cy Dunn, Dee Fox | 4", "Dee Fox, Cy Dunn, Bo Park, Ann Lee | 4",
                           "Ann Lee, Bo Park, Cy Dunn, Dee Fox | 4", "Ann Lee, Bo Park, Dee Fox | 3",
                           "Ann Lee, Bo Park, Cy Dunn, Dee Fox | 4", "Dee Fox, Cy Dunn, Bo Park, Ann Lee | 4"};
    }

    void undoneRowsTakeTheirSortedPlaces()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, seen);
        PointerFixture f;
        auto *schedule = new MedicalSchedule;
        auto grid = std::make_shared<Grid>(schedule, &f.canvas);
        grid->setScheduleSupport(MedicalGridSupport::shared());
        // The table starts at 0,0, so points on it can be worked out from the header and row
        // heights alone, with no offset to add.
        grid->setBoundingRect(QRectF(0, 0, 700, 700));
        f.page->addShape(grid);
        const auto send = [schedule](const QString &event, const QString &name, const QString &newName) {
            auto record = std::make_shared<MedicalRecord>(QDate(2024, 1, 10));
            record->triggerEvent = event;
            // The id comes from the old name even when a new one is sent. "A08 Ann Lee as Zoe Ash"
            // thus reaches the patient "ann-lee" and changes the name she goes by.
            record->patientId = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            record->patientName = newName.isEmpty() ? name : newName;
            QCOMPARE(schedule->receive(record), QString());
        };
        // The patients arrive out of alphabetical order, so the sorted rows the steps expect can
        // come only from the sort that follows.
        for (const char *name : {"Dee Fox", "Ann Lee", "Bo Park"})
            send(QStringLiteral("A01"), QString::fromLatin1(name), QString());
        grid->sortBy(MedicalSchedule::NameColumn);
        // The rows under the finger, top to bottom.
        const auto state = [&]() -> QString {
            QStringList names;
            for (int l = 0; l < schedule->rowCount(); ++l) {
                // Aims at the middle of each visible row: row 1 is read one and a half row heights
                // below the header. Going through rowAt tests what a tap would hit, not the order
                // in which the schedule happens to store its records.
                const QPointF point(50, grid->headerHeight() + (l + 0.5) * grid->rowHeight());
                const MedicalRecordPtr record = schedule->recordAt(grid->rowAt(point));
                names << (record ? record->patientName : QStringLiteral("?"));
            }
            return names.join(QLatin1String(", ")) + QStringLiteral(" | %1").arg(schedule->patientCount());
        };
        // The "add" and "rename" steps set this before they open the form. The prompts capture it
        // by reference and so see the value of the step at hand.
        QString newName;
        MedicalGridSupport::Prompts prompts;
        prompts.newRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                MedicalGridSupport::RecordWrite &write) {
            // The write takes a copy of the name as the prompt runs, so a later step that changes
            // newName cannot change what this edit writes.
            write = [record, newName] { record->patientName = newName; };
            return true;
        };
        prompts.editRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                 MedicalGridSupport::RecordWrite &write) {
            write = [record, newName] { record->patientName = newName; };
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        // "A08 Ann Lee as Zoe Ash" gives the event, the old name and the new name. For "A03 Ann
        // Lee" the third part is empty, and send then keeps the name. The name is matched lazily
        // so that it does not swallow the " as " part.
        const QRegularExpression feed(QStringLiteral("^(A0\\d) (.+?)(?: as (.+))?$"));
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            const QRegularExpressionMatch message = feed.match(step);
            if (step.startsWith(QLatin1String("add "))) {
                newName = step.mid(4);
                QVERIFY(grid->tap(grid->controlButtonRect().center(), grid));
            } else if (step.startsWith(QLatin1String("rename "))) {
                const QStringList names = step.mid(7).split(QStringLiteral(" as "));
                newName = names.last();
                // The row is looked up by the id made from the old name, because sorting and
                // messages may have moved the patient since she was admitted.
                grid->editRecord(schedule->rowOfPatient(names.first().toLower().replace(QLatin1Char(' '), QLatin1Char('-'))));
            } else if (step == QLatin1String("sort by name")) {
                // The name column is found by its place in the current column order, not by its
                // own number, and the point is 10 units inside it at half the header's height. The
                // rows are sorted by name already, so the tap turns the order round.
                const QPointF heading(grid->columnLeft(grid->columnOrder().indexOf(MedicalSchedule::NameColumn)) + 10,
                                      grid->headerHeight() / 2);
                QVERIFY(grid->tap(heading, grid));
            } else if (step == QLatin1String("undo")) {
                QVERIFY(f.document.canUndo());
                f.document.undo();
            } else if (step == QLatin1String("redo")) {
                QVERIFY(f.document.canRedo());
                f.document.redo();
            } else {
                QVERIFY2(message.hasMatch(), qPrintable(step));
                send(message.captured(1), message.captured(2), message.captured(3));
            }
            // The step is put in front of both sides, so a failure shows which step of the
            // sequence went wrong.
            QCOMPARE(QString(step + QLatin1String(": ") + state()), QString(step + QLatin1String(": ") + seen.at(i)));
        }
    }

    // Undo and redo of an edit of a ward record change only what the edit
    // changed: what a message from the hospital system changed after the
    // edit, or while its dialog was open, stays. The ward: Ann Lee, admitted
    // by an A01 to room 12, bed 1, on 10 January.
    void undoLeavesWhatTheWardSent_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<QString>("undone");
        QTest::addColumn<QString>("redone");

        // The three texts describe Ann Lee after an update, a transfer and a discharge. The open
        // place is for the notes, the one thing the edit by hand adds: empty after undo, "nil by
        // mouth" after redo.
        const QString updated = QStringLiteral("Ann Hall, room 12, 2024-02-02, 1 doctor(s), 0 item(s), notes '%1', on the board");
        const QString moved = QStringLiteral("Ann Lee, room 205, 2024-01-10, 0 doctor(s), 0 item(s), notes '%1', on the board");
        const QString gone = QStringLiteral("Ann Lee, room 12, 2024-01-10, 0 doctor(s), 0 item(s), notes '%1', off the board");
        const QString notes = QStringLiteral("nil by mouth");
        QTest::newRow("notes, then an update") << "notes" << "A08" << false << updated.arg(QString()) << updated.arg(notes);
        QTest::newRow("notes, then a transfer") << "notes" << "A02" << false << moved.arg(QString()) << moved.arg(notes);
        QTest::newRow("notes, then a discharge") << "notes" << "A03" << false << gone.arg(QString()) << gone.arg(notes);
        QTest::newRow("notes while an update arrives") << "notes" << "A08" << true << updated.arg(QString())
                                                       << updated.arg(notes);
        QTest::newRow("notes while a transfer arrives") << "notes" << "A02" << true << moved.arg(QString())
                                                        << moved.arg(notes);
        QTest::newRow("notes while a discharge arrives") << "notes" << "A03" << true << gone.arg(QString())
                                                         << gone.arg(notes);
        // The same field: the room the hospital sent last stays.
        QTest::newRow("room, then a transfer") << "room" << "A02" << false << moved.arg(QString()) << moved.arg(QString());
        // The transfer changes room 12 to 205 while the form is open, and the form then writes
        // 301. Undo must therefore go back to 205, not to the 12 that stood there when the form
        // was opened; redo gives 301 again.
        QTest::newRow("room while a transfer arrives")
            << "room" << "A02" << true << moved.arg(QString())
            << QStringLiteral("Ann Lee, room 301, 2024-01-10, 0 doctor(s), 0 item(s), notes '', on the board");
        // The item added by hand goes from 1 to 0 on undo and back on redo, while the name, date
        // and doctor from the update stay.
        QTest::newRow("equipment, then an update")
            << "equipment" << "A08" << false << updated.arg(QString())
            << QStringLiteral("Ann Hall, room 12, 2024-02-02, 1 doctor(s), 1 item(s), notes '', on the board");
    }

    void undoLeavesWhatTheWardSent()
    {
        QFETCH(QString, edit);
        QFETCH(QString, message);
        QFETCH(bool, whileOpen);
        QFETCH(QString, undone);
        QFETCH(QString, redone);
        PointerFixture f;
        auto *schedule = new MedicalSchedule;
        auto grid = std::make_shared<Grid>(schedule, &f.canvas);
        grid->setScheduleSupport(MedicalGridSupport::shared());
        grid->setBoundingRect(QRectF(100, 100, 700, 400));
        f.page->addShape(grid);
        const auto ward = [](const char *event) {
            // The message starts with an empty date, so it carries just the fields set on it
            // afterwards. That is why the transfer row still expects the admission date of 10
            // January.
            auto record = std::make_shared<MedicalRecord>(QDate());
            record->triggerEvent = QString::fromLatin1(event);
            record->patientId = QStringLiteral("ann-lee");
            return record;
        };
        MedicalRecordPtr admission = ward("A01");
        admission->patientName = QStringLiteral("Ann Lee");
        admission->roomNumber = QStringLiteral("12");
        admission->bedNumber = QStringLiteral("1");
        admission->admissionDate = QDate(2024, 1, 10);
        schedule->receive(admission);
        // The pointer is kept because a discharge takes the patient off the board; her record can
        // then still be read, which the rows that end "off the board" need.
        const MedicalRecordPtr ann = schedule->patient(QStringLiteral("ann-lee"));
        QVERIFY(ann);
        // The event decides what the message carries. For a discharge neither branch below
        // applies, and the patient's id is all it needs.
        MedicalRecordPtr sent = ward(qPrintable(message));
        if (message == QLatin1String("A08")) {
            sent->patientName = QStringLiteral("Ann Hall");
            sent->admissionDate = QDate(2024, 2, 2);
            sent->doctors = {QUuid::createUuid()};
        } else if (message == QLatin1String("A02")) {
            sent->roomNumber = QStringLiteral("205");
            sent->bedNumber = QStringLiteral("2");
        }
        const auto send = [schedule, sent] { schedule->receive(sent); };

        MedicalGridSupport::Prompts prompts;
        prompts.editRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                 MedicalGridSupport::RecordWrite &write) {
            // Delivered before the write is handed back, so the message has already changed the
            // record when the form's values are written.
            if (whileOpen)
                send();
            if (edit == QLatin1String("notes"))
                write = [record] { record->notesPlain = QStringLiteral("nil by mouth"); };
            else
                write = [record] { record->roomNumber = QStringLiteral("301"); };
            return true;
        };
        prompts.equipment = [&](QUuid &id) {
            if (whileOpen)
                send();
            id = QUuid::createUuid();
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        if (edit == QLatin1String("equipment"))
            grid->assignEquipment(0);
        else
            grid->editRecord(0);
        // One step in both cases: where the message arrived during the dialog, it has not added a
        // step of its own to the teacher's edit.
        QCOMPARE(f.document.historySize(), 1);
        if (!whileOpen)
            send();

        // Reads the record kept above and not a row of the table, and asks the schedule separately
        // whether the patient still has a row.
        const auto state = [&] {
            return QStringLiteral("%1, room %2, %3, %4 doctor(s), %5 item(s), notes '%6', %7")
                .arg(ann->patientName, ann->roomNumber, ann->admissionDate.toString(Qt::ISODate))
                .arg(ann->doctors.size())
                .arg(ann->equipment.size())
                .arg(ann->notesPlain, schedule->rowOfPatient(ann->patientId) >= 0 ? QStringLiteral("on the board")
                                                                                    : QStringLiteral("off the board"));
        };
        f.document.undo();
        QCOMPARE(state(), undone);
        f.document.redo();
        QCOMPARE(state(), redone);
        f.document.undo();
        QCOMPARE(state(), undone);
    }

    // A field the hospital system wrote after an edit by hand keeps what it
    // sent through undo and redo, also when it resent the value from before
    // the edit (hospital systems resend whole segments); the edit's other
    // fields still come and go. The ward: Ann Lee, female, admitted by an A01
    // to room 12, bed 1, on 10 January, Dr Moss attending; the edit changes
    // one field and types notes, then the messages arrive.
    void aFieldTheHospitalResentKeepsItsValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("kept");

        const QStringList both{QStringLiteral("A08"), QStringLiteral("A02")};
        // The form writes "Ann Hall", then the update sends "Ann Lee" again. From then on the name
        // counts as the hospital's, so undo and redo both leave "Ann Lee" while the notes come and
        // go.
        QTest::newRow("name, an update and a transfer") << "name" << both << "Ann Lee, F, 12/1, 2024-01-10, 1 doctor(s)";
        QTest::newRow("room and bed, a transfer")
            << "room" << QStringList{QStringLiteral("A02")} << "Ann Lee, F, 12/1, 2024-01-10, 1 doctor(s)";
        QTest::newRow("sex, an update") << "sex" << QStringList{QStringLiteral("A08")}
                                        << "Ann Lee, F, 12/1, 2024-01-10, 1 doctor(s)";
        QTest::newRow("admission date, an update")
            << "date" << QStringList{QStringLiteral("A08")} << "Ann Lee, F, 12/1, 2024-01-10, 1 doctor(s)";
        // The doctor added by hand is the one the hospital then names.
        QTest::newRow("a doctor, an update naming him") << "doctor" << QStringList{QStringLiteral("A08")}
                                                        << "Ann Lee, F, 12/1, 2024-01-10, 2 doctor(s)";
    }

    void aFieldTheHospitalResentKeepsItsValue()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, messages);
        QFETCH(QString, kept);
        PointerFixture f;
        auto *schedule = new MedicalSchedule;
        auto grid = std::make_shared<Grid>(schedule, &f.canvas);
        grid->setScheduleSupport(MedicalGridSupport::shared());
        grid->setBoundingRect(QRectF(100, 100, 700, 400));
        f.page->addShape(grid);
        const QUuid moss = QUuid::createUuid();
        const QUuid wong = QUuid::createUuid();
        // Each message carries the whole PID and PV1 as they were before
        // the edit; where the edit added Dr Wong, the update names him.
        const auto message = [&](const QString &event) {
            auto record = std::make_shared<MedicalRecord>(QDate());
            record->triggerEvent = event;
            record->patientId = QStringLiteral("ann-lee");
            record->patientName = QStringLiteral("Ann Lee");
            record->patientSex = 0;
            record->roomNumber = QStringLiteral("12");
            record->bedNumber = QStringLiteral("1");
            record->admissionDate = QDate(2024, 1, 10);
            // In the doctor case the update names Dr Wong, whom the edit has just added. He then
            // stays when the edit is undone, which makes two doctors throughout; in the other
            // cases the message repeats Dr Moss, and the count stays at one.
            record->doctors = {field == QLatin1String("doctor") && event == QLatin1String("A08") ? wong : moss};
            return record;
        };
        schedule->receive(message(QStringLiteral("A01")));
        const MedicalRecordPtr ann = schedule->patient(QStringLiteral("ann-lee"));
        QVERIFY(ann);
        // Sets the list outright so that the edit starts from Dr Moss alone, whatever the
        // admission has put there.
        ann->doctors = {moss};

        MedicalGridSupport::Prompts prompts;
        prompts.editRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                 MedicalGridSupport::RecordWrite &write) {
            // One write changes both the notes and the field under test. Undo thus has to treat
            // the two apart within a single step: the notes go, the field the hospital wrote
            // stays. The record is captured by value; the other captures are the test's own
            // locals, which outlive the write.
            write = [&, record] {
                record->notesPlain = QStringLiteral("nil by mouth");
                if (field == QLatin1String("name"))
                    record->patientName = QStringLiteral("Ann Hall");
                else if (field == QLatin1String("room"))
                    record->roomNumber = QStringLiteral("301"), record->bedNumber = QStringLiteral("4");
                else if (field == QLatin1String("sex"))
                    record->patientSex = 1;
                else if (field == QLatin1String("date"))
                    record->admissionDate = QDate(2024, 1, 12);
                else
                    record->doctors.append(wong);
            };
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        grid->editRecord(0);
        QCOMPARE(f.document.historySize(), 1);
        // Shows that the form's write has run before the messages are sent; otherwise the checks
        // below could pass with no edit at all.
        QCOMPARE(ann->notesPlain, QStringLiteral("nil by mouth"));
        for (const QString &event : qAsConst(messages))
            QCOMPARE(schedule->receive(message(event)), QString());

        const auto state = [&] {
            return QStringLiteral("%1, %2, %3/%4, %5, %6 doctor(s)")
                .arg(ann->patientName, QLatin1String(ann->patientSex == 0 ? "F" : ann->patientSex == 1 ? "M" : "?"),
                     ann->roomNumber, ann->bedNumber, ann->admissionDate.toString(Qt::ISODate))
                .arg(ann->doctors.size());
        };
        // The state is checked before the first undo as well, because the messages alone must
        // already have replaced the value typed by hand.
        QCOMPARE(state(), kept);
        f.document.undo();
        QCOMPARE(state(), kept);
        // The line before expects no change, so the empty notes are what proves that undo did its
        // part of the work.
        QCOMPARE(ann->notesPlain, QString());
        f.document.redo();
        QCOMPARE(state(), kept);
        QCOMPARE(ann->notesPlain, QStringLiteral("nil by mouth"));
        f.document.undo();
        QCOMPARE(state(), kept);
        QCOMPARE(ann->notesPlain, QString());
    }

    // An edit whose record loses its row while the form or a picker is open
    // (the hospital system discharges the patient, or gives the bed's row a
    // new record) writes nothing without a word: the teacher is told and
    // chooses, and what is kept is one undo step of the lesson. The ward:
    // Ann Lee (a patient id) or Bo Park (a bed's row without one) in room 14,
    // bed 2, Dee Fox below; the message arrives while the dialog is open.
    void anEditWhoseRecordLeftGoesWhereChosen_data()
    {
        // `bed` picks a record known by its room and bed in place of a patient id, `keep` is the
        // teacher's answer, `told` is text the dialog must show, and `changed` names the patient
        // who holds the edit at the end, empty when it was discarded.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("bed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("changed");

        const QString discharged = QStringLiteral("Discharged by the hospital meanwhile");
        const QString bedGiven = QStringLiteral("Bed given to a new record meanwhile");
        for (const char *command : {"form", "doctor", "equipment", "fields"}) {
            const QString c = QString::fromLatin1(command);
            // Kept after a discharge, the edit goes to Ann Lee's own record although it has left
            // the table. When the bed was given to someone else, it goes to the new record, Cy
            // Dunn's.
            QTest::newRow(qPrintable(c + ", discharge, kept")) << c << false << "A03" << true << discharged << "Ann Lee";
            QTest::newRow(qPrintable(c + ", discharge, discarded")) << c << false << "A03" << false << discharged << "";
            QTest::newRow(qPrintable(c + ", bed given, applied")) << c << true << "A01" << true << bedGiven << "Cy Dunn";
            QTest::newRow(qPrintable(c + ", bed discharged")) << c << true << "A03" << false << discharged << "";
        }
        // Two more rows discard the edit after the bed was given away, the second one by way of a
        // transfer message instead of an admission.
        QTest::newRow("form, bed given, discarded") << "form" << true << "A01" << false << bedGiven << "";
        QTest::newRow("doctor, bed given, discarded") << "doctor" << true << "A02" << false << bedGiven << "";
    }

    void anEditWhoseRecordLeftGoesWhereChosen()
    {
        QFETCH(QString, command);
        QFETCH(bool, bed);
        QFETCH(QString, message);
        QFETCH(bool, keep);
        QFETCH(QString, told);
        QFETCH(QString, changed);
        PointerFixture f;
        f.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.canvas, HangLimit::kMs));
        auto *schedule = new MedicalSchedule;
        // The "fields" command writes into this column, so it has to exist before the edit.
        schedule->setCustomColumns({{QStringLiteral("Diet"), 0}}, true);
        auto grid = std::make_shared<Grid>(schedule, &f.canvas);
        grid->setScheduleSupport(MedicalGridSupport::shared());
        grid->setBoundingRect(QRectF(100, 100, 700, 400));
        f.page->addShape(grid);
        const auto send = [schedule, bed](const QString &event, const QString &name, const QString &bedNumber) {
            auto record = std::make_shared<MedicalRecord>(QDate(2024, 1, 10));
            record->triggerEvent = event;
            // With `bed` set no message carries an id, and the schedule has only room and bed to
            // go by. Dee Fox has none in either case; she is there as a second row that must stay
            // untouched.
            record->patientId = bed || name == QLatin1String("Dee Fox") ? QString() : QStringLiteral("P-ann");
            record->patientName = name;
            record->roomNumber = QStringLiteral("14");
            record->bedNumber = bedNumber;
            QCOMPARE(schedule->receive(record), QString());
        };
        send(QStringLiteral("A01"), bed ? QStringLiteral("Bo Park") : QStringLiteral("Ann Lee"), QStringLiteral("2"));
        send(QStringLiteral("A01"), QStringLiteral("Dee Fox"), QStringLiteral("3"));
        // Kept from before the edit, as this record may have no row left by the time the results
        // are read.
        const MedicalRecordPtr opened = schedule->recordAt(0);
        // A bed's message names whoever lies there now; a patient's, the patient.
        const auto arrives = [&] {
            // Addresses bed 2, the place of the record being edited. With an A01 in the bed case
            // this puts Cy Dunn where Bo Park was.
            send(message, bed ? QStringLiteral("Cy Dunn") : QStringLiteral("Ann Lee"), QStringLiteral("2"));
        };

        GroupMember doctor = GroupMember::fromName(QStringLiteral("Dr Moss"));
        doctor.id = QUuid::createUuid();
        // The list outlives the test, so the doctor gets a new id in each row and cannot be
        // mistaken for the entry of an earlier one.
        MedicalGroups::doctors().append(doctor);
        MedicalGridSupport::Prompts prompts;
        // The message arrives before the picker returns its choice, so the record has already lost
        // its row when the choice is to be written. The other two prompts do the same.
        prompts.personnel = [&](GroupMember &member) {
            arrives();
            member = doctor;
            return true;
        };
        prompts.equipment = [&](QUuid &id) {
            arrives();
            id = QUuid::createUuid();
            return true;
        };
        prompts.fields = [&](MedicalSchedule &, MedicalRecord &record, QVector<MedicalSchedule::CustomColumn> &, bool &) {
            arrives();
            record.customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("soft"));
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        // The form and the message boxes are the program's own.
        QStringList seen;
        bool answered = false;
        // Arranges the reply to the next dialog of the given class, so it must be called before
        // the command that opens it. It serves both the record form and the message box shown
        // after a picker.
        const auto answer = [&](const char *className, const char *keepButton, const char *discardButton) {
            // The button names are captured by value because the callback runs after `answer` has
            // returned, when references to its parameters would be dead.
            whenShown(className, [&, keepButton, discardButton](QDialog *dialog) {
                const bool form = dialog->inherits("MedicalRecordDialog");
                if (form) {
                    static_cast<MedicalRecordDialog *>(dialog)->notesBox()->setPlainText(QStringLiteral("turn every 2 h"));
                    // The message comes after the notes were typed, so the form already holds
                    // unsaved work when its record leaves the table.
                    arrives();
                }
                // The form shows its notice in a label of its own, the message box in its message
                // label. A hidden label counts as no text, so a notice that exists but is not
                // shown fails the check on `told`.
                auto *notice = dialog->findChild<QLabel *>(QLatin1String(form ? "placeNotice" : "messageLbl"));
                seen << dialog->windowTitle() + QLatin1Char('\n')
                            + (notice && notice->isVisible() ? notice->text() : QString());
                // A button that is missing or hidden leads to reject(), so the dialog closes in
                // any case and the test cannot hang on it.
                QPushButton *button = dialog->findChild<QPushButton *>(QLatin1String(keep ? keepButton : discardButton));
                if (button && button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
                else
                    dialog->reject();
                answered = true;
            });
        };
        if (command == QLatin1String("form")) {
            answer("MedicalRecordDialog", "okBtn", "cancelBtn");
            grid->editRecord(0);
        } else {
            answer("MessageBox", "okBtn", "cancelBtn");
            if (command == QLatin1String("doctor"))
                grid->assignPersonnel(0);
            else if (command == QLatin1String("equipment"))
                grid->assignEquipment(0);
            else
                grid->editFields(0);
        }
        // Starts with the record that was opened, which may be off the table, and adds the current
        // rows without listing it twice. An edit written to either is found this way.
        QList<MedicalRecordPtr> records{opened};
        for (int row = 0; row < schedule->rowCount(); ++row) {
            if (!records.contains(schedule->recordAt(row)))
                records << schedule->recordAt(row);
        }
        const auto gotIt = [&] {
            QStringList got;
            for (const MedicalRecordPtr &record : qAsConst(records)) {
                // All records start without doctors, equipment, notes and custom values, so any
                // one of these marks a record as having received the edit. If two records got it,
                // both names would appear and the comparison would fail.
                if (!record->doctors.isEmpty() || !record->equipment.isEmpty() || !record->notesPlain.isEmpty()
                    || !record->customFieldValues.isEmpty())
                    got << record->patientName;
            }
            return got.join(QLatin1Char(' '));
        };
        QCOMPARE(gotIt(), changed);
        QVERIFY(answered);
        // Exactly one dialog: the teacher is told once, neither left uninformed nor asked twice.
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.first().contains(told), qPrintable(seen.first()));
        // A discarded edit leaves no step and an unmodified canvas; a kept one leaves one step and
        // marks the canvas as modified.
        QCOMPARE(f.document.historySize(), changed.isEmpty() ? 0 : 1);
        QCOMPARE(f.canvas.isModified(), !changed.isEmpty());
        if (changed.isEmpty())
            return;
        f.document.undo();
        // Undo has to reach the record that got the edit even when that record no longer has a
        // row.
        QCOMPARE(gotIt(), QString());
        f.document.redo();
        QCOMPARE(gotIt(), changed);
    }

    // A dialog cancelled, or the same text typed again, makes no step.
    void editThatChangesNothingIsNoStep()
    {
        PointerFixture f;
        f.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.canvas, HangLimit::kMs));
        auto grid = wardTable(f);
        MedicalGridSupport::Prompts prompts;
        // Returning false is the cancelled form; no write is handed back.
        prompts.editRecord = [](MedicalSchedule &, const MedicalRecordPtr &, Canvas *, MedicalGridSupport::RecordWrite &) {
            return false;
        };
        MedicalGridSupport::setPrompts(prompts);
        grid->editRecord(0);
        auto tag = std::make_shared<Tag>(&f.canvas);
        tag->setText(QStringLiteral("apple"));
        // Placed below the table, which ends at y = 500, so the two shapes do not overlap.
        tag->setBoundingRect(QRectF(200, 600, 160, 50));
        f.page->addShape(tag);
        tag->startEditing(false);
        typeInPlace(f, tag.get(), QStringLiteral("apple"));
        // A single count covers both halves: neither the cancelled form nor the retyped "apple"
        // may have added a step.
        QCOMPARE(f.document.historySize(), 0);
    }

    // A form or picker that gives the record what it holds already (the
    // doctor or item it has, the value it has, the name it has) changes
    // nothing the lesson saves, and makes no step either.
    void anEditThatWritesWhatIsThereIsNoStep_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : {"form", "doctor", "equipment", "fields"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void anEditThatWritesWhatIsThereIsNoStep()
    {
        QFETCH(QString, command);
        PointerFixture f;
        auto grid = wardTable(f);
        MedicalSchedule *schedule = scheduleOf(grid);
        const MedicalRecordPtr ann = schedule->recordAt(0);
        GroupMember doctor = GroupMember::fromName(QStringLiteral("Dr Moss"));
        doctor.id = QUuid::createUuid();
        MedicalGroups::doctors().append(doctor);
        const QUuid pump = QUuid::createUuid();
        // Written straight into the record, before the saved form is taken and without a step, so
        // that the pickers below offer exactly what Ann Lee holds already.
        ann->doctors = {doctor.id};
        ann->equipment = {pump};
        MedicalGridSupport::Prompts prompts;
        prompts.editRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                                MedicalGridSupport::RecordWrite &write) {
            write = [record] { record->patientName = QStringLiteral("Ann Lee"); };
            return true;
        };
        prompts.personnel = [&](GroupMember &member) {
            member = doctor;
            return true;
        };
        prompts.equipment = [&](QUuid &id) {
            id = pump;
            return true;
        };
        prompts.fields = [](MedicalSchedule &, MedicalRecord &record, QVector<MedicalSchedule::CustomColumn> &, bool &) {
            // "A" is the value wardTable gave both patients, so this write repeats it.
            record.customFieldValues.insert(QStringLiteral("Ward"), QStringLiteral("A"));
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
        const QJsonObject before = savedForm(*f.page);
        if (command == QLatin1String("form"))
            grid->editRecord(0);
        else if (command == QLatin1String("doctor"))
            grid->assignPersonnel(0);
        else if (command == QLatin1String("equipment"))
            grid->assignEquipment(0);
        else
            grid->editFields(0);
        QCOMPARE(differenceFrom(before, *f.page), QString());
        // Needed beside the comparison above: a step that records no change would leave the saved
        // form equal and still cost the teacher an undo that does nothing.
        QCOMPARE(f.document.historySize(), 0);
    }

private:
    // Lives as long as the test object, because the Grid keeps using the pointer that init hands
    // over until cleanup takes it back.
    HealthEdition m_health;
};

QTEST_MAIN(TestShapeEditUndo)
#include "TestShapeEditUndo.moc"
