// The command bar's popups lie above the instruments while they are open: a
// stopwatch placed, opened or raised over a popup hides none of it and takes
// none of its taps, in a lesson window of its own and in split screen, and
// the buttons of a shape shown full screen do the same. The bar itself stays
// under the instruments, and a popup still slides out from under the bar.

#include "mainwindow/MainWindow.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/FramedShape.h"
#include "document/Page.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/LessonWindowServices.h"
#include "ui/TouchTimestamp.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

/// A framed shape with two context buttons that may go full screen.
class FullScreenShape : public FramedShape
{
public:
    explicit FullScreenShape(QObject *parent)
        : FramedShape(parent)
    {
    }
    ShapePtr clone(bool) override { return std::make_shared<FullScreenShape>(parent()); }
    QString typeName() const override { return QStringLiteral("fullScreenShape"); }
    bool canGoFullScreen() const override { return true; }
    QList<CommandBarButton *> contextButtons() override
    {
        return {new CommandBarButton(QStringLiteral("ctFullscreen"), nullptr),
                new CommandBarButton(QStringLiteral("btnLink"), nullptr)};
    }
};

/// Remembers the widget that the next mouse press reaches.
class PressWitness : public QObject
{
public:
    PressWitness() { qApp->installEventFilter(this); }
    ~PressWitness() override { qApp->removeEventFilter(this); }
    QPointer<QWidget> pressed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !pressed && watched->isWidgetType())
            pressed = static_cast<QWidget *>(watched);
        return false;
    }
};

/// The lesson window's rectangle of `widget`.
QRect inWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

/// Waits until the instrument that `window` opened has slid in to its place
/// in the middle of the window.
bool slidIn(const QWidget *instrument, const QWidget *window)
{
    const QPoint centre = window->rect().center();
    const QPoint place(centre.x() - instrument->width() / 2, centre.y() - instrument->height() / 2);
    return QTest::qWaitFor([&] { return instrument->pos() == place; });
}

bool within(const QWidget *hit, const QWidget *widget)
{
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

/// Where the popup of `button` ends its slide, in the coordinates of the
/// widget that holds the bar: beside the button on the side away from the
/// edge, moved left when it would stick out on the right.
QRect slideTarget(const CommandBarButton *button, const CommandBarPopup *popup, int edge)
{
    const QWidget *host = button->parentWidget()->parentWidget();
    const QPoint origin = button->mapTo(host, QPoint(0, 0));
    QPoint target;
    switch (edge) {
    case 0:
        target = QPoint(origin.x() + button->width(), origin.y());
        break;
    case 1:
        target = QPoint(origin.x(), origin.y() + button->height());
        break;
    case 2:
        target = QPoint(origin.x() - popup->width(), origin.y());
        break;
    default:
        target = QPoint(origin.x(), origin.y() - popup->height());
        break;
    }
    QRect rect(target, popup->size());
    if (rect.right() > host->width())
        rect.translate(host->width() - rect.right(), 0);
    return rect;
}

} // namespace

class TestPopupsOverInstruments : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;

    /// A press and a hold's release at `point` of `window`, as the window
    /// system delivers them (a hold runs no command); the widget it reached.
    QWidget *pressAt(QWidget *window, QPoint point)
    {
        PressWitness witness;
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        m_clock->advance(CommandBarButton::longPressTime + 100);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        return witness.pressed;
    }

    /// Every part of `popup` that `instrument` overlaps shows the popup and
    /// takes its taps; `top` is the top-level window that receives input.
    void checkPopupOver(QWidget *top, CommandBarPopup *popup, QWidget *instrument, const QString &what)
    {
        const QRect panel(popup->mapTo(top, popup->panelRect().topLeft()), popup->panelRect().size());
        // (A popup at the end of a bar at the left or right may reach past
        // the window's bottom.)
        const QRect over = panel & inWindow(instrument, top) & top->rect();
        QVERIFY2(!over.isEmpty(), qPrintable(what + QStringLiteral(": the stopwatch does not overlap the popup")));
        QList<QPoint> places{over.center(), over.topLeft() + QPoint(2, 2), over.bottomRight() - QPoint(2, 2)};
        for (CommandBarButton *button : popup->buttons()) {
            const QRect r = button ? inWindow(button, top) : QRect();
            if (over.contains(r.center()))
                places.append(r.center());
        }
        for (const QPoint &place : qAsConst(places)) {
            QWidget *hit = top->childAt(place);
            QVERIFY2(within(hit, popup), qPrintable(QStringLiteral("%1: (%2, %3) shows %4")
                                                        .arg(what).arg(place.x()).arg(place.y()).arg(nameOf(hit))));
        }
        // A press there, as the window system brings it, reaches the popup.
        const QPoint tap = places.last();
        QWidget *reached = pressAt(top, tap);
        QVERIFY2(within(reached, popup), qPrintable(QStringLiteral("%1: a press at (%2, %3) reached %4")
                                                        .arg(what).arg(tap.x()).arg(tap.y()).arg(nameOf(reached))));
    }

    /// Opens the popup of `button` and waits until its slide has ended
    /// where it always ends (`edge` is the bar's).
    CommandBarPopup *openPopup(CommandBarButton *button, int edge)
    {
        if (!button->showPopup())
            return nullptr;
        CommandBarPopup *popup = button->popup();
        const QWidget *holder = button->parentWidget()->parentWidget();
        const QRect target = slideTarget(button, popup, edge);
        if (!QTest::qWaitFor([&] {
                return QRect(holder->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->size()) == target;
            })) {
            return nullptr;
        }
        return popup;
    }

    static QList<CommandBarButton *> popupOwners(CommandBar *bar)
    {
        QList<CommandBarButton *> owners;
        for (CommandBarButton *button : bar->categoryButtons()) {
            if (button->hasPopup())
                owners.append(button);
        }
        owners.append(bar->homeButton());
        return owners;
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        lastTouchTimestamp = 0;
        LessonWindowServices::instance().useSplash = [] { return false; };
    }

    void cleanup()
    {
        m_clock.reset();
        LessonWindowServices::instance().reset();
        MainWindow::current = nullptr;
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
    }

    void barPopupsLieOverInstruments_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QString>("stopwatch");
        QTest::addColumn<bool>("splitScreen");
        // The popups looked at; none: every popup of the bar.
        QTest::addColumn<QStringList>("popups");
        const QStringList some{QStringLiteral("draw"), QStringLiteral("screen"), QStringLiteral("tool"),
                               QStringLiteral("home")};
        QTest::newRow("bottom, there first") << 3 << "first" << false << QStringList();
        QTest::newRow("bottom, opened meanwhile") << 3 << "opened" << false << some;
        QTest::newRow("bottom, raised meanwhile") << 3 << "raised" << false << some;
        QTest::newRow("left, there first") << 0 << "first" << false << QStringList();
        QTest::newRow("top, opened meanwhile") << 1 << "opened" << false << some;
        QTest::newRow("right, raised meanwhile") << 2 << "raised" << false << some;
        QTest::newRow("split screen, there first") << 3 << "first" << true << QStringList();
        QTest::newRow("split screen, opened meanwhile") << 3 << "opened" << true << some;
    }

    // Every popup of the bar (the categories' and the home button's), with
    // a stopwatch over it: the popup shows there and takes the taps, and it
    // opened where it always did.
    void barPopupsLieOverInstruments()
    {
        QFETCH(int, edge);
        QFETCH(QString, stopwatch);
        QFETCH(bool, splitScreen);
        QFETCH(QStringList, popups);
        CommandBar::setCurrentEdge(edge);
        setCommandBarEdge(edge);

        // Split screen: two lessons side by side in a container, the right one active.
        QWidget container;
        auto *left = splitScreen ? new MainWindow : nullptr;
        auto *window = new MainWindow;
        QWidget *top = window;
        if (splitScreen) {
            container.resize(1920, 1080);
            left->joinSplitScreen(&container);
            window->joinSplitScreen(&container);
            left->setGeometry(0, 0, 960, 1080);
            window->setGeometry(960, 0, 960, 1080);
            left->hideCommandBar();
            container.show();
            left->show();
            window->show();
            window->showCommandBar();
            top = &container;
        } else {
            window->resize(1920, 1080);
            window->show();
        }
        const std::unique_ptr<QWidget> owned(splitScreen ? nullptr : window);
        QVERIFY(QTest::qWaitForWindowExposed(top));
        CommandBar *bar = window->commandBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->edge(), edge);

        if (stopwatch != QLatin1String("opened")) {
            window->showDigitalStopwatch();
            QWidget *instrument = window->openInstrument(QStringLiteral("stopwatch"));
            QVERIFY(instrument && slidIn(instrument, window));
        }
        int looked = 0;
        for (CommandBarButton *button : popupOwners(bar)) {
            const QString what = QStringLiteral("popup of \"%1\"").arg(button->name());
            // In split screen the bar reaches past its lesson's part of the screen.
            if (!inWindow(window, top).contains(inWindow(button, top))
                || (!popups.isEmpty() && !popups.contains(button->name())))
                continue;
            ++looked;
            CommandBarPopup *popup = openPopup(button, edge);
            QVERIFY2(popup, qPrintable(what + QStringLiteral(" did not open where it always does")));

            if (stopwatch == QLatin1String("opened"))
                window->showDigitalStopwatch();
            QWidget *instrument = window->openInstrument(QStringLiteral("stopwatch"));
            QVERIFY(instrument && instrument->isVisible());
            if (stopwatch == QLatin1String("opened"))
                QVERIFY(slidIn(instrument, window));
            // Over the popup's upper left quarter, reaching past it.
            const QRect panel = popup->panelRect();
            const QPoint centre = popup->mapTo(instrument->parentWidget(), panel.topLeft())
                + QPoint(panel.width() / 4, panel.height() / 4);
            instrument->move(centre - QPoint(instrument->width() / 2, instrument->height() / 2));
            if (stopwatch == QLatin1String("raised"))
                instrument->raise();
            checkPopupOver(top, popup, instrument, what);
            if (QTest::currentTestFailed())
                return;
            if (stopwatch == QLatin1String("opened"))
                window->showDigitalStopwatch(); // closes it again
            button->hidePopup();
        }

        QVERIFY(looked > 0);

        // The bar itself stays under the stopwatch.
        QWidget *instrument = window->openInstrument(QStringLiteral("stopwatch"));
        if (!instrument) {
            window->showDigitalStopwatch();
            instrument = window->openInstrument(QStringLiteral("stopwatch"));
            QVERIFY(instrument && slidIn(instrument, window));
        }
        QVERIFY(instrument);
        const QPoint barCentre = bar->mapTo(instrument->parentWidget(), bar->rect().center());
        instrument->move(barCentre - QPoint(instrument->width() / 2, instrument->height() / 2));
        const QPoint onBar = bar->mapTo(top, bar->rect().center());
        QVERIFY2(within(top->childAt(onBar), instrument), qPrintable(nameOf(top->childAt(onBar))));
        if (splitScreen) {
            delete window;
            delete left;
        }
    }

    // A popup on its way out from under the bar shows nothing over the bar
    // and takes none of its taps, wherever it lies in the window.
    void popupSlidesFromUnderTheBar()
    {
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
        MainWindow window;
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showDigitalStopwatch();
        CommandBar *bar = window.commandBar();
        CommandBarButton *tool = nullptr;
        for (CommandBarButton *button : bar->categoryButtons())
            tool = button->name() == QLatin1String("tool") ? button : tool;
        QVERIFY(tool);
        const QRect barRect = inWindow(bar, &window);
        const QImage before = window.grab(barRect).toImage();

        CommandBarPopup *popup = openPopup(tool, 3);
        QVERIFY(popup);
        // Half way out, as the slide has it.
        popup->move(popup->pos() + QPoint(0, popup->height() / 2));
        const QRect shared = inWindow(popup, &window) & barRect;
        QVERIFY(!shared.isEmpty());
        for (const QPoint &place : {shared.center(), shared.topLeft(), shared.bottomRight()}) {
            QWidget *hit = window.childAt(place);
            QVERIFY2(within(hit, bar), qPrintable(nameOf(hit)));
        }
        QCOMPARE(window.grab(barRect).toImage(), before);
        // The part above the bar still shows.
        const QPoint above(shared.center().x(), barRect.top() - 5);
        QVERIFY2(within(window.childAt(above), popup), qPrintable(nameOf(window.childAt(above))));
    }

    // The buttons of a shape shown full screen lie above a stopwatch opened
    // or raised over them.
    void fullScreenButtonsLieOverInstruments_data()
    {
        QTest::addColumn<bool>("raised");
        QTest::newRow("opened over them") << false;
        QTest::newRow("raised over them") << true;
    }

    void fullScreenButtonsLieOverInstruments()
    {
        QFETCH(bool, raised);
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
        MainWindow window;
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (raised)
            window.showDigitalStopwatch();
        auto shape = std::make_shared<FullScreenShape>(window.canvas());
        shape->setCenter(QPointF(500, 400));
        shape->setSize(QSizeF(300, 200));
        window.canvas()->page()->addShape(shape);
        shape->toggleFullScreen();
        CommandBarPopup *popup = window.fullScreenPopup();
        QVERIFY(popup && popup->isVisible());
        if (!raised)
            window.showDigitalStopwatch();
        QWidget *instrument = window.openInstrument(QStringLiteral("stopwatch"));
        QVERIFY(instrument && slidIn(instrument, &window));
        const QPoint centre = popup->mapTo(&window, popup->panelRect().center());
        instrument->move(centre - QPoint(instrument->width() / 2, instrument->height() / 2));
        if (raised)
            instrument->raise();
        checkPopupOver(&window, popup, instrument, QStringLiteral("full-screen popup"));
    }
};

QTEST_MAIN(TestPopupsOverInstruments)
#include "TestPopupsOverInstruments.moc"
