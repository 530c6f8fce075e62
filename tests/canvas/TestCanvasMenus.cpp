// The canvas's hold menus through real holds on the recognizer: which items a
// hold on empty canvas or on each kind of shape offers, in order; the text
// and account menus that replace the open menu; and the keys the lesson
// window binds to the canvas.

#include "PointerFixture.h"

#include "app/Settings.h"
#include "mainwindow/LessonCanvasServices.h"

#include "canvas/GestureRecognizer.h"
#include "canvas/QuickWidget.h"
#include "collaboration/MobileCollaboration.h"
#include "mainwindow/CanvasMenus.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/Text.h"
#include "shapes/ink/TextEditEx.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"
#include "shapes/media/YouTubeDownloader.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/Map.h"
#include "sports/SportBall.h"
#include "sports/SportPlayer.h"
#include "sports/SportsField.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QLabel>
#include <QLayout>
#include <QQuickItem>
#include <QTextEdit>

namespace {

/// A canvas fixture with the lesson window's services: its popups are the
/// lesson window's.
struct LessonFixture : PointerFixture
{
    // Runs after the base fixture is built, so the services are in place before a test's first
    // hold.
    LessonFixture() { canvas.setServices(&LessonCanvasServices::instance()); }
};

/// The item texts of a menu, in menu order.
QStringList itemTexts(QWidget *menu)
{
    // A null menu, or one without a layout, gives an empty list, the same as a menu without items.
    // A test that must tell "no menu" from "empty menu" has to check the pointer itself, as
    // shapeMenu() does.
    QStringList texts;
    if (!menu || !menu->layout())
        return texts;
    for (int i = 0; i < menu->layout()->count(); ++i) {
        // A layout entry that is not a widget, or has no label inside, is left out. item() uses a
        // text's position as a layout position, so the two agree only while each entry before it
        // has a label.
        QWidget *item = menu->layout()->itemAt(i)->widget();
        if (auto *label = item ? item->findChild<QLabel *>() : nullptr)
            texts << label->text();
    }
    return texts;
}

/// The item of `menu` labelled `text`.
MenuItem *item(QWidget *menu, const QString &text)
{
    const QStringList texts = itemTexts(menu);
    const int index = texts.indexOf(text);
    // An absent text gives index -1 and so a null result; a null menu takes the same path, because
    // its list of texts is empty. With equal texts the first one wins.
    return index >= 0 ? qobject_cast<MenuItem *>(menu->layout()->itemAt(index)->widget()) : nullptr;
}

/// Taps an item the way a mouse click ends.
void fire(MenuItem *menuItem)
{
    // QVERIFY returns only from this helper: with a null item the test is marked as failed, but
    // the calling test goes on with its next line.
    QVERIFY(menuItem);
    // The released button is named as the event's button, while the set of buttons still down is
    // empty. sendEvent() delivers at once and does not take the event over, so the event can live
    // on the stack and the item has handled it when fire() returns.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menuItem, &release);
}

// A Qt message handler is a plain function and cannot capture a local list, so keys() lends its
// list through this pointer. It is null except while keys() collects.
QStringList *loggedLines = nullptr;

void collectInfo(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Messages of other types are dropped, not passed on, for as long as this handler is
    // installed.
    if (type == QtInfoMsg && loggedLines)
        loggedLines->append(message);
}

// Presses, lets 700 ms of the fixture's clock pass in 70 steps of 10 ms, and releases at the same
// point. The recognizer's tick is called by hand after each step, so no real time is waited for.
// Callers read the open menu afterwards, so a menu has to survive the release that ends its hold.
void holdAt(PointerFixture &f, QPointF at)
{
    f.press(1, at);
    const qint64 end = f.clock.now() + 700;
    while (f.clock.now() < end) {
        // The clock moves before the tick, so each tick sees the new time; qMin() keeps the last
        // step from passing the end.
        f.clock.set(qMin(end, f.clock.now() + 10));
        f.canvas.gestureRecognizer()->holdTimerTick();
    }
    f.release(1, at);
    // Leaves a full second between this release and whatever the test presses next.
    f.clock.advance(1000);
}

/// A shape that puts one item of its own at the top of its hold menu.
class ItemAddingShape : public RecordingShape
{
public:
    using RecordingShape::RecordingShape;
    void addHoldMenuItems(QPointF, QList<MenuItem *> &items) override
    {
        // Prepending places the item ahead of those already in the list, which the "adding" row of
        // shapeMenu_data() checks.
        items.prepend(new MenuItem(QStringLiteral("Delete column"), [] {}, nullptr));
    }
};

// The base from which many rows derive their expected list by inserting, removing or replacing
// items. Lists are compared in order, so a change here moves the expectation of all those rows.
const QStringList kPlainShapeItems{"Pin to location", "Link to page", "Link to file", "Link to webpage",
                                   "Straighten", "Crop", "Duplicate", "Infinite clone", "Copy", "Export", "Print",
                                   "Delete"};

} // namespace

// Each test makes its own canvas, but the sports query, the collaboration service, the keyboard
// chooser, the link tool and the video host are set through static or free functions. A test that
// changes one of them has to see it put back, here or in cleanup().
class TestCanvasMenus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after each data row, also after a failed
    // one, so a sports query or a running service from one row cannot change the menu of the next.
    void cleanup()
    {
        CanvasMenus::setSportsQuery({});
        MobileCollaboration::stopService();
        // Objects given to deleteLater() go only when their event is delivered. The null receiver
        // means the events of all objects, so nothing left by one row lives on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void canvasMenu()
    {
        LessonFixture f;
        holdAt(f, QPointF(500, 400));
        QCOMPARE(itemTexts(f.canvas.openMenu()),
                 (QStringList{"Background", "Paste", "Lock screen", "Minimize", "Exit Kelpa"}));

        // "Paste" with nothing copied changes nothing.
        fire(item(f.canvas.openMenu(), QStringLiteral("Paste")));
        // Firing an item also closes its menu. The page stays empty and the document has no last
        // command, so an empty paste leaves no step to undo either.
        QVERIFY(!f.canvas.openMenu());
        QVERIFY(f.page->shapes().isEmpty());
        QCOMPARE(f.document.lastCommand(), CommandPtr());

        // The box covers 100 to 300 on both axes: the next hold at (500, 400) misses it, and the
        // one at (200, 200) hits its centre. Both give the same single item, so a running activity
        // overrides the shape's own menu.
        auto shape = f.box(QRectF(100, 100, 200, 200));
        f.canvas.setActivityRunning(true);
        holdAt(f, QPointF(500, 400));
        QCOMPARE(itemTexts(f.canvas.openMenu()), QStringList{"Stop activity"});
        // The menu of the previous hold is still open here, so this also covers a hold that
        // follows an open menu.
        holdAt(f, QPointF(200, 200));
        QCOMPARE(itemTexts(f.canvas.openMenu()), QStringList{"Stop activity"});
        fire(item(f.canvas.openMenu(), QStringLiteral("Stop activity")));
        QVERIFY(!f.canvas.isActivityRunning());
    }

    // The words in "kind" drive shapeMenu(): the start of the string picks the shape's type, and
    // words anywhere in it switch on states such as pinned or linked. A new row needs words that
    // do not trigger a state by accident, since they are matched as substrings.
    void shapeMenu_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("selectedAfter");

        // Nothing selects this shape beforehand, so the true in the last column means that the
        // hold itself selects it.
        QTest::newRow("plain shape") << "plain" << kPlainShapeItems << true;
        QTest::newRow("sports player: none") << "player" << QStringList() << true;
        QTest::newRow("sports ball: none") << "ball" << QStringList() << true;
        QTest::newRow("infinite-clone source") << "clone" << QStringList{"Stop cloning"} << true;
        // Four states at once, to fix their precedence: being a clone source wins, and neither
        // Unpin, Remove link nor Group is offered beside "Stop cloning".
        QTest::newRow("pinned, linked clone source in a selection")
            << "clone pinned linked selection" << QStringList{"Stop cloning"} << true;
        QTest::newRow("pinned: only Unpin, not selected") << "pinned" << QStringList{"Unpin"} << false;
        // (it would have no item: an empty panel stayed on screen as a dot)
        QTest::newRow("sports field: none") << "field" << QStringList() << true;
        // "Remove link" takes the place of "Link to page", and the other two link items go, so the
        // 12 plain items become 10 with the rest of the order unchanged.
        QStringList linked = kPlainShapeItems;
        linked.removeAll("Link to file");
        linked.removeAll("Link to webpage");
        linked.replace(linked.indexOf("Link to page"), "Remove link");
        QTest::newRow("link set") << "linked" << linked << true;
        QTest::newRow("multi-selection") << "selection" << (QStringList{"Group"} + kPlainShapeItems) << true;
        QTest::newRow("one selected container")
            << "container"
            << QStringList{"Ungroup", "Pin to location", "Link to page", "Link to file", "Link to webpage",
                           "Straighten", "Crop", "Duplicate", "Infinite clone", "Copy", "Export", "Print", "Delete"}
            << true;
        // A picture has the container's "Ungroup" on top and adds "Flip" after the links, and "Set
        // as background" and "Clear annotation" between "Copy" and "Export".
        QTest::newRow("picture")
            << "image"
            << QStringList{"Ungroup", "Pin to location", "Link to page", "Link to file", "Link to webpage", "Flip",
                           "Straighten", "Crop", "Duplicate", "Infinite clone", "Copy", "Set as background",
                           "Clear annotation", "Export", "Print", "Delete"}
            << true;
        QTest::newRow("stroke: flips, no crop")
            << "stroke"
            << QStringList{"Pin to location", "Link to page", "Link to file", "Link to webpage", "Flip",
                           "Straighten", "Duplicate", "Infinite clone", "Copy", "Export", "Print", "Delete"}
            << true;
        // Compared with a plain shape, a map lacks "Infinite clone" and gains "Go to street view"
        // before "Crop" and "Set as background" after "Copy".
        QTest::newRow("map")
            << "map"
            << QStringList{"Pin to location", "Link to page", "Link to file", "Link to webpage", "Straighten",
                           "Go to street view", "Crop", "Duplicate", "Copy", "Set as background", "Export",
                           "Print", "Delete"}
            << true;
        // "Delete" is taken out here and added again at the end of each summary row, because the
        // Extract items go between "Print" and "Delete".
        QStringList summary = kPlainShapeItems;
        summary.removeAll("Delete");
        QTest::newRow("PDF document")
            << "pdf"
            << QStringList{"Ungroup", "Pin to location", "Link to page", "Link to file", "Link to webpage",
                           "Straighten", "Crop", "Duplicate", "Infinite clone", "Copy", "Set as background",
                           "Clear annotation", "Export", "Print", "Extract all", "Delete"}
            << true;
        QTest::newRow("web summary without pictures")
            << "summary" << (summary + QStringList{"Extract title", "Extract description", "Extract all", "Delete"})
            << true;
        QTest::newRow("web summary with a picture")
            << "summary picture"
            << (summary + QStringList{"Extract title", "Extract description", "Extract image", "Extract all", "Delete"})
            << true;
        // Either a thumbnail or the address of a large picture is enough for "Extract image"; this
        // row has the address alone.
        QTest::newRow("web summary with a large picture's address")
            << "summary hires"
            << (summary + QStringList{"Extract title", "Extract description", "Extract image", "Extract all", "Delete"})
            << true;
        // The two table rows differ only in the sports query: here none is set, in the next row it
        // answers true. This relies on cleanup() clearing the query between rows.
        QTest::newRow("table, education edition: no Synchronize") << "grid" << kPlainShapeItems << true;
        QTest::newRow("table, edition with sports")
            << "grid sports" << (QStringList{"Synchronize"} + kPlainShapeItems) << true;
        // insert() puts "Share" in front of the item found, so it stands between "Crop" and
        // "Duplicate".
        QStringList shared = kPlainShapeItems;
        shared.insert(shared.indexOf("Duplicate"), "Share");
        QTest::newRow("while collaboration runs: Share") << "plain collaboration" << shared << true;
        QTest::newRow("the shape's own item first")
            << "adding" << (QStringList{"Delete column"} + kPlainShapeItems) << true;
    }

    // Builds the shape that "kind" names, adds it to the page, applies the states, sets up a
    // selection where the row needs one, and then holds at the shape's centre. The states and the
    // selection have to be complete before the hold, since the menu is read right after it.
    void shapeMenu()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        QFETCH(bool, selectedAfter);
        LessonFixture f;
        // The centre, where the hold lands, is (450, 300).
        const QRectF frame(300, 200, 300, 200);
        ShapePtr shape;
        // The prefixes are tested in turn, and a kind that matches none of them, such as "plain",
        // "clone", "pinned", "linked" or "selection", ends in the last branch as a RecordingShape.
        if (kind.startsWith("player") || kind.startsWith("ball")) {
            // Both arms are converted to the same pointer type, since a conditional expression
            // needs one common type and the two shared pointers do not convert to each other.
            auto framed = kind.startsWith("player") ? std::shared_ptr<FramedShape>(std::make_shared<SportPlayer>(&f.canvas))
                                                    : std::shared_ptr<FramedShape>(std::make_shared<SportBall>(0, &f.canvas));
            framed->setCenter(frame.center());
            framed->setSize(frame.size());
            shape = framed;
        } else if (kind.startsWith("field")) {
            auto field = std::make_shared<SportsField>(0, &f.canvas);
            field->setCenter(frame.center());
            field->setSize(frame.size());
            shape = field;
        } else if (kind.startsWith("container")) {
            auto container = std::make_shared<Container>(&f.canvas);
            container->setCenter(frame.center());
            container->setSize(frame.size());
            shape = container;
        } else if (kind.startsWith("image")) {
            // The pixmap already measures 300 x 200 like the frame, so this branch sets the centre
            // and no size.
            QPixmap picture(300, 200);
            picture.fill(Qt::red);
            auto image = std::make_shared<Image>(picture, &f.canvas);
            image->setCenter(frame.center());
            shape = image;
        } else if (kind.startsWith("stroke")) {
            auto stroke = std::make_shared<Scribble>(&f.canvas);
            // The middle point is the frame's centre, so the line passes through the very point
            // that is held; a thin stroke would be missed elsewhere in the frame.
            stroke->setPoints({frame.topLeft(), frame.center(), frame.bottomRight()}, 8, false);
            shape = stroke;
        } else if (kind.startsWith("map")) {
            auto map = std::make_shared<Map>(&f.canvas);
            map->setCenter(frame.center());
            map->setSize(frame.size());
            shape = map;
        } else if (kind.startsWith("summary")) {
            auto summary = std::make_shared<WebPageSummary>(&f.canvas);
            summary->setCenter(frame.center());
            summary->setSize(frame.size());
            if (kind.contains("picture")) {
                QPixmap thumbnail(40, 30);
                thumbnail.fill(Qt::blue);
                summary->setThumbnail(thumbnail);
            }
            if (kind.contains("hires"))
                summary->setHiresImageUrl(QUrl("https://example.invalid/large.png"));
            shape = summary;
        } else if (kind.startsWith("pdf")) {
            auto pdf = std::make_shared<PdfDocument>(QString(), &f.canvas);
            pdf->setCenter(frame.center());
            pdf->setSize(frame.size());
            shape = pdf;
        } else if (kind.startsWith("grid")) {
            auto grid = std::make_shared<Grid>(nullptr, &f.canvas);
            grid->setCenter(frame.center());
            grid->setSize(frame.size());
            shape = grid;
        } else if (kind.startsWith("adding")) {
            shape = std::make_shared<ItemAddingShape>(frame, &f.canvas);
        } else {
            shape = std::make_shared<RecordingShape>(frame, &f.canvas);
        }
        f.page->addShape(shape);
        if (kind.contains("clone"))
            shape->setInfiniteClone(true);
        if (kind.contains("pinned"))
            shape->setPinned(true);
        if (kind.contains("linked"))
            shape->setLink(QStringLiteral("https://example.invalid/"));
        if (kind.contains("sports"))
            CanvasMenus::setSportsQuery([] { return true; });
        if (kind.contains("collaboration")) {
            // The listen address is set before the service starts, and it is the loopback address,
            // so the test opens nothing to the network. cleanup() stops the service.
            setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
            MobileCollaboration::startService();
        }
        ShapePtr other;
        if (kind.contains("selection")) {
            // Covers 20 to 120 on both axes, clear of the held frame, so the hold can only hit the
            // shape under test.
            other = f.box(QRectF(20, 20, 100, 100));
            f.canvas.selectShape(other, false);
            // Toggling adds to the selection, whereas selectShape() above starts it with the other
            // box; the two calls together give the two selected shapes checked at the end.
            f.canvas.toggleShapeSelection(shape);
        } else if (kind.startsWith("container") || kind.startsWith("image")) {
            f.canvas.selectShape(shape, false);
        }

        holdAt(f, frame.center());
        QWidget *menu = f.canvas.openMenu();
        const bool noMenu = kind.startsWith("player") || kind.startsWith("ball") || kind.startsWith("field");
        // itemTexts() gives an empty list for a null menu and for an empty one alike, so only this
        // line proves that no panel was opened.
        QCOMPARE(menu == nullptr, noMenu);
        QCOMPARE(itemTexts(menu), expected);
        if (menu) {
            // A child widget counts as visible only when its parents are shown, so the check binds
            // only if the canvas itself is visible.
            QVERIFY(menu->isVisible() || !f.canvas.isVisible());
            QCOMPARE(menu->parentWidget(), &f.canvas);
        }
        QCOMPARE(f.canvas.isSelected(shape.get()), selectedAfter);
        // Holding one shape of a selection keeps the whole selection. The pinned row is left out
        // of this check.
        if (kind.contains("selection") && !kind.contains("pinned"))
            QCOMPARE(f.canvas.selectedShapes().size(), 2);
    }

    void holdWhileTheActivityRuns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sports field over the whole board, pinned") << "field" << QStringList{"Stop activity"};
        QTest::newRow("sports player: none") << "player" << QStringList();
        QTest::newRow("sports ball: none") << "ball" << QStringList();
    }

    // The field fills the board under its players, so a hold on the board
    // during an activity mostly lands on it: it offers the way out.
    void holdWhileTheActivityRuns()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        LessonFixture f;
        const QRectF board(QPointF(0, 0), QSizeF(f.canvas.size()));
        std::shared_ptr<FramedShape> shape;
        if (kind == "field") {
            shape = std::make_shared<SportsField>(8, &f.canvas);
            shape->setCenter(board.center());
            shape->setSize(board.size());
            // Pinned alone would give "Unpin", as in shapeMenu_data(); while the activity runs,
            // the expected item is "Stop activity" instead.
            shape->setPinned(true);
        } else {
            shape = kind == "player" ? std::shared_ptr<FramedShape>(std::make_shared<SportPlayer>(&f.canvas))
                                     : std::shared_ptr<FramedShape>(std::make_shared<SportBall>(8, &f.canvas));
            shape->setCenter(board.center());
            shape->setSize(QSizeF(48, 48));
        }
        f.page->addShape(shape);
        // Makes sure that the held point really hits the shape. A hold on empty canvas during an
        // activity gives "Stop activity" too, so without this check the field's row could pass
        // without touching the field.
        QCOMPARE(f.canvas.shapeAt(board.center(), true), ShapePtr(shape));
        f.canvas.setActivityRunning(true);

        holdAt(f, board.center());
        QWidget *menu = f.canvas.openMenu();
        QCOMPARE(itemTexts(menu), expected);
        if (!menu) {
            // For a player or a ball the hold opens nothing and must not end the activity either.
            QVERIFY(f.canvas.isActivityRunning());
            return;
        }
        fire(item(menu, QStringLiteral("Stop activity")));
        QVERIFY(!f.canvas.isActivityRunning());
        QVERIFY(!f.canvas.openMenu());
    }

    void textAndAccountMenusReplaceTheOpenMenu()
    {
        LessonFixture f;
        QWidget window;
        window.resize(1200, 900);
        // The window now counts the canvas among its children, although the fixture owns it. The
        // window is declared later and so destroyed first, and would delete the canvas with it;
        // the last line of this test takes the canvas back out.
        f.canvas.setParent(&window);
        // The offset makes canvas and window coordinates differ, so a menu placed in the wrong
        // system shows up in the geometry check below.
        f.canvas.move(50, 40);
        f.canvas.setMainWindow(&window);
        QTextEdit editor(&window);
        editor.setGeometry(700, 500, 300, 200);

        holdAt(f, QPointF(500, 400));
        // A QPointer turns null when its object is deleted, which lets the test see the replaced
        // menu go.
        QPointer<QWidget> canvasMenu = f.canvas.openMenu();
        QVERIFY(canvasMenu);
        // Near the bottom-right corner: the text menu is moved to fit inside
        // the canvas, as every menu of a hold is.
        f.canvas.showTextMenu(&editor, QPoint(280, 190));
        QWidget *textMenu = f.canvas.openMenu();
        QVERIFY(textMenu && textMenu != canvasMenu);
        QCOMPARE(itemTexts(textMenu), (QStringList{"Copy", "Cut", "Paste"}));
        QCOMPARE(textMenu->parentWidget(), &window);
        // The asked point (280, 190) in an editor at (700, 500) is (980, 690) in the window. Both
        // geometries here are relative to the window, so the two corners can be compared directly.
        QCOMPARE(textMenu->geometry().bottomRight(), f.canvas.geometry().bottomRight());
        // No event loop runs inside the test, so pending deletions are delivered by hand before
        // checking that the replaced menu is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!canvasMenu);

        QWidget accountWidget(&window);
        accountWidget.setGeometry(100, 20, 80, 80);
        // The menu starts as a child of the account widget; showing it hands it to the canvas, as
        // the parent check below confirms.
        auto *accountMenu = new Menu({new MenuItem(QStringLiteral("Log out"), [] {}, nullptr)}, &accountWidget, true);
        QPointer<QWidget> replaced = textMenu;
        f.canvas.showAccountMenu(accountMenu);
        QCOMPARE(f.canvas.openMenu(), accountMenu);
        QCOMPARE(accountMenu->parentWidget(), &f.canvas);
        // The account widget's top-right corner: an integer QRect ends at left + width - 1, so 100
        // + 80 - 1 = 179, and its top is 20.
        QCOMPARE(accountMenu->pos(), QPoint(179, 20));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!replaced);

        // Choosing an item closes the menu and the canvas forgets it.
        fire(item(accountMenu, QStringLiteral("Log out")));
        QVERIFY(!f.canvas.openMenu());
        f.canvas.setParent(nullptr);
    }

    void textEditorMenuIsTheOpenMenu()
    {
        LessonFixture f;
        // The chooser is static and outlives this test, so it is cleared again at the end.
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return true; });
        auto box = std::make_shared<Text>(&f.canvas);
        box->setCenter(QPointF(300, 300));
        box->setSize(QSizeF(300, 100));
        f.page->addShape(box);
        TextEditSession *session = TextEditSession::open(box.get(), false);
        QVERIFY(session && session->editor());
        // Emits the signal that Qt sends for a context menu under the custom policy, so neither a
        // real right click nor a shown window is needed. The point is in the editor's own
        // coordinates.
        emit session->editor()->customContextMenuRequested(QPoint(10, 10));
        QVERIFY(f.canvas.openMenu());
        QCOMPARE(itemTexts(f.canvas.openMenu()), (QStringList{"Copy", "Cut", "Paste"}));
        // The menu is held by the canvas and not by the editor, so there is one open menu to
        // replace or close.
        QVERIFY(!session->editor()->contextMenu());
        // A press on the canvas closes it like any open menu.
        f.press(1, QPointF(900, 700));
        f.release(1, QPointF(900, 700));
        // The text box covers x 150 to 450 and y 250 to 350, so the press at (900, 700) lands well
        // outside it.
        QVERIFY(!f.canvas.openMenu());
        emit f.canvas.leavingPage();
        TextEditSession::setSystemKeyboardChooser({});
    }

    void keys()
    {
        // Qt Quick reads this when it sets up its scene graph, so it has to be set before the
        // first Quick widget; software rendering needs no graphics hardware.
        qputenv("QT_QUICK_BACKEND", "software");
        MainWindow window;
        Canvas *canvas = window.canvas();
        QVERIFY(canvas);
        canvas->resize(1000, 800);
        QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
        quick.resize(canvas->size());
        canvas->setQuickWidget(&quick);

        // The keys go to the window and not to the canvas, because the window holds the bindings.
        // The first F3 creates the counter, the second removes it.
        QTest::keyClick(&window, Qt::Key_F3);
        QQuickItem *counter = canvas->frameCounterItem();
        QVERIFY(counter);
        QCOMPARE(counter->size(), QSizeF(60, 30));
        QCOMPARE(counter->z(), 10000.0);
        QTest::keyClick(&window, Qt::Key_F3);
        QVERIFY(!canvas->frameCounterItem());

        auto shape = std::make_shared<RecordingShape>(QRectF(100, 100, 50, 50), canvas);
        canvas->page()->addShape(shape);
        canvas->copyShape(shape);
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(canvas->page()->shapes().size(), 2);
        // The copy lies 20 to the right of and 20 below the original at (100, 100), so it does not
        // hide it.
        QCOMPARE(canvas->page()->shapes().last()->boundingRect(), QRectF(120, 120, 50, 50));
        // With Shift held as well, the same key pastes nothing: the page keeps its two shapes.
        QTest::keyClick(&window, Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(canvas->page()->shapes().size(), 2);

        // The playable video's link is still being fetched (by a stand-in for
        // the link tool that does not answer while the test runs).
        QTemporaryDir toolFolder;
        const QString tool = toolFolder.filePath(QStringLiteral("slow-tool"));
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // exec replaces the shell by sleep, so the started process is the sleeping one itself
            // and leaves no child behind when it is ended.
            script.write("#!/bin/sh\nexec sleep 30\n");
            // Closing writes the content out, and Linux refuses to run a file that is still open
            // for writing; the execute bit is added for the same reason, to let the tool start.
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        // Set before the videos are loaded, so that a link request made while loading finds the
        // slow tool.
        YouTubeDownloader::instance()->setToolPath(tool);
        setVideoHost(QStringLiteral("videos.example"));
        auto playable = std::make_shared<Video>(QString(), canvas);
        playable->load(QJsonObject{{"importedVideoId", "playedVideo"}}, nullptr);
        auto broken = std::make_shared<Video>(QString(), canvas);
        broken->load(QJsonObject{{"importedVideoId", "brokenVideo"}}, nullptr);
        // The failure is reported by hand, so this video is known as broken at once while the
        // other is still waiting. Only the failed one may appear in the log.
        broken->playbackLinkError(QStringLiteral("no playable link"));
        canvas->page()->addShape(playable);
        canvas->page()->addShape(broken);
        QStringList lines;
        // The list is lent before the handler is installed and withdrawn after the old handler is
        // back, so the handler never writes to a list that no longer exists.
        loggedLines = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(collectInfo);
        QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
        qInstallMessageHandler(previous);
        loggedLines = nullptr;
        // Blank lines are removed so that the heading is the first entry.
        lines.removeAll(QString());
        QCOMPARE(lines.first(), QStringLiteral("following YouTube videos not loaded:"));
        QVERIFY(lines.contains("brokenVideo"));
        QVERIFY(!lines.contains("playedVideo"));
        // The Quick widget is declared after the window and so destroyed before it; the canvas has
        // to let go of it first.
        canvas->setQuickWidget(nullptr);
        // The downloader is a single shared instance, while the folder with the script is deleted
        // when this test ends, so the path must not stay set.
        YouTubeDownloader::instance()->setToolPath(QString());
        setVideoHost(QString());
    }
};

// Widgets are used, so this main function creates a QApplication. The class with Q_OBJECT stands
// in a .cpp file, which is why its moc output is included after it.
QTEST_MAIN(TestCanvasMenus)
#include "TestCanvasMenus.moc"
