/*
 * Checks the randomizer overlay by seeding its random draws and moving its animation time by hand,
 * so results repeat and no test waits for a game to play. A test sizes the overlay, gives it
 * members, starts a mode and reads the balls. The size must come before the members, because the
 * balls are placed within it at once. Mode 0 picks a winner, mode 1 lays out a list and modes 2 to
 * 4 deal that many teams; finish() takes a started game to its end state. The last tests repeat
 * short games over many seeds to judge the draws statistically.
 */
#include "instruments/RandomizerOverlay.h"

#include <QAnimationGroup>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QtTest>

namespace {

QVector<GroupMember> names(int count)
{
    QVector<GroupMember> members;
    for (int i = 0; i < count; ++i)
        members.append(GroupMember::fromName(QStringLiteral("Pupil %1").arg(i)));
    return members;
}

// Runs the overlay's game to its end by moving its time, not by waiting.
void finish(RandomizerOverlay &overlay)
{
    // A group moved to its total duration stops and asks for its own deletion. That deletion is a
    // posted event, so it is delivered here by hand, after which game() must be null.
    QAnimationGroup *game = overlay.game();
    QVERIFY(game);
    game->setCurrentTime(game->totalDuration());
    QCOMPARE(game->state(), QAbstractAnimation::Stopped);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!overlay.game()); // the group deleted itself
}

// Points in reading order, for comparing places regardless of ball order.
QVector<QPoint> sorted(QVector<QPoint> points)
{
    // Compares y first and x second, so (567, 67) comes before (67, 467).
    std::sort(points.begin(), points.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    return points;
}

RandomizerBall &ball(RandomizerOverlay &overlay, int i)
{
    // balls() gives read-only access; the cast lets a test set a ball's position, colour and
    // radius directly, without a game.
    return const_cast<RandomizerBall &>(overlay.balls()[i]);
}

int countPixels(const QImage &image, const std::function<bool(QColor)> &test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

QImage renderOf(RandomizerOverlay &overlay)
{
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    // A black ground has no red, green or blue of its own, so each bright pixel counted later was
    // painted by a ball or its name.
    image.fill(Qt::black);
    QPainter painter(&image);
    // Without the window background: the overlay paints none of its own.
    overlay.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

/// The randomizer overlay's layouts and games, with a fixed seed and the
/// animations' time moved by the test.
class TestRandomizerOverlay : public QObject
{
    Q_OBJECT

private slots:
    void ballsStartInsideTheMarginWithRandomColours();
    void sameSeedDrawsAlike();
    void oneNameLastPersonStandingGrowsInTheCentre();
    void losersShrinkOneAfterTheOther();
    void twoTeamsOfFiveNames();
    void fourTeamsOfThreeLeaveTheLastQuarterEmpty();
    void listLaysOutCellsInSortOrder();
    void nameAndBallVanishAtTheirRadii();
    void tapDuringAGameCloses();
    void tinyOverlayStaysValid_data();
    void tinyOverlayStaysValid();
    void winnerDrawIsFair();
    void teamDealIsFair();
    void unknownModeDoesNothing();
};

void TestRandomizerOverlay::ballsStartInsideTheMarginWithRandomColours()
{
    RandomizerOverlay overlay(nullptr, 7);
    overlay.resize(1000, 700);
    overlay.setMembers(names(40));
    QCOMPARE(overlay.balls().size(), 40);
    QSet<int> hues;
    for (const RandomizerBall &b : overlay.balls()) {
        // The margin equals the radius of 60, so a ball at x = 60 just touches the edge: 1000 - 60
        // = 940 and 700 - 60 = 640 are the upper limits.
        QVERIFY(b.position().x() >= 60 && b.position().x() < 940);
        QVERIFY(b.position().y() >= 60 && b.position().y() < 640);
        QCOMPARE(b.radius(), 60);
        QCOMPARE(b.color().saturation(), 255);
        QCOMPARE(b.color().value(), 255);
        QCOMPARE(b.widget(), &overlay);
        hues.insert(b.color().hue());
    }
    // Hues are drawn independently and may repeat, so the 40 balls need only show more than 20
    // different ones.
    QVERIFY(hues.size() > 20);
    QCOMPARE(overlay.balls()[3].name(), QStringLiteral("Pupil 3"));
}

void TestRandomizerOverlay::sameSeedDrawsAlike()
{
    // Two overlays share a seed and the third has its neighbour, which must already give another
    // draw.
    RandomizerOverlay a(nullptr, 12345), b(nullptr, 12345), c(nullptr, 12346);
    for (RandomizerOverlay *o : {&a, &b, &c}) {
        o->resize(900, 600);
        o->setMembers(names(6));
    }
    // One ball in another place is enough, since single positions could agree by chance.
    bool differs = false;
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(a.balls()[i].position(), b.balls()[i].position());
        QCOMPARE(a.balls()[i].color(), b.balls()[i].color());
        differs = differs || a.balls()[i].position() != c.balls()[i].position();
    }
    QVERIFY(differs);
}

void TestRandomizerOverlay::oneNameLastPersonStandingGrowsInTheCentre()
{
    RandomizerOverlay overlay(nullptr, 1);
    overlay.resize(1200, 800);
    overlay.setMembers(names(1));
    overlay.start(0);
    QCOMPARE(overlay.winner(), 0);
    // With nobody to remove, the game is only the winner's growth of 750 ms.
    QCOMPARE(overlay.game()->totalDuration(), 750);
    // Halfway through, the radius need only lie between its ends, 60 and 180, so the test does not
    // depend on the easing curve.
    overlay.game()->setCurrentTime(375);
    QVERIFY(overlay.balls()[0].radius() > 60 && overlay.balls()[0].radius() < 180);
    finish(overlay);
    QCOMPARE(overlay.balls()[0].position(), overlay.rect().center());
    QCOMPARE(overlay.balls()[0].radius(), 180);
}

void TestRandomizerOverlay::losersShrinkOneAfterTheOther()
{
    RandomizerOverlay overlay(nullptr, 99);
    overlay.resize(1200, 800);
    overlay.setMembers(names(4));
    overlay.start(0);
    // The winner is already drawn when start() returns; the animation only plays out the result.
    const int winner = overlay.winner();
    QVERIFY(winner >= 0 && winner < 4);
    // Three losers at 500 ms each and then the winner's 750 ms: 2250 ms in all.
    QCOMPARE(overlay.game()->totalDuration(), 3 * 500 + 750);
    overlay.game()->setCurrentTime(500);
    // Losers go in ball order with the winner left out; if ball 1 wins, the order is 0, 2, 3. At
    // 500 ms the first is gone and the second has not begun to shrink.
    QList<int> losers;
    for (int i = 0; i < 4; ++i)
        if (i != winner)
            losers << i;
    QCOMPARE(overlay.balls()[losers[0]].radius(), 0);
    QCOMPARE(overlay.balls()[losers[1]].radius(), 60);
    finish(overlay);
    for (int i : losers)
        QCOMPARE(overlay.balls()[i].radius(), 0);
    QCOMPARE(overlay.balls()[winner].radius(), 180);
}

void TestRandomizerOverlay::twoTeamsOfFiveNames()
{
    RandomizerOverlay overlay(nullptr, 5);
    overlay.resize(1000, 800);
    overlay.setMembers(names(5));
    overlay.start(2);
    finish(overlay);
    // The deal is random, so balls are sorted into teams by their final colour, and then only the
    // places are compared.
    QVector<QPoint> blue, red;
    for (const RandomizerBall &b : overlay.balls()) {
        if (b.color() == QColor(50, 50, 255))
            blue.append(b.position());
        else if (b.color() == QColor(255, 50, 50))
            red.append(b.position());
    }
    // Regions 500 px wide: three columns of 135 px.
    QCOMPARE(sorted(blue), (QVector<QPoint>{{67, 67}, {202, 67}, {337, 67}}));
    // The second region starts at x = 500, so its centres are 500 + 67 and 500 + 67 + 135. Five
    // names split 3 and 2, the first team taking the odd one.
    QCOMPARE(sorted(red), (QVector<QPoint>{{567, 67}, {702, 67}}));
}

void TestRandomizerOverlay::fourTeamsOfThreeLeaveTheLastQuarterEmpty()
{
    RandomizerOverlay overlay(nullptr, 3);
    overlay.resize(1000, 800);
    overlay.setMembers(names(3));
    overlay.start(4);
    finish(overlay);
    QVector<QPoint> places;
    QSet<QRgb> colours;
    for (const RandomizerBall &b : overlay.balls()) {
        places.append(b.position());
        colours.insert(b.color().rgba());
        // The fourth quarter starts at (500, 400). With three names for four teams the first three
        // get one ball each, in the first cell of their quarters; the third is at y = 400 + 67.
        QVERIFY(!(b.position().x() >= 500 && b.position().y() >= 400));
    }
    QCOMPARE(sorted(places), (QVector<QPoint>{{67, 67}, {567, 67}, {67, 467}}));
    QCOMPARE(colours.size(), 3);
}

void TestRandomizerOverlay::listLaysOutCellsInSortOrder()
{
    RandomizerOverlay overlay(nullptr, 11);
    overlay.resize(1000, 800); // seven columns
    overlay.setMembers(names(10));
    overlay.start(1);
    finish(overlay);
    // Holds pointers rather than copies, so the shuffle check below can compare a ball's identity
    // with its place in balls().
    QVector<const RandomizerBall *> order;
    for (const RandomizerBall &b : overlay.balls())
        order.append(&b);
    // The sort key decides the cell: the ball at index 8 of this order belongs in column 1 of row
    // 1, at (202, 202).
    std::stable_sort(order.begin(), order.end(),
                     [](const RandomizerBall *a, const RandomizerBall *b) { return a->sortKey() < b->sortKey(); });
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(order[i]->position(), QPoint(67 + (i % 7) * 135, 67 + (i / 7) * 135));
    // The order is a draw, not the list's order.
    bool shuffled = false;
    for (int i = 0; i < order.size(); ++i)
        shuffled = shuffled || order[i] != &overlay.balls()[i];
    QVERIFY(shuffled);
}

void TestRandomizerOverlay::nameAndBallVanishAtTheirRadii()
{
    RandomizerOverlay overlay(nullptr, 1);
    overlay.resize(200, 200);
    overlay.setMembers({GroupMember::fromName(QStringLiteral("WWWWWWWW"))});
    RandomizerBall &b = ball(overlay, 0);
    b.setPosition(QPoint(100, 100));
    b.setColor(QColor(0, 0, 255));
    // The ball is pure blue, so strong red and green can only come from the white name.
    const auto white = [](QColor c) { return c.red() > 150 && c.green() > 150; };
    // White pixels pass this test too, which does no harm: at the radii where it is used, no name
    // is drawn or the ball is enough.
    const auto coloured = [](QColor c) { return c.blue() > 100; };

    b.setRadius(40);
    QVERIFY(countPixels(renderOf(overlay), white) > 0);
    // At radius 7 the name is gone but the ball remains; at 2 the ball is still drawn and at 1
    // nothing is.
    b.setRadius(7);
    QImage image = renderOf(overlay);
    QCOMPARE(countPixels(image, white), 0);
    QVERIFY(countPixels(image, coloured) > 0);
    b.setRadius(2);
    QVERIFY(countPixels(renderOf(overlay), coloured) > 0);
    b.setRadius(1);
    QCOMPARE(countPixels(renderOf(overlay), coloured), 0);
}

void TestRandomizerOverlay::tapDuringAGameCloses()
{
    QWidget window;
    window.resize(800, 600);
    // Made on the heap because the window, as its parent, deletes it.
    auto *overlay = new RandomizerOverlay(&window, 8);
    overlay->setGeometry(window.rect());
    overlay->setMembers(names(4));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    overlay->start(0);
    // Follows the group without owning it, so the test can see when the group deletes itself.
    QPointer<QAnimationGroup> game = overlay->game();
    QVERIFY(game);
    // 200 ms is well inside the game of 3 * 500 + 750 = 2250 ms, so the click meets a running
    // animation.
    game->setCurrentTime(200);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(300, 300));
    QVERIFY(!overlay->isVisible());
    // The game goes on hidden and cleans up after itself.
    QVERIFY(game);
    game->setCurrentTime(game->totalDuration());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!game);
}

void TestRandomizerOverlay::tinyOverlayStaysValid_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 4; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

void TestRandomizerOverlay::tinyOverlayStaysValid()
{
    QFETCH(int, mode);
    RandomizerOverlay overlay(nullptr, 4);
    // Two margins of 60 need 120 px, more than the 100 available, so there is no range to draw
    // from and each ball must fall back to (60, 60).
    overlay.resize(100, 100);
    overlay.setMembers(names(6));
    for (const RandomizerBall &b : overlay.balls())
        QCOMPARE(b.position(), QPoint(60, 60));
    overlay.start(mode);
    finish(overlay);
    // The image is not examined; painting only has to get through at this size.
    renderOf(overlay);
}

void TestRandomizerOverlay::winnerDrawIsFair()
{
    // 3000 draws of one of five: a chi-square test at p = 0.001 (4 degrees
    // of freedom: 18.47). The seeds are fixed, so the test is repeatable.
    constexpr int names5 = 5, draws = 3000;
    int counts[names5] = {};
    const QVector<GroupMember> members = names(names5);
    for (int seed = 1; seed <= draws; ++seed) {
        // The factor spreads neighbouring seeds across the 32-bit range. The product wraps around,
        // which is well defined for unsigned numbers, and as the factor is odd no two seeds become
        // equal.
        RandomizerOverlay overlay(nullptr, quint32(seed) * 2654435761u);
        overlay.resize(400, 400);
        overlay.setMembers(members);
        // The winner is known as soon as the game is set up, so the 3000 animations need not be
        // run.
        overlay.lastPersonStanding();
        ++counts[overlay.winner()];
    }
    // 600 wins are expected for each name. A count of 630 adds 30 * 30 / 600 = 1.5 to the sum.
    const double expected = double(draws) / names5;
    double chi = 0;
    for (int c : counts)
        chi += (c - expected) * (c - expected) / expected;
    QVERIFY2(chi < 18.47, qPrintable(QStringLiteral("chi-square %1").arg(chi)));
}

void TestRandomizerOverlay::teamDealIsFair()
{
    // Whether ball 0 ends in the first of three teams: p = 1/3 for 6 names.
    constexpr int deals = 1500;
    int inFirst = 0;
    const QVector<GroupMember> members = names(6);
    for (int seed = 1; seed <= deals; ++seed) {
        RandomizerOverlay overlay(nullptr, quint32(seed) * 40503u + 17);
        overlay.resize(900, 600);
        overlay.setMembers(members);
        overlay.splitTeams(3);
        // Here the game has to be finished, because the team is read from the ball's final colour.
        finish(overlay);
        inFirst += overlay.balls()[0].color() == RandomizerOverlay::teamColor(0) ? 1 : 0;
    }
    // Three standard deviations around 500.
    const double sd = std::sqrt(deals * (1.0 / 3) * (2.0 / 3));
    // The standard deviation is the root of 1500 * 2 / 9, about 18.3, so the limit is about 60 and
    // counts from 440 to 560 pass.
    QVERIFY2(std::abs(inFirst - deals / 3.0) < 3.3 * sd, qPrintable(QString::number(inFirst)));
}

void TestRandomizerOverlay::unknownModeDoesNothing()
{
    RandomizerOverlay overlay(nullptr, 4);
    overlay.resize(800, 600);
    overlay.setMembers(names(3));
    // 5 and -1 lie just outside the modes 0 to 4 on either side; neither may create a game.
    overlay.start(5);
    QVERIFY(!overlay.game());
    overlay.start(-1);
    QVERIFY(!overlay.game());
}

QTEST_MAIN(TestRandomizerOverlay)
#include "TestRandomizerOverlay.moc"
