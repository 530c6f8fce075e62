#include "mainwindow/MainWindow.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Command.h"
#include "document/Document.h"
#include "mainwindow/AccountWidget.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/DesktopToolbar.h"
#include "tests/HangLimit.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <QtTest>

#include <memory>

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
