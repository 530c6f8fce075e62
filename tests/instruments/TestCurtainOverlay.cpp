// The curtain over a 1920 x 1080 board, pulled by the mouse and by a finger.

#include "instruments/CurtainOverlay.h"
#include "ui/IconSet.h"

#include "OverlayInput.h"

#include <QJsonObject>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

namespace {

/// A board with a curtain over its whole rectangle, as the host makes it.
struct Board
{
    explicit Board(QSize size = QSize(1920, 1080))
    {
        window.resize(size);
        // Created in the constructor body, when the window member already exists. The window owns
        // the curtain as its parent, so nothing here deletes it.
        curtain = new CurtainOverlay(&window);
        curtain->setGeometry(window.rect());
    }
    QWidget window;
    CurtainOverlay *curtain;
};

} // namespace

class TestCurtainOverlay : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first curtain is built or painted.
    void initTestCase() { initIcons(); }
    void closeSquareAsksToCloseAndStartsNoDrag_data() { devices(); }
    void closeSquareAsksToCloseAndStartsNoDrag();
    void pressChoosesTheAxisOfTheNearestEdgeMiddle_data() { devices(); }
    void pressChoosesTheAxisOfTheNearestEdgeMiddle();
    void releaseClosesOnlyPastTheThreshold_data();
    void releaseClosesOnlyPastTheThreshold();
    void releaseNearRestBouncesBack_data();
    void releaseNearRestBouncesBack();
    void bounceAnimatesOneOffsetToZero();
    void fractionalOffsetsPaintAtTheTruncatedPixel();
    void loadedOffsetShowsWithoutBouncing();
    void loadedEntryCoversTheWindowWhateverItsSize();
    void eachStepRepaintsAllThatChanged();

private:
    // Shared by the _data slots that need only the device. It is not a slot itself, otherwise Qt
    // Test would run it as a test.
    void devices()
    {
        QTest::addColumn<bool>("touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("touch") << true;
    }
};

void TestCurtainOverlay::closeSquareAsksToCloseAndStartsNoDrag()
{
    QFETCH(bool, touch);
    Board board;
    OverlayInput input(board.curtain, touch);
    QSignalSpy requests(board.curtain, &CurtainOverlay::requestClose);
    // The two signals are told apart: requestClose only asks, while closed reports a sheet pulled
    // away, so it must stay at zero in this test.
    QSignalSpy closes(board.curtain, &CurtainOverlay::closed);

    // At rest: a press in the top-right square, then a pull across the board.
    input.drag(QPointF(1900, 10), QPointF(100, 500));
    QCOMPARE(requests.count(), 1);
    QCOMPARE(board.curtain->deltaX(), 0.0);
    QCOMPARE(board.curtain->deltaY(), 0.0);
    QVERIFY(!board.curtain->isBouncePending());

    // Pulled far to the left: the square stays in the window's corner.
    input.drag(QPointF(1919, 539), QPointF(200, 539));
    QCOMPARE(board.curtain->deltaX(), -1719.0);
    // The sheet's own right edge is now near x = 200, so a hit at 1915 shows that the square does
    // not travel with the sheet.
    input.drag(QPointF(1915, 20), QPointF(1000, 20));
    QCOMPARE(requests.count(), 2);
    QCOMPARE(board.curtain->deltaX(), -1719.0);
    QCOMPARE(closes.count(), 0);
}

void TestCurtainOverlay::pressChoosesTheAxisOfTheNearestEdgeMiddle()
{
    QFETCH(bool, touch);
    {
        // Near the left middle, then straight down: horizontal, nothing moves.
        Board board;
        OverlayInput input(board.curtain, touch);
        // The left middle is the nearest, so the drag is horizontal for its whole length and the
        // 261 px of downward movement are dropped.
        input.drag(QPointF(5, 539), QPointF(5, 800));
        QVERIFY(board.curtain->horizontalDrag());
        QCOMPARE(board.curtain->deltaX(), 0.0);
        QCOMPARE(board.curtain->deltaY(), 0.0);
    }
    {
        // Exactly as far from the top middle (200, 0) as from the right
        // middle (400, 200): the top, the earlier one, wins.
        Board board(QSize(401, 401));
        OverlayInput input(board.curtain, touch);
        // An odd side of 401 puts the edge middles on whole pixels, which makes a true tie
        // possible: the press is 100 px across and 100 px down or up from both.
        input.drag(QPointF(300, 100), QPointF(300, 150));
        QVERIFY(!board.curtain->horizontalDrag());
        QCOMPARE(board.curtain->deltaY(), 50.0);
        QCOMPARE(board.curtain->deltaX(), 0.0);
    }
    {
        // A press on a displaced sheet keeps the previous axis.
        Board board;
        OverlayInput input(board.curtain, touch);
        // Leaves the sheet at -500, too far out to bounce home, so the next press meets a
        // displaced sheet.
        input.drag(QPointF(1919, 539), QPointF(1419, 539));
        // At rest this press near the top middle would choose the vertical axis; here the axis
        // stays horizontal and a pull straight down moves nothing.
        input.drag(QPointF(959, 5), QPointF(959, 305));
        QCOMPARE(board.curtain->deltaX(), -500.0);
        QCOMPARE(board.curtain->deltaY(), 0.0);
    }
}

void TestCurtainOverlay::releaseClosesOnlyPastTheThreshold_data()
{
    QTest::addColumn<bool>("touch");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("closes");
    for (bool touch : {false, true}) {
        const char *device = touch ? "touch" : "mouse";
        // 1920 * 14 / 15 = 1792; 1080 * 12 / 13 = 996.
        QTest::addRow("%s: left by exactly 14/15 stays open", device)
            << touch << QPointF(1919, 539) << QPointF(1919 - 1792, 539) << false;
        // The comparison is strict: 1792 px stays open and 1793 px closes.
        QTest::addRow("%s: one pixel more closes", device)
            << touch << QPointF(1919, 539) << QPointF(1919 - 1793, 539) << true;
        // The threshold applies to the distance, so a pull to the right closes just like one to
        // the left.
        QTest::addRow("%s: right past 14/15 closes", device)
            << touch << QPointF(0, 539) << QPointF(1793, 539) << true;
        // The vertical limit uses its own fraction of the height, 12/13 rather than 14/15.
        QTest::addRow("%s: up by exactly 12/13 stays open", device)
            << touch << QPointF(959, 1079) << QPointF(959, 1079 - 996) << false;
        QTest::addRow("%s: up past 12/13 closes", device)
            << touch << QPointF(959, 1079) << QPointF(959, 1079 - 997) << true;
    }
}

void TestCurtainOverlay::releaseClosesOnlyPastTheThreshold()
{
    QFETCH(bool, touch);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, closes);
    Board board;
    // Both have to be shown first: isVisible is false inside a hidden window, and the rows that
    // stay open would then fail.
    board.window.show();
    board.curtain->show();
    OverlayInput input(board.curtain, touch);
    QSignalSpy closed(board.curtain, &CurtainOverlay::closed);
    input.drag(from, to);
    QCOMPARE(closed.count(), closes ? 1 : 0);
    // Closing hides the curtain as well as sending the signal.
    QCOMPARE(board.curtain->isVisible(), !closes);
    // Left open far from its place: no bounce.
    QVERIFY(!board.curtain->isBouncePending());
}

void TestCurtainOverlay::releaseNearRestBouncesBack_data()
{
    QTest::addColumn<bool>("touch");
    // A drag moves one axis only, so an offset on the other one has to be loaded beforehand.
    QTest::addColumn<double>("loadedDeltaY");
    QTest::addColumn<double>("pull");
    QTest::addColumn<bool>("bounces");
    for (bool touch : {false, true}) {
        const char *device = touch ? "touch" : "mouse";
        // 1920 / 15 = 128; 1080 / 13 = 83.
        QTest::addRow("%s: 127 px bounces", device) << touch << 0.0 << 127.0 << true;
        // The limit itself is outside: 127 px bounces and 128 px stays.
        QTest::addRow("%s: 128 px stays", device) << touch << 0.0 << 128.0 << false;
        // Both offsets must be within their limits. The vertical limit is the whole number 83;
        // with the exact 83.08 a sheet at 83 would bounce.
        QTest::addRow("%s: x inside but y at 83 stays", device) << touch << 83.0 << 50.0 << false;
        QTest::addRow("%s: x and y inside bounces", device) << touch << 82.0 << 50.0 << true;
    }
}

void TestCurtainOverlay::releaseNearRestBouncesBack()
{
    QFETCH(bool, touch);
    QFETCH(double, loadedDeltaY);
    QFETCH(double, pull);
    QFETCH(bool, bounces);
    Board board;
    // A press on a displaced sheet keeps the previous axis, so the rows with a vertical offset
    // need the horizontal one loaded too.
    board.curtain->load(QJsonObject{{"deltaY", loadedDeltaY}, {"horizontalDrag", true}});
    OverlayInput input(board.curtain, touch);
    input.drag(QPointF(0, 539), QPointF(pull, 539));
    QCOMPARE(board.curtain->deltaX(), pull);
    QCOMPARE(board.curtain->isBouncePending(), bounces);
    // A new press stops a pending bounce.
    input.press(QPointF(500, 539));
    QVERIFY(!board.curtain->isBouncePending());
}

void TestCurtainOverlay::bounceAnimatesOneOffsetToZero()
{
    Board board;
    // Both offsets are near rest, so the test can show that they go home one at a time, x first.
    board.curtain->load(QJsonObject{{"deltaX", -60.5}, {"deltaY", 40.0}});
    // Takes the place of the bounce timer, which would need a running event loop.
    board.curtain->timerTick();
    QPropertyAnimation *bounce = board.curtain->bounceAnimation();
    QVERIFY(bounce);
    QCOMPARE(bounce->propertyName(), QByteArray("deltaX"));
    QCOMPARE(bounce->duration(), 300);
    QCOMPARE(bounce->easingCurve().type(), QEasingCurve::OutBounce);
    // Setting the time by hand steps the animation without waiting: one millisecond before the end
    // the sheet is still off its place, and at 300 it is exactly at zero.
    bounce->setCurrentTime(299);
    QVERIFY(board.curtain->deltaX() != 0.0);
    bounce->setCurrentTime(300);
    QCOMPARE(board.curtain->deltaX(), 0.0);
    QCOMPARE(board.curtain->deltaY(), 40.0);
    // The finished animation is removed by a deferred delete, which is not handled without an
    // event loop; sending it by hand lets bounceAnimation become null before the next tick.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!board.curtain->bounceAnimation());

    // With x back home the next bounce takes y.
    board.curtain->timerTick();
    QVERIFY(board.curtain->bounceAnimation());
    QCOMPARE(board.curtain->bounceAnimation()->propertyName(), QByteArray("deltaY"));
    board.curtain->bounceAnimation()->setCurrentTime(300);
    QCOMPARE(board.curtain->deltaY(), 0.0);
    // At home: nothing to animate.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    board.curtain->timerTick();
    QVERIFY(!board.curtain->bounceAnimation());
}

void TestCurtainOverlay::fractionalOffsetsPaintAtTheTruncatedPixel()
{
    Board board;
    board.curtain->setDeltaX(100.7);
    QImage image = paintedOverWhite(board.curtain);
    // An offset of 100.7 paints from pixel 100. Rounding would give 101 and leave pixel 100 white.
    QVERIFY(isWhite(image, 99, 300));
    QVERIFY(isBlack(image, 100, 300));
    QVERIFY(isBlack(image, 1919, 300));

    board.curtain->setDeltaX(-100.7);
    image = paintedOverWhite(board.curtain);
    QVERIFY(isBlack(image, 0, 300));
    // The fraction is cut towards zero on this side too: -100.7 becomes -100 and the last black
    // column is 1919 - 100 = 1819. Rounding down to -101 would leave it white.
    QVERIFY(isBlack(image, 1819, 300));
    QVERIFY(isWhite(image, 1820, 300));

    // The horizontal offset goes home first, so the next picture depends on the vertical one
    // alone.
    board.curtain->setDeltaX(0);
    board.curtain->setDeltaY(-20.9);
    image = paintedOverWhite(board.curtain);
    // -20.9 becomes -20, so the last black row is 1079 - 20 = 1059.
    QVERIFY(isBlack(image, 300, 1059));
    QVERIFY(isWhite(image, 300, 1060));
}

void TestCurtainOverlay::loadedOffsetShowsWithoutBouncing()
{
    Board board;
    board.curtain->load(QJsonObject{{"width", 1920}, {"height", 1080}, {"prevX", 700.9}, {"prevY", 20},
                                    {"deltaX", 300.0}, {"deltaY", 0}, {"horizontalDrag", true}});
    // The stored position may have a fraction, but it is kept in whole pixels: 700.9 is read as
    // 700 and saved as 700 further down.
    QCOMPARE(board.curtain->prevPos(), QPoint(700, 20));
    QVERIFY(board.curtain->horizontalDrag());
    QVERIFY(!board.curtain->isBouncePending());
    QVERIFY(!board.curtain->bounceAnimation());
    const QImage image = paintedOverWhite(board.curtain);
    QVERIFY(isWhite(image, 299, 300));
    QVERIFY(isBlack(image, 300, 300));

    QJsonObject saved;
    board.curtain->save(saved);
    // Comparing the whole object fails on a missing or an additional key, which fixes the form of
    // the saved entry.
    QCOMPARE(saved, (QJsonObject{{"width", 1920}, {"height", 1080}, {"prevX", 700}, {"prevY", 20},
                                 {"deltaX", 300.0}, {"deltaY", 0.0}, {"horizontalDrag", true}}));
}

void TestCurtainOverlay::loadedEntryCoversTheWindowWhateverItsSize()
{
    // Three kinds of entry: nothing stored, a size from a smaller board, and values of the wrong
    // type. They must give the same curtain at rest over the whole window.
    for (const QJsonObject &entry : {QJsonObject{}, QJsonObject{{"width", 800}, {"height", 600}},
                                     QJsonObject{{"width", "wide"}, {"deltaX", "far"}, {"horizontalDrag", 3}}}) {
        Board board;
        board.curtain->load(entry);
        QCOMPARE(board.curtain->geometry(), board.window.rect());
        QCOMPARE(board.curtain->deltaX(), 0.0);
        QVERIFY(!board.curtain->horizontalDrag());
        const QImage image = paintedOverWhite(board.curtain);
        QVERIFY(isBlack(image, 0, 1079));
        // This point lies outside a stored 800 x 600, so the paint must cover the window rather
        // than the saved size.
        QVERIFY(isBlack(image, 1900, 1079));
        // The board grows: the curtain follows.
        board.window.show();
        board.window.resize(2560, 1440);
        QCOMPARE(board.curtain->geometry(), QRect(0, 0, 2560, 1440));
    }
}

void TestCurtainOverlay::eachStepRepaintsAllThatChanged()
{
    // 960 / 15 = 64: the sheet leaves its rest place (and two arrows go) on
    // the second step.
    Board board(QSize(960, 540));
    // A hidden widget gets no paint events, so the recorded region would stay empty.
    board.window.show();
    board.curtain->show();
    OverlayInput input(board.curtain, false);
    QImage before = paintedOverWhite(board.curtain);
    // Compares full pictures from before and after a step: a pixel that changed outside the
    // repainted region would be left stale on the screen.
    auto check = [&](const char *name, const std::function<void()> &step) {
        const QRegion repainted = repaintedBy(board.curtain, step);
        const QImage after = paintedOverWhite(board.curtain);
        const QString fault = changesOutside(before, after, repainted);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), fault)));
        // The new picture becomes the start of the next comparison, so the steps build on each
        // other and their order matters.
        before = after;
    };
    // 40 px is still below the limit of 64, so the sheet counts as at rest while it already paints
    // displaced.
    check("press and pull 40 px left", [&] {
        input.press(QPointF(959, 269));
        input.move(QPointF(919, 269));
    });
    check("40 px more: out of the rest place", [&] { input.move(QPointF(879, 269)); });
    check("far to the left", [&] { input.move(QPointF(100, 269)); });
    // The pointer returns to where it was pressed, so the offset is zero again and what
    // disappeared on leaving rest must be repainted. The button is never released, so no bounce or
    // close interferes.
    check("back home: at rest again", [&] { input.move(QPointF(959, 269)); });
    // The bounce animation writes this property with fractions, so the repainted region has to
    // agree with the pixel the paint truncates to.
    check("a fraction from the animation", [&] { board.curtain->setDeltaX(-30.6); });
    // The horizontal offset of -30.6 is still in place, so this step covers a sheet displaced on
    // both axes.
    check("down", [&] { board.curtain->setDeltaY(200.2); });
}

QTEST_MAIN(TestCurtainOverlay)
#include "TestCurtainOverlay.moc"
