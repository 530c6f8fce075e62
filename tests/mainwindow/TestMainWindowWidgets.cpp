// The lesson window's small widgets: the icon overlay, the page bullets and
// the account avatar.

#include "collaboration/AccountManager.h"
#include "mainwindow/AccountWidget.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/IconOverlay.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

class TestMainWindowWidgets : public QObject
{
    Q_OBJECT

private slots:
    void iconOverlayGrid_data();
    void iconOverlayGrid();
    void iconOverlayWithoutIconsClosesAtOnce();
    void releaseBesideTheIconOnlyCloses();
    void bulletsSizeAndCurrentDot();
    void bulletsTellTheButtons_data();
    void bulletsTellTheButtons();
    void avatarFollowsTheAccount();
};

namespace {
// All entries share one green 16 x 16 picture; the tests tell icons apart by index, not by look.
QList<QIcon> icons(int n)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    return QList<QIcon>() << QVector<QIcon>(n, QIcon(pixmap)).toList();
}
} // namespace

void TestMainWindowWidgets::iconOverlayGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // The index of the cell to click, which is also the index the signal must carry.
    QTest::addColumn<int>("hit");

    // The grid stays close to square and grows in columns first: four icons make 2 x 2, five make
    // 3 x 2 with the last cell unused.
    QTest::newRow("one icon") << 1 << 1 << 1 << 0;
    QTest::newRow("four icons") << 4 << 2 << 2 << 3;
    QTest::newRow("five icons, sixth cell empty") << 5 << 3 << 2 << 4;
}

void TestMainWindowWidgets::iconOverlayGrid()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, hit);
    const QRect area(0, 0, 1200, 900);
    QPointer<IconOverlay> overlay = new IconOverlay(icons(count), area);
    overlay->setGeometry(area);
    overlay->show();
    QCOMPARE(overlay->columns(), columns);
    QCOMPARE(overlay->rows(), rows);
    // The grid is centred on the area.
    const QRect grid = overlay->cellRect(0).united(overlay->cellRect(columns - 1)).united(overlay->cellRect(count - 1));
    // Cells are 256 px wide with 20 px between them, so three columns take 3 * 256 + 2 * 20 = 808
    // px.
    QCOMPARE(grid.width(), 256 * columns + 20 * (columns - 1));
    // One pixel of slack allows for integer rounding when the grid is centred.
    QVERIFY(qAbs(grid.center().x() - area.center().x()) <= 1);
    // With three columns, index 3 starts the second row, one cell and one gap lower: 256 + 20 =
    // 276.
    if (count == 5)
        QCOMPARE(overlay->cellRect(3).topLeft(), overlay->cellRect(0).topLeft() + QPoint(0, 276));

    QSignalSpy clicked(overlay.data(), &IconOverlay::iconClicked);
    // Only a release is sent, without a press, so the overlay has to act on the release alone.
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, overlay->cellRect(hit).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), hit);
    // Deferred deletions are carried out here and now, so the QPointer can be checked without
    // waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!overlay);
}

void TestMainWindowWidgets::iconOverlayWithoutIconsClosesAtOnce()
{
    // With no icon to click, the overlay has to go away by itself; the check polls because that
    // may take a turn of the event loop.
    QPointer<IconOverlay> overlay = new IconOverlay({}, QRect(0, 0, 400, 300));
    overlay->resize(400, 300);
    overlay->show();
    QTRY_VERIFY(!overlay);
}

void TestMainWindowWidgets::releaseBesideTheIconOnlyCloses()
{
    QPointer<IconOverlay> overlay = new IconOverlay(icons(1), QRect(0, 0, 1200, 900));
    overlay->resize(1200, 900);
    overlay->show();
    QSignalSpy clicked(overlay.data(), &IconOverlay::iconClicked);
    // The single cell, centred in 1200 px, begins near x = 472, so (5, 5) is well outside it.
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!overlay);
}

void TestMainWindowWidgets::bulletsSizeAndCurrentDot()
{
    BulletsWidget bullets;
    QSignalSpy invalid(&bullets, &BulletsWidget::layoutInvalid);
    // The current index comes first, then the count: the third of five dots is the current one.
    bullets.setBullets(2, 5);
    QCOMPARE(invalid.count(), 1);
    // Four steps of 40 px plus the last dot's 8 px give 168.
    QCOMPARE(bullets.size(), QSize(168, 28));
    const QImage image = bullets.grab().toImage();
    // Dots every (168 - 8) / 4 = 40 px; the third is at x 80.
    QCOMPARE(image.pixelColor(84, 14), QColor(100, 100, 255));
    // Dots are sampled at their centres, 4 px in: the second at 40 + 4 and the fifth at 160 + 4
    // must both be grey.
    QCOMPARE(image.pixelColor(44, 14), QColor(200, 200, 200));
    QCOMPARE(image.pixelColor(164, 14), QColor(200, 200, 200));

    bullets.setBullets(0, 1);
    // A single dot has no neighbour to be spaced from, so the width shrinks to the dot itself.
    QCOMPARE(bullets.size(), QSize(8, 28));
    QCOMPARE(bullets.grab().toImage().pixelColor(4, 14), QColor(100, 100, 255));
}

void TestMainWindowWidgets::bulletsTellTheButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("rightClicks");
    // Buttons travel as int and are cast back in the test. The middle button counts as an ordinary
    // click.
    QTest::newRow("left") << int(Qt::LeftButton) << 1 << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 1 << 0;
    QTest::newRow("right") << int(Qt::RightButton) << 0 << 1;
}

void TestMainWindowWidgets::bulletsTellTheButtons()
{
    QFETCH(int, button);
    QFETCH(int, clicks);
    QFETCH(int, rightClicks);
    BulletsWidget bullets;
    bullets.setBullets(0, 3);
    QSignalSpy click(&bullets, &BulletsWidget::click);
    QSignalSpy right(&bullets, &BulletsWidget::rightClick);
    // The centre of the first dot, which spans x 0 to 7.
    QTest::mouseRelease(&bullets, Qt::MouseButton(button), {}, QPoint(4, 14));
    QCOMPARE(click.count(), clicks);
    QCOMPARE(right.count(), rightClicks);
}

void TestMainWindowWidgets::avatarFollowsTheAccount()
{
    // The manager is shared by the whole process, so the account set here stays current until the
    // logout below.
    AccountManager *manager = AccountManager::instance();
    auto account = std::make_shared<Account>();
    account->id = 11;
    QPixmap face(40, 40);
    face.fill(Qt::magenta);
    account->profileImage = face;
    manager->setCurrentAccount(account);

    // Created after the account is set, so it has to fetch the existing picture itself instead of
    // waiting for a change.
    AccountWidget widget;
    widget.resize(80, 80);
    QVERIFY(!widget.avatar().isNull());

    // A picture for someone else changes nothing.
    auto other = std::make_shared<Account>();
    other->id = 12;
    QPixmap otherFace(40, 40);
    otherFace.fill(Qt::yellow);
    manager->setProfileImage(other, otherFace);
    // Read next to the corner, so it also shows that avatar() is not cut to a disc there.
    QCOMPARE(widget.avatar().toImage().pixelColor(1, 1), QColor(Qt::magenta));

    const QImage shown = widget.grab().toImage();
    QCOMPARE(shown.pixelColor(40, 40), QColor(Qt::magenta));

    manager->logout();
    QVERIFY(widget.avatar().isNull());
    // The default avatar is drawn instead, and it shows on the white board:
    // white figure on a dark disc.
    QImage board(80, 80, QImage::Format_RGB32);
    board.fill(Qt::white);
    widget.render(&board);
    QVERIFY(board.pixelColor(40, 40) != QColor(Qt::magenta));
    int dark = 0;
    int white = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            // Greys from 100 to 240, such as smoothed edges, count as neither dark nor white.
            const int grey = qGray(board.pixel(x, y));
            dark += grey < 100;
            white += grey > 240;
        }
    }
    // The limit is 1280 of 6400 pixels. A full disc of 80 px would cover about 5027, which leaves
    // ample room for the figure; a failure prints the count.
    QVERIFY2(dark > 80 * 80 / 5, qPrintable(QString::number(dark)));
    QVERIFY(white > 0);
}

QTEST_MAIN(TestMainWindowWidgets)
#include "TestMainWindowWidgets.moc"
