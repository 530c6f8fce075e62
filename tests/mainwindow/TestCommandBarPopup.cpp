/*
 * Checks when a finger or the mouse moves a popup panel, how a tap on its close button closes it,
 * how sub-buttons are laid out and chosen, and that a detached panel stays open. Each test works
 * in a fresh 800 x 600 host and compares positions, the detached state or signals after a gesture
 * or a call. Touches go to the host window, which passes them to the child under the finger, while
 * mouse events go straight to one widget.
 */
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"

#include "app/Clock.h"
#include "ui/ColorSpectrum.h"
#include "ui/TouchTimestamp.h"
#include "tests/QuietWait.h"

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

class TestCommandBarPopup : public QObject
{
    Q_OBJECT

    QTouchDevice *m_device = QTest::createTouchDevice();
    // Made anew for each row and deleted in cleanup(), which also frees the popups that are still
    // its children.
    QWidget *m_host = nullptr;

    CommandBarPopup *buttonPopup(QList<CommandBarButton *> *buttons = nullptr)
    {
        QList<CommandBarButton *> list{new CommandBarButton(QStringLiteral("draw_pencil")),
                                       new CommandBarButton(QStringLiteral("draw_pen"))};
        if (buttons)
            *buttons = list;
        auto *popup = new CommandBarPopup(list, m_host);
        popup->move(200, 200);
        popup->show();
        return popup;
    }

    // Works out the global position from where the widget is now, so after a drag the same local
    // point gives a different global one. On release the left button is already missing from the
    // held buttons, as in Qt's own events.
    void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

private slots:
    void init()
    {
        lastTouchTimestamp = 0;
        CommandBar::setCurrentEdge(3);
        m_host = new QWidget;
        m_host->resize(800, 600);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
    }

    void cleanup() { delete m_host; }

    void backgroundDragsAtOnce()
    {
        CommandBarPopup *popup = buttonPopup();
        QVERIFY(!popup->isDetached());
        // The popup is 162 x 99, so the point is (81, 94), below the buttons, which end at y 83.
        // The move of (2, 1) that follows would be too short to drag from a button.
        const QPoint background(popup->width() / 2, popup->height() - 5);
        QTest::touchEvent(m_host, m_device).press(0, popup->mapTo(m_host, background), m_host);
        QTest::touchEvent(m_host, m_device).move(0, popup->mapTo(m_host, background) + QPoint(2, 1), m_host);
        QCOMPARE(popup->pos(), QPoint(202, 201));
        QVERIFY(popup->isDetached()); // no arrow any more
        QTest::touchEvent(m_host, m_device).release(0, popup->mapTo(m_host, background), m_host);
    }

    void subButtonDragsPastTheThreshold_data()
    {
        QTest::addColumn<bool>("touch");
        QTest::newRow("touch, more than 5 px") << true;
        QTest::newRow("mouse, more than 6 px") << false;
    }

    void subButtonDragsPastTheThreshold()
    {
        QFETCH(bool, touch);
        QList<CommandBarButton *> buttons;
        CommandBarPopup *popup = buttonPopup(&buttons);
        CommandBarButton *pen = buttons.at(1);
        const QPoint c(30, 30);
        if (touch) {
            // Kept in host coordinates and computed once, because the button itself moves along
            // with the popup.
            const QPoint at = pen->mapTo(m_host, c);
            QTest::touchEvent(m_host, m_device).press(0, at, m_host);
            QTest::touchEvent(m_host, m_device).move(0, at + QPoint(5, 0), m_host);
            QCOMPARE(popup->pos(), QPoint(200, 200));
            // Past the limit the touch path makes up the whole way: the popup moves 6 px, not 1.
            QTest::touchEvent(m_host, m_device).move(0, at + QPoint(6, 0), m_host);
            QCOMPARE(popup->pos(), QPoint(206, 200));
            QVERIFY(popup->isDetached());
            QTest::touchEvent(m_host, m_device).release(0, at + QPoint(6, 0), m_host);
        } else {
            sendMouse(pen, QEvent::MouseButtonPress, c);
            sendMouse(pen, QEvent::MouseMove, c + QPoint(6, 0));
            QCOMPARE(popup->pos(), QPoint(200, 200));
            // The way before the threshold is not caught up.
            sendMouse(pen, QEvent::MouseMove, c + QPoint(10, 0));
            // Only the way from 6 to 10 is applied, so x becomes 200 + 4.
            QCOMPARE(popup->pos(), QPoint(204, 200));
            QVERIFY(!popup->isDetached()); // the mouse path keeps the arrow
            sendMouse(pen, QEvent::MouseButtonRelease, c + QPoint(10, 0));
        }
    }

    void controlsNeverDrag_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("slider") << QStringLiteral("slider");
        QTest::newRow("spectrum") << QStringLiteral("spectrum");
        QTest::newRow("push button") << QStringLiteral("button");
        QTest::newRow("list view") << QStringLiteral("list");
        QTest::newRow("combo box") << QStringLiteral("combo");
    }

    // A finger that starts on a control must not drag the panel, even over 20 px. The second probe
    // shows that the bare panel beside the control is still a drag handle.
    void controlsNeverDrag()
    {
        QFETCH(QString, kind);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        QWidget *control = nullptr;
        if (kind == QLatin1String("slider"))
            control = new QSlider(Qt::Horizontal);
        else if (kind == QLatin1String("spectrum"))
            control = new ColorSpectrum(nullptr);
        else if (kind == QLatin1String("button"))
            control = new QPushButton(QStringLiteral("OK"));
        else if (kind == QLatin1String("list"))
            control = new QListView;
        else
            control = new QComboBox;
        control->setMinimumSize(80, 40);
        layout->addWidget(control);
        // Leaves bare panel under the control for the probe 15 px below it.
        layout->addSpacing(30);
        // A local object, destroyed before cleanup() deletes the host, so the host no longer has
        // it as a child and does not free it again.
        CommandBarPopup popup(content, m_host);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
        const QPoint onControl = control->mapTo(&popup, control->rect().center());
        QVERIFY(!popup.isDragHandleAt(onControl));
        const QPoint below = control->mapTo(&popup, QPoint(2, control->height() + 15));
        QVERIFY(popup.isDragHandleAt(below));
        const QPoint before = popup.pos();
        QTest::touchEvent(m_host, m_device).press(0, popup.mapTo(m_host, onControl), m_host);
        QTest::touchEvent(m_host, m_device).move(0, popup.mapTo(m_host, onControl) + QPoint(20, 20), m_host);
        QTest::touchEvent(m_host, m_device).release(0, popup.mapTo(m_host, onControl) + QPoint(20, 20), m_host);
        QCOMPARE(popup.pos(), before);
    }

    void closeTap_data()
    {
        QTest::addColumn<int>("moveBy");
        QTest::addColumn<bool>("closes");
        QTest::newRow("3 px") << 3 << true;
        QTest::newRow("4 px") << 4 << false;
    }

    void closeTap()
    {
        QFETCH(int, moveBy);
        QFETCH(bool, closes);
        CommandBarPopup *popup = buttonPopup();
        // A close starts at the release, and it docks the panel again.
        popup->setDetached(true);
        QSignalSpy closed(popup, &CommandBarPopup::closed);
        // Starts 4 px left of the centre, so that moving 3 or 4 px right ends at or next to the
        // centre. The finger stays on the close button and the distance alone decides.
        const QPoint at = popup->mapTo(m_host, popup->closeButtonRect().center() - QPoint(4, 0));
        QTest::touchEvent(m_host, m_device).press(0, at, m_host);
        QTest::touchEvent(m_host, m_device).move(0, at + QPoint(moveBy, 0), m_host);
        QTest::touchEvent(m_host, m_device).release(0, at + QPoint(moveBy, 0), m_host);
        QCOMPARE(popup->pos(), QPoint(200, 200)); // never dragged
        // The signal comes later than the release, so it is not there yet and has to be waited for
        // below.
        QCOMPARE(closed.count(), 0);
        if (closes) {
            QTRY_COMPARE(closed.count(), 1);
            QVERIFY(!popup->isVisible());
            QCOMPARE(popup->pos(), QPoint(200, 200)); // back for the next showing
        } else {
            QVERIFY(popup->isDetached()); // no close started
            QVERIFY(expectQuietFor(closed));
            QVERIFY(popup->isVisible());
        }
    }

    // A null entry ends a row. The width is the longest row, 2 * 60, plus 16 and 26; the height is
    // two rows, 2 * 60, plus 23 and 16. That gives 162 x 159.
    void rowsSplitAtNullEntries()
    {
        auto *a = new CommandBarButton(QStringLiteral("a"));
        auto *b = new CommandBarButton(QStringLiteral("b"));
        auto *c = new CommandBarButton(QStringLiteral("c"));
        CommandBarPopup popup({a, b, nullptr, c}, m_host);
        popup.show();
        QCOMPARE(popup.size(), QSize(16 + 120 + 26, 23 + 120 + 16));
        QCOMPARE(a->geometry(), QRect(16, 23, 60, 60));
        QCOMPARE(b->geometry(), QRect(76, 23, 60, 60));
        QCOMPARE(c->geometry(), QRect(16, 83, 60, 60)); // short row stays at the left
        QVERIFY(a->isDetached() && c->isDetached());
    }

    // The taps go to the first button twice and then to the second. Tapping the chosen button
    // again gives no signal, so three taps give two, and the new choice takes the highlight from
    // the old.
    void buttonSelectedOnce()
    {
        ManualClock clock;
        QList<CommandBarButton *> buttons;
        CommandBarPopup *popup = buttonPopup(&buttons);
        QSignalSpy selected(popup, &CommandBarPopup::buttonSelected);
        for (CommandBarButton *button : {buttons.at(0), buttons.at(0), buttons.at(1)}) {
            QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
            clock.advance(50);
            QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
            clock.advance(400);
        }
        QCOMPARE(selected.count(), 2);
        QCOMPARE(popup->selectedButton(), buttons.at(1));
        QVERIFY(!buttons.at(0)->isHighlighted());
    }

    // Showing a second popup hides a docked one of the same bar; detaching takes the first out of
    // that rule, so it has to stay visible.
    void detachedPopupStays()
    {
        auto *bar = new CommandBar(60, m_host);
        bar->setGeometry(0, 540, 800, 60);
        CommandBarButton *draw = bar->addButton(QStringLiteral("draw"), QString());
        draw->setButtonsFactory([] { return QList<CommandBarButton *>{new CommandBarButton(QStringLiteral("draw_pen"))}; });
        CommandBarButton *shapes = bar->addButton(QStringLiteral("shapes"), QString());
        shapes->setButtonsFactory([] { return QList<CommandBarButton *>{new CommandBarButton(QStringLiteral("shapes_line"))}; });
        QVERIFY(draw->showPopup());
        draw->popup()->setDetached(true);
        QVERIFY(shapes->showPopup());
        QVERIFY(draw->popup()->isVisible());
    }
};

QTEST_MAIN(TestCommandBarPopup)
#include "TestCommandBarPopup.moc"
