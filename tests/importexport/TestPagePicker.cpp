// The page picker of the PDF export and of the player synchronisation: which
// pages it offers under which numbers, what is ticked, taps and "Select all",
// the pages that receive players, the page pictures (painted after the
// dialog opens, the rows in view first), and an export with nothing ticked.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "importexport/SelectPagesDialog.h"
#include "mainwindow/CanvasShapeActions.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "shapes/media/Image.h"
#include "sports/SportPlayer.h"
#include "sports/SportsField.h"
#include "ui/ModalDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Used for the canvas and for the reference pictures alike; with two different sizes the
// thumbnails could not match pixel for pixel.
constexpr QSize kBoard(1000, 800);

/// A lesson of `count` pages, each with a background and a picture of its
/// own, shown on a board with page `current` (from 0).
struct Lesson
{
    // A new document already has one page, so the first loop starts at 1. Colours, width and place
    // follow from the index, which makes a mix-up of pages visible. Page 2, for example, gets
    // background hue 74, picture hue 226, width 220 and centre (344, 242).
    Lesson(int count, int current)
    {
        canvas.resize(kBoard);
        for (int i = 1; i < count; ++i)
            document.appendNewPage();
        for (int i = 0; i < count; ++i) {
            const PagePtr page = document.pageAt(i);
            page->setBackground(QColor::fromHsv((i * 37) % 360, 60, 250));
            QPixmap picture(64, 48);
            picture.fill(QColor::fromHsv((i * 53 + 120) % 360, 255, 200));
            auto image = std::make_shared<Image>(picture, static_cast<QObject *>(nullptr));
            image->setFrameSize(QSizeF(200 + 10 * i, 150));
            image->setCenter(QPointF(150 + (i * 97) % 700, 120 + (i * 61) % 560));
            page->addShape(image);
        }
        canvas.setDocument(&document);
        canvas.setPage(document.pageAt(current));
    }

    // Declared before the canvas, so that it is destroyed after it: the canvas holds a pointer to
    // this document.
    Document document;
    Canvas canvas;
};

QListView *pageView(SelectPagesDialog &dialog)
{
    return dialog.findChild<QListView *>(QStringLiteral("pageView"));
}

QStandardItemModel *items(SelectPagesDialog &dialog)
{
    // The helpers below use the result without a check, so they depend on the view showing a
    // QStandardItemModel directly, with no proxy in between.
    return qobject_cast<QStandardItemModel *>(pageView(dialog)->model());
}

QStringList itemTexts(SelectPagesDialog &dialog)
{
    QStringList texts;
    for (int row = 0; row < items(dialog)->rowCount(); ++row)
        texts << items(dialog)->item(row)->text();
    return texts;
}

QList<int> checkedRows(SelectPagesDialog &dialog)
{
    QList<int> rows;
    for (int row = 0; row < items(dialog)->rowCount(); ++row) {
        // A partly ticked item counts as ticked here, so a tap that left it partly ticked would
        // show up in the list.
        if (items(dialog)->item(row)->checkState() != Qt::Unchecked)
            rows << row;
    }
    return rows;
}

/// A tap on the picture of the item in `row`.
void tapItem(SelectPagesDialog &dialog, int row)
{
    QListView *view = pageView(dialog);
    // visualRect() is in viewport coordinates, hence the click on the viewport and not on the
    // view. The point lies half a thumbnail below the item's top, on the picture and not on the
    // number. The row has to be scrolled into view, or the point falls outside.
    const QRect item = view->visualRect(items(dialog)->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(item.center().x(), item.top() + SelectPagesDialog::thumbnailSize().height() / 2));
}

// Builds the expected thumbnail independently of the dialog. The comparison is exact, so size,
// white ground, antialiasing and board size must all stay equal to what the dialog uses.
QImage pagePicture(const PagePtr &page)
{
    QPixmap picture(SelectPagesDialog::thumbnailSize());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    page->renderThumbnail(&painter, kBoard, QRect(QPoint(0, 0), SelectPagesDialog::thumbnailSize()));
    // Painting has to end before the pixmap is read.
    painter.end();
    return picture.toImage();
}

QImage itemPicture(SelectPagesDialog &dialog, int row)
{
    return items(dialog)->item(row)->data(Qt::DecorationRole).value<QPixmap>().toImage();
}

// A field with both teams on the page; the canvas shows `shown` again afterwards.
std::shared_ptr<SportsField> addSportsField(const PagePtr &page, Canvas *canvas, const PagePtr &shown)
{
    // The field and its players are made while the canvas shows the page that is to hold them, so
    // the page is switched first and switched back last.
    canvas->setPage(page);
    auto field = std::make_shared<SportsField>(0, canvas);
    field->setCenter(QPointF(500, 400));
    field->setSize(QSizeF(600, 400));
    page->addShape(field);
    field->createPlayers(true);
    canvas->setPage(shown);
    return field;
}

// The member the first home player of the page's field stands for.
QUuid firstHomeMember(const PagePtr &page)
{
    // A page without a field, a field without players and a player without a member all give the
    // null id. The caller can therefore treat every page that received nothing in the same way.
    for (const ShapePtr &shape : page->shapes()) {
        if (auto field = std::dynamic_pointer_cast<SportsField>(shape))
            return field->homePlayers().isEmpty() ? QUuid() : field->homePlayers().first()->uuid();
    }
    return {};
}

} // namespace

class TestPagePicker : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after every test function and data row, failed ones included. The runner and the
        // service callbacks capture local variables by reference, so none may remain once the test
        // has returned.
        ModalDialogs::setRunner({});
        LessonWindowServices::instance().reset();
    }

    void exportPicker_data()
    {
        // A step is "all", "empty", "tap N" or "partly N". N is a row counted from 0, while the
        // texts in the picker count from 1. Each row begins with row 2 ticked, the current page.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("ticked");
        QTest::newRow("opened: the current page only") << QStringList() << QList<int>{2};
        QTest::newRow("select all") << QStringList{"all"} << QList<int>{0, 1, 2, 3, 4, 5};
        // Row 2 stays ticked from the start and the taps add 5, 0 and 3, so the sorted result is
        // 0, 2, 3, 5.
        QTest::newRow("ascending whatever the tap order")
            << QStringList{"tap 5", "tap 0", "tap 3"} << QList<int>{0, 2, 3, 5};
        QTest::newRow("a tap unticks the ticked page") << QStringList{"tap 2"} << QList<int>();
        QTest::newRow("two taps leave a page as it was") << QStringList{"tap 4", "tap 4"} << QList<int>{2};
        QTest::newRow("a tap on empty space") << QStringList{"empty"} << QList<int>{2};
        QTest::newRow("select all, then untick one") << QStringList{"all", "tap 1"} << QList<int>{0, 2, 3, 4, 5};
        QTest::newRow("a partly ticked item is unticked")
            << QStringList{"partly 4", "tap 4"} << QList<int>{2};
    }

    void exportPicker()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, ticked);
        Lesson lesson(6, 2);
        SelectPagesDialog dialog(&lesson.document, &lesson.canvas);
        dialog.show();
        // The taps need real item positions, which exist once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(itemTexts(dialog), (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("exportBtn"))->text(), QStringLiteral("Export"));
        QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("keepInSyncBox"))->isHidden());

        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.at(0) == QLatin1String("all")) {
                dialog.findChild<QPushButton *>(QStringLiteral("selectAllBtn"))->click();
            } else if (words.at(0) == QLatin1String("tap")) {
                tapItem(dialog, words.at(1).toInt());
            } else if (words.at(0) == QLatin1String("partly")) {
                // Set on the model directly, to bring about a state between the two that the other
                // steps produce.
                items(dialog)->item(words.at(1).toInt())->setCheckState(Qt::PartiallyChecked);
            } else if (words.at(0) == QLatin1String("empty")) {
                QListView *view = pageView(dialog);
                const QPoint empty = view->viewport()->rect().bottomRight() - QPoint(10, 10);
                // Makes sure that the point near the corner hits no item; if the grid filled the
                // view, the click would be an ordinary tap.
                QVERIFY(!view->indexAt(empty).isValid());
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
            }
        }
        QCOMPARE(checkedRows(dialog), ticked);
        QCOMPARE(dialog.selectedPages(), ticked);
        dialog.findChild<QPushButton *>(QStringLiteral("exportBtn"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The selection must still be readable after the dialog has closed, and accepting it must
        // not change it.
        QCOMPARE(dialog.selectedPages(), ticked);
    }

    void syncPicker_data()
    {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QList<int>>("receiving");
        // A synchronisation is one undo step however many pages receive players, and none if no
        // page does.
        QTest::addColumn<int>("undoSteps");
        // Rows 0, 1, 2 are the pages at document positions 3, 5 and 8.
        QTest::newRow("two of three") << QList<int>{0, 2} << false << QList<int>{3, 8} << 1;
        QTest::newRow("one, kept in sync") << QList<int>{1} << true << QList<int>{5} << 1;
        QTest::newRow("none") << QList<int>() << false << QList<int>() << 0;
    }

    void syncPicker()
    {
        QFETCH(QList<int>, taps);
        QFETCH(bool, keep);
        QFETCH(QList<int>, receiving);
        QFETCH(int, undoSteps);
        Lesson lesson(9, 0);
        // Fields on the current page (position 1) and on positions 3, 5 and 8.
        const PagePtr current = lesson.document.pageAt(0);
        std::shared_ptr<SportsField> source;
        // Positions count from 1 and pageAt() from 0, so position 3 is pageAt(2). The field at
        // position 1 is the source and is not offered in the picker.
        for (int position : {1, 3, 5, 8}) {
            auto field = addSportsField(lesson.document.pageAt(position - 1), &lesson.canvas, current);
            if (position == 1)
                source = field;
        }
        const QUuid member = QUuid::createUuid();
        // Only the source's first home player gets a member, and the id is new. If it turns up on
        // another page, the synchronisation has put it there.
        source->homePlayers().first()->setMember(member, 42);

        QStringList offered;
        // The -1 can never be a row. Without it, a runner that was never called would leave an
        // empty list and pass the check for "nothing ticked".
        QList<int> tickedAtFirst{-1};
        QString button;
        bool keepShown = false;
        int asked = 0;
        // Takes the place of the modal loop: it gets the dialog, acts as the user and returns the
        // result code. Any other dialog, or one that does not appear, is rejected, and the checks
        // after the call then fail.
        ModalDialogs::setRunner([&](QDialog *dialog) {
            ++asked;
            auto *picker = qobject_cast<SelectPagesDialog *>(dialog);
            if (!picker)
                return int(QDialog::Rejected);
            picker->show();
            if (!QTest::qWaitForWindowExposed(picker))
                return int(QDialog::Rejected);
            offered = itemTexts(*picker);
            tickedAtFirst = checkedRows(*picker);
            button = picker->findChild<QPushButton *>(QStringLiteral("exportBtn"))->text();
            auto *keepBox = picker->findChild<QCheckBox *>(QStringLiteral("keepInSyncBox"));
            // isVisible() is true only while the dialog itself is shown, so this has to be read
            // inside the runner.
            keepShown = keepBox->isVisible() && keepBox->text() == QLatin1String("Keep in sync");
            for (int row : taps)
                tapItem(*picker, row);
            keepBox->setChecked(keep);
            return int(QDialog::Accepted);
        });
        CanvasShapeActions::synchronizePlayers(&lesson.canvas);

        QCOMPARE(asked, 1);
        QCOMPARE(offered, (QStringList{"3", "5", "8"}));
        QCOMPARE(tickedAtFirst, QList<int>());
        QCOMPARE(button, QStringLiteral("Synchronize"));
        QVERIFY(keepShown);
        // Only the ticked pages' players take the source's members.
        for (int position = 2; position <= 9; ++position)
            QCOMPARE(firstHomeMember(lesson.document.pageAt(position - 1)),
                     receiving.contains(position) ? member : QUuid());
        // Building the lesson and its fields leaves no history, as the row that expects 0 shows,
        // so this counts the synchronisation alone.
        QCOMPARE(lesson.document.historySize(), undoSteps);
        if (undoSteps > 0) {
            // A single undo must empty all receiving pages, in the first row both 3 and 8.
            lesson.document.undo();
            for (int position = 2; position <= 9; ++position)
                QCOMPARE(firstHomeMember(lesson.document.pageAt(position - 1)), QUuid());
        }
        // Read after the undo: in the row with "Keep in sync" the mark on the source page is still
        // expected, so undoing the players does not remove it.
        QCOMPARE(lesson.document.pageAt(0)->isSyncSource(), keep);
    }

    void picturesAreThePagesThumbnails()
    {
        Lesson lesson(4, 0);
        // The constructor only queues the pictures: all four are still pending when it returns.
        SelectPagesDialog dialog(&lesson.document, &lesson.canvas);
        // Until it is painted an item shows a placeholder, not its page.
        QCOMPARE(dialog.pendingThumbnails(), 4);
        QVERIFY(itemPicture(dialog, 1) != pagePicture(lesson.document.pageAt(1)));
        // Created before the dialog is shown, so the signal cannot be missed.
        QSignalSpy finished(&dialog, &SelectPagesDialog::thumbnailsFinished);
        dialog.show();
        QVERIFY(finished.wait(30000));
        QCOMPARE(dialog.pendingThumbnails(), 0);
        for (int row = 0; row < 4; ++row) {
            const QImage picture = itemPicture(dialog, row);
            QCOMPARE(picture.size(), SelectPagesDialog::thumbnailSize());
            QCOMPARE(picture, pagePicture(lesson.document.pageAt(row)));
        }
    }

    void rowsInViewArePaintedFirst()
    {
        // Enough pages that the first rows leave the view when it is scrolled to the end; the
        // check on row 0 below depends on it.
        Lesson lesson(60, 0);
        SelectPagesDialog dialog(&lesson.document, &lesson.canvas);
        QListView *view = pageView(dialog);
        dialog.show();
        // Scrolled to the end before the first picture is painted.
        view->scrollToBottom();
        QSet<int> inView;
        for (int row = 0; row < 60; ++row) {
            if (view->visualRect(items(dialog)->index(row, 0)).intersects(view->viewport()->rect()))
                inView.insert(row);
        }
        // Row 0 must be out of view, or painting simply from top to bottom could pass as well.
        QVERIFY(!inView.isEmpty() && !inView.contains(0));

        QList<int> painted;
        // Connected before the event loop runs again, so the first picture is recorded too. An
        // empty role list means that any role may have changed and therefore counts as a picture.
        connect(items(dialog), &QStandardItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &, const QVector<int> &roles) {
                    if (roles.isEmpty() || roles.contains(Qt::DecorationRole))
                        painted << from.row();
                });
        QSignalSpy finished(&dialog, &SelectPagesDialog::thumbnailsFinished);
        QVERIFY(finished.wait(60000));
        // One change per page: a picture that is set twice would make the count too high.
        QCOMPARE(painted.size(), 60);
        // Compared as sets, since the order among the visible rows is left open. With k rows in
        // view, the first k pictures must be exactly theirs.
        const QList<int> first = painted.mid(0, inView.size());
        QCOMPARE(QSet<int>(first.begin(), first.end()), inView);
    }

    void exportWithNothingTickedAsksForNoFile()
    {
        QTemporaryDir dir;
        LessonWindowServices &services = LessonWindowServices::instance();
        int pathsAsked = 0;
        QStringList messages;
        // Answers with a usable path, so an export that did go on would count a request here and
        // could leave a file in `dir`. Both are checked at the end.
        services.choosePath = [&](int, const QString &, const QString &, const QStringList &) {
            ++pathsAsked;
            return LessonWindowServices::ChosenPath(dir.filePath(QStringLiteral("pages.pdf")), nullptr);
        };
        services.showMessage = [&](const QString &title, const QString &text, QWidget *) {
            messages << title + QStringLiteral(": ") + text;
        };
        services.useSplash = [] { return false; };
        MainWindow window;
        window.resize(800, 600);
        window.document()->appendNewPage();
        window.document()->appendNewPage();

        // The teacher unticks the current page and presses "Export".
        bool answered = false;
        QList<int> tickedAtFirst{-1};
        // pageToPdf() does not return while its picker is open, so the answer has to come from a
        // timer inside that event loop. It looks for a visible picker among the top-level windows
        // and tries again after 10 ms until there is one.
        std::function<void()> answer = [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *picker = qobject_cast<SelectPagesDialog *>(widget);
                if (!picker || !picker->isVisible())
                    continue;
                tickedAtFirst = checkedRows(*picker);
                // Row 0 is the current page and the only one ticked, so this tap leaves nothing
                // selected before "Export" is pressed.
                tapItem(*picker, 0);
                picker->findChild<QPushButton *>(QStringLiteral("exportBtn"))->click();
                answered = true;
                return;
            }
            QTimer::singleShot(10, this, answer);
        };
        QTimer::singleShot(0, this, answer);
        // If the picker is still open after 30 seconds it is rejected, so pageToPdf() returns and
        // the check of `answered` fails instead of the test hanging.
        QTimer::singleShot(30000, this, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *picker = qobject_cast<SelectPagesDialog *>(widget))
                    picker->reject();
            }
        });
        window.pageToPdf();

        QVERIFY(answered);
        QCOMPARE(tickedAtFirst, QList<int>{0});
        QCOMPARE(pathsAsked, 0);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        // The user gets exactly one message, and its title marks it as an error.
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.at(0).startsWith(QStringLiteral("Export error: ")));
    }
};

QTEST_MAIN(TestPagePicker)
#include "TestPagePicker.moc"
