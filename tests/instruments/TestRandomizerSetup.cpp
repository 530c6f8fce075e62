/*
 * Checks how pupils move between the stored groups, the randomizer's set-up window and the groups
 * editor. The set-up fills its own list model from the chosen group, so removing a pupil or typing
 * a guest changes only that window, and choosing the group again brings back the stored members.
 * The editor works on the shared groups, which are kept when it saves and reloaded when it is left
 * another way. As the groups are shared by all tests, init() rewrites them before each one.
 */
#include "tests/ProbeDialogServices.h"
#include "instruments/GroupListSetup.h"
#include "instruments/GroupMembersModel.h"
#include "instruments/RandomizerSetup.h"
#include "instruments/RandomizerViewDelegate.h"
#include "tests/QuietWait.h"
#include "tests/instruments/GroupsFixture.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QtTest>

using namespace GroupsFixture;

namespace {

// Reads the display text through the model interface, so it serves any flat model, in row order.
QStringList rowNames(const QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

QPixmap solid(int w, int h)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::red);
    return pixmap;
}

// A point on the painted remove icon of a row, near its left edge.
QPoint iconPoint(const QRect &item)
{
    return QPoint(item.left() + item.width() - RandomizerViewDelegate::iconInset + 3, item.center().y());
}

} // namespace

/// The randomizer's set-up, its member list model and the remove delegate.
class TestRandomizerSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void modelRowsAndRoles();
    void removeRowsRefusesBadRanges_data();
    void removeRowsRefusesBadRanges();
    void containsMatchesByIdOrByName();
    void photoDecorationInListAndEditor();

    void releaseOnRemoveIcon_data();
    void releaseOnRemoveIcon();
    void dragEndingOffTheIconDoesNothing();

    void removedPupilComesBackWhenGroupChosenAgain();
    void clearAllThenTypedName();
    void groupsEditorSaveAndCancel();
    void reloadUnderAnOpenSetupRefills();
};

void TestRandomizerSetup::init()
{
    // Runs before each test function and data row. The tests rely on these sizes: three pupils in
    // group 0 and one in group 1.
    storeGroups({{QStringLiteral("5a"), {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")}},
                 {QStringLiteral("5b"), {QStringLiteral("Dan")}}});
}

void TestRandomizerSetup::modelRowsAndRoles()
{
    GroupMembersModel model(groupList().members(0));
    // Stays attached while the model changes and reports a test failure whenever signals and row
    // counts do not agree with the rules for item models.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(rowNames(&model), (QStringList{"Anna", "Ben", "Cleo"}));
    // Rows have no children, as a flat list must report for a valid parent.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QVERIFY(!model.index(0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsEditable));
    model.addMember(person(QStringLiteral("Eve")));
    QCOMPARE(model.rowCount(), 4);
    // Removes two rows from row 1 on, Ben and Cleo; Eve, added last, moves up from row 3 to row 1.
    QVERIFY(model.removeRows(1, 2));
    QCOMPARE(rowNames(&model), (QStringList{"Anna", "Eve"}));
    model.setMembers({});
    QCOMPARE(model.rowCount(), 0);
}

void TestRandomizerSetup::removeRowsRefusesBadRanges_data()
{
    // The model has rows 0 to 2, and each case breaks one rule: a count of at least 1, a row in
    // range, an end no later than row 3, and no parent.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("validParent");
    QTest::newRow("zero count") << 0 << 0 << false;
    QTest::newRow("negative count") << 0 << -1 << false;
    QTest::newRow("negative row") << -1 << 1 << false;
    QTest::newRow("past the end") << 2 << 2 << false;
    QTest::newRow("row at the end") << 3 << 1 << false;
    // 1 plus the largest int does not fit in an int, so a check that adds row and count cannot be
    // relied on here. Comparing the count with the rows left, 3 - 1 = 2, stays in range.
    QTest::newRow("overflowing count") << 1 << std::numeric_limits<int>::max() << false;
    QTest::newRow("valid parent") << 0 << 1 << true;
}

void TestRandomizerSetup::removeRowsRefusesBadRanges()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, validParent);
    GroupMembersModel model(groupList().members(0));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A refusal must return false and leave the rows alone, with no partial removal of those that
    // do exist.
    QVERIFY(!model.removeRows(row, count, validParent ? model.index(0) : QModelIndex()));
    QCOMPARE(rowNames(&model), (QStringList{"Anna", "Ben", "Cleo"}));
}

void TestRandomizerSetup::containsMatchesByIdOrByName()
{
    // person() gives a member with an id, a new one on each call, so a second Anna made this way
    // counts as a different pupil.
    GroupMember anna = person(QStringLiteral("Anna"));
    GroupMembersModel model({anna, GroupMember::fromName(QStringLiteral("Ben"))});
    // A name-only row: found by name, even for a member with an id.
    QVERIFY(model.contains(person(QStringLiteral("Ben"))));
    QVERIFY(model.contains(GroupMember::fromName(QStringLiteral("Ben"))));
    QVERIFY(!model.contains(GroupMember::fromName(QStringLiteral("ben"))));
    // A row with an id: found by the id only.
    QVERIFY(!model.contains(GroupMember::fromName(QStringLiteral("Anna"))));
    QVERIFY(!model.contains(person(QStringLiteral("Anna"))));
    // The copy keeps Anna's id, so it is still found although the name has changed.
    GroupMember renamed = anna;
    renamed.name = QStringLiteral("Someone else");
    QVERIFY(model.contains(renamed));
}

void TestRandomizerSetup::photoDecorationInListAndEditor()
{
    GroupMember withPhoto = person(QStringLiteral("Fay"));
    withPhoto.storedPhoto = solid(64, 128);
    // Has to happen before the set-up is built, which reads group 0 in its constructor. Fay
    // becomes the fourth member, at row 3.
    groupList().addMember(0, withPhoto);

    RandomizerSetup setup;
    QListView *list = setup.listView;
    // In the set-up's list a member without a photo gets no picture, while the editor below shows
    // the default avatar for the same pupil.
    QVERIFY(list->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    const QPixmap scaled = list->model()->index(3, 0).data(Qt::DecorationRole).value<QPixmap>();
    // The 64 x 128 photo is scaled to a height of 32 with its proportions kept: 64 * 32 / 128 =
    // 16.
    QCOMPARE(scaled.size(), QSize(16, 32));

    GroupListSetup editor;
    // The members view follows the chosen group, so a group must be current before its first row
    // can be read.
    editor.groupNamesView->setCurrentIndex(editor.groupNamesView->model()->index(0, 0));
    const QPixmap avatar = editor.membersView->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
    QVERIFY(!avatar.isNull());
    QCOMPARE(avatar.toImage(), QPixmap(QStringLiteral(":/icons/icons/default_avatar.png")).toImage());
}

void TestRandomizerSetup::releaseOnRemoveIcon_data()
{
    // Each row gives the answer to the question, the names left afterwards and the row number
    // signalled, where -1 means no signal.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("signalled");
    QTest::newRow("no keeps the row") << false << QStringList{"Anna", "Ben", "Cleo"} << -1;
    QTest::newRow("yes removes it") << true << QStringList{"Anna", "Cleo"} << 1;
}

void TestRandomizerSetup::releaseOnRemoveIcon()
{
    QFETCH(bool, yes);
    QFETCH(QStringList, rows);
    QFETCH(int, signalled);
    GroupMembersModel model(groupList().members(0));
    QListView view;
    // A view does not take ownership of its delegate, so the delegate is made a child of the view
    // to be deleted with it.
    auto *delegate = new RandomizerViewDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    // The click is aimed at a row's rectangle, so the view has to be shown and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    int removed = -1;
    connect(delegate, &RandomizerViewDelegate::itemRemoved, this, [&removed](int row) { removed = row; });

    QString question;
    // Must be set up before the click: the question opens and is answered while the click is being
    // handled, so the results can be read straight after it.
    whenBoxOpens([&](MessageBox *box) {
        question = box->windowTitle();
        yes ? box->accept() : box->reject();
    });
    // On the icon's left part: a hit area as wide as the row is high missed
    // it on rows lower than the icon's strip.
    const QRect item = view.visualRect(model.index(1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, iconPoint(item));
    QCOMPARE(question, QStringLiteral("Delete item"));
    QCOMPARE(rowNames(&model), rows);
    QCOMPARE(removed, signalled);
}

void TestRandomizerSetup::dragEndingOffTheIconDoesNothing()
{
    GroupMembersModel model(groupList().members(0));
    QListView view;
    view.setItemDelegate(new RandomizerViewDelegate(&view));
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    bool asked = false;
    // Accepts if it is ever asked, so an unwanted question would also show up as a missing row.
    whenBoxOpens([&](MessageBox *box) {
        asked = true;
        box->accept();
    });
    const QRect item = view.visualRect(model.index(1));
    // The press lands on the icon but the release is at the other end of the same row. Both have
    // to be on the icon for a removal.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, iconPoint(item));
    QTest::mouseMove(view.viewport(), item.center());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(item.left() + 5, item.center().y()));
    QVERIFY(expectQuietFor([&asked] { return !asked; }));
    QCOMPARE(model.rowCount(), 3);
}

void TestRandomizerSetup::removedPupilComesBackWhenGroupChosenAgain()
{
    // The window deletes itself when closed, so it is made on the heap and followed by a guarded
    // pointer.
    QPointer<RandomizerSetup> setup = new RandomizerSetup;
    QCOMPARE(setup->classListCombo->count(), 2);
    QCOMPARE(setup->gameMode(), 0);
    // Takes Ben out of the window's own model only.
    QVERIFY(setup->membersModel()->removeRow(1));
    QCOMPARE(setup->members().size(), 2);
    QCOMPARE(memberNames(0).size(), 3); // the store keeps the pupil
    // Group 0 is already current, so setting the index would signal nothing. The activated signal
    // is sent even when the same entry is picked again, and it is what refills the list.
    emit setup->classListCombo->activated(0);
    QCOMPARE(rowNames(setup->membersModel()), (QStringList{"Anna", "Ben", "Cleo"}));
    // A change of index refills the list as well, without the activated signal.
    setup->classListCombo->setCurrentIndex(1);
    QCOMPARE(rowNames(setup->membersModel()), QStringList{"Dan"});
    setup->close(); // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!setup);
}

void TestRandomizerSetup::clearAllThenTypedName()
{
    RandomizerSetup *setup = new RandomizerSetup;
    // Switched off because the unique_ptr below owns the window; with both in force a close would
    // delete it twice.
    setup->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<RandomizerSetup> owner(setup);
    setup->clearAll();
    QCOMPARE(setup->members().size(), 0);
    // Called by hand with the old and the new focus widget, so the test does not depend on the
    // window really getting the focus. It makes Return in the name box add a member.
    setup->widgetFocused(nullptr, setup->nameBox);
    setup->nameBox->setText(QStringLiteral("Guest"));
    QTest::keyClick(setup->nameBox, Qt::Key_Return);
    // A second focus does not add a second connection.
    setup->widgetFocused(nullptr, setup->nameBox);
    QTest::keyClick(setup->nameBox, Qt::Key_Return); // empty: nothing
    const QVector<GroupMember> members = setup->members();
    QCOMPARE(members.size(), 1);
    QCOMPARE(members[0].name, QStringLiteral("Guest"));
    // A typed guest is known by name only and has no id, and the stored group still has its three
    // pupils.
    QVERIFY(!members[0].hasId());
    QVERIFY(setup->nameBox->text().isEmpty());
    QCOMPARE(memberNames(0).size(), 3);
}

void TestRandomizerSetup::groupsEditorSaveAndCancel()
{
    // Declared before the set-up, which is given a reference to it, so that it is destroyed later.
    ProbeDialogServices dialogs;
    std::unique_ptr<RandomizerSetup> setup(new RandomizerSetup(dialogs));
    setup->setAttribute(Qt::WA_DeleteOnClose, false);
    const QRect before = setup->geometry();
    setup->classListCombo->setCurrentIndex(1);

    // Stands in for running the dialog: it gets the editor that showClasses() opened, acts as the
    // user would, and returns the result the editor closed with.
    dialogs.modal = [](QDialog *shown) {
        auto *editor = qobject_cast<GroupListSetup *>(shown);
        editor->groupNameBox->setText(QStringLiteral("6c"));
        editor->addGroup();
        editor->saveGroups();
        return editor->result();
    };
    setup->showClasses();
    // Opening and closing the editor must leave the set-up where it was.
    QCOMPARE(setup->geometry(), before);
    QCOMPARE(setup->classListCombo->count(), 3);
    QCOMPARE(setup->classListCombo->itemText(2), QStringLiteral("6c"));
    // Group 1 was chosen before, but after a save the combo box is refilled and starts again at
    // the first group, along with its members.
    QCOMPARE(setup->classListCombo->currentIndex(), 0);
    QCOMPARE(rowNames(setup->membersModel()), (QStringList{"Anna", "Ben", "Cleo"}));

    dialogs.modal = [](QDialog *shown) {
        auto *editor = qobject_cast<GroupListSetup *>(shown);
        editor->groupNameBox->setText(QStringLiteral("7d"));
        editor->addGroup();
        // Cancelling drops the added group from the shared list, so 7d appears neither there nor
        // in the combo box.
        editor->cancelGroups();
        return editor->result();
    };
    setup->showClasses();
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "5b", "6c"}));
    QCOMPARE(setup->classListCombo->count(), 3);

    // The editor's close button rejects without reloading; the set-up does.
    dialogs.modal = [](QDialog *shown) {
        auto *editor = qobject_cast<GroupListSetup *>(shown);
        editor->groupNameBox->setText(QStringLiteral("8e"));
        editor->addGroup();
        editor->reject();
        return editor->result();
    };
    setup->showClasses();
    // 8e was added to the shared groups and not saved; it is gone because the set-up reloads them
    // when the editor returns a rejection.
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "5b", "6c"}));
}

void TestRandomizerSetup::reloadUnderAnOpenSetupRefills()
{
    std::unique_ptr<RandomizerSetup> setup(new RandomizerSetup);
    setup->setAttribute(Qt::WA_DeleteOnClose, false);
    // Chooses the group that is about to vanish, so the set-up is left with an index that no
    // longer exists.
    setup->classListCombo->setCurrentIndex(1);
    // Another editor removes the second group, then cancels: the file has it
    // again. And one that saves fewer groups first.
    groupList().removeGroup(1);
    // Saving and then loading leaves one group in the file and in memory. The load also has to
    // tell the open set-up, which nothing here refreshes directly.
    saveGroups();
    loadGroups();
    QCOMPARE(setup->classListCombo->count(), 1);
    QCOMPARE(rowNames(setup->membersModel()), (QStringList{"Anna", "Ben", "Cleo"}));
    // Choosing the remaining group by hand must still work after the refill and give its three
    // members.
    emit setup->classListCombo->activated(0);
    QCOMPARE(setup->members().size(), 3);
}

QTEST_MAIN(TestRandomizerSetup)
#include "TestRandomizerSetup.moc"
