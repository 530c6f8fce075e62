// The dialog base: where drags start, finger and mouse drags, pinch
// resizing, the close square, the slide-in, the hidden default button and the
// shape of a window that nothing composes.
#include "app/Clock.h"
#include "tests/HangLimit.h"
#include "ui/Compositing.h"
#include "ui/Dialog.h"
#include "ui/DraggableListView.h"
#include "ui/TouchTimestamp.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QQuickWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTouchDevice>
#include <QVBoxLayout>

namespace {

// A widget that counts the mouse presses that reach it.
class PressCounter : public QWidget
{
public:
    explicit PressCounter(QWidget *parent)
        : QWidget(parent)
    {
        // A bare QWidget has no size hint, so without a minimum the layout could squeeze it to
        // nothing, and the press at (5, 5) in mouseEventsOnChildren() needs a real area to land
        // on.
        setMinimumHeight(30);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // An accepted press is not passed on to the parent, so the dialog beneath does not get it
        // a second time by propagation.
        event->accept();
    }
};

// A dialog with one of each kind of child, laid out like a real form.
class FormDialog : public Dialog
{
public:
    explicit FormDialog(QWidget *parent = nullptr)
        : Dialog(parent)
    {
        // The layout has to exist before the first addChild(), which adds each widget through
        // layout().
        auto *layout = new QVBoxLayout(this);
        // marginsAndSizeGrip() relies on these numbers: it compares the margins left after
        // setupDialog() with 30, 20, 20, 20 plus fixed amounts.
        layout->setContentsMargins(30, 20, 20, 20);
        label = addChild(new QLabel(QStringLiteral("A label"), this), "label");
        addChild(new QLabel(QStringLiteral("<b>Rich</b> text"), this), "richLabel");
        button = addChild(new QPushButton(QStringLiteral("OK"), this), "button");
        slider = addChild(new QSlider(Qt::Horizontal, this), "slider");
        scrollBar = addChild(new QScrollBar(Qt::Horizontal, this), "scrollBar");
        spinBox = addChild(new QSpinBox(this), "spinBox");
        quick = addChild(new QQuickWidget(this), "quick");
        quick->setFixedHeight(30);
        edit = addChild(new QLineEdit(this), "edit");
        counter = addChild(new PressCounter(this), "counter");
        list = addChild(new QListWidget(this), "list");
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        // The height leaves room below the two short rows, so that centreOf("listEmptyArea") finds
        // a point of the viewport without an item.
        list->setFixedHeight(120);
        strip = addChild(new DraggableListView(this), "strip");
        strip->setFixedHeight(40);
        // A click on OK therefore hides the dialog with result 1, which is how the tests tell an
        // accepted form from an open or rejected one.
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
        // Runs once the layout and all children are in place; the layout margins it finds here are
        // the ones it enlarges.
        setupDialog();
        resize(420, 620);
    }

    // Returns the widget with its own type, so the fields need no casts. The object name is the
    // key by which centreOf() and the data rows find the child again.
    template <typename W>
    W *addChild(W *widget, const char *name)
    {
        widget->setObjectName(QLatin1String(name));
        layout()->addWidget(widget);
        return widget;
    }

    // The centre of a named child, in dialog pixels.
    QPoint centreOf(const QString &name)
    {
        // The editor is a private child that Qt creates inside the spin box, so it is looked up by
        // the object name Qt gives it and not by one of addChild()'s names.
        if (name == QLatin1String("spinEditor")) {
            auto *editor = spinBox->findChild<QLineEdit *>(QStringLiteral("qt_spinbox_lineedit"));
            return editor->mapTo(this, editor->rect().center());
        }
        if (name == QLatin1String("sizeGrip"))
            return sizeGrip->mapTo(this, sizeGrip->rect().center());
        // x = 12 lies within the left layout margin of 30, where no laid-out child can cover the
        // dialog.
        if (name == QLatin1String("background"))
            return QPoint(12, height() / 2);
        // visualItemRect() answers in viewport coordinates, so the mapping starts at the viewport
        // and not at the list with its frame.
        if (name == QLatin1String("listItem"))
            return list->viewport()->mapTo(this, list->visualItemRect(list->item(0)).center());
        if (name == QLatin1String("listEmptyArea"))
            return list->viewport()->mapTo(this, QPoint(10, list->viewport()->height() - 5));
        // Any other name must be one given to addChild(): for an unknown name findChild() returns
        // null and the next line dereferences it.
        auto *child = findChild<QWidget *>(name);
        return child->mapTo(this, child->rect().center());
    }

    using Dialog::closeButtonRect;
    bool isDragging() const { return dragging; }
    QSizeGrip *grip() const { return sizeGrip; }

    QLabel *label;
    QPushButton *button;
    QSlider *slider;
    QScrollBar *scrollBar;
    QSpinBox *spinBox;
    QQuickWidget *quick;
    QLineEdit *edit;
    PressCounter *counter;
    QListWidget *list;
    DraggableListView *strip;
};

// A dialog without children, with or without the circular close button.
class PlainDialog : public Dialog
{
public:
    PlainDialog(QWidget *parent, bool closeButton)
        : Dialog(parent)
        , m_closeButton(closeButton)
    {
        resize(300, 200);
    }
    // Virtual calls made while Dialog's constructor runs do not reach this override, so the choice
    // counts only from PlainDialog's own constructor on.
    bool hasCloseButton() override { return m_closeButton; }

private:
    bool m_closeButton;
};

// Delivers one left-button event straight to the target widget, with no hit test, and lets the
// caller choose the event source, which QTest's mouse functions do not offer. Positions are local
// to the target.
void sendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseEventSource source)
{
    // Qt's convention: a move has no causing button but lists the held ones, and a release names
    // its button but no longer lists it as held. Every move sent here therefore claims that the
    // left button is down, even one sent after a release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, target->mapToGlobal(local), button, buttons,
                      Qt::NoModifier, source);
    // sendEvent() returns only after delivery, so the event can live on the stack and the caller
    // can check the result at once.
    QApplication::sendEvent(target, &event);
}

} // namespace

// Each private slot is a test, run once per row of its _data() partner if it has one, with init()
// and cleanup() around every row. Dialogs are local to a test; what outlives them is the touch
// time stamp, the slide suppression and the compositing override, and these two functions put
// those back.
class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dragStartsOnlyWhereAllowed_data();
    void dragStartsOnlyWhereAllowed();
    void fingerDragFollowsAtOnceOnBackground();
    void fingerDragOverChildNeedsTravel();
    void fingerOnButtonNeverDrags();
    void pinchResizesAboutCentre_data();
    void pinchResizesAboutCentre();
    void closeNeedsPressAndReleaseInSquare_data();
    void closeNeedsPressAndReleaseInSquare();
    void closeSquareWithMouse();
    void closeSquareWhereNothingComposes_data();
    void closeSquareWhereNothingComposes();
    void cancelledTouchInSquareDoesNotClose();
    void mouseDragsByContentsAfterThreshold_data();
    void mouseDragsByContentsAfterThreshold();
    void mouseOnButtonDoesNotDrag();
    void mouseEventsOnChildren_data();
    void mouseEventsOnChildren();
    void slideIn_data();
    void slideIn();
    void returnPressesHiddenDefault();
    void marginsAndSizeGrip();
    void centerOnParentPlacesWidget();
    void shapeWhereNothingComposes_data();
    void shapeWhereNothingComposes();
    void shapeFollowsCompositorAndSize();

private:
    void showTopLevel(QWidget *widget);

    // Created with the test object, which QTEST_MAIN constructs after the QApplication, and shared
    // by all tests that send touches.
    QTouchDevice *m_device = QTest::createTouchDevice();
    std::unique_ptr<ManualClock> m_clock;
};

void TestDialog::init()
{
    // cleanup() has already dropped the previous clock, so the old and the new one never exist
    // side by side.
    m_clock = std::make_unique<ManualClock>();
    // A touch noted in an earlier row must not make a later mouse press look like its echo; the
    // "real mouse" row of mouseEventsOnChildren() depends on this.
    lastTouchTimestamp = 0;
    // slideIn() turns the suppression on in one row and does not turn it off itself.
    setDialogSlideSuppressed(false);
}

void TestDialog::cleanup()
{
    m_clock.reset();
    // Runs even when a check has failed and left the test early, so a forced 0 or 1 never carries
    // over into the next test.
    setCompositingOverride(-1);
}

void TestDialog::showTopLevel(QWidget *widget)
{
    widget->move(100, 80);
    widget->show();
    // QVERIFY leaves only the function it stands in: a window that is not exposed in time marks
    // the test as failed, but the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}

void TestDialog::dragStartsOnlyWhereAllowed_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("drags");
    QTest::newRow("background") << "background" << true;
    QTest::newRow("label") << "label" << true;
    // A line edit allows a drag while the spin box's editor, a QLineEdit too, does not, so the
    // class of the child under the point cannot decide alone.
    QTest::newRow("line edit") << "edit" << true;
    QTest::newRow("push button") << "button" << false;
    QTest::newRow("slider") << "slider" << false;
    QTest::newRow("scroll bar") << "scrollBar" << false;
    QTest::newRow("spin box editor") << "spinEditor" << false;
    QTest::newRow("quick widget") << "quick" << false;
    QTest::newRow("size grip") << "sizeGrip" << false;
    QTest::newRow("item of an extended-selection list") << "listItem" << false;
    // Together with the row above: within one list the answer depends on whether an item lies
    // under the point.
    QTest::newRow("empty area of that list") << "listEmptyArea" << true;
    QTest::newRow("sideways-dragged strip") << "strip" << false;
}

void TestDialog::dragStartsOnlyWhereAllowed()
{
    QFETCH(QString, where);
    QFETCH(bool, drags);
    FormDialog dialog;
    showTopLevel(&dialog);
    // Asks canDragAt() directly without sending events; the tests below cover what real drags do.
    QCOMPARE(dialog.canDragAt(dialog.centreOf(where)), drags);
}

void TestDialog::fingerDragFollowsAtOnceOnBackground()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    const QPoint start = dialog.pos();
    // Kept in global pixels because the dialog moves under the finger. Each event maps it back to
    // local pixels anew: after the first move the dialog stands (3, 2) further on, and a local
    // position worked out earlier would be off by that much.
    const QPoint press = dialog.mapToGlobal(dialog.centreOf("background"));
    // The sequence object is a temporary that sends its event when it is destroyed at the end of
    // the statement, so each statement is one complete touch event.
    QTest::touchEvent(&dialog, m_device).press(0, dialog.mapFromGlobal(press), &dialog);
    QTest::touchEvent(&dialog, m_device).move(0, dialog.mapFromGlobal(press + QPoint(3, 2)), &dialog);
    // Three pixels across and two down already move the dialog: on the background there is no
    // threshold.
    QCOMPARE(dialog.pos(), start + QPoint(3, 2));
    QTest::touchEvent(&dialog, m_device).move(0, dialog.mapFromGlobal(press + QPoint(40, 25)), &dialog);
    // The offset counts from the press and does not add up over the moves: (40, 25), not (43, 27).
    QCOMPARE(dialog.pos(), start + QPoint(40, 25));
    QTest::touchEvent(&dialog, m_device).release(0, dialog.mapFromGlobal(press + QPoint(40, 25)), &dialog);
    QVERIFY(!dialog.isDragging());
    QVERIFY(dialog.isVisible());
}

void TestDialog::fingerDragOverChildNeedsTravel()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    const QPoint start = dialog.pos();
    const QPoint press = dialog.mapToGlobal(dialog.centreOf("label"));
    QTest::touchEvent(&dialog, m_device).press(0, dialog.mapFromGlobal(press), &dialog);
    QTest::touchEvent(&dialog, m_device).move(0, dialog.mapFromGlobal(press + QPoint(4, 4)), &dialog);
    // (4, 4) is 8 pixels when both axes are added but about 5.7 in a straight line. It does not
    // start a drag while (7, 0) below does, so the sum of the axes cannot be the measure.
    QCOMPARE(dialog.pos(), start);
    // Past the threshold the dialog jumps to follow the finger from the press.
    QTest::touchEvent(&dialog, m_device).move(0, dialog.mapFromGlobal(press + QPoint(7, 0)), &dialog);
    QCOMPARE(dialog.pos(), start + QPoint(7, 0));
    QTest::touchEvent(&dialog, m_device).release(0, dialog.mapFromGlobal(press + QPoint(7, 0)), &dialog);
}

void TestDialog::fingerOnButtonNeverDrags()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    QSignalSpy clicked(dialog.button, &QPushButton::clicked);
    const QPoint start = dialog.pos();
    // Local pixels are enough here, since the dialog is expected to stay where it is.
    const QPoint press = dialog.centreOf("button");
    QTest::touchEvent(&dialog, m_device).press(0, press, &dialog);
    QTest::touchEvent(&dialog, m_device).move(0, press + QPoint(0, 60), &dialog);
    QCOMPARE(dialog.pos(), start);
    QTest::touchEvent(&dialog, m_device).release(0, press + QPoint(0, 60), &dialog);
    QCOMPARE(dialog.pos(), start);
    // The finger left the button before it was lifted, so that release must not count as a click.
    QCOMPARE(clicked.count(), 0);

    // A tap reaches the button through the event dispatcher.
    QTest::touchEvent(&dialog, m_device).press(0, press, &dialog);
    // This click also accepts and hides the dialog, so the tap has to be the last step of the
    // test.
    QTest::touchEvent(&dialog, m_device).release(0, press, &dialog);
    QCOMPARE(clicked.count(), 1);
}

void TestDialog::pinchResizesAboutCentre_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("startDistance");
    QTest::addColumn<int>("endDistance");
    QTest::addColumn<QSize>("expected");
    // Both sides scale by end / start distance: 400 * 150 / 100 = 600 and 300 * 150 / 100 = 450.
    QTest::newRow("spread 100 to 150") << QSize(400, 300) << 100 << 150 << QSize(600, 450);
    QTest::newRow("pinch 100 to 50") << QSize(400, 300) << 100 << 50 << QSize(200, 150);
    // 1200 * 1.5 would be 1800 wide. The size then stays as it was; it is not clamped to the
    // limit.
    QTest::newRow("too wide: ignored") << QSize(1200, 300) << 100 << 150 << QSize(1200, 300);
    // 800 * 200 / 100 gives 1600 exactly, so the upper limit itself is already refused.
    QTest::newRow("exactly 1600: ignored") << QSize(800, 300) << 100 << 200 << QSize(800, 300);
    // 400 * 25 / 100 gives a width of 100, and 300 * 25 / 100 a height of 75.
    QTest::newRow("exactly 100: ignored") << QSize(400, 300) << 100 << 25 << QSize(400, 300);
    QTest::newRow("fingers started together: ignored") << QSize(400, 300) << 4 << 150 << QSize(400, 300);
}

void TestDialog::pinchResizesAboutCentre()
{
    QFETCH(QSize, size);
    QFETCH(int, startDistance);
    QFETCH(int, endDistance);
    QFETCH(QSize, expected);

    // A bare Dialog rather than a form: no child lies under the fingers, and no layout minimum
    // keeps it from shrinking to 200 x 150.
    Dialog dialog;
    dialog.resize(size);
    showTopLevel(&dialog);
    const QPoint centre = dialog.geometry().center();
    // Both fingers on the background, around the middle of the panel.
    const QPoint a = dialog.mapToGlobal(QPoint(size.width() / 2 - startDistance / 2, size.height() / 2));
    const QPoint b = a + QPoint(startDistance, 0);
    // The two fingers move by the same amount in opposite directions, so their middle stays put.
    // From 100 to 150 the left one goes 25 to the left and the right one 25 to the right; from 100
    // to 50 the sign turns and both go inwards.
    const QPoint a1 = a - QPoint((endDistance - startDistance) / 2, 0);
    const QPoint b1 = a1 + QPoint(endDistance, 0);
    // Both presses are chained in one statement and so arrive in a single event, as two fingers
    // landing together.
    QTest::touchEvent(&dialog, m_device)
        .press(0, dialog.mapFromGlobal(a), &dialog)
        .press(1, dialog.mapFromGlobal(b), &dialog);
    QTest::touchEvent(&dialog, m_device)
        .move(0, dialog.mapFromGlobal(a1), &dialog)
        .move(1, dialog.mapFromGlobal(b1), &dialog);
    QCOMPARE(dialog.size(), expected);
    // Checked only after a real resize, because QRect::center() rounds down. A window 400 wide at
    // x = 100 has its centre at 299, and 299 - 200 = 99 would miss the unchanged position by one
    // pixel.
    if (expected != size)
        QCOMPARE(dialog.pos(), centre - QPoint(expected.width() / 2, expected.height() / 2));
    QTest::touchEvent(&dialog, m_device)
        .release(0, dialog.mapFromGlobal(a1), &dialog)
        .release(1, dialog.mapFromGlobal(b1), &dialog);
}

void TestDialog::closeNeedsPressAndReleaseInSquare_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<bool>("releaseInSquare");
    QTest::addColumn<bool>("closes");
    QTest::newRow("tap in the square") << "square" << true << true;
    QTest::newRow("press on the background, release elsewhere") << "background" << false << false;
    // A finger on a slider does not move the dialog, so its release can land
    // on the close square: that must not throw the form away.
    QTest::newRow("drag on a slider ending in the square") << "slider" << true << false;
    QTest::newRow("drag on a button ending in the square") << "button" << true << false;
}

void TestDialog::closeNeedsPressAndReleaseInSquare()
{
    QFETCH(QString, pressOn);
    QFETCH(bool, releaseInSquare);
    QFETCH(bool, closes);

    FormDialog dialog;
    showTopLevel(&dialog);
    const QPoint square = dialog.closeButtonRect().center();
    // "square" is no child name, so it must not reach centreOf().
    const QPoint press = pressOn == QLatin1String("square") ? square : dialog.centreOf(pressOn);
    // Positions are global so that a dialog that follows the finger keeps them.
    const QPoint pressGlobal = dialog.mapToGlobal(press);
    // Fixed before the finger moves; (20, 200) is a point of the dialog well away from the close
    // square.
    const QPoint releaseGlobal =
        releaseInSquare ? dialog.mapToGlobal(square) : dialog.mapToGlobal(QPoint(20, 200));
    QTest::touchEvent(&dialog, m_device).press(0, dialog.mapFromGlobal(pressGlobal), &dialog);
    QTest::touchEvent(&dialog, m_device).move(0, dialog.mapFromGlobal(releaseGlobal), &dialog);
    QPoint releaseLocal = dialog.mapFromGlobal(releaseGlobal);
    if (releaseInSquare)
        releaseLocal = square; // the finger is over the square, wherever the dialog went
    QTest::touchEvent(&dialog, m_device).release(0, releaseLocal, &dialog);
    QCOMPARE(!dialog.isVisible(), closes);
    // QDialog::Rejected is 0, the same as the result of a dialog still open. This line therefore
    // rules out accept(), which gives 1, and the visibility check above tells closed from open.
    QCOMPARE(dialog.result(), closes ? int(QDialog::Rejected) : 0);
}

void TestDialog::closeSquareWithMouse()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    const QPoint square = dialog.closeButtonRect().center();
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, square);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, square);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestDialog::closeSquareWhereNothingComposes_data()
{
    // Places of the square, from its centre (the circle's middle).
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("middle") << QPoint(0, 0);
    // In the 38-pixel square that marginsAndSizeGrip() expects, the rounded-down centre has 18
    // pixels before it and 19 after it. An offset of -18 is thus the first row or column and 18
    // the last but one.
    QTest::newRow("outer corner") << QPoint(18, -18);
    QTest::newRow("corner over the panel") << QPoint(-18, 18);
    QTest::newRow("top edge") << QPoint(0, -18);
    QTest::newRow("right edge") << QPoint(18, 0);
    // About 15.6 pixels from the centre on the diagonal, further out than the 13 of the last row.
    QTest::newRow("beside the circle") << QPoint(11, -11);
    QTest::newRow("13 px out") << QPoint(13, 0);
}

void TestDialog::closeSquareWhereNothingComposes()
{
    // A window that nothing composes takes the taps of its shape only, the
    // rest go to the window beneath: the shape holds the whole square that
    // closes the dialog.
    QFETCH(QPoint, offset);
    // Set before the dialog is constructed, so that it is built and shown as an uncomposed window
    // from the start.
    setCompositingOverride(0);
    PlainDialog dialog(nullptr, true);
    showTopLevel(&dialog);
    const QRect square = dialog.closeButtonRect();
    const QPoint tap = square.center() + offset;
    QVERIFY(square.contains(tap));
    // The touches below are injected inside Qt and never ask the window system whether the shape
    // lets them through, so the mask has to be checked separately.
    QVERIFY(dialog.mask().contains(tap));
    QTest::touchEvent(&dialog, m_device).press(0, tap, &dialog);
    QTest::touchEvent(&dialog, m_device).release(0, tap, &dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestDialog::cancelledTouchInSquareDoesNotClose()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    const QPoint square = dialog.closeButtonRect().center();
    QTest::touchEvent(&dialog, m_device).press(0, square, &dialog);
    // The system takes the touch over (a gesture of the desktop).
    QTouchEvent::TouchPoint point(0);
    // Made to look just like a finger lifted inside the square: only the event type, TouchCancel,
    // tells it from the release that closes the dialog.
    point.setState(Qt::TouchPointReleased);
    point.setPos(square);
    point.setScreenPos(dialog.mapToGlobal(square));
    QTouchEvent cancel(QEvent::TouchCancel, m_device, Qt::NoModifier, Qt::TouchPointReleased, {point});
    // QTest's touch sequences have no cancel step, so the event is built by hand and sent to the
    // dialog directly.
    QApplication::sendEvent(&dialog, &cancel);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
}

void TestDialog::mouseDragsByContentsAfterThreshold_data()
{
    QTest::addColumn<QString>("child");
    QTest::newRow("line edit (takes the press)") << "edit";
    QTest::newRow("plain label (passes the press on)") << "label";
    // Rich text makes a label keep the moves to itself.
    QTest::newRow("rich-text label") << "richLabel";
}

void TestDialog::mouseDragsByContentsAfterThreshold()
{
    QFETCH(QString, child);
    FormDialog dialog;
    showTopLevel(&dialog);
    const QPoint start = dialog.pos();
    QWidget *target = dialog.findChild<QWidget *>(child);
    const QPoint globalPress = target->mapToGlobal(target->rect().center());
    // Takes global positions and maps them through the target at the moment of sending, since the
    // target travels along with the dialog. The events go to the child, so the dialog has to
    // notice the drag from there.
    auto sendAt = [&](QEvent::Type type, QPoint global) {
        sendMouse(target, type, target->mapFromGlobal(global), Qt::MouseEventNotSynthesized);
    };
    sendAt(QEvent::MouseButtonPress, globalPress);
    sendAt(QEvent::MouseMove, globalPress + QPoint(5, 0));
    QCOMPARE(dialog.pos(), start);
    sendAt(QEvent::MouseMove, globalPress + QPoint(20, 10));
    // Unlike a finger drag, the distance covered before the drag starts is not made up: movement
    // counts from the earlier move at (5, 0), so 20 - 5 = 15 across and 10 - 0 = 10 down.
    QCOMPARE(dialog.pos(), start + QPoint(15, 10));
    sendAt(QEvent::MouseMove, globalPress + QPoint(30, 10));
    QCOMPARE(dialog.pos(), start + QPoint(25, 10));
    sendAt(QEvent::MouseButtonRelease, globalPress + QPoint(30, 10));
    // sendMouse() still reports the left button as held in this move, so it is the release before
    // it that must have ended the drag.
    sendAt(QEvent::MouseMove, globalPress + QPoint(60, 10));
    QCOMPARE(dialog.pos(), start + QPoint(25, 10));
}

void TestDialog::mouseOnButtonDoesNotDrag()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    QPushButton *button = dialog.button;
    const QPoint start = dialog.pos();
    const QPoint press = button->mapToGlobal(button->rect().center());
    sendMouse(button, QEvent::MouseButtonPress, button->rect().center(), Qt::MouseEventNotSynthesized);
    // 40 pixels is well beyond the distance that starts a drag in
    // mouseDragsByContentsAfterThreshold(). No release follows, as that could click the button and
    // accept the dialog.
    sendMouse(button, QEvent::MouseMove, button->mapFromGlobal(press + QPoint(40, 0)),
              Qt::MouseEventNotSynthesized);
    QCOMPARE(dialog.pos(), start);
}

void TestDialog::mouseEventsOnChildren_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("afterTouch");
    QTest::addColumn<bool>("reachesChild");
    QTest::newRow("real mouse") << int(Qt::MouseEventNotSynthesized) << false << true;
    QTest::newRow("real mouse right after a touch") << int(Qt::MouseEventNotSynthesized) << true << false;
    QTest::newRow("synthesized by Qt from a touch") << int(Qt::MouseEventSynthesizedByQt) << false << false;
    QTest::newRow("synthesized by the system") << int(Qt::MouseEventSynthesizedBySystem) << false << false;
    // Accepted even just after a touch: a tap turned into a click by a dispatcher always comes at
    // such a moment, as at the end of fingerOnButtonNeverDrags().
    QTest::newRow("from an event dispatcher") << int(Qt::MouseEventSynthesizedByApplication) << true << true;
}

void TestDialog::mouseEventsOnChildren()
{
    QFETCH(int, source);
    QFETCH(bool, afterTouch);
    QFETCH(bool, reachesChild);
    FormDialog dialog;
    showTopLevel(&dialog);
    if (afterTouch) {
        // Notes a touch without sending one, so the dialog's own touch handling stays out of the
        // test. The clock then stops one millisecond short of touchEchoMs, still inside the span
        // in which a mouse press counts as an echo.
        noteTouchNow();
        m_clock->advance(touchEchoMs - 1);
    }
    sendMouse(dialog.counter, QEvent::MouseButtonPress, QPoint(5, 5),
              static_cast<Qt::MouseEventSource>(source));
    QCOMPARE(dialog.counter->presses, reachesChild ? 1 : 0);
}

void TestDialog::slideIn_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("slides");
    QTest::newRow("inside a parent") << "parent" << true;
    QTest::newRow("while suppressed") << "suppressed" << false;
    QTest::newRow("inside a sliding dialog") << "slidingParent" << false;
    QTest::newRow("without a parent") << "none" << false;
}

void TestDialog::slideIn()
{
    QFETCH(QString, setting);
    QFETCH(bool, slides);

    QWidget window;
    window.resize(800, 600);
    showTopLevel(&window);
    // Declared between the window and the inner dialog, so that destruction runs from child to
    // parent. A parent destroyed first would delete a child that its unique_ptr also owns.
    std::unique_ptr<Dialog> outer;
    QWidget *parent = &window;
    if (setting == QLatin1String("slidingParent")) {
        outer = std::make_unique<Dialog>(&window);
        outer->setGeometry(50, 50, 600, 500);
        outer->show();
        // Confirms the precondition of this row. The event loop does not run before the inner
        // dialog is shown, so the outer one is still on its way then.
        QVERIFY(outer->isSliding());
        parent = outer.get();
    }
    if (setting == QLatin1String("suppressed"))
        setDialogSlideSuppressed(true);
    std::unique_ptr<Dialog> dialog = std::make_unique<Dialog>(setting == QLatin1String("none") ? nullptr : parent);
    dialog->setGeometry(100, 120, 300, 200);
    dialog->show();
    if (!slides) {
        QVERIFY(!dialog->isSliding());
        // The place of a top-level window is up to the window manager, so only child dialogs have
        // their geometry checked.
        if (setting != QLatin1String("none"))
            QCOMPARE(dialog->geometry(), QRect(100, 120, 300, 200));
        return;
    }
    QVERIFY(dialog->isSliding());
    // The slide starts just below the parent's visible area, at y = 600 here, and ends at the y =
    // 120 set before show().
    QCOMPARE(dialog->y(), parent->height());
    // Runs the event loop until the slide is over; the limit only bounds a hang and says nothing
    // about how long a slide takes.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSliding(), HangLimit::kMs);
    QCOMPARE(dialog->geometry(), QRect(100, 120, 300, 200));
}

void TestDialog::returnPressesHiddenDefault()
{
    FormDialog dialog;
    showTopLevel(&dialog);
    QSignalSpy clicked(dialog.button, &QPushButton::clicked);
    dialog.activateWindow();
    dialog.edit->setFocus();
    // Push buttons in a QDialog are auto-default, so without another default button Return in the
    // line edit could press OK and accept the form.
    QTest::keyClick(dialog.edit, Qt::Key_Return);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);

    QPushButton *hiddenDefault = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->isDefault())
            hiddenDefault = button;
    }
    QVERIFY(hiddenDefault);
    // isHidden() is about the button itself being hidden, not merely about an ancestor that is not
    // shown.
    QVERIFY(hiddenDefault->isHidden());
}

void TestDialog::marginsAndSizeGrip()
{
    // Given a form whose layout had margins of 30, 20, 20, 20
    FormDialog dialog;
    const QMargins margins = dialog.layout()->contentsMargins();
    // QMargins takes left, top, right, bottom: the top grows by 23 and the right by 26, the strips
    // that shapeWhereNothingComposes() expects beside the panel.
    QCOMPARE(margins, QMargins(30, 20 + 23, 20 + 26, 20));
    showTopLevel(&dialog);
    QVERIFY(dialog.grip());
    // Its size grip keeps clear of the close button's column (x truncated).
    QCOMPARE(dialog.grip()->geometry(), QRect(int(dialog.width() - 1 - 32 - 26.5), dialog.height() - 1 - 32, 32, 32));
    dialog.resize(500, 640);
    // 500 - 1 - 32 - 26.5 = 440.5 is cut to 440, and the top edge is 640 - 33 = 607.
    QCOMPARE(dialog.grip()->geometry(), QRect(int(500 - 1 - 32 - 26.5), 640 - 1 - 32, 32, 32));

    // A dialog without a layout is left alone and its close square ends one
    // pixel short of its right edge.
    Dialog bare;
    bare.resize(300, 200);
    // The square covers columns 261 to 298 of 0 to 299.
    QCOMPARE(bare.closeButtonRect(), QRect(299 - 38, 0, 38, 38));
}

void TestDialog::centerOnParentPlacesWidget()
{
    QWidget window;
    window.setGeometry(200, 100, 800, 600);
    showTopLevel(&window);
    // showTopLevel() has moved the window to (100, 80), so its place is set again.
    window.move(200, 100);
    Dialog inside(&window);
    inside.resize(301, 201);
    centerOnParent(&inside, &window);
    // The centre of an 800 x 600 rectangle rounds down to (399, 299); half of 301 x 201 in whole
    // numbers is (150, 100), which gives (249, 199).
    QCOMPARE(inside.pos(), QPoint(399 - 150, 299 - 100));

    Dialog topLevel(nullptr);
    topLevel.resize(300, 200);
    centerOnParent(&topLevel, &window);
    // The same offset, but a dialog without a parent is placed in screen coordinates.
    QCOMPARE(topLevel.pos(), window.mapToGlobal(QPoint(399 - 150, 299 - 100)));

    // Without a parent and without a main window nothing moves.
    topLevel.move(5, 6);
    centerOnParent(&topLevel);
    QCOMPARE(topLevel.pos(), QPoint(5, 6));
}

void TestDialog::shapeWhereNothingComposes_data()
{
    QTest::addColumn<bool>("topLevel");
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("composed");
    QTest::addColumn<bool>("shaped");
    // Only a top-level window that nothing composes is shaped; the close button changes the form
    // of the shape, not whether there is one.
    QTest::newRow("window, nothing composes") << true << true << false << true;
    QTest::newRow("window without close button, nothing composes") << true << false << false << true;
    QTest::newRow("window, composed") << true << true << true << false;
    // (inside its parent's window the parent shows beside the panel)
    QTest::newRow("sub-window, nothing composes") << false << true << false << false;
}

void TestDialog::shapeWhereNothingComposes()
{
    QFETCH(bool, topLevel);
    QFETCH(bool, closeButton);
    QFETCH(bool, composed);
    QFETCH(bool, shaped);
    setCompositingOverride(composed ? 1 : 0);
    QWidget window;
    window.resize(600, 400);
    // A child dialog is exposed only if its parent window is shown; in the top-level rows that
    // window stays unused and hidden.
    if (!topLevel)
        showTopLevel(&window);
    PlainDialog dialog(topLevel ? nullptr : &window, closeButton);
    dialog.move(20, 20);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // What the dialog paints where its panel is: opaque where the window is
    // shaped, the panel's 85 % where it is composed.
    const QImage painted = dialog.grab().toImage();
    const QPoint middle = dialog.rect().center() + QPoint(0, 10);
    if (!shaped) {
        QVERIFY(dialog.mask().isEmpty());
        // 85 % of 255 is 216.75, so about 217, with 2 either way for rounding while painting.
        if (topLevel)
            QVERIFY(qAbs(painted.pixelColor(middle).alpha() - 217) <= 2);
        return;
    }
    const QRegion shape = dialog.mask();
    QCOMPARE(shape, dialog.uncomposedShape());
    QCOMPARE(painted.pixelColor(middle).alpha(), 255);
    // With the close button the panel gives up 23 rows at the top and 26 columns at the right, and
    // covers columns 0 to 273 and rows 23 to 199.
    const QRect panel = closeButton ? QRect(0, 23, 300 - 26, 200 - 23) : QRect(0, 0, 300, 200);
    // Every pixel of the panel up to its rounded corners, nothing beside it.
    QVERIFY(shape.contains(middle));
    QVERIFY(shape.contains(QPoint(panel.left(), panel.center().y())));
    // QRect::right() is the last column inside, 273. Together with the check of right() + 1
    // further down this pins the edge to the pixel.
    QVERIFY(shape.contains(QPoint(panel.right(), panel.center().y())));
    QVERIFY(shape.contains(QPoint(panel.center().x(), panel.top())));
    QVERIFY(shape.contains(QPoint(panel.center().x(), panel.bottom())));
    QVERIFY(!shape.contains(panel.bottomLeft()));
    // On the diagonal one pixel in is still cut off and four pixels in, below, belongs to the
    // shape, which bounds the rounding without fixing its exact outline.
    QVERIFY(!shape.contains(panel.bottomLeft() + QPoint(1, -1)));
    QVERIFY(!shape.contains(panel.topLeft()));
    QVERIFY(shape.contains(panel.bottomLeft() + QPoint(4, -4)));
    if (closeButton) {
        // The margin above and beside the panel is no part of the window, but
        // for the close button's square (opaque too).
        QVERIFY(!shape.contains(QPoint(150, 4)));
        // Column 297 is right of the panel and row 120 far below the close square, so neither part
        // may cover this point.
        QVERIFY(!shape.contains(QPoint(297, 120)));
        QVERIFY(!shape.contains(QPoint(panel.right() + 1, panel.center().y())));
        const QPoint button = dialog.closeButtonRect().center();
        QCOMPARE(shape.intersected(dialog.closeButtonRect()), QRegion(dialog.closeButtonRect()));
        // (inside the circle, above its cross)
        QCOMPARE(painted.pixelColor(button + QPoint(0, -7)), QColor(Qt::white));
    }
}

void TestDialog::shapeFollowsCompositorAndSize()
{
    setCompositingOverride(0);
    PlainDialog dialog(nullptr, true);
    showTopLevel(&dialog);
    QVERIFY(!dialog.mask().isEmpty());
    // A compositor starts: the window is whole again and translucent.
    setCompositingOverride(1);
    // Checked without running the event loop: a dialog already on screen has to react within
    // setCompositingOverride() itself.
    QVERIFY(dialog.mask().isEmpty());
    QVERIFY(dialog.grab().toImage().pixelColor(150, 120).alpha() < 255);
    // ... and stops.
    setCompositingOverride(0);
    QCOMPARE(dialog.mask(), dialog.uncomposedShape());
    // The shape follows the size, whoever resizes the dialog.
    dialog.resize(420, 330);
    QCOMPARE(dialog.mask(), dialog.uncomposedShape());
    // Row 328 exists only at the new height of 330, so a shape left over from 300 x 200 would fail
    // here.
    QVERIFY(dialog.mask().contains(QPoint(200, 328)));
    // The panel now ends at column 393, as 420 - 26 = 394 columns, and row 200 is below the close
    // square.
    QVERIFY(!dialog.mask().contains(QPoint(417, 200)));
}

QTEST_MAIN(TestDialog)
#include "TestDialog.moc"
