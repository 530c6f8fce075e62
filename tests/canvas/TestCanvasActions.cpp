// What the items of the canvas's hold menus do: each action's undo step
// (run or recorded, its texts, and undo and redo alternating between exactly
// two states of the page), copy and paste, delete with its fade, crop,
// export and print, web page summary extraction, backgrounds, street view,
// player synchronisation, sharing and screenshots. Modal dialogs are answered
// through the dialog seam.

#include "PointerFixture.h"
#include "tests/HangLimit.h"

#include "app/Settings.h"
#include "canvas/BackgroundDialog.h"
#include "canvas/QuickWidget.h"
#include "collaboration/MobileCollaboration.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "collaboration/MobileCollabShareDialog.h"
#include "document/Command.h"
#include "document/ShapeFactory.h"
#include "importexport/SelectPagesDialog.h"
#include "mainwindow/CanvasShapeActions.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/MainWindow.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/structured/Map.h"
#include "sports/SportPlayer.h"
#include "sports/SportsField.h"
#include "tests/PeerCheck.h"
#include "tests/shapes/media/MediaFixtures.h"
#include "ui/FlipDialog.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/Notification.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QQuickItem>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

/// A canvas fixture with the lesson window's services: its popups are the
/// lesson window's.
struct LessonFixture : PointerFixture
{
    // The base constructor has already given the canvas its document and page, so the services are
    // added to a canvas that is ready for use.
    LessonFixture() { canvas.setServices(&LessonCanvasServices::instance()); }
};

/// The page as a lesson writes it, with its background.
QByteArray pageState(const PagePtr &page, const Canvas &canvas)
{
    // Two results are equal only if the page is the same in all that is written here. The test
    // keys add the background colour with its alpha, the width of the background picture (0 for
    // none), whether an infinite clone source is set, and the number of children in each
    // container. They are added by hand so that the comparison does not rely on save() to cover
    // them.
    QJsonObject object;
    page->save(object, nullptr);
    object.insert(QStringLiteral("testBackground"), page->background().name(QColor::HexArgb));
    object.insert(QStringLiteral("testBackgroundImage"), page->backgroundImage().isNull() ? 0 : page->backgroundImage().width());
    object.insert(QStringLiteral("testCloneSource"), canvas.infiniteCloneSource() != nullptr);
    QJsonArray children;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto container = std::dynamic_pointer_cast<Container>(shape))
            children.append(container->children().size());
    }
    object.insert(QStringLiteral("testChildren"), children);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

/// The texts of the notifications shown on `widget` since the last call.
QStringList takeNotices(QWidget *widget)
{
    QStringList texts;
    // A notification can still be a child of the widget on a later call, so the ones already read
    // carry the property "seen" and are passed over. Calling this and dropping the result clears
    // the ground for the notices of the next action.
    for (Notification *notice : widget->findChildren<Notification *>()) {
        if (notice->property("seen").toBool())
            continue;
        notice->setProperty("seen", true);
        texts << notice->text();
    }
    return texts;
}

QPixmap halves(QSize size, QColor left, QColor right)
{
    // Two flat colours let a single pixel tell which side of the picture it came from, which is
    // how flips, crops and prints are checked. The right part takes the rest of the width, so odd
    // widths are covered: at 5 it starts at 2 and is 3 wide.
    QPixmap picture(size);
    picture.fill(left);
    QPainter painter(&picture);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), right);
    return picture;
}

/// Answers every modal dialog with `answer` (it may set the dialog up first).
struct DialogAnswers
{
    explicit DialogAnswers(std::function<int(QDialog *)> answer)
    {
        // The runner takes the place of showing the dialog, and its return value is the dialog's
        // result. The class name and the label texts are noted before the answer runs, so they
        // show the dialog as the canvas opened it. The lambda holds this object's address, so the
        // runner must not outlive it.
        ModalDialogs::setRunner([this, answer](QDialog *dialog) {
            asked << dialog->metaObject()->className();
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            return answer(dialog);
        });
    }
    // Clears the runner and does not put an earlier one back. Two of these must therefore follow
    // one another, which is why the tests enclose them in blocks, and must not be nested.
    ~DialogAnswers() { ModalDialogs::setRunner({}); }
    QStringList asked;
    QStringList texts;
};

// Ticks the vertical button on request and otherwise leaves the direction as the dialog opened
// with it. A dialog of another kind is rejected, so an unexpected question cannot pass for an
// accepted flip.
int acceptFlip(QDialog *dialog, bool vertical, bool duplicate)
{
    auto *flip = qobject_cast<FlipDialog *>(dialog);
    if (!flip)
        return QDialog::Rejected;
    if (vertical)
        flip->verticalButton()->setChecked(true);
    flip->duplicateBox()->setChecked(duplicate);
    return QDialog::Accepted;
}

} // namespace

// The tests call the actions directly instead of opening a menu, then read the outcome from the
// page's shapes, the document's history and the notifications. Dialogs go to the runner that
// DialogAnswers installs, so no test waits for a user. Fixtures are local to a test; what lives
// longer than they do, such as the export folder and the street view host, is reset in cleanup().
class TestCanvasActions : public QObject
{
    Q_OBJECT

private slots:
    void undoFamily_data();
    void undoFamily();
    void copyPasteDuplicateFlip();
    void deleteFadesAndLeavesNoTrace();
    void crop_data();
    void crop();
    void exportNamesAndReportsFailures();
    void printingFitsThePage();
    void webSummaryExtraction();
    void streetView();
    void backgroundForAllPagesIsOneStep_data();
    void backgroundForAllPagesIsOneStep();
    void setAsBackgroundUsesTheFlippedRendering();
    void pdfExtraction_data();
    void pdfExtraction();
    void pdfExport();
    void synchronizePlayers();
    void shareToAllAndToChosenClients();
    void screenshotFitsInto480();

    // Qt Test calls this after each test and each data row, also when a check failed and the test
    // left early. The runner, the two settings and the collaboration service therefore start fresh
    // even if a test did not reach its own last lines.
    void cleanup()
    {
        ModalDialogs::setRunner({});
        setExportLocation(QString());
        setStreetViewHost(QString());
        MobileCollaboration::stopService();
    }
};

// --- The family of undoable actions ----------------------------------------------

void TestCanvasActions::undoFamily_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("redoText");
    QTest::addColumn<QString>("undoText");

    // The column "run" makes a difference only for the rows with texts. Where both texts are
    // empty, the test expects silence after the action itself and after every undo and redo.
    QTest::newRow("pin") << "pin" << false << "Pin redone" << "Pin undone";
    QTest::newRow("unpin") << "unpin" << false << "Unpin redone" << "Unpin undone";
    QTest::newRow("remove link (spelt right)") << "removeLink" << false << "Remove link redone" << "Remove link undone";
    QTest::newRow("flip in place") << "flip" << false << "" << "";
    QTest::newRow("straighten") << "straighten" << false << "" << "";
    // The texts of this row and the next are mirrored: undoing a start reads like a stop, and
    // undoing a stop reads like a start.
    QTest::newRow("infinite clone") << "startClone" << true << "Infinite Clone started" << "Infinite Clone stopped";
    QTest::newRow("stop cloning") << "stopClone" << true << "Infinite Clone stopped" << "Infinite Clone started";
    QTest::newRow("group") << "group" << true << "" << "";
    QTest::newRow("ungroup") << "ungroup" << true << "" << "";
    QTest::newRow("clear annotation") << "clearAnnotation" << true << "" << "";
    QTest::newRow("background") << "background" << false << "" << "";
    QTest::newRow("set as background") << "setAsBackground" << false << "" << "";
    QTest::newRow("add shapes") << "addShapes" << true << "" << "";
    QTest::newRow("remove shape") << "removeShape" << true << "" << "";
    QTest::newRow("duplicate") << "duplicate" << true << "" << "";
    QTest::newRow("crop in place") << "crop" << true << "" << "";
}

// One body serves all rows: build the same page, bring it into the state the action starts from,
// take a snapshot, act, take another, then go back and forth between the two. The second round
// catches a command that restores the page once but loses what it needs to do so again.
void TestCanvasActions::undoFamily()
{
    QFETCH(QString, action);
    QFETCH(bool, run);
    QFETCH(QString, redoText);
    QFETCH(QString, undoText);

    LessonFixture f;
    auto a = f.box(QRectF(100, 100, 200, 100));
    auto b = f.box(QRectF(400, 300, 100, 100));
    QPixmap picture(200, 100);
    picture.fill(Qt::darkGreen);
    auto image = std::make_shared<Image>(picture, &f.canvas);
    image->setCenter(QPointF(700, 500));
    // The stroke is a child of the image, so it is the annotation that "clear annotation" removes.
    // It also makes the other actions on the image answer for a child: undo has to bring back the
    // image with its stroke.
    auto stroke = std::make_shared<Scribble>(&f.canvas);
    stroke->setPoints({QPointF(650, 480), QPointF(720, 520)}, 6, false);
    image->addChild(stroke, false);
    f.page->addShape(image);
    auto group = std::make_shared<Container>(&f.canvas);
    // Gives the background rows a colour of their own to return to, one that differs from the cyan
    // chosen in the dialog.
    f.page->setBackground(Qt::yellow);

    // Set up what the action needs, without recording it.
    if (action == "unpin")
        a->setPinned(true);
    if (action == "removeLink")
        a->setLink(QStringLiteral("https://example.invalid/"));
    if (action == "straighten")
        a->setAngle(45);
    if (action == "stopClone")
        f.canvas.enableInfiniteClone(a);
    if (action == "group") {
        f.canvas.selectShape(a, false);
        f.canvas.toggleShapeSelection(b);
    }
    if (action == "ungroup") {
        f.canvas.selectShape(a, false);
        f.canvas.toggleShapeSelection(b);
        f.canvas.groupShapes();
        // The group has to come from groupShapes() so that there is a real one to split. Its step
        // is then dropped from the history, so the undo below can reach nothing but the ungroup
        // step.
        f.document.clearHistory();
    }
    // The background dialog reports a colour by its signal while it is open, so the answer sends
    // that signal before accepting. The flip dialog is accepted as it stands, without a duplicate,
    // which makes the flip one in place.
    DialogAnswers answers([](QDialog *dialog) {
        if (auto *background = qobject_cast<BackgroundDialog *>(dialog))
            emit background->colorChanged(Qt::cyan);
        return qobject_cast<FlipDialog *>(dialog) ? acceptFlip(dialog, false, false) : int(QDialog::Accepted);
    });
    // The set-up may have shown notices of its own. They are taken out here, so the later
    // comparisons see those of the action alone.
    takeNotices(&f.canvas);
    const QByteArray before = pageState(f.page, f.canvas);
    const int historyBefore = f.document.historySize();

    if (action == "pin")
        f.canvas.pinShape(a);
    else if (action == "unpin")
        f.canvas.unpinShape(a);
    else if (action == "removeLink")
        f.canvas.removeLink(a);
    else if (action == "flip")
        f.canvas.flipShape(image);
    else if (action == "straighten")
        f.canvas.straightenShape(a);
    else if (action == "startClone")
        f.canvas.startInfiniteClone(a);
    else if (action == "stopClone")
        f.canvas.stopInfiniteClone(a);
    else if (action == "group")
        f.canvas.groupShapes();
    else if (action == "ungroup")
        f.canvas.ungroupShapes();
    else if (action == "clearAnnotation")
        f.canvas.clearContainerAnnotation(image);
    else if (action == "background")
        f.canvas.chooseBackground();
    else if (action == "setAsBackground")
        f.canvas.setShapeAsBackground(image);
    else if (action == "addShapes")
        f.canvas.addShapes({std::make_shared<RecordingShape>(QRectF(0, 0, 50, 50), &f.canvas),
                            std::make_shared<RecordingShape>(QRectF(60, 0, 50, 50), &f.canvas)});
    else if (action == "removeShape")
        f.canvas.removeShape(image); // the top shape: undo puts a removed shape back on top
    else if (action == "duplicate")
        f.canvas.duplicateShape(a);
    else if (action == "crop") {
        // At its own size of 200 x 100 about (700, 500), the picture covers 600 to 800 across and
        // 450 to 550 down. The crop, 650 to 710 by 470 to 510, thus lies wholly inside it.
        f.canvas.startCrop(image);
        f.canvas.setCropRect(QRectF(650, 470, 60, 40), 0);
        f.canvas.applyCrop(true);
    }

    const QByteArray after = pageState(f.page, f.canvas);
    // An action that changed nothing would pass every undo and redo below, so the change itself is
    // checked first, along with its being exactly one step.
    QVERIFY(after != before);
    QCOMPARE(f.document.historySize(), historyBefore + 1);
    // A run command tells its redo text at once; a recorded one says nothing yet.
    QCOMPARE(takeNotices(&f.canvas), run && !redoText.isEmpty() ? QStringList{redoText} : QStringList());

    for (int round = 0; round < 2; ++round) {
        f.document.undo();
        QCOMPARE(pageState(f.page, f.canvas), before);
        QCOMPARE(takeNotices(&f.canvas), undoText.isEmpty() ? QStringList() : QStringList{undoText});
        f.document.redo();
        QCOMPARE(pageState(f.page, f.canvas), after);
        QCOMPARE(takeNotices(&f.canvas), redoText.isEmpty() ? QStringList() : QStringList{redoText});
    }
}

// --- Copy, paste, duplicate, flip, pin ---------------------------------------------

void TestCanvasActions::copyPasteDuplicateFlip()
{
    LessonFixture f;
    auto source = std::make_shared<Container>(&f.canvas);
    auto child = std::make_shared<RecordingShape>(QRectF(100, 100, 80, 60), &f.canvas);
    source->addChild(child, false);
    source->fitToChildren();
    f.page->addShape(source);
    f.canvas.copyShape(source);
    const QPointF copiedAt = source->boundingRect().topLeft();
    // The source moves 300 to the right after the copy was taken. A paste that looked at the live
    // shape would land 320 from the old corner instead of 20.
    child->moveBy(300, 0);
    source->fitToChildren();

    // Pastes cascade from where the copy was taken; later changes of the
    // source do not reach it.
    for (int step = 1; step <= 3; ++step) {
        f.canvas.paste();
        const ShapePtr pasted = f.page->shapes().last();
        QCOMPARE(pasted->boundingRect().topLeft(), copiedAt + QPointF(20 * step, 20 * step));
        QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{pasted});
    }
    // The source and three pastes make four shapes. One undo leaves three, so each paste must have
    // been a step of its own.
    QCOMPARE(f.page->shapes().size(), 4);
    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 3);

    // A paste wholly off the canvas lands at (0, 0); the next continues there.
    auto far = f.box(QRectF(990, 790, 40, 40));
    // The usual shift of 20 would put the corner at (1010, 810), beyond the canvas of 1000 x 800,
    // so this paste starts again at the origin.
    f.canvas.copyShape(far);
    f.canvas.paste();
    QCOMPARE(f.page->shapes().last()->boundingRect().topLeft(), QPointF(0, 0));
    f.canvas.paste();
    QCOMPARE(f.page->shapes().last()->boundingRect().topLeft(), QPointF(20, 20));

    // Duplicate: +32, not selected, one step.
    f.canvas.deselectAll();
    const ShapePtr copy = f.canvas.duplicate(far);
    // 990 + 32 = 1022 and 790 + 32 = 822. Unlike a paste, a duplicate is not brought back when it
    // falls outside the canvas.
    QCOMPARE(copy->boundingRect().topLeft(), QPointF(1022, 822));
    QVERIFY(f.canvas.selectedShapes().isEmpty());

    // Flip with "Duplicate": a flipped, selected copy; the held shape untouched.
    QPixmap picture(100, 50);
    picture.fill(Qt::red);
    auto image = std::make_shared<Image>(picture, &f.canvas);
    image->setCenter(QPointF(500, 400));
    f.page->addShape(image);
    {
        // The answers apply inside this block only, so the dialog count belongs to this one flip
        // and the next block can install its own.
        DialogAnswers answers([](QDialog *dialog) { return acceptFlip(dialog, true, true); });
        f.canvas.flipShape(image);
        QCOMPARE(answers.asked, QStringList{"FlipDialog"});
    }
    const ShapePtr flipped = f.page->shapes().last();
    QVERIFY(flipped != image);
    QVERIFY(flipped->isFlippedY() && !flipped->isFlippedX());
    QVERIFY(!image->isFlippedX() && !image->isFlippedY());
    // The copy is shifted like any duplicate: the centre goes from (500, 400) to (532, 432).
    QCOMPARE(flipped->boundingRect().center(), QPointF(532, 432));
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{flipped});
    f.document.undo();
    QVERIFY(!f.page->findShape(flipped.get()));

    // A rejected flip does nothing.
    {
        DialogAnswers answers([](QDialog *) { return int(QDialog::Rejected); });
        const int history = f.document.historySize();
        f.canvas.flipShape(image);
        QCOMPARE(f.document.historySize(), history);
        QVERIFY(!image->isFlippedX());
    }

    // Pin then undo: z order and selection come back, "Pin undone".
    f.canvas.selectShape(image, false);
    // The order is noted before pinning, because pinning moves the shape to the front of the list,
    // which is the bottom of the page. Undo has to restore that place as well as the flag.
    const QList<ShapePtr> order = f.page->shapes();
    f.canvas.pinShape(image);
    QVERIFY(image->isPinned());
    QCOMPARE(f.page->shapes().first(), ShapePtr(image));
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    QCOMPARE(takeNotices(&f.canvas), QStringList());
    f.document.undo();
    QVERIFY(!image->isPinned());
    QCOMPARE(f.page->shapes(), order);
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{image});
    QCOMPARE(takeNotices(&f.canvas), QStringList{"Pin undone"});

    // Straighten at 45 degrees: one step about the bounding-rectangle centre.
    image->setAngle(45);
    const QPointF centre = image->boundingRect().center();
    // The undo just above leaves a step that could be redone, so the position in the history is
    // followed here and not its size. The second call finds the shape already at angle 0 and must
    // not add an empty step.
    const int history = f.document.historyPosition();
    f.canvas.straightenShape(image);
    QCOMPARE(image->angle(), 0.0);
    QCOMPARE(image->boundingRect().center(), centre);
    QCOMPARE(f.document.historyPosition(), history + 1);
    f.canvas.straightenShape(image);
    QCOMPARE(f.document.historyPosition(), history + 1);
}

// --- Delete ----------------------------------------------------------------------

void TestCanvasActions::deleteFadesAndLeavesNoTrace()
{
    // Reading a lesson makes shapes from their type names. The lesson saved below contains a
    // "recording" shape, so the type needs a maker before the file is read back.
    ShapeFactory::registerShapeType(QStringLiteral("recording"), [](QObject *parent) -> ShapePtr {
        return std::make_shared<RecordingShape>(QRectF(0, 0, 10, 10), parent);
    });
    LessonFixture f;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick.resize(1000, 800);
    f.canvas.setQuickWidget(&quick);
    auto a = f.box(QRectF(100, 100, 100, 100));
    auto b = f.box(QRectF(300, 100, 100, 100));
    auto c = f.box(QRectF(500, 100, 100, 100));
    auto second = std::make_shared<Page>();
    f.document.insertPage(1, second);

    // A selected shape takes the whole selection with it.
    f.canvas.selectShape(a, false);
    f.canvas.toggleShapeSelection(b);
    f.canvas.deleteShape(a);
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    // Deleting first queues the shapes. They stay on the page, pinned for the time of the fade,
    // and leave it when the fade is over.
    QCOMPARE(f.canvas.pendingDeleteCount(), 2);
    QVERIFY(a->isPinned() && b->isPinned());
    // Time comes from the fixture's manual clock and the fade is moved on by hand, so nothing
    // really waits. After 375 ms the two shapes are less than half opaque but still on the page;
    // after 750 ms they are gone.
    f.clock.advance(375);
    f.canvas.advancePendingDeletes();
    QCOMPARE(f.page->shapes().size(), 3);
    QVERIFY(a->opacity() > 0.0 && a->opacity() < 0.5);
    f.clock.advance(375);
    f.canvas.advancePendingDeletes();
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{c});
    QCOMPARE(f.document.historySize(), 2);

    // Each is its own step; undo shows it opaque and unpinned.
    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 2);
    // Undo puts a removed shape back on top, so the last one is the shape just restored. The fade
    // had left it pinned and see-through, and neither may be part of what undo brings back.
    const ShapePtr back = f.page->shapes().last();
    QVERIFY(!back->isPinned());
    QCOMPARE(back->opacity(), 1.0);
    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 3);

    // An unselected shape goes alone, and the selection is emptied.
    f.canvas.selectShape(a, false);
    // Shape a is selected and c is not. Only c is queued, yet the selection of a is dropped too.
    f.canvas.deleteShape(c);
    QVERIFY(f.canvas.selectedShapes().isEmpty());
    QCOMPARE(f.canvas.pendingDeleteCount(), 1);

    // A page change during the fade: the shape leaves the page it was on.
    f.clock.advance(100);
    // Changing the page ends the fade at once: at 100 ms it is far from over, yet nothing is
    // pending afterwards. The first page must lose the shape although the canvas now shows the
    // second, and the second must stay empty.
    f.canvas.setPage(second);
    QCOMPARE(f.canvas.pendingDeleteCount(), 0);
    QVERIFY(!f.page->findShape(c.get()));
    QVERIFY(second->shapes().isEmpty());
    f.canvas.setPage(f.page);

    // A save during the fade: the lesson is written without the shape.
    f.canvas.deleteShape(a);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lesson.klp"));
    // Saving completes the pending delete before it writes. Shape c left with the page change and
    // a leaves now, so b alone remains, both in memory and in the file read back.
    QVERIFY(f.document.save(path, QPixmap()));
    QCOMPARE(f.canvas.pendingDeleteCount(), 0);
    QCOMPARE(f.page->shapes(), QList<ShapePtr>{b});
    Document reread;
    QVERIFY(reread.load(path));
    QCOMPARE(reread.pageAt(0)->shapes().size(), 1);
    // The quick widget was declared after the fixture and is destroyed before it, so the canvas
    // must let go of it here. It then serves the second canvas below.
    f.canvas.setQuickWidget(nullptr);

    // Closing the window during the fade: the shape leaves its page too.
    auto page = std::make_shared<Page>();
    {
        // This canvas is destroyed at the end of the block with a delete still pending. The page
        // is held outside the block, so it can be examined afterwards.
        Canvas closing;
        closing.resize(400, 300);
        closing.setQuickWidget(&quick);
        closing.setPage(page);
        auto doomed = std::make_shared<RecordingShape>(QRectF(10, 10, 50, 50), &closing);
        page->addShape(doomed);
        closing.deleteShape(doomed);
        QCOMPARE(closing.pendingDeleteCount(), 1);
    }
    QVERIFY(page->shapes().isEmpty());
}

// --- Crop ----------------------------------------------------------------------

void TestCanvasActions::crop_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("crop in place") << "crop_crop";
    QTest::newRow("crop a copy") << "crop_copy";
    QTest::newRow("cancel") << "crop_cancel";
    QTest::newRow("close the popup") << "close";
}

void TestCanvasActions::crop()
{
    QFETCH(QString, button);
    LessonFixture f;
    QWidget window;
    window.resize(1000, 800);
    // The canvas is a member of the fixture but a child of this window, which was declared later
    // and is destroyed first. A window deletes its children, so both ways out of this test detach
    // the canvas again.
    f.canvas.setParent(&window);
    f.canvas.setMainWindow(&window);
    auto image = std::make_shared<Image>(halves(QSize(300, 200), Qt::red, Qt::blue), &f.canvas);
    image->setCenter(QPointF(400, 60));
    image->setAngle(30);
    auto stroke = std::make_shared<Scribble>(&f.canvas);
    stroke->setPoints({QPointF(350, 50), QPointF(420, 70)}, 6, false);
    image->addChild(stroke, false);
    f.page->addShape(image);
    const QByteArray before = pageState(f.page, f.canvas);

    f.canvas.startCrop(image);
    QCOMPARE(f.canvas.toolMode(), ToolMode::Crop);
    auto *popup = qobject_cast<CommandBarPopup *>(f.canvas.cropPopup());
    QVERIFY(popup);
    QStringList names;
    for (CommandBarButton *b : popup->buttons())
        names << b->objectName() + b->property("commandId").toString();
    QCOMPARE(popup->buttons().size(), 3);
    // Just above the shape, left-aligned with it, pushed into the canvas.
    QRectF expected = image->frameRect();
    expected.setTop(expected.top() - popup->height());
    // The image is centred at y = 60 and is 200 high, so even unturned its top lies at 60 - 100 =
    // -40, above the canvas. Cutting the expected rectangle to the canvas moves its top to 0, and
    // the popup has to stand there.
    QCOMPARE(popup->pos(), expected.intersected(QRectF(0, 0, 1000, 800)).topLeft().toPoint());
    QVERIFY(popup->y() >= 0);

    // The crop rectangle runs along the turned frame from a point inside it.
    const QPointF corner = image->boundingRect().center() + QPointF(-40, -30);
    f.canvas.setCropRect(QRectF(corner, QSizeF(80, 50)), 30);
    const int shapesBefore = f.page->shapes().size();
    if (button == "close") {
        emit popup->closed();
    } else {
        // The buttons are found by their position, so this list has to match the order in the
        // popup: crop, copy, cancel.
        const QStringList order{"crop_crop", "crop_copy", "crop_cancel"};
        emit popup->buttons().at(order.indexOf(button))->clicked();
    }
    // Every way out of the crop, also closing the popup, has to leave the canvas in select mode
    // with no target and no rectangle.
    QCOMPARE(f.canvas.toolMode(), ToolMode::Select);
    QVERIFY(!f.canvas.cropTarget());
    QCOMPARE(f.canvas.cropRect(), QRectF());
    // The popup goes by a deferred delete, which needs an event loop to be carried out. Sending
    // these events by hand makes it happen now, so the check below can see it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.canvas.cropPopup());
    if (button == "crop_cancel" || button == "close") {
        QCOMPARE(pageState(f.page, f.canvas), before);
        f.canvas.setParent(nullptr);
        return;
    }
    const bool replace = button == "crop_crop";
    QCOMPARE(f.page->shapes().size(), replace ? shapesBefore : shapesBefore + 1);
    QCOMPARE(bool(f.page->findShape(image.get())), !replace);
    auto cut = std::dynamic_pointer_cast<Image>(f.page->shapes().last());
    QVERIFY(cut && cut != image);
    QCOMPARE(cut->angle(), 30.0);
    QCOMPARE(cut->boundingRect().size(), QSizeF(80, 50));
    // The crop rectangle turns about its top left corner, not its centre. The corner is (360, 30),
    // and the unturned centre lies 40 right and 25 down of it. Turned by 30 degrees that becomes
    // about 22.1 right and 41.7 down, so the piece has to be centred near (382.1, 71.7).
    QTransform turn;
    turn.translate(corner.x(), corner.y());
    turn.rotate(30);
    turn.translate(-corner.x(), -corner.y());
    const QPointF centre = turn.map(QRectF(corner, QSizeF(80, 50)).center());
    QVERIFY(std::abs(cut->boundingRect().center().x() - centre.x()) < 1e-6);
    QVERIFY(std::abs(cut->boundingRect().center().y() - centre.y()) < 1e-6);
    QCOMPARE(cut->children().size(), 1);
    // The piece has a copy of the stroke and not the stroke itself, which still belongs to the
    // original image. Undo brings that image back, or a cropped copy leaves it on the page, and it
    // must keep its own child.
    QVERIFY(cut->children().first() != ShapePtr(stroke));
    QCOMPARE(f.canvas.selectedShapes(), QList<ShapePtr>{cut});
    // The piece straddles the picture's two halves.
    const QImage piece = cut->picture().toImage();
    // In the turned picture the crop begins about 49.6 left of the line between the colours, so
    // some 50 columns are red and 30 blue. Columns 2 and 77 are well clear of the line and of the
    // outer edges.
    QCOMPARE(piece.size(), QSize(80, 50));
    QCOMPARE(piece.pixelColor(2, 25), QColor(Qt::red));
    QCOMPARE(piece.pixelColor(77, 25), QColor(Qt::blue));

    f.document.undo();
    QCOMPARE(pageState(f.page, f.canvas), before);
    f.canvas.setParent(nullptr);
}

// --- Export and print ------------------------------------------------------------

void TestCanvasActions::exportNamesAndReportsFailures()
{
    LessonFixture f;
    QTemporaryDir folder;
    setExportLocation(folder.path());
    // Only a name made of "kelpa_", a number and the wanted suffix counts. The x is no number, the
    // capital K does not match and the jpg has another suffix, so 3 and 10 remain and give 11.
    // They must be compared as numbers, because as text "3" comes after "10".
    for (const char *name : {"kelpa_3.png", "kelpa_10.png", "kelpa_x.png", "Kelpa_40.png", "kelpa_20.jpg"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(f.canvas.nextExportFileName(".png"), folder.filePath("kelpa_11.png"));
    QCOMPARE(f.canvas.nextExportFileName(".pdf"), folder.filePath("kelpa_1.pdf"));

    QTemporaryDir only;
    QFile named(only.filePath("kelpa_x.png"));
    QVERIFY(named.open(QIODevice::WriteOnly));
    named.close();
    setExportLocation(only.path());
    // A folder whose only file has no number counts as empty, so numbering starts at 1.
    QCOMPARE(f.canvas.nextExportFileName(".png"), only.filePath("kelpa_1.png"));

    // A missing export folder falls back to the desktop.
    setExportLocation(only.filePath("missing"));
    QCOMPARE(QFileInfo(f.canvas.nextExportFileName(".png")).absolutePath(),
             QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absoluteFilePath());

    // An export writes the picture and names it.
    setExportLocation(folder.path());
    auto shape = f.box(QRectF(100, 100, 120, 80));
    takeNotices(&f.canvas);
    f.canvas.exportShape(shape);
    QImage written(folder.filePath("kelpa_11.png"));
    QCOMPARE(written.size(), QSize(120, 80));
    QCOMPARE(takeNotices(&f.canvas), QStringList{"Exported kelpa_11.png"});

    // A folder that cannot be written: an error naming it, nothing written.
    setExportLocation(QStringLiteral("/proc"));
    // On Linux no file can be created directly in /proc, not even by root, so the failure is
    // certain. A folder with its write permission removed would not stop root.
    f.canvas.exportShape(shape);
    QVERIFY(!QFile::exists("/proc/kelpa_1.png"));
    // Read directly and not with takeNotices(), because the error flag is needed as well as the
    // text.
    const QList<Notification *> notices = f.canvas.findChildren<Notification *>();
    QVERIFY(!notices.isEmpty());
    QVERIFY(notices.last()->isError());
    QCOMPARE(notices.last()->text(), QStringLiteral("Could not write to the folder /proc"));
}

void TestCanvasActions::printingFitsThePage()
{
    // The printed page is judged by its pixels, so the test depends on this tool to turn the PDF
    // into a picture.
    KL_REQUIRE_PEER(!QStandardPaths::findExecutable("pdftoppm").isEmpty(), "pdftoppm (poppler-utils) is missing");
    LessonFixture f;
    QPixmap picture = halves(QSize(400, 200), Qt::red, Qt::blue);
    auto image = std::make_shared<Image>(picture, &f.canvas);
    image->setCenter(QPointF(300, 300));
    f.page->addShape(image);
    QTemporaryDir folder;
    const QString pdf = folder.filePath("printed.pdf");
    {
        // Sets up the printer that belongs to the dialog, as a user's choices would, and sends it
        // to a file. Paper and orientation are fixed because the pixel positions below are worked
        // out for an upright A4 page.
        DialogAnswers answers([pdf](QDialog *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            if (!print)
                return int(QDialog::Rejected);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            print->printer()->setPageSize(QPageSize(QPageSize::A4));
            print->printer()->setPageOrientation(QPageLayout::Portrait);
            return int(QDialog::Accepted);
        });
        f.canvas.printShape(image);
        QCOMPARE(answers.asked, QStringList{"QPrintDialog"});
    }
    QVERIFY(QFile::exists(pdf));
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", "30", "-singlefile", pdf, folder.filePath("page")});
    QVERIFY(render.waitForFinished(HangLimit::kMs));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(folder.filePath("page.png"));
    QVERIFY(!page.isNull());
    // Fitted to the page's printable width: red on the left and blue on the
    // right of its top half, white below it.
    const QRect printable = QRect(QPoint(0, 0), page.size()).adjusted(page.width() / 10, 0, -page.width() / 10, 0);
    // At 30 dots per inch an A4 page is about 248 x 351 pixels, so this row is 43. The picture is
    // twice as wide as it is high: fitted to a width of 200 it is 100 high, and row 43 crosses it.
    // The row at three quarters, 263, lies well below.
    const int top = page.height() / 8;
    // Each channel may be off by less than 40, which leaves room for smoothing and compression on
    // the way through the PDF. Red, blue and white differ from one another by 255 in at least one
    // channel, so they cannot be confused.
    auto near = [](QColor actual, QColor expected) {
        return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40
            && std::abs(actual.blue() - expected.blue()) < 40;
    };
    QVERIFY(near(page.pixelColor(printable.left(), top), Qt::red));
    QVERIFY(near(page.pixelColor(printable.right(), top), Qt::blue));
    QVERIFY(near(page.pixelColor(page.width() / 2, page.height() * 3 / 4), Qt::white));

    // A rejected dialog prints nothing.
    QFile::remove(pdf);
    // The file of the first print was removed just before, so finding none afterwards shows that a
    // rejected dialog wrote nothing.
    DialogAnswers rejecting([](QDialog *) { return int(QDialog::Rejected); });
    f.canvas.printShape(image);
    QVERIFY(!QFile::exists(pdf));
}

// --- Web page summaries ----------------------------------------------------------

void TestCanvasActions::webSummaryExtraction()
{
    LessonFixture f;
    auto summary = std::make_shared<WebPageSummary>(&f.canvas);
    summary->setCenter(QPointF(500, 400));
    summary->setSize(QSizeF(300, 200));
    summary->setTitle(QStringLiteral("Kelp forests"));
    summary->setSummary(QStringLiteral("Kelp grows in <b>cold</b> water."));
    QPixmap thumbnail(60, 40);
    thumbnail.fill(Qt::green);
    summary->setThumbnail(thumbnail);
    f.page->addShape(summary);

    CanvasShapeActions::extractTitle(&f.canvas, summary);
    auto title = std::dynamic_pointer_cast<Text>(f.page->shapes().last());
    QVERIFY(title);
    QVERIFY(title->toHtml().contains("Kelp forests"));
    const ShapePtr titleMade = CanvasShapeActions::makeTitleText(&f.canvas, summary);
    // makeTitleText() builds the same text without putting it on the page, so its centre gives the
    // place before the shift. The extracted title must lie 32 to the right and 64 up from there.
    QCOMPARE(title->boundingRect().center(), titleMade->boundingRect().center() + QPointF(32, -64));

    CanvasShapeActions::extractDescription(&f.canvas, summary);
    const ShapePtr description = f.page->shapes().last();
    const ShapePtr descriptionMade = CanvasShapeActions::makeDescriptionText(&f.canvas, summary);
    QCOMPARE(description->boundingRect().center(), descriptionMade->boundingRect().center() + QPointF(32, 96));

    CanvasShapeActions::extractImage(&f.canvas, summary);
    auto image = std::dynamic_pointer_cast<Image>(f.page->shapes().last());
    QVERIFY(image);
    // A picture of 60 x 40 centred on the summary at (500, 400) has its corner at (470, 380).
    // Shifted 64 to the left and 32 down, it comes to (406, 412).
    QCOMPARE(image->boundingRect(), QRectF(QPointF(470 - 64, 380 + 32), QSizeF(60, 40)));
    QCOMPARE(f.document.historySize(), 3);

    // "Extract all": one step of the three, the title on top.
    CanvasShapeActions::extractAll(&f.canvas, summary);
    // The summary, the three shapes extracted one by one and the three from this call make seven.
    // The history grows by one only, so a single undo takes all three away.
    QCOMPARE(f.page->shapes().size(), 7);
    QCOMPARE(f.document.historySize(), 4);
    QVERIFY(std::dynamic_pointer_cast<Text>(f.page->shapes().last()));
    QCOMPARE(f.page->shapes().last()->boundingRect().center(), titleMade->boundingRect().center() + QPointF(32, -64));
    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 4);

    // Without pictures, "Extract all" makes the two texts.
    summary->setThumbnail(QPixmap());
    CanvasShapeActions::extractAll(&f.canvas, summary);
    // Four shapes were left after the undo, and two texts without a picture make six.
    QCOMPARE(f.page->shapes().size(), 6);
}

// --- Street view -----------------------------------------------------------------

class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // Qt calls this by its name for every https address opened while the handler is set, so it has
    // to be a slot. It keeps the address and no browser starts.
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

void TestCanvasActions::streetView()
{
    LessonFixture f;
    UrlCatcher catcher;
    // The handler is registered for the whole process, while the catcher is local to this test. It
    // must be unset before the catcher is destroyed, which the last line of the test does.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QSignalSpy minimized(&f.canvas, &Canvas::requestMinimize);

    // No host: a notice, nothing opens.
    takeNotices(&f.canvas);
    QVERIFY(!CanvasShapeActions::openStreetView(&f.canvas, 48.8583701, 2.2944813));
    QCOMPARE(takeNotices(&f.canvas), QStringList{"No map service is set up for street view."});
    QVERIFY(catcher.urls.isEmpty());

    // A host that would change the path or the user part is refused.
    setStreetViewHost(QStringLiteral("evil.example/steal?x="));
    QVERIFY(!CanvasShapeActions::openStreetView(&f.canvas, 48.8583701, 2.2944813));
    QVERIFY(catcher.urls.isEmpty());

    setStreetViewHost(QStringLiteral("maps.example.org"));
    // The host is valid from here on, so these refusals come from the coordinates. A latitude ends
    // at 90, which rules out 91. NaN makes every ordered comparison false, so it has to be refused
    // too, however the range check is written.
    QVERIFY(!CanvasShapeActions::openStreetView(&f.canvas, 91, 2));
    QVERIFY(!CanvasShapeActions::openStreetView(&f.canvas, qQNaN(), 2));
    QVERIFY(catcher.urls.isEmpty());
    QVERIFY(CanvasShapeActions::openStreetView(&f.canvas, 48.8583701, 2.2944813));
    QCOMPARE(catcher.urls.size(), 1);
    // The coordinates are rounded to five decimals: 48.8583701 becomes 48.85837 and 2.2944813
    // becomes 2.29448.
    QCOMPARE(catcher.urls.first().toString(),
             QStringLiteral("https://maps.example.org/maps?q&layer=c&cbll=48.85837,2.29448"));
    // One request for the one view that opened; the refused calls before it must leave the window
    // as it is.
    QCOMPARE(minimized.count(), 1);

    // A map that cannot tell the place under the hold (no map item) opens nothing.
    auto map = std::make_shared<Map>(&f.canvas);
    f.page->addShape(map);
    QVERIFY(!CanvasShapeActions::goToStreetView(&f.canvas, map));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(minimized.count(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// --- Backgrounds -----------------------------------------------------------------

void TestCanvasActions::backgroundForAllPagesIsOneStep_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("colour") << false;
    QTest::newRow("picture") << true;
}

void TestCanvasActions::backgroundForAllPagesIsOneStep()
{
    QFETCH(bool, picture);
    MainWindow window;
    Canvas *canvas = window.canvas();
    Document *document = window.document();
    QVERIFY(canvas && document);
    // The document of a new window already has its page 0, so two more make the three pages used
    // below.
    document->insertPage(1, std::make_shared<Page>());
    document->insertPage(2, std::make_shared<Page>());
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i)
        document->pageAt(i)->setBackground(colours.at(i));
    // Just one page has a picture as well as a colour, so undo has to restore different kinds of
    // background on different pages, not one value for all.
    document->pageAt(2)->setBackgroundImage(halves(QSize(20, 10), Qt::black, Qt::white));
    window.changePage(0);
    const QColor documentColour = document->background();
    QPixmap chosen(30, 20);
    chosen.fill(Qt::magenta);

    DialogAnswers answers([picture, chosen](QDialog *dialog) {
        auto *background = qobject_cast<BackgroundDialog *>(dialog);
        if (!background)
            return int(QDialog::Rejected);
        // The box is ticked before the choice is reported, so it holds whether the canvas acts on
        // the signal or after the dialog has closed.
        background->findChild<QCheckBox *>(QStringLiteral("allPagesCheck"))->setChecked(true);
        if (picture)
            emit background->imageSelected(chosen);
        else
            emit background->colorChanged(Qt::cyan);
        return int(QDialog::Accepted);
    });
    canvas->chooseBackground();
    QCOMPARE(answers.asked, QStringList{"BackgroundDialog"});
    if (picture) {
        QCOMPARE(document->backgroundImage().size(), QSize(30, 20));
        QCOMPARE(document->background(), QColor(Qt::white));
    } else {
        QCOMPARE(document->background(), QColor(Qt::cyan));
    }
    // The pages give up their own colour and picture, so that the document's background stands for
    // all of them.
    for (const PagePtr &page : document->pages()) {
        QCOMPARE(page->background(), QColor(Qt::transparent));
        QVERIFY(page->backgroundImage().isNull());
    }
    // A single undo has to bring back the three page colours, the picture of the last page and the
    // document's own background.
    document->undo();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(document->pageAt(i)->background(), colours.at(i));
    QCOMPARE(document->pageAt(2)->backgroundImage().size(), QSize(20, 10));
    QCOMPARE(document->background(), documentColour);
    QVERIFY(document->backgroundImage().isNull());
}

void TestCanvasActions::setAsBackgroundUsesTheFlippedRendering()
{
    LessonFixture f;
    // Unflipped: the picture's own pixmap, whatever size the shape shows it at.
    auto whole = std::make_shared<Image>(halves(QSize(400, 200), Qt::red, Qt::blue), &f.canvas);
    whole->setCenter(QPointF(300, 300));
    // At half scale the shape shows the picture at 200 x 100. The background must still be 400 x
    // 200, so it cannot have been taken from the shape as drawn.
    whole->scaleBy(0.5, 300, 300);
    f.page->addShape(whole);
    f.canvas.setShapeAsBackground(whole);
    QCOMPARE(f.page->backgroundImage().size(), QSize(400, 200));
    f.document.undo();

    auto image = std::make_shared<Image>(halves(QSize(200, 100), Qt::red, Qt::blue), &f.canvas);
    image->setCenter(QPointF(500, 400));
    f.page->addShape(image);
    // The flip swaps the halves, so blue must be on the left of the background. The picture's own
    // pixmap would give red there, which is how the test tells the two apart. The samples lie 5
    // pixels in from the edges.
    image->flipHorizontally();
    f.canvas.setShapeAsBackground(image);
    const QImage background = f.page->backgroundImage().toImage();
    QVERIFY(!background.isNull());
    QCOMPARE(background.pixelColor(5, background.height() / 2), QColor(Qt::blue));
    QCOMPARE(background.pixelColor(background.width() - 5, background.height() / 2), QColor(Qt::red));
    QVERIFY(!f.page->backgroundAligned());
    QVERIFY(f.page->findShape(image.get()));
    f.document.undo();
    QVERIFY(f.page->backgroundImage().isNull());
}


// --- PDF documents -----------------------------------------------------------------

void TestCanvasActions::pdfExtraction_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<int>("extracted");
    // The question comes above ten pages, so 10 and 11 stand on either side of the limit. This row
    // would decline if it were asked, so its ten extracted pages show that no question came up.
    QTest::newRow("10 pages: no question") << 10 << false << 10;
    QTest::newRow("11 pages, declined") << 11 << false << 0;
    QTest::newRow("11 pages, agreed") << 11 << true << 11;
}

void TestCanvasActions::pdfExtraction()
{
    QFETCH(int, pages);
    QFETCH(bool, agree);
    QFETCH(int, extracted);
    LessonFixture f;
    QTemporaryDir folder;
    const QString path = folder.filePath("pages.pdf");
    // The first page is landscape, the others portrait.
    QVector<QSizeF> sizes(pages, QSizeF(595, 842));
    sizes[0] = QSizeF(842, 595);
    QVERIFY(media_test::writePdf(path, sizes));
    auto pdf = std::make_shared<PdfDocument>(path, &f.canvas);
    f.page->addShape(pdf);
    QCOMPARE(pdf->pageCount(), pages);

    DialogAnswers answers([agree](QDialog *) { return int(agree ? QDialog::Accepted : QDialog::Rejected); });
    const int history = f.document.historySize();
    CanvasShapeActions::extractPdfPages(&f.canvas, pdf);
    if (pages > 10) {
        QCOMPARE(answers.asked, QStringList{"MessageBox"});
        QVERIFY(answers.texts.contains(QStringLiteral("Do you really want to extract all 11 pages?")));
    } else {
        QVERIFY(answers.asked.isEmpty());
    }
    QCOMPARE(f.page->shapes().size(), 1 + extracted);
    if (!extracted) {
        // Declining must leave no empty step in the history.
        QCOMPARE(f.document.historySize(), history);
        return;
    }
    QCOMPARE(f.document.historySize(), history + 1);
    // The first page's picture lies on top; all share one centre.
    const QRectF top = f.page->shapes().last()->boundingRect();
    // Only the first page is wider than it is high, so the shape of the rectangle identifies it.
    // In the loop, index 0 is the PDF itself and the extracted pages run from 1 upwards.
    QVERIFY(top.width() > top.height());
    for (int i = 1; i <= extracted; ++i)
        QCOMPARE(f.page->shapes().at(i)->boundingRect().center(), top.center());
    f.document.undo();
    QCOMPARE(f.page->shapes().size(), 1);
}

void TestCanvasActions::pdfExport()
{
    KL_REQUIRE_PEER(!QStandardPaths::findExecutable("pdftoppm").isEmpty(), "pdftoppm (poppler-utils) is missing");
    LessonFixture f;
    QTemporaryDir folder;
    const QString source = folder.filePath("source.pdf");
    QVERIFY(media_test::writePdf(source, {QSizeF(595, 842), QSizeF(595, 842)}, Qt::blue));
    auto pdf = std::make_shared<PdfDocument>(source, &f.canvas);
    f.page->addShape(pdf);
    QTemporaryDir exports;
    setExportLocation(exports.path());
    // The number 4 belongs to a png and must not affect the pdf names, so the export below is
    // still expected to be kelpa_1.pdf.
    QFile png(exports.filePath("kelpa_4.png"));
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.close();
    takeNotices(&f.canvas);
    CanvasShapeActions::exportPdfDocument(&f.canvas, pdf);
    const QString written = exports.filePath("kelpa_1.pdf");
    QVERIFY(QFile::exists(written));
    QCOMPARE(takeNotices(&f.canvas), QStringList{"Exported kelpa_1.pdf"});
    QProcess render;
    // Starting at page 2 and writing a single file renders just the second page, so the test fails
    // if the export holds the first page alone. The resolution is low because one corner is all
    // that is looked at.
    render.start("pdftoppm", {"-png", "-r", "20", "-f", "2", "-singlefile", written, exports.filePath("page2")});
    QVERIFY(render.waitForFinished(HangLimit::kMs));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(exports.filePath("page2.png"));
    QVERIFY(!page.isNull());
    // The blue corner square of the second page is there.
    const QColor corner = page.pixelColor(page.width() - 3, page.height() - 3);
    QVERIFY(corner.blue() > 150 && corner.red() < 100);

    setExportLocation(QStringLiteral("/proc"));
    CanvasShapeActions::exportPdfDocument(&f.canvas, pdf);
    QVERIFY(!QFile::exists("/proc/kelpa_1.pdf"));
    const QList<Notification *> notices = f.canvas.findChildren<Notification *>();
    QVERIFY(notices.last()->isError());
    QCOMPARE(notices.last()->text(), QStringLiteral("Could not write to the folder /proc"));
}

// --- Synchronize players ---------------------------------------------------------

void TestCanvasActions::synchronizePlayers()
{
    LessonFixture f;
    // The canvas shows the field's page while the field is added and its players are made, then
    // returns to the first page. That leaves the first page as the current one, whose field is the
    // source of the synchronisation.
    auto addField = [&f](const PagePtr &page) {
        f.canvas.setPage(page);
        auto field = std::make_shared<SportsField>(0, &f.canvas);
        field->setCenter(QPointF(500, 400));
        field->setSize(QSizeF(600, 400));
        page->addShape(field);
        field->createPlayers(true);
        f.canvas.setPage(f.page);
        return field;
    };
    auto source = addField(f.page);

    {
        // With a single page in the document there is nothing to copy the players to, so a message
        // takes the place of the page picker.
        DialogAnswers answers([](QDialog *) { return int(QDialog::Accepted); });
        CanvasShapeActions::synchronizePlayers(&f.canvas);
        QCOMPARE(answers.asked, QStringList{"MessageBox"});
        QVERIFY(answers.texts.contains("No eligible pages found."));
        QCOMPARE(f.document.historySize(), 0);
    }

    auto second = std::make_shared<Page>();
    auto third = std::make_shared<Page>();
    f.document.insertPage(1, second);
    f.document.insertPage(2, third);
    const QList<std::shared_ptr<SportsField>> targets{addField(second), addField(third)};
    const auto player = source->homePlayers().at(2);
    // Read from the first target and later used for both, which holds because both fields are made
    // in the same way.
    const int numberBefore = targets.first()->homePlayers().at(2)->number();
    player->setMember(QUuid::createUuid(), 42);
    // The list holds the shapes themselves, so comparing it later shows that the same objects are
    // still there in the same order, not that equal ones have replaced them.
    const QList<ShapePtr> secondShapes = second->shapes();
    {
        // Accepted with no page chosen: no empty undo step.
        DialogAnswers none([](QDialog *dialog) {
            if (auto *select = qobject_cast<SelectPagesDialog *>(dialog))
                select->setSelectedPages({});
            return int(QDialog::Accepted);
        });
        CanvasShapeActions::synchronizePlayers(&f.canvas);
        QCOMPARE(none.asked, QStringList{"SelectPagesDialog"});
        QCOMPARE(f.document.historySize(), 0);
    }
    DialogAnswers answers([](QDialog *dialog) {
        auto *select = qobject_cast<SelectPagesDialog *>(dialog);
        if (!select)
            return int(QDialog::Rejected);
        // Nothing is ticked when the picker opens: the teacher ticks both pages.
        select->selectAll();
        // This tick goes with the check below that the first page has become a sync source.
        select->findChild<QCheckBox *>(QStringLiteral("keepInSyncBox"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    CanvasShapeActions::synchronizePlayers(&f.canvas);
    QCOMPARE(answers.asked, QStringList{"SelectPagesDialog"});
    QCOMPARE(f.document.historySize(), 1);
    // The pages keep their own players, which now stand for the source's members.
    QCOMPARE(second->shapes(), secondShapes);
    for (const auto &target : targets) {
        QCOMPARE(target->homePlayers().at(2)->uuid(), player->uuid());
        QCOMPARE(target->homePlayers().at(2)->number(), 42);
    }
    QVERIFY(f.page->isSyncSource());
    f.document.undo();
    for (const auto &target : targets) {
        // The players of the targets had no member before the synchronisation, so undo must clear
        // the identity and put the old number back.
        QVERIFY(target->homePlayers().at(2)->uuid().isNull());
        QCOMPARE(target->homePlayers().at(2)->number(), numberBefore);
    }
}

// --- Share -------------------------------------------------------------------------

void TestCanvasActions::shareToAllAndToChosenClients()
{
    LessonFixture f;
    auto shape = f.box(QRectF(100, 100, 50, 50));
    // Set before the service starts, so that it listens on this machine only.
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
    MobileCollaboration::startService();
    MobileCollaboration *service = MobileCollaboration::instance();
    // Notifications go to closed ports on this machine only.
    auto a = std::make_shared<MobileCollabClient>(MobileCollabClient{QStringLiteral("Tablet A"), QStringLiteral("127.0.0.1:9"), {}});
    auto b = std::make_shared<MobileCollabClient>(MobileCollabClient{QStringLiteral("Tablet B"), QStringLiteral("127.0.0.1:10"), {}});
    service->addClient(a);
    service->addClient(b);
    {
        DialogAnswers answers([](QDialog *dialog) {
            auto *share = qobject_cast<MobileCollabShareDialog *>(dialog);
            share->sendToAllBox()->setChecked(true);
            return int(QDialog::Accepted);
        });
        CanvasShapeActions::shareShape(&f.canvas, shape);
    }
    QCOMPARE(service->sharedFiles(a).size(), 1);
    QCOMPARE(service->sharedFiles(b).size(), 1);
    QCOMPARE(service->sharedFiles(a).first()->mimeType(), QStringLiteral("image/png"));
    {
        int listed = 0;
        DialogAnswers answers([&listed](QDialog *dialog) {
            auto *share = qobject_cast<MobileCollabShareDialog *>(dialog);
            // The count is taken while the dialog is open and compared after it has closed,
            // because the answer's result has to be the dialog's own result code.
            listed = share->model()->rowCount();
            // Row 1 is Tablet B, the second client added. A therefore stays at one file while B
            // goes from one to two.
            share->clientsView()->selectionModel()->select(share->model()->index(1, 0), QItemSelectionModel::Select);
            return int(QDialog::Accepted);
        });
        CanvasShapeActions::shareShape(&f.canvas, shape);
        QCOMPARE(listed, 2);
    }
    QCOMPARE(service->sharedFiles(a).size(), 1);
    QCOMPARE(service->sharedFiles(b).size(), 2);
    {
        DialogAnswers answers([](QDialog *) { return int(QDialog::Rejected); });
        CanvasShapeActions::shareShape(&f.canvas, shape);
    }
    QCOMPARE(service->sharedFiles(b).size(), 2);
}

// --- Screenshot --------------------------------------------------------------------

void TestCanvasActions::screenshotFitsInto480()
{
    LessonFixture f;
    f.canvas.insertScreenshot();
    QCOMPARE(f.page->shapes().size(), 1);
    auto image = std::dynamic_pointer_cast<Image>(f.page->shapes().first());
    QVERIFY(image);
    const QSizeF size = image->boundingRect().size();
    // The picture keeps its proportions and is fitted into a square of 480, so neither side may be
    // larger and at least one has to reach it. A picture of 1000 x 800, for example, becomes 480 x
    // 384.
    QVERIFY(size.width() <= 480 && size.height() <= 480);
    QVERIFY(qFuzzyCompare(size.width(), 480.0) || qFuzzyCompare(size.height(), 480.0));
    f.document.undo();
    QVERIFY(f.page->shapes().isEmpty());

    // A sports field's screenshot button does the same.
    auto field = std::make_shared<SportsField>(0, &f.canvas);
    f.page->addShape(field);
    // The buttons handed out here belong to the caller, so the test deletes them at the end. The
    // size is checked before the second one is used.
    const QList<CommandBarButton *> buttons = field->contextButtons();
    QVERIFY(buttons.size() > 1);
    QCOMPARE(buttons.at(1)->name(), QStringLiteral("camera_still"));
    emit buttons.at(1)->clicked();
    QCOMPARE(f.page->shapes().size(), 2);
    QVERIFY(std::dynamic_pointer_cast<Image>(f.page->shapes().last()));
    qDeleteAll(buttons);
}

QTEST_MAIN(TestCanvasActions)
#include "TestCanvasActions.moc"
