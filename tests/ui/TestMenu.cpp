// The touch menu: items fire once per tap, the menu closes before the action
// runs and removes itself; icon items paint their icon on a white disc.
#include "app/Clock.h"
#include "app/StyleConstants.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/RadialMenu.h"
#include "ui/TouchTimestamp.h"

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QSvgRenderer>
#include <QTest>
#include <QTouchEvent>

#include <cmath>

namespace {

// Menus are driven with mouse and touch events and then judged by which actions ran, in what order
// the closed signal came, where the items lie and which pixels are painted. A menu that closes is
// hidden first and deleted later, so tests flush the deferred deletes by hand and watch the
// objects through QPointer. The time of the last touch is global and outlives a test case: items
// use it to tell a mouse echo from a real click, so tests set it through a manual clock or reset
// it before clicking.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTouchEvent::TouchPoint touchPoint(int id, Qt::TouchPointState state, QPointF pos)
{
    QTouchEvent::TouchPoint point(id);
    point.setState(state);
    // Local and screen positions are the same because the events go straight to an item, with no
    // window in between to translate them.
    point.setPos(pos);
    point.setScreenPos(pos);
    return point;
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    void mouseClickClosesMenuBeforeAction();
    void touchFiresOncePerTap_data();
    void touchFiresOncePerTap();
    void mouseEchoOfTouchIsIgnored_data();
    void mouseEchoOfTouchIsIgnored();
    void itemsStackInListOrder();
    void iconItemPaintsIconOnDisc();
    void panelIsRoundedAndTranslucent();
    void radialLayout_data();
    void radialLayout();
    void radialItemsRunClockwiseFromTop();
    void radialMenuFiresAndPaintsDisc();

private:
    // Touch events need a device; this one is created with the test object and shared by all touch
    // cases.
    QTouchDevice *m_device = QTest::createTouchDevice();
};

void TestMenu::mouseClickClosesMenuBeforeAction()
{
    QWidget parent;
    parent.resize(400, 400);
    QStringList log;
    // The items start without a parent; the menu adopts them and deletes them along with itself.
    auto *first = new MenuItem(QStringLiteral("Copy"), [&] { log << QStringLiteral("copy"); }, nullptr);
    auto *second = new MenuItem(QStringLiteral("Paste"), [&] { log << QStringLiteral("paste"); }, nullptr);
    QPointer<Menu> menu = new Menu({first, second}, &parent, true);
    QPointer<MenuItem> item = second;
    // The signal and the actions write to the same list, so one comparison checks both what
    // happened and in which order.
    connect(menu, &Menu::closed, this, [&] { log << QStringLiteral("closed"); });
    parent.show();
    menu->show();
    QVERIFY(menu->isVisible());

    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(log, (QStringList{QStringLiteral("closed"), QStringLiteral("paste")}));
    // Hidden but still alive: the click is handled inside a child of the menu, so deleting the
    // menu at once would destroy the item while its own handler runs.
    QVERIFY(menu);
    QVERIFY(!menu->isVisible());

    runDeferredDeletes();
    QVERIFY(!menu);
    QVERIFY(!item);
}

void TestMenu::touchFiresOncePerTap_data()
{
    QTest::addColumn<QList<QList<int>>>("events");
    QTest::addColumn<int>("fired");

    // Each event: a list of point states (Qt::TouchPointState values); the
    // first event of a row is the TouchBegin, the last the TouchEnd.
    const int pressed = Qt::TouchPointPressed;
    const int moved = Qt::TouchPointMoved;
    const int released = Qt::TouchPointReleased;
    QTest::newRow("one finger tap") << QList<QList<int>>{{pressed}, {moved}, {released}} << 1;
    QTest::newRow("no release yet") << QList<QList<int>>{{pressed}, {moved}} << 0;
    // Regression: both points of one release each ran the action.
    QTest::newRow("two fingers released together")
        << QList<QList<int>>{{pressed, pressed}, {released, released}} << 1;
    // The middle event releases one finger while the other only moves, and the last event releases
    // again. Two releases within one touch sequence must still give a single action.
    QTest::newRow("two fingers released one after the other")
        << QList<QList<int>>{{pressed, pressed}, {released, moved}, {released}} << 1;
}

void TestMenu::touchFiresOncePerTap()
{
    QFETCH(QList<QList<int>>, events);
    QFETCH(int, fired);

    // Time stands still unless a test advances it, so the recorded touch time can be compared
    // exactly below.
    ManualClock clock;
    int actions = 0;
    MenuItem item(QStringLiteral("Cut"), [&] { ++actions; }, nullptr);
    QSignalSpy clicked(&item, &MenuItem::clicked);

    for (int e = 0; e < events.size(); ++e) {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (int p = 0; p < events[e].size(); ++p) {
            const auto state = Qt::TouchPointState(events[e][p]);
            // Ids are positions within the event's own list, so an event with a single point
            // always carries id 0.
            points << touchPoint(p, state, QPointF(5 + p, 5));
            // A touch event also carries the union of its points' states, here for instance
            // Released and Moved together.
            states |= state;
        }
        // The type follows from the position in the row alone. In "no release yet" the second
        // event is therefore a TouchEnd whose only point is Moved, and it must not fire.
        QEvent::Type type = QEvent::TouchUpdate;
        if (e == 0)
            type = QEvent::TouchBegin;
        else if (e == events.size() - 1)
            type = QEvent::TouchEnd;
        QTouchEvent touch(type, m_device, Qt::NoModifier, states, points);
        QVERIFY(QCoreApplication::sendEvent(&item, &touch));
    }
    QCOMPARE(actions, fired);
    QCOMPARE(clicked.count(), fired);
    // The clock was never advanced, so handling the touches must have stored exactly the current
    // time.
    QCOMPARE(lastTouchTimestamp, clock.now());

    // A later, separate tap fires again.
    QTouchEvent begin(QEvent::TouchBegin, m_device, Qt::NoModifier, Qt::TouchPointPressed,
                      {touchPoint(0, Qt::TouchPointPressed, {5, 5})});
    QCoreApplication::sendEvent(&item, &begin);
    QTouchEvent end(QEvent::TouchEnd, m_device, Qt::NoModifier, Qt::TouchPointReleased,
                    {touchPoint(0, Qt::TouchPointReleased, {5, 5})});
    QCoreApplication::sendEvent(&item, &end);
    // Whatever holds back a second release must end with the tap: after the two-finger rows the
    // count goes from 1 to 2, after "no release yet" from 0 to 1.
    QCOMPARE(actions, fired + 1);
}

void TestMenu::mouseEchoOfTouchIsIgnored_data()
{
    QTest::addColumn<qint64>("afterTouchMs");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("fired");

    // Five seconds is well past the time in which a real click is accepted, so only the event's
    // source can be the reason for ignoring it.
    QTest::newRow("synthesized by the system")
        << qint64(5000) << int(Qt::MouseEventSynthesizedBySystem) << 0;
    // This row and the next differ only in the delay, which places the echo limit somewhere
    // between 100 and 400 ms.
    QTest::newRow("real mouse right after a touch") << qint64(100) << int(Qt::MouseEventNotSynthesized) << 0;
    QTest::newRow("real mouse later") << qint64(400) << int(Qt::MouseEventNotSynthesized) << 1;
}

void TestMenu::mouseEchoOfTouchIsIgnored()
{
    QFETCH(qint64, afterTouchMs);
    QFETCH(int, source);
    QFETCH(int, fired);

    ManualClock clock;
    int actions = 0;
    MenuItem item(QStringLiteral("Cut"), [&] { ++actions; }, nullptr);
    // The touch has to be noted before the clock moves on; that makes it exactly afterTouchMs old
    // when the press arrives.
    noteTouchNow();
    clock.advance(afterTouchMs);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Qt::MouseEventSource(source));
    QCoreApplication::sendEvent(&item, &press);
    // The press is accepted in every row, even for an echo; only the release tells the two cases
    // apart.
    QVERIFY(press.isAccepted());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Qt::MouseEventSource(source));
    QCoreApplication::sendEvent(&item, &release);
    QCOMPARE(actions, fired);
    // An ignored release is left unaccepted, an effective one is accepted.
    QCOMPARE(release.isAccepted(), fired == 1);
}

void TestMenu::itemsStackInListOrder()
{
    QWidget parent;
    auto *a = new MenuItem(QStringLiteral("Copy"), {}, nullptr);
    auto *b = new MenuItem(QStringLiteral("Cut"), {}, nullptr);
    auto *c = new MenuItem(QStringLiteral("Paste"), {}, nullptr);
    auto *menu = new Menu({a, b, c}, &parent, true);
    QCOMPARE(a->parentWidget(), menu);
    QVERIFY(a->y() < b->y());
    QVERIFY(b->y() < c->y());
    QVERIFY(menu->width() >= c->width());
    // bottom() is the last row inside the item, y + height - 1.
    QVERIFY(menu->height() >= c->geometry().bottom());
    // With a parent the menu is an ordinary child widget, not a popup window of its own.
    QVERIFY(!menu->isWindow());

    // Without the layout the items are left where their creator put them.
    auto *icon = new MenuItem(static_cast<QSvgRenderer *>(nullptr), {}, &parent);
    icon->setGeometry(30, 40, 60, 60);
    new Menu({icon}, &parent, false);
    QCOMPARE(icon->geometry(), QRect(30, 40, 60, 60));
}

void TestMenu::iconItemPaintsIconOnDisc()
{
    QSvgRenderer icon(QByteArray(
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
        "<rect width='10' height='10' fill='#ff0000'/></svg>"));
    QVERIFY(icon.isValid());
    MenuItem item(&icon, {}, nullptr);
    item.resize(60, 60);
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, so the area around the disc stays
    // transparent.
    item.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

    const QColor red(Qt::red);
    const QColor white(Qt::white);
    // The icon is 40 px wide and centred in the 60 px item, covering pixels 10 to 49 in both
    // directions. The samples at 9 and 50 lie just outside it and show the disc.
    QCOMPARE(image.pixelColor(10, 10), red);
    QCOMPARE(image.pixelColor(49, 49), red);
    QCOMPARE(image.pixelColor(30, 30), red);
    QCOMPARE(image.pixelColor(9, 30), white);
    QCOMPARE(image.pixelColor(50, 30), white);
    QCOMPARE(image.pixelColor(30, 50), white);
    // The corner is about 41 px from the centre, beyond the disc's radius of 30.
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
}

void TestMenu::panelIsRoundedAndTranslucent()
{
    Menu menu({}, nullptr, false);
    menu.resize(100, 80);
    QImage image(100, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    menu.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor middle = image.pixelColor(50, 40);
    // 0.85 * 255 is 216.75, which rounds to 217.
    QCOMPARE(middle.alpha(), qRound(0.85 * 255));
    // Blending at partial opacity rounds the stored colour, so one step of difference is allowed.
    QVERIFY(qAbs(middle.red() - panelColor.red()) <= 1);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

namespace {

// The items have no parent yet; the RadialMenu they are passed to takes them over.
QList<QWidget *> iconItems(int n)
{
    QList<QWidget *> items;
    for (int i = 0; i < n; ++i)
        items << new MenuItem(static_cast<QSvgRenderer *>(nullptr), {}, nullptr);
    return items;
}

qreal distance(QPoint a, QPoint b)
{
    return std::hypot(qreal(a.x() - b.x()), qreal(a.y() - b.y()));
}

} // namespace

void TestMenu::radialLayout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("radius");
    // The side is 50 px per item and the radius a quarter of it, cut to a whole number: three
    // items give 150 and 37.5, hence 37.
    QTest::newRow("one item") << 1 << 50 << 12;
    QTest::newRow("three items") << 3 << 150 << 37;
    QTest::newRow("six items") << 6 << 300 << 75;
}

void TestMenu::radialLayout()
{
    QFETCH(int, count);
    QFETCH(int, side);
    QFETCH(int, radius);
    QWidget parent;
    const QList<QWidget *> items = iconItems(count);
    auto *menu = new RadialMenu(items, &parent);
    QCOMPARE(menu->size(), QSize(side, side));
    QVERIFY(!menu->isWindow());
    const QPoint centre = menu->rect().center();
    for (QWidget *item : items) {
        QCOMPARE(item->parentWidget(), static_cast<QWidget *>(menu));
        QCOMPARE(item->size(), QSize(60, 60));
        // Half the 60 px size is added by hand because QRect::center() would give an offset of 29.
        // One pixel off in both directions is a distance of about 1.41, within the limit of 1.5
        // below.
        const QPoint itemCentre = item->geometry().topLeft() + QPoint(30, 30);
        // Both coordinates are truncated, so up to one pixel each.
        QVERIFY2(qAbs(distance(itemCentre, centre) - radius) <= 1.5,
                 qPrintable(QStringLiteral("item at %1,%2").arg(itemCentre.x()).arg(itemCentre.y())));
    }
    // The first item sits straight above the centre.
    const QPoint first = items.first()->geometry().topLeft() + QPoint(30, 30);
    // The first item gets no tolerance: it must sit exactly one radius above the centre.
    QCOMPARE(first, centre - QPoint(0, radius));
}

void TestMenu::radialItemsRunClockwiseFromTop()
{
    QWidget parent;
    const QList<QWidget *> items = iconItems(4);
    auto *menu = new RadialMenu(items, &parent);
    QCOMPARE(menu->size(), QSize(200, 200));
    const QPoint c = menu->rect().center();
    // Four items lie 90 degrees apart at radius 200 / 4 = 50. Since y grows downwards, top, right,
    // bottom, left is clockwise.
    const QList<QPoint> expected{c + QPoint(0, -50), c + QPoint(50, 0), c + QPoint(0, 50),
                                 c + QPoint(-50, 0)};
    for (int i = 0; i < 4; ++i) {
        const QPoint got = items.at(i)->geometry().topLeft() + QPoint(30, 30);
        // The coordinate across the axis is truncated from cos/sin near 0.
        QVERIFY2((got - expected.at(i)).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("item %1 at %2,%3").arg(i).arg(got.x()).arg(got.y())));
    }
}

void TestMenu::radialMenuFiresAndPaintsDisc()
{
    QWidget parent;
    parent.resize(400, 400);
    int fired = 0;
    auto *a = new MenuItem(static_cast<QSvgRenderer *>(nullptr), [&] { ++fired; }, nullptr);
    auto *b = new MenuItem(static_cast<QSvgRenderer *>(nullptr), [&] { ++fired; }, nullptr);
    QPointer<RadialMenu> menu = new RadialMenu({a, b}, &parent);
    QSignalSpy closed(menu.data(), &Menu::closed);

    QImage image(menu->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only the disc, without the items painted on top.
    a->hide();
    b->hide();
    menu->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(image.pixelColor(menu->rect().center()), QColor(QStringLiteral("#00A7C9")));
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    // A child that was hidden explicitly stays hidden when its parent is shown, so the items must
    // be shown again before one can be clicked.
    a->show();
    b->show();

    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    lastTouchTimestamp = 0; // no touch of an earlier case makes the click an echo
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(fired, 1);
    // Only the clicked item runs its action, and the menu reports closing once, as the plain menu
    // does.
    QCOMPARE(closed.count(), 1);
    runDeferredDeletes();
    QVERIFY(menu.isNull());
}

QTEST_MAIN(TestMenu)
#include "TestMenu.moc"
