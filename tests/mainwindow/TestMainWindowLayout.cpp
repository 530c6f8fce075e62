#include "mainwindow/MainWindow.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "canvas/GestureRecognizer.h"
#include "document/Command.h"
#include "document/Document.h"
#include "document/FramedShape.h"
#include "document/Page.h"
#include "mainwindow/AccountWidget.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/DesktopToolbar.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "sports/SportPlayer.h"
#include "sports/SportPlayerView.h"
#include "tests/HangLimit.h"
#include "ui/Dialog.h"
#include "ui/MenuItem.h"
#include "ui/RadialMenu.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QWindowStateChangeEvent>

#include <QtTest>

#include <memory>

namespace {

/// A shape that brings a round menu of its own on a hold, as a ward's
/// table does.
class OwnMenuShape : public FramedShape
{
public:
    using FramedShape::FramedShape;
    ShapePtr clone(bool) override { return nullptr; }
    QString typeName() const override { return QStringLiteral("ownMenu"); }
    QWidget *holdMenu(QPointF, QWidget *menuParent) override
    {
        QList<QWidget *> items;
        for (int i = 0; i < 4; ++i) {
            auto *item = new MenuItem(QStringLiteral("item"), [] {}, nullptr);
            item->setFixedSize(60, 60);
            items << item;
        }
        return new RadialMenu(items, menuParent);
    }
};

/// One finger held still on the canvas until the hold fires, then lifted.
void holdOn(Canvas *canvas, ManualClock &clock, QTouchDevice *device, QPointF at)
{
    const auto touch = [&](QEvent::Type type, Qt::TouchPointState state) {
        QTouchEvent::TouchPoint point(1);
        point.setState(state);
        point.setStartPos(at);
        point.setLastPos(at);
        point.setPos(at);
        point.setScreenPos(canvas->mapToGlobal(at.toPoint()));
        QTouchEvent event(type, device, Qt::NoModifier, state, {point});
        canvas->deliverEvent(&event);
    };
    touch(QEvent::TouchBegin, Qt::TouchPointPressed);
    const qint64 end = clock.now() + 700;
    while (clock.now() < end) {
        clock.advance(10);
        canvas->gestureRecognizer()->holdTimerTick();
    }
    touch(QEvent::TouchEnd, Qt::TouchPointReleased);
    clock.advance(1000);
}

} // namespace

class TestMainWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
    }

    void barAndAccountPerEdge_data()
    {
        QTest::addColumn<int>("edge");
        QTest::newRow("left") << 0;
        QTest::newRow("top") << 1;
        QTest::newRow("right") << 2;
        QTest::newRow("bottom") << 3;
    }

    void barAndAccountPerEdge()
    {
        QFETCH(int, edge);
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CommandBar *bar = window.commandBar();
        QVERIFY(bar);
        const int t = bar->buttonSize();
        bar->setEdge(edge);
        const QRect bars[4] = {QRect(0, 0, t, 700), QRect(0, 0, 1000, t), QRect(1000 - t, 0, t, 700),
                               QRect(0, 700 - t, 1000, t)};
        const QPoint accounts[4] = {QPoint(t + 20, 20), QPoint(20, t + 20), QPoint(20, 20), QPoint(20, 20)};
        QCOMPARE(bar->geometry(), bars[edge]);
        QCOMPARE(window.accountWidget()->geometry(), QRect(accounts[edge], QSize(80, 80)));
        // The bullets sit above a bar at the bottom, else 10 px above the bottom.
        BulletsWidget *bullets = window.bulletsWidget();
        const int margin = edge == 3 ? t : 10;
        QCOMPARE(bullets->geometry().bottom(), window.centralWidget()->geometry().bottom() - margin - 1);
        // The free area leaves out the bar.
        const QRect canvas = window.canvas()->rect();
        const QRect free = window.freeCanvasArea();
        QCOMPARE(canvas.width() * canvas.height() - free.width() * free.height(),
                 (edge == 0 || edge == 2) ? t * canvas.height() : t * canvas.width());
    }

    // Every popup a hold opens (a board's and a card's menu, the empty
    // canvas's, a shape's own round menu, a player's card, the text menu)
    // lies inside what shows of the canvas: held near the bar it ends right
    // at the bar, not over it.
    void holdPopupsStayClearOfTheCommandBar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("edge");
        const QStringList kinds{"board", "card", "empty canvas", "own menu", "player", "text"};
        for (const QString &kind : kinds)
            QTest::newRow(qPrintable(kind + ", bar at the bottom")) << kind << 3;
        for (const QString &kind : {QStringLiteral("board"), QStringLiteral("empty canvas"), QStringLiteral("player")})
            QTest::newRow(qPrintable(kind + ", bar on the right")) << kind << 2;
    }

    void holdPopupsStayClearOfTheCommandBar()
    {
        QFETCH(QString, kind);
        QFETCH(int, edge);
        ManualClock clock;
        QTouchDevice *device = QTest::createTouchDevice();
        // (a player's card slides in from below when it shows: where it ends
        // is looked at)
        setDialogSlideSuppressed(true);
        MainWindow window;
        window.resize(1200, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.commandBar()->setEdge(edge);
        Canvas *canvas = window.canvas();
        QVERIFY(canvas && canvas->page());
        const QRect bar(canvas->mapFromGlobal(window.commandBar()->mapToGlobal(QPoint(0, 0))),
                        window.commandBar()->size());
        QVERIFY(bar.intersects(canvas->rect()));
        // Held just inside the free part, next to the bar.
        const QPoint at = edge == 3 ? QPoint(canvas->width() / 2, bar.top() - 8)
                                    : QPoint(bar.left() - 8, 150);
        const QRectF around(at - QPoint(150, 100), QSizeF(300, 200)); // the held shape

        QWidget *popup = nullptr;
        if (kind == QLatin1String("text")) {
            QTextEdit editor(canvas);
            editor.setGeometry(QRect(at - QPoint(100, 50), QSize(200, 50)));
            canvas->showTextMenu(&editor, editor.mapFrom(canvas, at));
            popup = canvas->openMenu();
        } else {
            ShapePtr shape;
            if (kind == QLatin1String("board"))
                shape = std::make_shared<TaskBoard>(canvas);
            else if (kind == QLatin1String("card"))
                shape = std::make_shared<Task>(canvas);
            else if (kind == QLatin1String("own menu"))
                shape = std::make_shared<OwnMenuShape>(canvas);
            else if (kind == QLatin1String("player"))
                shape = std::make_shared<SportPlayer>(canvas);
            if (auto framed = std::dynamic_pointer_cast<FramedShape>(shape)) {
                framed->setCenter(around.center());
                framed->setSize(around.size());
                canvas->page()->addShape(shape);
            }
            holdOn(canvas, clock, device, at);
            popup = kind == QLatin1String("player") ? canvas->findChild<SportPlayerView *>() : canvas->openMenu();
        }
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        const QRect placed(canvas->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->size());
        QVERIFY2(!placed.intersects(bar), qPrintable(QStringLiteral("popup %1,%2 %3x%4 over the bar at %5,%6")
                                                          .arg(placed.x()).arg(placed.y()).arg(placed.width())
                                                          .arg(placed.height()).arg(bar.x()).arg(bar.y())));
        QVERIFY(canvas->rect().contains(placed));
        // It moved no farther than it had to.
        if (edge == 3) {
            QCOMPARE(placed.bottom() + 1, bar.top());
            QCOMPARE(placed.left(), at.x());
        } else {
            QCOMPARE(placed.right() + 1, bar.left());
            QCOMPARE(placed.top(), at.y());
        }
        delete popup;
        setDialogSlideSuppressed(false);
    }

    // A hidden bar leaves the whole canvas to the popups.
    void holdPopupsMayCoverAHiddenBarsPlace()
    {
        ManualClock clock;
        QTouchDevice *device = QTest::createTouchDevice();
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.hideCommandBar();
        Canvas *canvas = window.canvas();
        const QPoint at(500, canvas->height() - 20);
        holdOn(canvas, clock, device, at);
        QWidget *menu = canvas->openMenu();
        QVERIFY(menu);
        const QRect placed(canvas->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->size());
        QCOMPARE(placed.bottom(), canvas->rect().bottom());
        delete menu;
    }

    void undoKeys()
    {
        MainWindow window;
        Document *lesson = window.document();
        QVERIFY(lesson);
        lesson->push(std::make_shared<Command>());
        QCOMPARE(lesson->historyPosition(), 1);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(lesson->historyPosition(), 1);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lesson->historyPosition(), 0);
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(lesson->historyPosition(), 1);
    }

    void comingBackFromMinimisedEndsDrawingOnTheDesktop()
    {
        MainWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.drawOnDesktop();
        QVERIFY(window.desktopToolbar());
        // A state change that does not leave the minimised state keeps the mode.
        QWindowStateChangeEvent fromNormal(Qt::WindowNoState);
        QApplication::sendEvent(&window, &fromNormal);
        QVERIFY(window.desktopToolbar());
        // Brought back (from the task bar), the window ends the mode.
        QVERIFY(window.isMinimized());
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!window.desktopToolbar());
    }

    // The window manager minimising a full-screen window (openbox) reports a
    // moment out of the minimised state before the minimised one: the desktop
    // mode goes on.
    void aMomentOutOfMinimisedKeepsDrawingOnTheDesktop()
    {
        MainWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(800, 600);
        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.drawOnDesktop();
        QPointer<DesktopToolbar> toolbar = window.desktopToolbar();
        QVERIFY(toolbar);
        QVERIFY(window.isMinimized());
        window.setWindowState(Qt::WindowNoState);
        // The moment out starts the settle time; the window is minimised
        // again before it runs out. The verdict comes once it has.
        auto *settle = window.findChild<QTimer *>(QStringLiteral("restoreSettle"), Qt::FindDirectChildrenOnly);
        QVERIFY(settle);
        QSignalSpy settled(settle, &QTimer::timeout);
        window.setWindowState(Qt::WindowMinimized | Qt::WindowFullScreen);
        QVERIFY(settled.wait(HangLimit::kMs));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(toolbar);
        QCOMPARE(window.desktopToolbar(), toolbar.data());
        QVERIFY(toolbar->isVisible());
    }

    void f3TogglesTheFrameCounter()
    {
        MainWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.canvas()->frameCounterItem());
        QTest::keyClick(&window, Qt::Key_F3);
        QVERIFY(window.canvas()->frameCounterItem());
        QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
        QVERIFY(!window.canvas()->frameCounterItem());
    }
};

QTEST_MAIN(TestMainWindowLayout)
#include "TestMainWindowLayout.moc"
