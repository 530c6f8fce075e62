/*
 * Checks how a command bar button tells a tap from a hold, when it opens its popup, which
 * sub-button it acts for, how its icon is painted and where its popup slides. Input tests send
 * touch or mouse events, step a manual clock between press and release, and then read signal
 * spies. Tests that need a popup build a host window with a bar, while others use a lone button.
 * The bar edge and the last touch time are global, so both are set back before each test.
 */
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"

#include "app/Clock.h"
#include "document/ShapeHooks.h"
#include "ui/TouchTimestamp.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A host window holding a bar at (100, 500) with one 60 px button at (40, 0).
struct BarHost
{
    QWidget host;
    CommandBar *bar = nullptr;
    CommandBarButton *button = nullptr;
    QList<CommandBarButton *> subs;

    BarHost()
    {
        host.resize(800, 600);
        bar = new CommandBar(60, &host);
        bar->setGeometry(100, 500, 400, 60);
        button = new CommandBarButton(QStringLiteral("draw"), bar);
        button->setGeometry(40, 0, 60, 60);
        // The lambda writes to this struct through the captured pointer, so the struct has to stay
        // alive and in place for as long as the button can call it.
        button->setButtonsFactory([this] {
            subs = {new CommandBarButton(QStringLiteral("draw_pencil")),
                    new CommandBarButton(QStringLiteral("draw_pen"))};
            return subs;
        });
        host.show();
    }
};

// Bounding box of the pixels that are not transparent.
QRect paintedBox(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed: with DrawWindowBackground the background would be painted as
    // well and the box would cover the whole widget.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Uniting a null rectangle with another gives the other one, so the first painted pixel starts
    // the box. Faint antialiased pixels, of alpha 128 or less, are left out.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Looks for one clearly red, nearly opaque pixel. Pure red (255, 0, 0) counts, while black or a
// pale mix such as (255, 128, 128) does not.
bool hasRedPixel(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

} // namespace

class TestCommandBarButton : public QObject
{
    Q_OBJECT

    QTouchDevice *m_device = QTest::createTouchDevice();
    // Lives for one test row and supplies the time by which holds are measured, so a 400 ms hold
    // needs no real waiting.
    std::unique_ptr<ManualClock> m_clock;

    void tap(CommandBarButton *button, QPoint pos, qint64 holdMs)
    {
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, pos);
        m_clock->advance(holdMs);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, pos);
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        // This global outlives a test, as the edge below does, so a leftover value would leak into
        // the next row.
        lastTouchTimestamp = 0;
        CommandBar::setCurrentEdge(3);
    }

    void cleanup() { m_clock.reset(); }

    // 224 and 225 pin the limit: a release before 225 ms is a tap, one at exactly 225 ms is
    // already a hold.
    void tapIsToldFromHoldByTime_data()
    {
        QTest::addColumn<int>("releaseMs");
        QTest::addColumn<bool>("tap");
        QTest::newRow("100") << 100 << true;
        QTest::newRow("224") << 224 << true;
        QTest::newRow("225") << 225 << false;
        QTest::newRow("400") << 400 << false;
    }

    void tapIsToldFromHoldByTime()
    {
        QFETCH(int, releaseMs);
        QFETCH(bool, tap);
        CommandBarButton button(QStringLiteral("edit_undo"));
        button.resize(60, 60);
        QSignalSpy clicked(&button, &CommandBarButton::clicked);
        QSignalSpy releasing(&button, &CommandBarButton::releasingTouch);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // Pressed with a finger, released by the same finger.
        QTest::touchEvent(&button, m_device).press(0, QPoint(30, 30), &button);
        // The temporary touch sequence above sends its event when it is destroyed at the end of
        // the statement, so the press has been handled before time moves on.
        m_clock->advance(releaseMs);
        QTest::touchEvent(&button, m_device).release(0, QPoint(30, 30), &button);
        QCOMPARE(clicked.count(), tap ? 1 : 0);
        QCOMPARE(releasing.count(), tap ? 1 : 0);
    }

    // At the bottom edge a 60 px button has its popup zone at y 0 to 14, so y 40 lies outside it
    // and y 5 inside.
    void popupOnTap_data()
    {
        QTest::addColumn<bool>("popupOnTap");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("opens");
        QTest::newRow("on, centre") << true << QPoint(30, 40) << true;
        QTest::newRow("off, outside the zone") << false << QPoint(30, 40) << false;
        QTest::newRow("off, in the zone") << false << QPoint(30, 5) << true;
    }

    // With the option on, a tap outside the zone opens the popup too. A tap that opens the popup
    // must not emit releasingTouch, and the category itself clicks in neither case.
    void popupOnTap()
    {
        QFETCH(bool, popupOnTap);
        QFETCH(QPoint, pos);
        QFETCH(bool, opens);
        BarHost h;
        h.button->setPopupOnTap(popupOnTap);
        QSignalSpy releasing(h.button, &CommandBarButton::releasingTouch);
        QSignalSpy clicked(h.button, &CommandBarButton::clicked);
        tap(h.button, pos, 50);
        QCOMPARE(h.button->popup() != nullptr && h.button->popup()->isVisible(), opens);
        QCOMPARE(clicked.count(), 0);
        if (opens) {
            QCOMPARE(releasing.count(), 0);
        } else {
            // The never-chosen category acts as its first sub-button.
            QCOMPARE(releasing.count(), 1);
            QCOMPARE(releasing.first().first().toString(), QStringLiteral("draw_pencil"));
        }
    }

    // The same kind of tap that opens a closed popup clicks the category when the popup is already
    // showing.
    void tapOnOpenPopupClicks()
    {
        BarHost h;
        QSignalSpy clicked(h.button, &CommandBarButton::clicked);
        QVERIFY(h.button->showPopup());
        // The popup starts at y 560 and is 99 high, so it reaches past the 600 px host; the check
        // passes once it has slid up to y 501 or less.
        QTRY_VERIFY(h.host.rect().contains(h.button->popup()->geometry()));
        tap(h.button, QPoint(30, 30), 50);
        QCOMPARE(clicked.count(), 1);
    }

    // The zone is a 15 px strip on the side facing away from the bar's edge: for the left edge, x
    // runs from 45 to 59.
    void popupZonePerEdge_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QRect>("zone");
        QTest::newRow("left") << 0 << QRect(45, 0, 15, 60);
        QTest::newRow("top") << 1 << QRect(0, 45, 60, 15);
        QTest::newRow("right") << 2 << QRect(0, 0, 15, 60);
        QTest::newRow("bottom") << 3 << QRect(0, 0, 60, 15);
    }

    void popupZonePerEdge()
    {
        QFETCH(int, edge);
        QFETCH(QRect, zone);
        CommandBar::setCurrentEdge(edge);
        CommandBarButton button(QStringLiteral("draw"));
        button.resize(60, 60);
        QCOMPARE(button.popupZone(), zone);
    }

    // Follows a category from no choice to a chosen pen. It stands for itself until a sub-button
    // has been tapped; opening the popup alone is no choice, though it runs the factory that fills
    // subs.
    void effectiveButtonFollowsTheChoice()
    {
        BarHost h;
        h.button->setPopupOnTap(false);
        QCOMPARE(h.button->effectiveButton(), h.button);
        QVERIFY(h.button->showPopup());
        QCOMPARE(h.button->effectiveButton(), h.button); // nothing chosen yet
        CommandBarButton *pen = h.subs.at(1);
        QSignalSpy penClicked(pen, &CommandBarButton::clicked);
        tap(pen, QPoint(30, 30), 40);
        QCOMPARE(penClicked.count(), 1);
        QCOMPARE(h.button->popup()->selectedButton(), pen);
        QCOMPARE(h.button->effectiveButton(), pen);
        // A tap on the category now acts as the pen.
        QTRY_VERIFY(h.host.rect().contains(h.button->popup()->geometry()));
        QSignalSpy releasing(h.button, &CommandBarButton::releasingTouch);
        tap(h.button, QPoint(30, 40), 40);
        QCOMPARE(penClicked.count(), 2);
        QCOMPARE(releasing.first().first().toString(), QStringLiteral("draw_pen"));
    }

    // Switching off reports a null button and switching on reports the button itself; in both
    // cases toggled follows with the id, and clicked stays silent.
    void checkableTapSwitchesOff()
    {
        CommandBarButton button(QStringLiteral("tool_lock"));
        button.resize(60, 60);
        button.setCheckable(true);
        button.setActive(true);
        QStringList order;
        QObject::connect(&button, &CommandBarButton::activated, [&](CommandBarButton *b) {
            order << (b ? QStringLiteral("activated(self)") : QStringLiteral("activated(null)"));
        });
        QObject::connect(&button, &CommandBarButton::toggled, [&](const QString &id) { order << id; });
        QSignalSpy clicked(&button, &CommandBarButton::clicked);
        tap(&button, QPoint(30, 30), 30);
        QCOMPARE(order, QStringList({QStringLiteral("activated(null)"), QStringLiteral("tool_lock")}));
        button.setActive(false);
        order.clear();
        tap(&button, QPoint(30, 30), 30);
        QCOMPARE(order, QStringList({QStringLiteral("activated(self)"), QStringLiteral("tool_lock")}));
        QCOMPARE(clicked.count(), 0);
    }

    // The long-press timer runs in real time, apart from the manual clock. Counted from the first
    // press, the clock reads 50 at its release, 100 at the second press and 200 at the second
    // release, so the second press lasted 100 ms, under the 225 ms limit.
    void laterPressTurnsAnEarlierTimerIntoAHold()
    {
        CommandBarButton button(QStringLiteral("edit_undo"));
        button.resize(60, 60);
        QSignalSpy longPress(&button, &CommandBarButton::longPress);
        QSignalSpy clicked(&button, &CommandBarButton::clicked);
        tap(&button, QPoint(30, 30), 50);
        QCOMPARE(clicked.count(), 1);
        m_clock->advance(50);
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        // The first press's timer fires while the second press is down.
        QTRY_VERIFY(longPress.count() >= 1);
        m_clock->advance(100);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(clicked.count(), 2); // the second release is still a tap by its own time
    }

    void redIconOnlyForScreenVideo_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("red");
        QTest::newRow("screen_video") << QStringLiteral(":/icons/svg/screen_video.svg") << true;
        QTest::newRow("draw_pen") << QStringLiteral(":/icons/svg/draw_pen.svg") << false;
    }

    // The button is named x, so the icon path is what differs between the rows. The check before
    // recording proves that the icon has no red of its own.
    void redIconOnlyForScreenVideo()
    {
        QFETCH(QString, icon);
        QFETCH(bool, red);
        CommandBarButton button(QStringLiteral("x"));
        button.resize(60, 60);
        button.setIcon(icon);
        QVERIFY(!hasRedPixel(&button));
        button.setRecording(true);
        QCOMPARE(hasRedPixel(&button), red);
    }

    // The icon is 36 px in a 60 px button, so centred it starts at (60 - 36) / 2 = 12. In a bar it
    // sits 6 px closer to the bar's edge: y 18 at the bottom, x 6 at the left.
    void iconPlacement_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QRect>("box");
        QTest::newRow("bottom bar") << false << 3 << QRect(12, 18, 36, 36);
        QTest::newRow("left bar") << false << 0 << QRect(6, 12, 36, 36);
        QTest::newRow("popup") << true << 3 << QRect(12, 12, 36, 36);
    }

    void iconPlacement()
    {
        QFETCH(bool, detached);
        QFETCH(int, edge);
        QFETCH(QRect, box);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("square.svg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The black square fills the whole view box, so the painted box equals the rectangle the
        // icon is drawn into.
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
                   "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"black\"/></svg>");
        file.close();
        CommandBar::setCurrentEdge(edge);
        CommandBarButton button(QStringLiteral("square"));
        button.resize(60, 60);
        button.setDetached(detached);
        button.setIcon(path);
        QCOMPARE(paintedBox(&button), box);
    }

    void showPopupSlidesFromTheEdge_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPoint>("barPos");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("target");
        // The button's origin in the host is barPos + (40, 0); the popup of two
        // buttons is 162 x 99.
        QTest::newRow("left") << 0 << QPoint(0, 100) << QPoint(40 - 162, 100) << QPoint(100, 100);
        QTest::newRow("top") << 1 << QPoint(100, 0) << QPoint(140, -99) << QPoint(140, 60);
        // The button is at x 300 + 40 = 340: the popup starts at its right side, 340 + 60, and
        // ends one popup width to its left.
        QTest::newRow("right") << 2 << QPoint(300, 100) << QPoint(400, 100) << QPoint(340 - 162, 100);
        QTest::newRow("bottom") << 3 << QPoint(100, 500) << QPoint(140, 560) << QPoint(140, 401);
        // Target right 700 + 161 > 800: moved left by 61.
        QTest::newRow("right clamp") << 3 << QPoint(660, 500) << QPoint(700, 560) << QPoint(639, 401);
    }

    void showPopupSlidesFromTheEdge()
    {
        QFETCH(int, edge);
        QFETCH(QPoint, barPos);
        QFETCH(QPoint, start);
        QFETCH(QPoint, target);
        CommandBar::setCurrentEdge(edge);
        BarHost h;
        h.bar->move(barPos);
        QVERIFY(h.button->showPopup());
        CommandBarPopup *popup = h.button->popup();
        QCOMPARE(popup->size(), QSize(162, 99));
        // Read before the event loop runs again, so the animation has not moved the popup yet.
        QCOMPARE(popup->pos(), start);
        QTRY_COMPARE(popup->pos(), target);
    }

    void openingAPopupHidesTheOthers()
    {
        BarHost h;
        CommandBarButton *draw = h.bar->addButton(QStringLiteral("draw"), QString());
        CommandBarButton *shapes = h.bar->addButton(QStringLiteral("shapes"), QString());
        for (CommandBarButton *button : {draw, shapes})
            button->setButtonsFactory([] { return QList<CommandBarButton *>{new CommandBarButton(QStringLiteral("sub"))}; });
        QVERIFY(draw->showPopup());
        QCOMPARE(h.bar->visiblePopups(), QList<CommandBarPopup *>{draw->popup()});
        QVERIFY(shapes->showPopup());
        QVERIFY(!draw->popup()->isVisible());
        QVERIFY(shapes->popup()->isVisible());
    }

    // The parent is never shown: the mouse events go directly to the button, so no exposed window
    // is needed.
    void shapeContextButtonClicks()
    {
        QWidget parent;
        bool ran = false;
        CommandBarButton *button = ShapeHooks::makeContextButton(QStringLiteral("shape_delete"), &parent, [&] { ran = true; });
        QVERIFY(button);
        button->resize(60, 60);
        QSignalSpy clicked(button, &CommandBarButton::clicked);
        tap(button, QPoint(30, 30), 60);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(ran);
    }
};

QTEST_MAIN(TestCommandBarButton)
#include "TestCommandBarButton.moc"
