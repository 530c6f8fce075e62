// The board shows again where an overlay uncovers it, as the X server shows
// the window (the page is a Qt Quick scene composed under the canvas).

#include "instruments/CurtainOverlay.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "ui/IconSet.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

QRgb onScreen(QWidget *window, QPoint point)
{
    return window->screen()->grabWindow(window->winId(), point.x(), point.y(), 1, 1).toImage().pixel(0, 0);
}

} // namespace

class TestOverlaysOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(QGuiApplication::platformName() == QLatin1String("xcb"),
                        "an X server (ctest starts one of its own for this test)");
        initIcons();
    }
    void uncoveredBoardShowsAgain();
};

void TestOverlaysOnScreen::uncoveredBoardShowsAgain()
{
    LessonWindowServices::instance().useSplash = [] { return false; };
    auto *window = new MainWindow;
    window->setGeometry(0, 0, 640, 480);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, HangLimit::kMs));
    const QPoint left(100, 200);
    const QPoint middle(320, 200);
    QTRY_COMPARE(onScreen(window, middle), qRgb(255, 255, 255));

    window->showCurtain();
    CurtainOverlay *curtain = window->openCurtain();
    QTRY_COMPARE(onScreen(window, middle), qRgb(0, 0, 0));
    // Pulled to the right: the board shows again on the left.
    curtain->setDeltaX(250);
    QTRY_COMPARE(onScreen(window, left), qRgb(255, 255, 255));
    QCOMPARE(onScreen(window, middle), qRgb(0, 0, 0));
    // Gone: the whole board.
    curtain->hide();
    QTRY_COMPARE(onScreen(window, middle), qRgb(255, 255, 255));

    delete window;
    LessonWindowServices::instance().reset();
}

QTEST_MAIN(TestOverlaysOnScreen)
#include "TestOverlaysOnScreen.moc"
