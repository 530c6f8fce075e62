/*
 * Drives the class group editor and its picker mode over the shared group store, checking that the
 * store, the lists shown and the input boxes agree. The store is refilled with three small classes
 * before each test, so row numbers refer to 5a, 5b and 6a unless a test changes them. The helpers
 * act as a user would: they select rows, fill boxes, and remove a row from the view's model before
 * telling the editor. The last two tests keep several dialogs open at once, because a change or
 * reload made through one has to reach the others.
 */
#include "app/ConfigFile.h"
#include "app/DataPaths.h"
#include "tests/ProbeDialogServices.h"
#include "instruments/GroupListSetup.h"
#include "instruments/RandomizerSetup.h"
#include "tests/instruments/GroupsFixture.h"
#include "ui/VirtualKeyboard.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace GroupsFixture;

namespace {

// Reads the model behind the view, so under a search filter it gives only the rows that pass, in
// the order shown.
QStringList rowNames(const QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// The row counts what the view shows. Under a search filter this is not the group's index in the
// store.
void selectGroup(GroupListSetup &editor, int row)
{
    editor.groupNamesView->setCurrentIndex(editor.groupNamesView->model()->index(row, 0));
}

void selectMember(GroupListSetup &editor, int row)
{
    editor.membersView->setCurrentIndex(editor.membersView->model()->index(row, 0));
}

// What the remove icon does once "Yes" is answered: the row leaves the list
// the view shows, then the editor hears of it.
void removeGroupRow(GroupListSetup &editor, int row)
{
    // A failed QVERIFY returns from this helper only: the editor is then not told, and the calling
    // test runs on to its own checks.
    QVERIFY(editor.groupNamesView->model()->removeRow(row));
    editor.removeGroup(row);
}

void removeMemberRow(GroupListSetup &editor, int row)
{
    // The same order as for groups. The editor gets the number the row had before it went, counted
    // in the list shown.
    QVERIFY(editor.membersView->model()->removeRow(row));
    editor.removeMember(row);
}

// Sets both boxes every time, so an e-mail address left by a selected member is not carried over.
// Phone and photo stay as the test set them beforehand.
void addMember(GroupListSetup &editor, const QString &name, const QString &email = QString())
{
    editor.memberNameBox->setText(name);
    editor.emailAddressBox->setText(email);
    editor.addMember();
}

// Dan and Dana begin alike so that one search text can match two members of 5b, and "5" matches
// two of the three groups.
const QList<QPair<QString, QStringList>> threeClasses = {
    {QStringLiteral("5a"), {QStringLiteral("Anna"), QStringLiteral("Ben")}},
    {QStringLiteral("5b"), {QStringLiteral("Cleo"), QStringLiteral("Dan"), QStringLiteral("Dana")}},
    {QStringLiteral("6a"), {QStringLiteral("Eve")}},
};

} // namespace

/// The group list editor and picker over the class groups store, and the
/// refill of open dialogs when the store is reloaded under them.
class TestGroupListSetup : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before each test function and, where there is a _data function, before
    // each of its rows, so no row sees the store left by the one before.
    void init();

    void emptyStoreAddNewDoesNothing();
    void sameGroupNameTwiceGivesTwoGroups();
    void addedMemberHasOwnIdAsExternalId();
    void saveCurrentRenamesAddNewAddsSecond();
    void removingAGroup_data();
    void removingAGroup();
    void renamingInPlace();
    void builtEditionHidesPlayerNumber();
    void cancelAfterRemovalBringsGroupBack();
    void saveWritesAFileThatReadsBackEqual();
    void failedSaveShowsTheReasonAndStaysOpen();
    void keyboardPlacement_data();
    void keyboardPlacement();
    void chosenPhotoIsScaledDown();

    void pickerSearchAnyCase();
    void pickerAssign();
    void pickerNarrows();
    void pickerRemovalInFilteredList_data();
    void pickerRemovalInFilteredList();

    void reloadRefillsOpenDialogs();
    void twoEditorsOnOneGroupNeverMixUpPupils();
};

void TestGroupListSetup::init()
{
    storeGroups(threeClasses);
}

void TestGroupListSetup::emptyStoreAddNewDoesNothing()
{
    storeGroups({});
    GroupListSetup editor;
    QCOMPARE(editor.groupNamesView->model()->rowCount(), 0);
    QCOMPARE(editor.membersView->model()->rowCount(), 0);
    // -1 stands for no current group, so the member added next has nowhere to go.
    QCOMPARE(editor.currentGroup(), -1);
    addMember(editor, QStringLiteral("Nobody"));
    QCOMPARE(groupList().groupCount(), 0);
    // The typed name stays in the box when nothing was added; a successful add clears it, as
    // addedMemberHasOwnIdAsExternalId() checks.
    QCOMPARE(editor.memberNameBox->text(), QStringLiteral("Nobody"));
    editor.groupNameBox->setText(QString());
    editor.addGroup(); // an empty name is ignored
    QCOMPARE(groupList().groupCount(), 0);
}

void TestGroupListSetup::sameGroupNameTwiceGivesTwoGroups()
{
    GroupListSetup editor;
    selectGroup(editor, 1);
    for (int i = 0; i < 2; ++i) {
        editor.groupNameBox->setText(QStringLiteral("Chess club"));
        // Return in the name box adds the group and empties the box, so the name is typed again in
        // the second round.
        QTest::keyClick(editor.groupNameBox, Qt::Key_Return);
    }
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "5b", "6a", "Chess club", "Chess club"}));
    QCOMPARE(rowNames(editor.groupNamesView->model()), groupList().groupNames());
    // The classes hold indexes 0 to 2 and the clubs take 3 and 4. The last one added becomes
    // current, with no members yet.
    QCOMPARE(editor.currentGroup(), 4);
    QCOMPARE(editor.groupNamesView->currentIndex().row(), 4);
    QCOMPARE(editor.membersView->model()->rowCount(), 0);
    QVERIFY(editor.groupNameBox->text().isEmpty());
}

void TestGroupListSetup::addedMemberHasOwnIdAsExternalId()
{
    GroupListSetup editor;
    selectGroup(editor, 2);
    // The phone number is typed first because the helper fills only name and e-mail and then adds
    // at once.
    editor.phoneNumberBox->setText(QStringLiteral("0123"));
    addMember(editor, QStringLiteral("Finn"));
    const GroupMember added = groupList().members(2).last();
    QCOMPARE(added.name, QStringLiteral("Finn"));
    QCOMPARE(added.emailAddress, QString());
    QCOMPARE(added.phone, QStringLiteral("0123"));
    QVERIFY(added.hasId());
    QCOMPARE(added.externalId, added.id.toString(QUuid::WithBraces));
    // The 36 characters of an id and the two braces.
    QCOMPARE(added.externalId.size(), 38);
    QCOMPARE(rowNames(editor.membersView->model()), (QStringList{"Eve", "Finn"}));
    QVERIFY(editor.memberNameBox->text().isEmpty());
    QVERIFY(editor.phoneNumberBox->text().isEmpty());
}

void TestGroupListSetup::saveCurrentRenamesAddNewAddsSecond()
{
    GroupListSetup editor;
    selectGroup(editor, 0);
    // Selecting a member loads the boxes, and both buttons below work from what the boxes hold.
    selectMember(editor, 1);
    QCOMPARE(editor.memberNameBox->text(), QStringLiteral("Ben"));
    const QUuid benId = groupList().members(0)[1].id;

    editor.memberNameBox->setText(QStringLiteral("Benjamin"));
    // Writes the boxes into the selected member and keeps the id, so look-ups by id still find the
    // renamed pupil.
    editor.saveCurrentBtn->click();
    QCOMPARE(memberNames(0), (QStringList{"Anna", "Benjamin"}));
    QCOMPARE(groupList().members(0)[1].id, benId);
    QCOMPARE(rowNames(editor.membersView->model()), (QStringList{"Anna", "Benjamin"}));

    editor.memberNameBox->setText(QStringLiteral("Bea"));
    // The second button ignores which member is selected: Bea is appended, and Benjamin keeps name
    // and id.
    editor.addMemberBtn->click();
    QCOMPARE(memberNames(0), (QStringList{"Anna", "Benjamin", "Bea"}));
    QCOMPARE(groupList().members(0)[1].id, benId);
}

void TestGroupListSetup::removingAGroup_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("currentAfter");
    QTest::newRow("current, the row above takes over") << 1 << 1 << "5a";
    // There is no row above the first one, so 5b, which moves up to row 0, becomes current.
    QTest::newRow("current first row, the next takes over") << 0 << 0 << "5b";
    QTest::newRow("current last row") << 2 << 2 << "5b";
    // 6a stays current but moves from index 2 to index 1, so an editor that kept the old number
    // would point past the end.
    QTest::newRow("a group above the current one") << 2 << 0 << "6a";
    QTest::newRow("a group below the current one") << 0 << 2 << "5a";
}

void TestGroupListSetup::removingAGroup()
{
    QFETCH(int, current);
    QFETCH(int, removed);
    QFETCH(QString, currentAfter);
    GroupListSetup editor;
    selectGroup(editor, current);
    removeGroupRow(editor, removed);
    QCOMPARE(groupList().groupCount(), 2);
    // Compared by name, since the index may have moved: with 2 current and 0 removed, 5b and 6a
    // remain and the current index has to be 1.
    QCOMPARE(groupList().groupNames().at(editor.currentGroup()), currentAfter);
    QCOMPARE(editor.groupNamesView->currentIndex().data().toString(), currentAfter);
    QCOMPARE(rowNames(editor.membersView->model()), memberNames(editor.currentGroup()));
    // Member operations act on the group shown.
    addMember(editor, QStringLiteral("New pupil"));
    // Adding through the editor shows that its idea of the current group matches the list on
    // screen, not just the highlighted row.
    QCOMPARE(memberNames(editor.currentGroup()).last(), QStringLiteral("New pupil"));
    QCOMPARE(rowNames(editor.membersView->model()), memberNames(editor.currentGroup()));
}

void TestGroupListSetup::renamingInPlace()
{
    GroupListSetup editor;
    QAbstractItemModel *model = editor.groupNamesView->model();
    // Qt's item delegates hand an edited text to the model through setData(), so this stands for
    // typing into the row.
    QVERIFY(model->setData(model->index(1, 0), QStringLiteral("5b music")));
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "5b music", "6a"}));
    // An emptied name is refused: the store and the list keep the old one.
    model->setData(model->index(1, 0), QStringLiteral("  "));
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "5b music", "6a"}));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("5b music"));
}

void TestGroupListSetup::builtEditionHidesPlayerNumber()
{
    GroupListSetup editor;
    // isHidden() is used because the editor is never shown here: isVisible() would be false for
    // every widget, while isHidden() tells which ones were hidden on purpose.
    QVERIFY(editor.playerNumberBox->isHidden());
    QVERIFY(editor.playerNumberLbl->isHidden());
    QVERIFY(!editor.memberNameBox->isHidden());
    selectGroup(editor, 0);
    addMember(editor, QStringLiteral("Gus"));
    // With the number box hidden, a new member gets the default number 1.
    QCOMPARE(groupList().members(0).last().number, 1);
}

void TestGroupListSetup::cancelAfterRemovalBringsGroupBack()
{
    GroupListSetup editor;
    selectGroup(editor, 1);
    removeGroupRow(editor, 1);
    // With 5b gone, the row above is current, so this takes Anna out of 5a.
    removeMemberRow(editor, 0);
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "6a"}));
    // Neither removal was saved, so going back to the saved groups must undo both, 5b as well as
    // Anna.
    editor.cancelBtn->click();
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(groupList().groupNames(), (QStringList{"5a", "5b", "6a"}));
    QCOMPARE(memberNames(0), (QStringList{"Anna", "Ben"}));
}

void TestGroupListSetup::saveWritesAFileThatReadsBackEqual()
{
    GroupListSetup editor;
    selectGroup(editor, 2);
    addMember(editor, QStringLiteral("Hana"), QStringLiteral("hana@example.org"));
    // Set after Hana was added, so only Ida, who is added next, gets the picture.
    editor.setPhoto(QPixmap(QStringLiteral(":/icons/icons/default_avatar.png")));
    addMember(editor, QStringLiteral("Ida"));
    editor.saveBtn->click();
    QCOMPARE(editor.result(), int(QDialog::Accepted));

    // Parses the file into a list of its own instead of calling loadGroups(), which would
    // overwrite the store that serves as the other side of the comparison.
    const GroupList written = groupListFromJson(
        ConfigFile::readObject(QDir(dataPath()).filePath(QStringLiteral("groups.config"))));
    QCOMPARE(written.groupNames(), groupList().groupNames());
    for (int g = 0; g < written.groupCount(); ++g) {
        QCOMPARE(written.members(g).size(), groupList().members(g).size());
        for (int m = 0; m < written.members(g).size(); ++m) {
            const GroupMember &a = written.members(g)[m];
            const GroupMember &b = groupList().members(g)[m];
            QCOMPARE(a.id, b.id);
            QCOMPARE(a.externalId, b.externalId);
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.emailAddress, b.emailAddress);
            QCOMPARE(a.number, b.number);
            // QImage treats pictures of different formats as unequal even when their pixels match,
            // so both sides are brought to one format first.
            QCOMPARE(a.storedPhoto.toImage().convertToFormat(QImage::Format_ARGB32),
                     b.storedPhoto.toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }
    // Members of 6a are Eve, Hana and Ida, so index 1 is Hana without a photo and index 2 is Ida
    // with one.
    QVERIFY(written.members(2)[1].storedPhoto.isNull());
    QVERIFY(!written.members(2)[2].storedPhoto.isNull());
}

void TestGroupListSetup::failedSaveShowsTheReasonAndStaysOpen()
{
    // A folder below a plain file cannot be made, whoever runs the test.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    GroupListSetup editor;
    // Points this editor's save at a folder below the plain file.
    editor.setGroupsFolder(dir.filePath(QStringLiteral("file/data")));
    editor.show();
    selectGroup(editor, 0);
    addMember(editor, QStringLiteral("Jo"));
    QString text;
    // Has to be registered before the click, because it is what notes the title and closes the
    // box.
    whenBoxOpens([&text](MessageBox *box) {
        // The title counts only if the box holds a label; otherwise the text stays empty and the
        // comparison below fails.
        text = box->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively) ? box->windowTitle() : QString();
        box->accept();
    });
    editor.saveBtn->click();
    QCOMPARE(text, QStringLiteral("Groups not saved"));
    QVERIFY(editor.isVisible());
    QVERIFY(editor.result() != QDialog::Accepted);
    // The store keeps the new pupil although the save failed, so the user can try again without
    // typing it anew.
    QCOMPARE(memberNames(0), (QStringList{"Anna", "Ben", "Jo"}));
}

void TestGroupListSetup::keyboardPlacement_data()
{
    QTest::addColumn<QString>("widget");
    // As the row titles say, 0 is below the box, 1 is above it and 3 is no keyboard.
    QTest::addColumn<int>("placement");
    QTest::newRow("member name box: below") << "memberNameBox" << 0;
    QTest::newRow("group name box: below") << "groupNameBox" << 0;
    QTest::newRow("e-mail box: below") << "emailAddressBox" << 0;
    QTest::newRow("spin box: below") << "playerNumberBox" << 0;
    QTest::newRow("member search box: above") << "memberSearchBox" << 1;
    QTest::newRow("group search box: above") << "groupSearchBox" << 1;
    QTest::newRow("a button: none") << "saveBtn" << 3;
    QTest::newRow("a list: none") << "membersView" << 3;
}

void TestGroupListSetup::keyboardPlacement()
{
    QFETCH(QString, widget);
    QFETCH(int, placement);
    GroupListSetup editor;
    editor.setPickerMode();
    // Looked up by object name so that the table can hold plain text; a name that matches nothing
    // gives null and fails on the next line.
    QWidget *target = editor.findChild<QWidget *>(widget);
    QVERIFY(target);
    QCOMPARE(editor.keyboardPlacement(target), placement);

    // A line edit outside the dialog gets no keyboard, although it is the same kind of widget as
    // the boxes that do.
    QLineEdit foreign;
    QCOMPARE(editor.keyboardPlacement(&foreign), 3);

    auto *keyboard = editor.findChild<VirtualKeyboard *>();
    QVERIFY(keyboard);
    // Plays a focus change by hand, old widget first and new one second. Moving on to the Cancel
    // button must hide the keyboard again.
    editor.widgetFocused(nullptr, target);
    QCOMPARE(keyboard->isVisible(), placement != 3);
    editor.widgetFocused(target, editor.cancelBtn);
    QVERIFY(!keyboard->isVisible());
}

void TestGroupListSetup::chosenPhotoIsScaledDown()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(big));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    ProbeDialogServices dialogs;
    QString next = big;
    // Stands in for the file chooser. It captures "next" by reference, so changing that variable
    // changes the answer to the following selectPhoto() call.
    dialogs.pictures = [&next](DialogServices::PictureUse, const QStringList &, QWidget *) { return next; };
    GroupListSetup editor(dialogs);
    editor.selectPhoto();
    // The longer side is brought to 512 and the ratio kept: 3000 x 512 / 4000 = 384.
    QCOMPARE(editor.photo().size(), QSize(512, 384));
    next = broken;
    editor.selectPhoto();
    QCOMPARE(editor.photo().size(), QSize(512, 384)); // ignored, kept
    // An empty path leaves the chosen photo alone too.
    next.clear();
    editor.selectPhoto();
    QCOMPARE(editor.photo().size(), QSize(512, 384));
}

void TestGroupListSetup::pickerSearchAnyCase()
{
    GroupListSetup editor;
    editor.setPickerMode();
    QCOMPARE(editor.currentGroup(), 0);
    selectGroup(editor, 1);
    // The search matches part of a name in any case, so "DAN" keeps Dan and Dana and drops Cleo.
    editor.memberSearchBox->setText(QStringLiteral("DAN"));
    QCOMPARE(rowNames(editor.membersView->model()), (QStringList{"Dan", "Dana"}));
    editor.groupSearchBox->setText(QStringLiteral("5"));
    QCOMPARE(rowNames(editor.groupNamesView->model()), (QStringList{"5a", "5b"}));
    // Picker mode swaps Save for Assign and hides the editing box; isHidden() works here without
    // showing the dialog.
    QVERIFY(editor.saveBtn->isHidden());
    QVERIFY(!editor.assignBtn->isHidden());
    QVERIFY(editor.groupBox->isHidden());
}

void TestGroupListSetup::pickerAssign()
{
    GroupListSetup editor;
    editor.setPickerMode();
    selectGroup(editor, 1);
    // Choosing a group does not yet choose a member.
    QVERIFY(!editor.selectedMember().hasId());
    editor.memberSearchBox->setText(QStringLiteral("dana"));
    // Row 0 of the filtered list is Dana, whose index in the store is 2. Without mapping the row
    // back, the picker would hand out Cleo.
    selectMember(editor, 0);
    editor.assignBtn->click();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.selectedMember().name, QStringLiteral("Dana"));
    QCOMPARE(editor.selectedMember().id, groupList().members(1)[2].id);
}

void TestGroupListSetup::pickerNarrows()
{
    GroupListSetup editor;
    QCOMPARE(editor.size(), QSize(874, 474));
    editor.setPickerMode();
    // Only the width shrinks, by 375; the height stays.
    QCOMPARE(editor.size(), QSize(499, 474));
}

void TestGroupListSetup::pickerRemovalInFilteredList_data()
{
    QTest::addColumn<QString>("groupFilter");
    // A row of -1, here or in the member column, means that nothing is removed from that list.
    QTest::addColumn<int>("groupRow");
    QTest::addColumn<QString>("memberFilter");
    QTest::addColumn<int>("memberRow");
    QTest::addColumn<QStringList>("groupsAfter");
    QTest::addColumn<QStringList>("membersOf5bAfter");
    const QStringList all{"5a", "5b", "6a"};
    QTest::newRow("member, no filter") << "" << -1 << "" << 1 << all << QStringList{"Cleo", "Dana"};
    // "dan" shows Dan and Dana, so row 1 is Dana, index 2 in the store. Using 1 there directly
    // would remove Dan instead.
    QTest::newRow("member, filtered to the last two") << "" << -1 << "dan" << 1 << all << QStringList{"Cleo", "Dan"};
    QTest::newRow("member, filtered to one") << "" << -1 << "DANA" << 0 << all << QStringList{"Cleo", "Dan"};
    // "6" shows only 6a, so row 0 is index 2 in the store. The current group 5b is hidden by the
    // filter but has to keep its members.
    QTest::newRow("group, filtered") << "6" << 0 << "" << -1 << QStringList{"5a", "5b"}
                                     << QStringList{"Cleo", "Dan", "Dana"};
    // "b" shows only 5b, so row 0 is index 1 in the store. With the group gone, the test compares
    // an empty member list.
    QTest::newRow("group, second of filtered") << "b" << 0 << "" << -1 << QStringList{"5a", "6a"} << QStringList{};
}

void TestGroupListSetup::pickerRemovalInFilteredList()
{
    QFETCH(QString, groupFilter);
    QFETCH(int, groupRow);
    QFETCH(QString, memberFilter);
    QFETCH(int, memberRow);
    QFETCH(QStringList, groupsAfter);
    QFETCH(QStringList, membersOf5bAfter);
    GroupListSetup editor;
    editor.setPickerMode();
    // The group is chosen before the filters are typed, so a filter may hide the current group.
    selectGroup(editor, 1);
    editor.memberSearchBox->setText(memberFilter);
    editor.groupSearchBox->setText(groupFilter);
    if (memberRow >= 0)
        removeMemberRow(editor, memberRow);
    if (groupRow >= 0)
        removeGroupRow(editor, groupRow);
    QCOMPARE(groupList().groupNames(), groupsAfter);
    // The index is negative once 5b has been removed, and memberNames() must not be called with
    // that.
    const int index = groupList().indexOfGroup(QStringLiteral("5b"));
    QCOMPARE(index >= 0 ? memberNames(index) : QStringList{}, membersOf5bAfter);
    // Whatever was removed, the current index must not point past the groups that are left.
    QVERIFY(editor.currentGroup() < groupList().groupCount());
}

void TestGroupListSetup::reloadRefillsOpenDialogs()
{
    // Open dialogs looking at the last group, which exists in memory only.
    GroupListSetup editor;
    editor.groupNameBox->setText(QStringLiteral("Unsaved"));
    editor.addGroup();
    addMember(editor, QStringLiteral("Kim"));
    QCOMPARE(editor.currentGroup(), 3);
    // Opened after the group was added, so it lists "Unsaved" as row 3 as well.
    GroupListSetup picker;
    picker.setPickerMode();
    selectGroup(picker, 3);
    selectMember(picker, 0);
    std::unique_ptr<RandomizerSetup> setup(new RandomizerSetup);
    // The unique_ptr owns the dialog; deleting itself on close as well would free it twice.
    setup->setAttribute(Qt::WA_DeleteOnClose, false);

    // Another editor's Cancel reloads the file, which has three groups.
    GroupListSetup other;
    other.cancelGroups();
    QCOMPARE(groupList().groupCount(), 3);

    // Index 3 no longer exists with three groups, so both dialogs must fall back to the last one,
    // 6a, and show its member in place of Kim.
    for (GroupListSetup *dialog : {&editor, &picker}) {
        QCOMPARE(rowNames(dialog->groupNamesView->model()), (QStringList{"5a", "5b", "6a"}));
        QCOMPARE(dialog->currentGroup(), 2);
        QCOMPARE(rowNames(dialog->membersView->model()), QStringList{"Eve"});
    }
    QCOMPARE(setup->classListCombo->count(), 3);
    // Everything acts within the store again.
    addMember(editor, QStringLiteral("Lou"));
    QCOMPARE(memberNames(2), (QStringList{"Eve", "Lou"}));
    // Row 1 is Lou, who was just added after Eve.
    selectMember(editor, 1);
    editor.memberNameBox->setText(QStringLiteral("Louise"));
    editor.saveMember();
    QCOMPARE(memberNames(2), (QStringList{"Eve", "Louise"}));
    // After the refill the picker may have Eve selected or nobody, but never Kim, who is no longer
    // in the store.
    QVERIFY(picker.selectedMember().name == QStringLiteral("Eve") || !picker.selectedMember().hasId());
    // Removing Eve through the picker shows that its rows, too, match the reloaded store.
    removeMemberRow(picker, 0);
    QCOMPARE(memberNames(2), QStringList{"Louise"});
}

void TestGroupListSetup::twoEditorsOnOneGroupNeverMixUpPupils()
{
    // The lesson window's editor stays open while the randomizer's editor
    // changes the same group.
    GroupListSetup first, second;
    selectGroup(first, 1);
    selectGroup(second, 1);
    selectMember(first, 1); // Dan
    removeMemberRow(second, 0); // Cleo goes
    // Dan moves from row 1 to row 0. The first editor's selection has to follow the pupil, since
    // row 1 now holds Dana.
    QCOMPARE(rowNames(first.membersView->model()), (QStringList{"Dan", "Dana"}));
    QCOMPARE(first.selectedMember().name, QStringLiteral("Dan"));
    QCOMPARE(first.memberNameBox->text(), QStringLiteral("Dan"));
    first.memberNameBox->setText(QStringLiteral("Daniel"));
    second.memberNameBox->setText(QStringLiteral("typed, not saved"));
    removeMemberRow(first, 1); // Dana goes; the other editor's boxes stay
    QCOMPARE(second.memberNameBox->text(), QStringLiteral("typed, not saved"));
    QCOMPARE(first.memberNameBox->text(), QStringLiteral("Daniel"));
    // Dan is the only member left, so the typed name goes to him; saving by the old row 1 would
    // miss him.
    first.saveMember();
    QCOMPARE(memberNames(1), QStringList{"Daniel"});

    // A group removed above the current one elsewhere.
    std::unique_ptr<RandomizerSetup> setup(new RandomizerSetup);
    setup->setAttribute(Qt::WA_DeleteOnClose, false);
    // With 5a gone, 5b moves to index 0 and 6a to index 1. The first editor stays at index 1, so
    // its current group is now 6a.
    removeGroupRow(second, 0);
    QCOMPARE(rowNames(first.groupNamesView->model()), (QStringList{"5b", "6a"}));
    QCOMPARE(setup->classListCombo->count(), 2);
    // Zoe joins Eve, as the member operations follow the group that is now current.
    addMember(first, QStringLiteral("Zoe"));
    QCOMPARE(groupList().groupNames().at(first.currentGroup()), QStringLiteral("6a"));
    QCOMPARE(memberNames(1), (QStringList{"Eve", "Zoe"}));
    // The second editor's list must match its own current group after both the removal and the
    // addition made elsewhere.
    QCOMPARE(rowNames(second.membersView->model()), memberNames(second.currentGroup()));
}

// The dialogs are widgets and need the application object that QTEST_MAIN creates before the first
// test.
QTEST_MAIN(TestGroupListSetup)
#include "TestGroupListSetup.moc"
