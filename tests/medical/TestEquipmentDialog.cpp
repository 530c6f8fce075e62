// The equipment catalogue dialog and its two list models: the row contract
// of both models, in-place renaming, deleting the current group through the
// list's remove icon, the detail panel ("Add new", "Save current", the
// photo), Return in the name boxes, assign mode, and one run of the whole
// form that ends in equipment.config.

#include "../instruments/GroupsFixture.h"

#include "tests/HangLimit.h"
#include "tests/ProbeDialogServices.h"
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "medical/EquipmentGroupsModel.h"
#include "medical/EquipmentModel.h"
#include "instruments/RandomizerViewDelegate.h"
#include "ui/MessageBox.h"
#include "ui/Notification.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// A new QPixmap has undefined contents until it is filled.
QPixmap photo(QSize size, Qt::GlobalColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

EquipmentItem item(const QString &name, const EquipmentPhoto &picture = EquipmentPhoto())
{
    EquipmentItem made;
    made.name = name;
    made.storedPhoto = picture;
    return made;
}

// The groups hold 2, 1 and 3 items, so the number of rows shown already tells which group is on
// display.
EquipmentGroups threeGroups()
{
    return {{QStringLiteral("Monitors"), {item(QStringLiteral("ECG")), item(QStringLiteral("Oximeter"))}},
            {QStringLiteral("Pumps"), {item(QStringLiteral("Syringe pump"))}},
            {QStringLiteral("Beds"), {item(QStringLiteral("Air bed")), item(QStringLiteral("Cot")),
                                      item(QStringLiteral("Stretcher"))}}};
}

// A view without a model gives an empty list, the same as a model without rows.
QStringList names(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// Taps the remove icon of `row` in `view`, answering the question with yes or no.
void tapRemove(QListView *view, int row, bool yes)
{
    // The answer is arranged before the click, because the click is what raises the question. The
    // view has to be shown by then, so that visualRect gives the row's real place in the viewport.
    GroupsFixture::whenBoxOpens([yes](MessageBox *box) { yes ? box->accept() : box->reject(); });
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    const QRect area = RandomizerViewDelegate::removeArea(rect);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, area.center());
}

} // namespace

// The dialog tests give each dialog its own list with setGroups and read the edits back with
// groups(). Only savedCatalogueReadsBack goes on to the shared catalogue behind equipmentGroups().
class TestEquipmentDialog : public QObject
{
    Q_OBJECT

private slots:

    void removeRowsKeepsToTheRowsThatExist_data()
    {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("left");
        // The same six ranges run against both models, and the prefix keeps the row names apart.
        for (bool groups : {true, false}) {
            const QByteArray kind = groups ? "groups: " : "items: ";
            // Row 1 with count 5 asks for rows 1 to 5 of a, b, c. Rows 1 and 2 exist and go, which
            // leaves a.
            QTest::newRow(QByteArray(kind + "range past the end").constData()) << groups << 1 << 5 << true << QStringList{"a"};
            QTest::newRow(QByteArray(kind + "range wholly past the end").constData()) << groups << 3 << 2 << false << QStringList{"a", "b", "c"};
            QTest::newRow(QByteArray(kind + "empty range").constData()) << groups << 0 << 0 << false << QStringList{"a", "b", "c"};
            QTest::newRow(QByteArray(kind + "negative count").constData()) << groups << 1 << -1 << false << QStringList{"a", "b", "c"};
            // Row -1 with count 2 asks for rows -1 and 0. Just row 0 exists, so a goes and the
            // call still counts as a removal.
            QTest::newRow(QByteArray(kind + "start before the list").constData()) << groups << -1 << 2 << true << QStringList{"b", "c"};
            QTest::newRow(QByteArray(kind + "one inside").constData()) << groups << 1 << 1 << true << QStringList{"a", "c"};
        }
    }

    // Both models remove what exists of a range and say nothing when
    // nothing of it exists (checked by Qt's model tester, too).
    void removeRowsKeepsToTheRowsThatExist()
    {
        QFETCH(bool, groups);
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, removed);
        QFETCH(QStringList, left);
        // The models get pointers to these two lists, so the lists are declared first and outlive
        // the model.
        EquipmentGroups groupList{{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}, {QStringLiteral("c"), {}}};
        QVector<EquipmentItem> items{item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c"))};
        std::unique_ptr<QAbstractItemModel> model;
        if (groups)
            model = std::make_unique<EquipmentGroupsModel>(&groupList);
        else
            model = std::make_unique<EquipmentModel>(&items);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy aboutToRemove(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
        QCOMPARE(model->removeRows(row, count), removed);
        // A range goes in one batch, with a single signal even for several rows; a refused call
        // must not announce anything.
        QCOMPARE(aboutToRemove.count(), removed ? 1 : 0);
        QCOMPARE(names(model.get()), left);
        // The list behind the model has to shrink along with the rows the model reports.
        QCOMPARE(groups ? groupList.size() : items.size(), left.size());
    }

    void renamingInPlaceStartsFromTheName_data()
    {
        QTest::addColumn<bool>("groups");
        QTest::newRow("group") << true;
        QTest::newRow("item") << false;
    }

    // The in-place editor opens with the current name, so committing it
    // untouched keeps the name (it used to open empty and blank it).
    void renamingInPlaceStartsFromTheName()
    {
        QFETCH(bool, groups);
        EquipmentDialog dialog;
        dialog.setGroups(threeGroups());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        // The item list follows the current group, so a group is made current before the item
        // view's model is taken and its first row read.
        dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
        QListView *view = groups ? dialog.groupNamesView : dialog.equipmentView;
        QAbstractItemModel *model = view->model();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString name = model->index(0, 0).data().toString();
        view->edit(model->index(0, 0));
        QLineEdit *editor = nullptr;
        // Item views create their editor as a child of the viewport. The assignment sits inside
        // the retried condition, so the pointer is fetched again on each try until the editor
        // exists.
        QTRY_VERIFY((editor = view->viewport()->findChild<QLineEdit *>()));
        QCOMPARE(editor->text(), name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view disposes of a closed editor later, from the event loop, so a hidden one counts
        // as closed too.
        QTRY_VERIFY(!view->viewport()->findChild<QLineEdit *>() || !view->viewport()->findChild<QLineEdit *>()->isVisible());
        QCOMPARE(model->index(0, 0).data().toString(), name);
        // The name is checked in the dialog's own data as well, not just in what the model
        // returns.
        QCOMPARE(groups ? dialog.groups().at(0).groupName : dialog.groups().at(0).equipment.at(0).name, name);
        // The Return that commits the editor must not travel on and close the dialog.
        QVERIFY(dialog.isVisible());
    }

    void deletingTheCurrentGroup_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("groupsLeft");
        QTest::addColumn<QStringList>("itemsShown");
        // Without row 0 the list is Pumps, Beds; the group that followed moves up to row 0 and its
        // single item shows.
        QTest::newRow("first: the next one shows")
            << 0 << true << QStringList{"Pumps", "Beds"} << QStringList{"Syringe pump"};
        QTest::newRow("middle: the next one shows")
            << 1 << true << QStringList{"Monitors", "Beds"} << QStringList{"Air bed", "Cot", "Stretcher"};
        // Row 2 has no successor, so the current row becomes 1, which is Pumps.
        QTest::newRow("last row: the one before shows")
            << 2 << true << QStringList{"Monitors", "Pumps"} << QStringList{"Syringe pump"};
        // Answering No has to leave the groups, the current row and the shown items as they were.
        QTest::newRow("No keeps it") << 1 << false << QStringList{"Monitors", "Pumps", "Beds"}
                                     << QStringList{"Syringe pump"};
    }

    // Deleting the group whose items are shown, through the remove icon and
    // its question: the neighbour's items show (the list moves the current
    // row to the next group, or to the one before at the end) and nothing points into the
    // removed group (AddressSanitizer watches the paints and reads after).
    void deletingTheCurrentGroup()
    {
        QFETCH(int, current);
        QFETCH(bool, yes);
        QFETCH(QStringList, groupsLeft);
        QFETCH(QStringList, itemsShown);
        EquipmentDialog dialog;
        dialog.setGroups(threeGroups());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(current));
        // Confirms that the group about to be deleted is the one on display; for row 0 that means
        // 2 items.
        QCOMPARE(dialog.equipmentView->model()->rowCount(), threeGroups().at(current).equipment.size());
        tapRemove(dialog.groupNamesView, current, yes);
        QCOMPARE(names(dialog.groupsModel()), groupsLeft);
        QCOMPARE(names(dialog.equipmentView->model()), itemsShown);
        // grab() renders the list at once, so a pointer left into the removed group would be used
        // here and not in some later paint event.
        dialog.equipmentView->grab();
        // The shown list is the current group's own: an item added lands there.
        dialog.equipmentNameBox->setText(QStringLiteral("Spare"));
        dialog.addEquipment();
        // The row is read again after the deletion, because it can differ from `current`: deleting
        // row 2 makes row 1 current.
        const int row = dialog.groupNamesView->currentIndex().row();
        QCOMPARE(dialog.groups().at(row).equipment.last().name, QStringLiteral("Spare"));
    }

    // With no group left there is nowhere to put an item, so adding and saving must both do
    // nothing, and no item may count as selected.
    void deletingTheOnlyGroupShowsNoItems()
    {
        EquipmentDialog dialog;
        dialog.setGroups({{QStringLiteral("Only"), {item(QStringLiteral("Lamp"))}}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
        tapRemove(dialog.groupNamesView, 0, true);
        QVERIFY(dialog.groups().isEmpty());
        QVERIFY(names(dialog.equipmentView->model()).isEmpty());
        // A name is filled in so that the rule against empty names can't be what stops the add.
        dialog.equipmentNameBox->setText(QStringLiteral("Lamp"));
        dialog.addEquipment();
        dialog.saveEquipment();
        QVERIFY(dialog.groups().isEmpty());
        QVERIFY(!dialog.selectedEquipment().hasId());
    }

    // Showing an item puts its name and photo into the details; "Add new"
    // then makes a second item with that photo and a new id, "Save
    // current" rewrites the shown one.
    void detailsAddAndSave()
    {
        const EquipmentPhoto picture = photo(QSize(400, 300), Qt::red);
        EquipmentDialog dialog;
        dialog.setGroups({{QStringLiteral("Monitors"), {item(QStringLiteral("ECG"), picture)}}});
        dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
        dialog.equipmentView->setCurrentIndex(dialog.equipmentModel()->index(0));
        QCOMPARE(dialog.equipmentNameBox->text(), QStringLiteral("ECG"));
        // Equal cache keys mean that the details hold the very same pixmap data, not a scaled or
        // encoded copy.
        QCOMPARE(dialog.currentPhoto().cacheKey(), picture.cacheKey());
        // The preview is decoded in the background, so the label may still show the placeholder
        // here. The bound of 96 has to hold for either picture.
        QVERIFY(dialog.photoLbl->pixmap()->width() <= 96 && dialog.photoLbl->pixmap()->height() <= 96);

        dialog.equipmentNameBox->setText(QStringLiteral("ECG 2"));
        dialog.addEquipment();
        // `edited` is a copy, so it is fetched again after each change to the dialog.
        EquipmentGroups edited = dialog.groups();
        QCOMPARE(edited.at(0).equipment.size(), 2);
        const EquipmentItem added = edited.at(0).equipment.at(1);
        QCOMPARE(added.name, QStringLiteral("ECG 2"));
        QCOMPARE(added.storedPhoto.cacheKey(), picture.cacheKey());
        QVERIFY(added.id != edited.at(0).equipment.at(0).id);
        // A successful add empties the name box and drops the photo, ready for the next item. The
        // save below depends on this.
        QVERIFY(dialog.equipmentNameBox->text().isEmpty());
        QVERIFY(dialog.currentPhoto().isNull());
        // The current row stays the first item.
        QCOMPARE(dialog.equipmentView->currentIndex().row(), 0);

        // Saving writes the details just as they stand. The name is empty and the add has cleared
        // the photo, so the first item loses both; an empty name is accepted here, though not when
        // adding.
        dialog.equipmentNameBox->setText(QString());
        dialog.saveEquipment();
        edited = dialog.groups();
        QCOMPARE(edited.at(0).equipment.at(0).name, QString());
        QVERIFY(edited.at(0).equipment.at(0).storedPhoto.isNull());
        // An empty name adds nothing.
        dialog.addEquipment();
        // Still the two items from before, as the name box was empty.
        QCOMPARE(dialog.groups().at(0).equipment.size(), 2);
    }

    void choosingAPhoto_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("taken");
        // "png" is a marker that makes the test write a real picture; the other contents go into
        // the file as they are.
        QTest::newRow("a picture") << QByteArray("png") << false << true;
        QTest::newRow("not a picture") << QByteArray("plain text") << false << false;
        QTest::newRow("cancelled") << QByteArray() << true << false;
    }

    // The photo browser gets the picture filters; an unreadable file says
    // so and changes nothing, a cancelled browser changes nothing silently.
    void choosingAPhoto()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, cancelled);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        if (content == "png") {
            // The file is called photo.png in each case, so the text file has a picture's name and
            // can be turned down only by its contents.
            QVERIFY(photo(QSize(640, 480), Qt::blue).save(path, "PNG"));
        } else {
            // The file closes at the end of this block, which flushes the text before the dialog
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QStringList filters;
        ProbeDialogServices dialogs;
        // An empty path stands for a cancelled browser. The lambda captures locals by reference,
        // so they have to live as long as the dialog may call it.
        dialogs.pictures = [&](DialogServices::PictureUse, const QStringList &given, QWidget *) {
            filters = given;
            return cancelled ? QString() : path;
        };
        EquipmentDialog dialog(dialogs);
        dialog.setGroups({});
        // Copying a QPixmap keeps its cache key, so an equal key later proves that the label was
        // not given another picture.
        const QPixmap before = *dialog.photoLbl->pixmap();
        dialog.selectPhoto();
        QCOMPARE(filters.first(), QStringLiteral("*.bmp"));
        QVERIFY(filters.contains(QStringLiteral("*.png")) && filters.contains(QStringLiteral("*.tif")));
        // The photo taken keeps its full 640 by 480 pixels; the small preview is for the label
        // alone.
        QCOMPARE(dialog.currentPhoto().isNull(), !taken);
        if (taken)
            QCOMPARE(dialog.currentPhoto().size(), QSize(640, 480));
        else
            QCOMPARE(dialog.photoLbl->pixmap()->cacheKey(), before.cacheKey());
        const QList<Notification *> notices = dialog.findChildren<Notification *>();
        // Only the text file gives a notice: the picture is taken, and a cancelled browser stays
        // silent.
        QCOMPARE(notices.size(), !taken && !cancelled ? 1 : 0);
    }

    // Return in either name box adds and never closes the dialog.
    void returnNeverClosesTheDialog()
    {
        EquipmentDialog dialog;
        dialog.setGroups({});
        // QDialog emits finished whether it is accepted or rejected, so this one spy catches both
        // ways of closing.
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        // A widget gets the keyboard focus only while its window is active.
        dialog.activateWindow();
        dialog.groupNameBox->setFocus();
        QTest::keyClicks(dialog.groupNameBox, QStringLiteral("Theatre"));
        QTest::keyClick(dialog.groupNameBox, Qt::Key_Return);
        QCOMPARE(names(dialog.groupsModel()), QStringList{"Theatre"});
        QVERIFY(dialog.groupNameBox->text().isEmpty());
        // A group just added becomes the current one, so the item typed next has a group to go to.
        QCOMPARE(dialog.groupNamesView->currentIndex().row(), 0);
        dialog.equipmentNameBox->setFocus();
        QTest::keyClicks(dialog.equipmentNameBox, QStringLiteral("Lamp"));
        QTest::keyClick(dialog.equipmentNameBox, Qt::Key_Return);
        // The first Return added the lamp and emptied the box, so this second one has no name to
        // add and must not fall through to a default button.
        QTest::keyClick(dialog.equipmentNameBox, Qt::Key_Return);
        // Sent to the dialog itself, where QDialog would normally press its default button on
        // Enter.
        QTest::keyClick(&dialog, Qt::Key_Enter);
        QCOMPARE(names(dialog.equipmentView->model()), QStringList{"Lamp"});
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
    }

    // Assign mode: two lists on 4/7 of the width, the first group current,
    // no item until one is chosen, and then the whole item.
    void assignMode()
    {
        const EquipmentPhoto picture = photo(QSize(50, 40), Qt::green);
        // This copy is kept so that the chosen item's id can be compared with the one handed to
        // the dialog.
        EquipmentGroups groups = threeGroups();
        groups[0].equipment[1].storedPhoto = picture;
        EquipmentDialog dialog;
        dialog.setGroups(groups);
        QCOMPARE(dialog.size(), QSize(874, 474));
        dialog.setAssignMode();
        // 874 * 4 / 7 is 499.4, cut to 499; the height stays as it was.
        QCOMPARE(dialog.size(), QSize(499, 474));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        QVERIFY(dialog.assignBtn->isVisible());
        // The list type is spelled out because these widgets are of different classes and need
        // converting to QWidget pointers.
        for (QWidget *hidden : std::initializer_list<QWidget *>{dialog.saveBtn, dialog.groupBox, dialog.groupNameBox,
                                                                dialog.addGroupBtn, dialog.equipmentDetailsLbl})
            QVERIFY(!hidden->isVisible());
        // The test has not chosen a row, so this is the dialog's own choice; an item, by contrast,
        // must wait for the user.
        QCOMPARE(dialog.groupNamesView->currentIndex().row(), 0);
        QCOMPARE(names(dialog.equipmentView->model()), (QStringList{"ECG", "Oximeter"}));
        QVERIFY(!dialog.selectedEquipment().hasId());
        // Adding is off in assign mode.
        dialog.groupNameBox->setText(QStringLiteral("New"));
        // The box holds a name, so only assign mode can be the reason that the count stays at 3.
        dialog.addGroup();
        QCOMPARE(dialog.groupsModel()->rowCount(), 3);

        dialog.equipmentView->setCurrentIndex(dialog.equipmentModel()->index(1));
        const EquipmentItem chosen = dialog.selectedEquipment();
        QCOMPARE(chosen.id, groups.at(0).equipment.at(1).id);
        QCOMPARE(chosen.name, QStringLiteral("Oximeter"));
        QCOMPARE(chosen.storedPhoto.cacheKey(), picture.cacheKey());
        dialog.assignBtn->click();
        // result() is an int, and QCOMPARE needs the same type on both sides.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Without groups there is no first row to make current, and assign mode has to cope with
        // that.
        EquipmentDialog empty;
        empty.setGroups({});
        empty.setAssignMode();
        QVERIFY(!empty.selectedEquipment().hasId());
    }

    // The item list shows each photo decoded once at its 32 px icon, however
    // often it paints.
    void listScalesEachPhotoOnce()
    {
        EquipmentGroup group{QStringLiteral("Beds"), {}};
        for (int i = 0; i < 4; ++i)
            group.equipment << item(QStringLiteral("Bed %1").arg(i), photo(QSize(1200, 900), Qt::yellow));
        // An item without a photo counts as well: four photos and this one make the 5 expected
        // below.
        group.equipment << item(QStringLiteral("No photo"));
        EquipmentDialog dialog;
        dialog.setGroups({group});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
        dialog.equipmentView->grab();
        // Decoding finishes some time after the first paint, so the count is awaited and not read
        // at once.
        QTRY_COMPARE(dialog.equipmentModel()->scaledPhotoCount(), 5);
        // Three more paints have to be served from the icons already made, leaving the count at 5.
        for (int i = 0; i < 3; ++i)
            dialog.equipmentView->grab();
        QCOMPARE(dialog.equipmentModel()->scaledPhotoCount(), 5);
        QCOMPARE(dialog.equipmentModel()->pendingPhotoCount(), 0);
        const QPixmap icon = dialog.equipmentModel()->index(0).data(Qt::DecorationRole).value<QPixmap>();
        // A photo of 1200 by 900 becomes 32 by 24 when it keeps its shape.
        QVERIFY(icon.width() <= 32 && icon.height() <= 32);
    }

    // A photo shows at the size of its place, as the whole photo scaled there
    // did (the list's icon smoothly, the details' preview fast), decoded off
    // the GUI thread: until then the list holds a clear picture of the icon's
    // size and the details the placeholder.
    void photoShowsAtItsSize_data()
    {
        QTest::addColumn<QSize>("size");
        // Fitted into 32 by 32 these sizes become 32 by 24, 19 by 32 and 32 by 16, so the last one
        // is scaled up.
        QTest::newRow("camera photo, landscape") << QSize(1600, 1200);
        QTest::newRow("portrait") << QSize(300, 500);
        QTest::newRow("smaller than the icon") << QSize(20, 10);
    }

    void photoShowsAtItsSize()
    {
        QFETCH(QSize, size);
        QImage drawn(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            // Red grows to the right, green grows downwards and blue follows x * y modulo 256, so
            // a picture that is flipped, shifted or cropped shows up as a difference.
            for (int x = 0; x < size.width(); ++x)
                drawn.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x * y) % 256));
        }
        const QPixmap picture = QPixmap::fromImage(drawn);
        EquipmentDialog dialog;
        dialog.setGroups({{QStringLiteral("Monitors"), {item(QStringLiteral("ECG"), picture)}}});
        dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
        EquipmentModel *model = dialog.equipmentModel();
        // The spy exists before the icon is asked for, so the signal can't be missed.
        QSignalSpy ready(model, &EquipmentModel::photosReady);
        const QSize icon = size.scaled(32, 32, Qt::KeepAspectRatio);
        const QPixmap waiting = model->index(0).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(waiting.size(), icon);
        QCOMPARE(waiting.toImage().pixelColor(0, 0).alpha(), 0);
        // Waiting runs the event loop, which lets the result of the other thread come in.
        QVERIFY(ready.wait(10000));
        // The reader's own reduction averages the rows and columns a little
        // differently from a smooth scale of the whole picture.
        const QImage shown =
            model->index(0).data(Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        // Sizes are compared first, because the loops below read both images with the same
        // coordinates.
        QCOMPARE(shown.size(), expected.size());
        int largest = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                // Keeps the largest difference of any single channel over the whole icon. A pixel
                // off by 3 in red and 9 in blue counts as 9.
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // 12 of 255 steps leaves room for the two ways of averaging, while a wrong picture would
        // differ by far more.
        QVERIFY2(largest <= 12, qPrintable(QStringLiteral("a channel differs by %1").arg(largest)));

        const QPixmap placeholder = *dialog.photoLbl->pixmap();
        dialog.equipmentView->setCurrentIndex(model->index(0));
        // No events are processed between the selection and this check, so a decoded preview can't
        // have been put in yet.
        QCOMPARE(dialog.photoLbl->pixmap()->cacheKey(), placeholder.cacheKey());
        const QImage preview = picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::FastTransformation).toImage();
        // The size is awaited as the sign that the preview has replaced the placeholder; 1600 by
        // 1200 gives 96 by 72.
        QTRY_COMPARE(dialog.photoLbl->pixmap()->size(), preview.size());
        // Fast scaling picks pixels instead of averaging them, so the preview has to match
        // exactly, with no tolerance as for the icon.
        QCOMPARE(dialog.photoLbl->pixmap()->toImage().convertToFormat(QImage::Format_RGB32),
                 preview.convertToFormat(QImage::Format_RGB32));
    }

    // The whole form as a user runs it: a group, an item with a real PNG,
    // "Save"; the stored catalogue reads back the same.
    void savedCatalogueReadsBack()
    {
        QTemporaryDir dir;
        // The folder has no equipment.config yet, so the catalogue starts empty. The load is also
        // needed because saveEquipment refuses to write before anything was loaded.
        loadEquipment(dir.path());
        const QString png = dir.filePath(QStringLiteral("pump.png"));
        QVERIFY(photo(QSize(320, 240), Qt::magenta).save(png, "PNG"));
        ProbeDialogServices dialogs;
        dialogs.pictures = [&](DialogServices::PictureUse, const QStringList &, QWidget *) { return png; };

        EquipmentDialog dialog(dialogs);
        dialog.setGroups(equipmentGroups());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        QTest::keyClicks(dialog.groupNameBox, QStringLiteral("Infusion"));
        QTest::mouseClick(dialog.addGroupBtn, Qt::LeftButton);
        QTest::keyClicks(dialog.equipmentNameBox, QStringLiteral("Pump"));
        QTest::mouseClick(dialog.selectPhotoBtn, Qt::LeftButton);
        QTest::mouseClick(dialog.addEquipmentBtn, Qt::LeftButton);
        // The dialog edits its own copy, so the shared catalogue stays empty until the caller
        // takes the result.
        QVERIFY(equipmentGroups().isEmpty());
        QTest::mouseClick(dialog.saveBtn, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Closing the dialog with Save does not write the file; the caller takes over the groups
        // and saves them.
        equipmentGroups() = dialog.groups();
        QVERIFY(saveEquipment(dir.path()));
        // Cleared so that the checks below can pass only with what was read from the file.
        equipmentGroups().clear();
        loadEquipment(dir.path());
        QCOMPARE(equipmentGroups().size(), 1);
        QCOMPARE(equipmentGroups().at(0).groupName, QStringLiteral("Infusion"));
        QCOMPARE(equipmentGroups().at(0).equipment.size(), 1);
        const EquipmentItem pump = equipmentGroups().at(0).equipment.at(0);
        QCOMPARE(pump.name, QStringLiteral("Pump"));
        QCOMPARE(pump.storedPhoto.size(), QSize(320, 240));
        // PNG is lossless, so the colour has to come back exactly.
        QCOMPARE(pump.storedPhoto.toImage().pixelColor(10, 10), QColor(Qt::magenta));
        QCOMPARE(findEquipmentItem(pump.id).name, QStringLiteral("Pump"));
    }
};

// QTEST_MAIN creates the application object that widgets and pixmaps need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestEquipmentDialog)
#include "TestEquipmentDialog.moc"
