// The lesson window's context popups around shapes and the canvas reactions
// beside them: the off-screen popup, the full-screen popup, filling the view
// with a picture, leaving annotation mode and the video chat key.

#include "mainwindow/MainWindow.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "collaboration/VideoChatPage.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/Page.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "shapes/media/Image.h"
#include "tests/TestFolders.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

/// A framed shape with two context buttons that may go full screen.
class ButtonShape : public FramedShape
{
public:
    explicit ButtonShape(QObject *parent)
        : FramedShape(parent)
    {
    }
    // Gives a blank shape with the same parent. Neither frame nor flag is carried over, as no test
    // here looks at a copy.
    ShapePtr clone(bool) override { return std::make_shared<ButtonShape>(parent()); }
    QString typeName() const override { return QStringLiteral("buttonShape"); }
    bool canGoFullScreen() const override { return true; }
    // Makes new, parentless buttons on each call, so whoever asks has to take them over. Their
    // number is what the off-screen test expects to find in the popup.
    QList<CommandBarButton *> contextButtons() override
    {
        return {new CommandBarButton(QStringLiteral("ctFullscreen"), nullptr),
                new CommandBarButton(QStringLiteral("btnLink"), nullptr)};
    }
};

// Puts the shape on the page the canvas shows at this moment, with its frame already set when it
// is added. The frame is in canvas coordinates, and the numbers in the tests assume a canvas of
// 1000 by 700.
std::shared_ptr<ButtonShape> placedShape(Canvas *canvas, QRectF frame)
{
    auto shape = std::make_shared<ButtonShape>(canvas);
    shape->setCenter(frame.center());
    shape->setSize(frame.size());
    canvas->page()->addShape(shape);
    return shape;
}

} // namespace

class TestMainWindowPopups : public QObject
{
    Q_OBJECT

    MainWindow *window = nullptr;

    Canvas *canvas() const { return window->canvas(); }

private slots:
    // Runs before each test and row. Edge 3 is the bottom; it is set before the window is built,
    // both on the bar and in the settings, so that a row which moved the bar does not affect the
    // next.
    void init()
    {
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
        window = new MainWindow;
        // The window must not delete itself when closed, because cleanup deletes it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The canvas fills the window, with the command bar lying over it rather than beside it.
        // The positions worked out in the tests depend on this.
        QCOMPARE(canvas()->rect(), QRect(0, 0, 1000, 700));
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
        // A static pointer that outlives the window, cleared so that the next test does not start
        // with the address of a deleted one.
        MainWindow::current = nullptr;
    }

    // A selection reaching past the canvas by less than 32 px on every side
    // keeps its own buttons; more, and the popup shows at its lower left.
    void offScreenPopupOnlyPastTheMargin_data()
    {
        QTest::addColumn<int>("overflow");
        QTest::addColumn<bool>("popup");
        QTest::newRow("31 px") << 31 << false;
        // The limit itself still counts as inside: 32 px over shows no popup, 33 px does.
        QTest::newRow("32 px") << 32 << false;
        QTest::newRow("33 px") << 33 << true;
    }

    void offScreenPopupOnlyPastTheMargin()
    {
        QFETCH(int, overflow);
        QFETCH(bool, popup);
        // Only the left side reaches out; the other three lie well within the canvas, so the
        // overflow alone decides.
        const QRectF bounds(-overflow, 100, 300, 200);
        auto shape = placedShape(canvas(), bounds);
        canvas()->selectShape(ShapePtr(shape), false);
        window->updateOffScreenBar(bounds);
        QCOMPARE(window->offScreenPopup() != nullptr, popup);
        if (!popup)
            return;
        CommandBarPopup *shown = window->offScreenPopup();
        QCOMPARE(window->offScreenShape(), ShapePtr(shape));
        QVERIFY(shown->isVisible());
        QVERIFY(shown->isDetached());
        QVERIFY(shown->isFlat());
        QCOMPARE(shown->buttons().size(), 2);
        // Left edge pulled 20 px inside; bottom at the shape's inner bottom.
        const QRect inner = bounds.toRect().adjusted(32, 32, -32, -32);
        QCOMPARE(shown->pos(), canvas()->mapTo(window, QPoint(20, inner.bottom() - shown->height())));
    }

    void offScreenPopupKeptTwentyInsideAndGoneWithASecondSelection()
    {
        // Reaches 200 px past the canvas on the right and at the bottom, so the popup's usual
        // place at the lower left of the shape would be below the visible area.
        const QRectF bounds(800, 600, 400, 300);
        auto shape = placedShape(canvas(), bounds);
        canvas()->selectShape(ShapePtr(shape), false);
        window->updateOffScreenBar(bounds);
        QPointer<CommandBarPopup> shown = window->offScreenPopup();
        QVERIFY(shown);
        // On a 1000 by 700 canvas this runs from 20 to 979 across and from 20 to 679 down. The
        // popup's position is in window coordinates and has to be mapped back before the two can
        // be compared.
        const QRect inside = canvas()->rect().adjusted(20, 20, -20, -20);
        const QRect onCanvas(canvas()->mapFrom(window, shown->pos()), shown->size());
        QVERIFY2(inside.contains(onCanvas), qPrintable(QStringLiteral("%1,%2").arg(onCanvas.right()).arg(onCanvas.bottom())));
        // Pushed in from the right and bottom as far as it had to go.
        QVERIFY(onCanvas.right() >= inside.right() - 1);
        QVERIFY(onCanvas.bottom() >= inside.bottom() - 1);

        // Moved back inside: the popup goes.
        window->updateOffScreenBar(QRectF(100, 100, 300, 200));
        QVERIFY(!window->offScreenPopup());
        window->updateOffScreenBar(bounds);
        QVERIFY(window->offScreenPopup());

        // A second selected shape removes it.
        auto other = placedShape(canvas(), QRectF(100, 100, 50, 50));
        canvas()->toggleShapeSelection(ShapePtr(other));
        QCOMPARE(canvas()->selectedShapes().size(), 2);
        // The joined bounds still reach past the margin, so only the second selected shape can be
        // the reason for the popup to go.
        window->updateOffScreenBar(bounds.united(other->boundingRect()));
        QVERIFY(!window->offScreenPopup());
        QVERIFY(!window->offScreenShape());
        // This still watches the first popup. The window gives it up at once, but the widget goes
        // only when events are processed, hence the wait.
        QTRY_VERIFY(!shown);
    }

    void closingTheFullScreenPopupEndsFullScreen()
    {
        auto shape = placedShape(canvas(), QRectF(100, 100, 300, 200));
        CommandBar *bar = window->commandBar();
        QVERIFY(bar->isVisible());
        // The shape is switched directly and the window has to follow: it puts up the popup and
        // hides the command bar, which would otherwise lie over the shape.
        shape->toggleFullScreen();
        QVERIFY(shape->isFullScreen());
        CommandBarPopup *popup = window->fullScreenPopup();
        QVERIFY(popup);
        QVERIFY(popup->isFlat());
        QVERIFY(!bar->isVisible());
        QCOMPARE(popup->pos(), QPoint(0, canvas()->geometry().bottom() - popup->height()));

        popup->closeAnimated();
        // Full screen ends only when the closing animation is done, so this waits. The bar and the
        // popup are then checked without waiting, as they must change together with the shape.
        QTRY_VERIFY(!shape->isFullScreen());
        QVERIFY(bar->isVisible());
        QVERIFY(!window->fullScreenPopup());
    }

    void pageChangesFollowAFullScreenShape()
    {
        auto shape = placedShape(canvas(), QRectF(100, 100, 300, 200));
        shape->toggleFullScreen();
        QVERIFY(window->fullScreenPopup());
        // Leaving the page takes away the popup and brings back the bar but does not end the
        // shape's full screen. That is why both switch again on the way back.
        window->addPage(); // shows the new, empty page
        QVERIFY(!window->fullScreenPopup());
        QVERIFY(window->commandBar()->isVisible());
        window->previousPage(); // back to the page whose shape is still full screen
        QVERIFY(shape->isFullScreen());
        QVERIFY(window->fullScreenPopup());
        QVERIFY(!window->commandBar()->isVisible());
    }

    void aPageChangeLeavesABarHiddenBySplitScreenHidden()
    {
        // The bar is hidden here without a full-screen shape. A page change may bring back only a
        // bar that was hidden for such a shape, so this one has to stay hidden on both moves.
        window->hideCommandBar();
        window->addPage();
        window->previousPage();
        QVERIFY(!window->commandBar()->isVisible());
    }

    void fillViewportLeavesOutABarAtTopOrBottom_data()
    {
        QTest::addColumn<int>("edge");
        QTest::newRow("top") << 1;
        QTest::newRow("bottom") << 3;
        // A bar at the side takes nothing off the rectangle: neither branch below applies, and the
        // picture is expected to fill the full width behind it.
        QTest::newRow("left") << 0;
    }

    void fillViewportLeavesOutABarAtTopOrBottom()
    {
        QFETCH(int, edge);
        // The edge is set before the bar's height is read, since the expected rectangle is built
        // from that height.
        window->commandBar()->setEdge(edge);
        // Four times as wide as high, so width is what limits the picture, and a width of 1000
        // would give a height of 250.
        QPixmap picture(400, 100);
        picture.fill(Qt::red);
        auto image = std::make_shared<Image>(picture, canvas());
        canvas()->page()->addShape(image);
        const int t = window->commandBar()->height();
        QRectF rect = image->contentRectForFrame(QRectF(canvas()->rect()));
        if (edge == 1)
            rect.setTop(rect.top() + t);
        else if (edge == 3)
            rect.setBottom(rect.bottom() - window->commandBar()->height());
        // The signal carries a plain pointer; the page and the local variable keep the image alive
        // while it is handled.
        emit canvas()->requestFillViewport(image.get());
        const QRectF frame = image->boundingRect();
        QCOMPARE(frame.center(), rect.center());
        // Wide picture: its width fills the rectangle, its aspect kept.
        QVERIFY(qAbs(frame.width() - rect.width()) <= 1);
        QVERIFY(qAbs(frame.height() - rect.width() / 4) <= 1);
    }

    void leavingAnnotationModeOfAPinnedContainerSelectsNothing_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pinned") << true;
        QTest::newRow("not pinned") << false;
    }

    void leavingAnnotationModeOfAPinnedContainerSelectsNothing()
    {
        QFETCH(bool, pinned);
        auto container = std::make_shared<Container>(canvas());
        container->setCenter(QPointF(300, 300));
        container->setSize(QSizeF(200, 200));
        container->setPinned(pinned);
        canvas()->page()->addShape(container);

        canvas()->enterAnnotationMode(container, canvas()->page());
        // Entering gives the solid-line ink of "draw_pencil".
        QCOMPARE(window->activeToolKind(), 1);
        QCOMPARE(window->activeCommand(), QStringLiteral("draw_pencil"));

        // Leaving has to undo what entering set: the tool kind goes back to 0, the canvas to
        // selecting, and no command stays active. Only then does pinning matter: a free container
        // ends up selected, a pinned one does not.
        canvas()->exitAnnotationMode(container, canvas()->page());
        QCOMPARE(window->activeToolKind(), 0);
        QCOMPARE(canvas()->toolMode(), ToolMode::Select);
        QCOMPARE(window->activeCommand(), QString());
        QCOMPARE(canvas()->selectedShapes().size(), pinned ? 0 : 1);
        if (!pinned)
            QCOMPARE(canvas()->selectedShapes().first(), ShapePtr(container));
    }

    void ctrlWPutsAVideoChatOnThePage()
    {
        // A stand-in of the chat item: no web engine, nothing loaded.
        VideoChatPage::setItemUrl(QUrl::fromLocalFile(
            TestFolders::source(QStringLiteral("../collaboration/fixtures/StandInVideoChat.qml"))));
        const int history = window->document()->historySize();
        // With Shift held as well the key must do nothing, so the shortcut has to match its
        // modifiers exactly.
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(canvas()->page()->shapes().size(), 0);
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(canvas()->page()->shapes().size(), 1);
        const ShapePtr chat = canvas()->page()->shapes().first();
        QCOMPARE(chat->typeName(), QStringLiteral("videoChat"));
        QCOMPARE(chat->boundingRect(), QRectF(0, 0, 800, 600));
        // The chat is a single history step, so one undo is enough to take it off the page again.
        QCOMPARE(window->document()->historySize(), history + 1);
        window->document()->undo();
        QCOMPARE(canvas()->page()->shapes().size(), 0);
    }
};

QTEST_MAIN(TestMainWindowPopups)
#include "TestMainWindowPopups.moc"
