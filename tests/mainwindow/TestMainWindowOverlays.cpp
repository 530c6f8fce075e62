// The lesson window's curtain, spotlight and ruler: which page lists them,
// when they show, what their commands and close signals do, and how they come
// back from a saved lesson.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "instruments/CurtainOverlay.h"
#include "instruments/RulerOverlay.h"
#include "instruments/SpotlightOverlay.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// A shown lesson window of `pages` pages whose questions are answered here.
struct Window
{
    // The services object is shared by the whole process, so the answers are put in place before
    // the window is built, and the destructor resets them.
    explicit Window(int pages, QSize size = QSize(1280, 800))
    {
        LessonWindowServices &services = LessonWindowServices::instance();
        // The lambda holds a pointer to this struct, so it must not be called once the struct is
        // gone. Only the title is kept.
        services.showMessage = [this](const QString &title, const QString &, QWidget *) { messages << title; };
        services.askToSave = [] { return 1; };
        services.screenSize = [size](const QWidget *) { return size; };
        services.useSplash = [] { return false; };
        window = new MainWindow;
        window->resize(size);
        window->show();
        lesson = window->document();
        // Pages are only ever added. A document that already has the wanted number is left as it
        // is.
        while (lesson->pageCount() < pages)
            lesson->appendNewPage();
        // Appending may leave another page shown, so tests start from a known one: index 0.
        window->changePage(0);
    }
    ~Window()
    {
        // A test may have closed the window so that it destroyed itself. The guarded pointer is
        // then null and this delete does nothing. The window goes before the services do, while
        // the replaced answers still stand.
        delete window;
        LessonWindowServices::instance().reset();
        // The factory is global too. Emptying it keeps one test's window from leaving its maker
        // behind for the next.
        instrumentFactory() = {};
    }

    // Goes by the page's own list, not by the window's children, so an overlay taken off its page
    // is not found even while the object still lives. The order of the list is kept: with two
    // curtains, at(1) is the one further back in it.
    template<typename T>
    QList<T *> listed(int page) const
    {
        QList<T *> found;
        for (Instrument *instrument : lesson->pageAt(page)->instruments()) {
            if (auto *overlay = dynamic_cast<T *>(instrument))
                found << overlay;
        }
        return found;
    }
    // Sums over all pages, because a ruler stays listed on the page it was opened on while other
    // pages are shown.
    int rulersListed() const
    {
        int count = 0;
        for (int i = 0; i < lesson->pageCount(); ++i)
            count += listed<RulerOverlay>(i).size();
        return count;
    }

    // Turns null when the window is destroyed, which the close test relies on.
    QPointer<MainWindow> window;
    // Fetched once in the constructor and not guarded like the window. The tests go on using it
    // after loadLesson, so loading has to fill this same document.
    Document *lesson = nullptr;
    QStringList messages;
};

} // namespace

// Each test builds its own Window, so no lesson carries over from one to the next. Several tests
// emit the overlays' signals by hand in place of the gestures that would send them.
class TestMainWindowOverlays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
        // Set once for the whole run and not turned back, unlike the per-window services.
        setDialogSlideSuppressed(true);
    }
    void overlaysAreMadeByTypeOverTheWholeWindow();
    void curtainAndSpotlightShowOnlyOnTheirPage();
    void closedOverlaysLeaveTheirPage();
    void closeSquareClosesTheLesson();
    void rulerCommandToggles();
    void reopenedRulerIsTheOpenRuler_data();
    void reopenedRulerIsTheOpenRuler();
    void overlaysRoundTripWithTheirPage();
    void toolButtonsOpenCurtainAndSpotlight();
};

void TestMainWindowOverlays::overlaysAreMadeByTypeOverTheWholeWindow()
{
    Window w(1);
    for (const char *type : {"curtain", "spotlight", "ruler"}) {
        // The overlay is also a child of the window. The unique_ptr deletes it at the end of each
        // round, which takes it out of the window's children, so the window does not delete it a
        // second time.
        std::unique_ptr<Instrument> made(w.window->createInstrument(QString::fromLatin1(type)));
        QVERIFY(made);
        QCOMPARE(made->typeName(), QString::fromLatin1(type));
        // qstrcmp gives 0 for equal strings, so curtain and spotlight are expected to be page
        // bound and the ruler is not.
        QCOMPARE(made->isPageBound(), qstrcmp(type, "ruler") != 0);
        auto *widget = dynamic_cast<QWidget *>(made.get());
        QCOMPARE(widget->parentWidget(), w.window.data());
        QCOMPARE(widget->geometry(), w.window->rect());
        QVERIFY(!widget->isVisible());
        // The Instrument part may lie at another address than the widget. Comparing untyped
        // pointers shows that the meta-object lookup returns exactly that part, as a qobject_cast
        // to the interface needs.
        QCOMPARE(widget->qt_metacast("Instrument"), static_cast<void *>(made.get()));
        // The window grows: the overlay follows.
        w.window->resize(1600, 900);
        QCOMPARE(widget->geometry(), QRect(0, 0, 1600, 900));
        // Without going back to the first size, the next type's resize to 1600 by 900 would change
        // nothing and its following would go untested.
        w.window->resize(1280, 800);
    }
    // Type names are matched by case, and an unknown one gives null.
    QVERIFY(!w.window->createInstrument(QStringLiteral("Curtain")));
}

void TestMainWindowOverlays::curtainAndSpotlightShowOnlyOnTheirPage()
{
    Window w(3);
    w.window->changePage(1);
    w.window->showCurtain();
    w.window->showSpotlight();
    QPointer<CurtainOverlay> curtain = w.window->openCurtain();
    QPointer<SpotlightOverlay> spotlight = w.window->openSpotlight();
    QVERIFY(curtain && spotlight);
    QVERIFY(w.window->canvas()->isModified());
    QCOMPARE(w.listed<CurtainOverlay>(1), QList<CurtainOverlay *>{curtain});
    QCOMPARE(w.listed<SpotlightOverlay>(1), QList<SpotlightOverlay *>{spotlight});
    QVERIFY(w.listed<CurtainOverlay>(0).isEmpty());
    QVERIFY(curtain->isVisible());
    QVERIFY(spotlight->isVisible());

    // Leaving the page hides the overlays but keeps the objects, and the window reports none as
    // open, since it answers for the shown page.
    w.window->changePage(2);
    QVERIFY(!curtain->isVisible());
    QVERIFY(!spotlight->isVisible());
    QVERIFY(!w.window->openCurtain());
    QVERIFY(!w.window->openSpotlight());
    w.window->changePage(0);
    QVERIFY(!curtain->isVisible());
    w.window->changePage(1);
    QVERIFY(curtain->isVisible());
    QVERIFY(spotlight->isVisible());
    // The same objects come back, not new ones built on return.
    QCOMPARE(w.window->openCurtain(), curtain.data());
    QCOMPARE(w.window->openSpotlight(), spotlight.data());
}

void TestMainWindowOverlays::closedOverlaysLeaveTheirPage()
{
    Window w(2);
    w.window->showCurtain();
    w.window->showCurtain(); // a second curtain over the first
    // The list keeps the order of opening, so index 0 is the older curtain, while openCurtain
    // gives the newer.
    QPointer<CurtainOverlay> first = w.listed<CurtainOverlay>(0).at(0);
    QPointer<CurtainOverlay> second = w.window->openCurtain();
    QCOMPARE(w.listed<CurtainOverlay>(0).size(), 2);

    // The first one closes itself: it leaves, the open one stays, and the
    // lesson is changed.
    w.window->canvas()->setModified(false);
    emit first->closed();
    // Deletion is put off to the event loop, which does not run here. Without this call the
    // guarded pointer below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(w.window->canvas()->isModified());
    QCOMPARE(w.listed<CurtainOverlay>(0), QList<CurtainOverlay *>{second});
    QCOMPARE(w.window->openCurtain(), second.data());

    w.window->showSpotlight();
    QPointer<SpotlightOverlay> spotlight = w.window->openSpotlight();
    // Opening the spotlight marks the lesson changed. Clearing the mark makes the check below
    // speak for the closing alone.
    w.window->canvas()->setModified(false);
    emit spotlight->closed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!spotlight);
    QVERIFY(w.window->canvas()->isModified());
    QVERIFY(!w.window->openSpotlight());
    QVERIFY(w.listed<SpotlightOverlay>(0).isEmpty());
}

void TestMainWindowOverlays::closeSquareClosesTheLesson()
{
    // A fresh window for each round, since the round ends with it closed.
    for (bool curtain : {true, false}) {
        Window w(1);
        if (curtain)
            w.window->showCurtain();
        else
            w.window->showSpotlight();
        w.window->canvas()->setModified(false);
        if (curtain)
            emit w.window->openCurtain()->requestClose();
        else
            emit w.window->openSpotlight()->requestClose();
        // Closed from the event loop, not inside the overlay's handler.
        QVERIFY(w.window);
        // Runs the event loop until the window is hidden or destroyed. The null test has to come
        // first, as a destroyed window cannot be asked whether it is visible.
        QTRY_VERIFY(!w.window || !w.window->isVisible());
    }
}

void TestMainWindowOverlays::rulerCommandToggles()
{
    Window w(2);
    w.window->showRuler();
    QPointer<RulerOverlay> ruler = w.window->openRuler();
    QVERIFY(ruler);
    QVERIFY(ruler->isVisible());
    QCOMPARE(w.listed<RulerOverlay>(0), QList<RulerOverlay *>{ruler});
    // Not hidden on another page, and still the one the command closes.
    w.window->changePage(1);
    QVERIFY(ruler->isVisible());
    QCOMPARE(w.window->openRuler(), ruler.data());
    // The command toggles: with a ruler open it closes that one, here from page 1 although the
    // ruler is listed on page 0. The pointer is checked with no event loop in between, so the
    // ruler must be deleted at once.
    w.window->showRuler();
    QVERIFY(!ruler);
    QVERIFY(!w.window->openRuler());
    QCOMPARE(w.rulersListed(), 0);
}

void TestMainWindowOverlays::reopenedRulerIsTheOpenRuler_data()
{
    // The page the first ruler is opened on. currentPage is the page shown when the lesson is
    // saved, and so the one it should open on.
    QTest::addColumn<int>("rulerPage");
    QTest::addColumn<int>("currentPage");
    QTest::addColumn<int>("rulers"); // listed in the file
    QTest::newRow("on the page the lesson opens on") << 1 << 1 << 1;
    QTest::newRow("on another page") << 0 << 2 << 1;
    // Rulers on pages 0 and 1, opening on page 1: the one on page 1 is expected to stay and the
    // other to go.
    QTest::newRow("two rulers of an older lesson") << 0 << 1 << 2;
}

void TestMainWindowOverlays::reopenedRulerIsTheOpenRuler()
{
    QFETCH(int, rulerPage);
    QFETCH(int, currentPage);
    QFETCH(int, rulers);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ruler.klp"));
    {
        // The block ends this window before the next is made. Two at once would share the
        // services, and the first to go would reset them for the other.
        Window w(3);
        w.window->changePage(rulerPage);
        w.window->showRuler();
        w.window->openRuler()->setAngle(33);
        w.window->changePage(currentPage);
        if (rulers == 2) {
            // As the ruler command of a reopened lesson used to leave it: a
            // second ruler on the shown page.
            RulerOverlay *second = w.window->createRuler();
            // Put straight into the page's list, because showRuler would close the first ruler
            // instead of adding a second.
            w.lesson->pageAt(currentPage)->instruments().append(second);
        }
        // Tells the document itself which page is current, so that the saved file carries it.
        w.lesson->setCurrentPage(currentPage);
        QString error;
        QVERIFY2(w.lesson->save(path, QPixmap(), &error), qPrintable(error));
    }

    // Larger than the window that saved the lesson, so the geometry check shows the ruler fitted
    // to the new window.
    Window w(1, QSize(1920, 1080));
    QVERIFY(w.window->loadLesson(path, nullptr, true));
    QCOMPARE(w.lesson->indexOf(w.window->canvas()->page()), currentPage);
    QPointer<RulerOverlay> ruler = w.window->openRuler();
    QVERIFY(ruler);
    QVERIFY(ruler->isVisible());
    QCOMPARE(ruler->geometry(), w.window->rect());
    QCOMPARE(w.rulersListed(), 1);
    // A lone ruler stays on its own page even when another is shown: in the second row it is
    // listed on page 0 while page 2 is open.
    QCOMPARE(w.listed<RulerOverlay>(rulers == 2 ? currentPage : rulerPage), QList<RulerOverlay *>{ruler});

    // The ruler command closes it, and no ruler is left anywhere.
    w.window->showRuler();
    QVERIFY(!ruler);
    QCOMPARE(w.rulersListed(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looks at the window's children, so a ruler that is on no page's list but still alive would
    // be found too.
    QCOMPARE(w.window->findChildren<RulerOverlay *>().size(), 0);
    // And the next one opens again.
    w.window->showRuler();
    QVERIFY(w.window->openRuler());
    QCOMPARE(w.rulersListed(), 1);
}

void TestMainWindowOverlays::overlaysRoundTripWithTheirPage()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("overlays.klp"));
    {
        Window w(3);
        w.window->changePage(1);
        w.window->showCurtain();
        // Loading the state directly gives exact values to compare after the round trip, with no
        // dragging to imitate.
        w.window->openCurtain()->load(QJsonObject{{"deltaX", 250.5}, {"horizontalDrag", true}, {"prevX", 600}});
        w.window->showSpotlight();
        w.window->openSpotlight()->load(QJsonObject{{"x", 300}, {"y", 200}, {"radius", 150}});
        w.window->changePage(2);
        w.window->showRuler();
        w.window->openRuler()->load(QJsonObject{{"x", 640.5}, {"y", 400}, {"angle", -15}});
        QString error;
        QVERIFY2(w.lesson->save(path, QPixmap(), &error), qPrintable(error));
    }

    // Reopened on a larger board: each comes back with its page and covers
    // the whole window.
    Window w(1, QSize(1920, 1080));
    QVERIFY(w.window->loadLesson(path, nullptr, true));
    // A message shown during loading would have left its title here.
    QVERIFY(w.messages.isEmpty());
    QCOMPARE(w.lesson->pageCount(), 3);
    QCOMPARE(w.listed<CurtainOverlay>(1).size(), 1);
    QCOMPARE(w.listed<SpotlightOverlay>(1).size(), 1);
    QCOMPARE(w.listed<RulerOverlay>(2).size(), 1);
    QCOMPARE(w.lesson->pageAt(0)->instruments().size(), 0);
    QCOMPARE(w.lesson->pageAt(1)->instruments().size(), 2);
    QCOMPARE(w.lesson->pageAt(2)->instruments().size(), 1);

    CurtainOverlay *curtain = w.listed<CurtainOverlay>(1).at(0);
    // Positions come back as saved and are not scaled, though the window grew from 1280 by 800 to
    // 1920 by 1080.
    QCOMPARE(curtain->deltaX(), 250.5);
    QVERIFY(curtain->horizontalDrag());
    // Only prevX was given, so y falls back to 0.
    QCOMPARE(curtain->prevPos(), QPoint(600, 0));
    SpotlightOverlay *spotlight = w.listed<SpotlightOverlay>(1).at(0);
    QCOMPARE(spotlight->holeCenter(), QPoint(300, 200));
    QCOMPARE(spotlight->radius(), 150.0);
    RulerOverlay *ruler = w.listed<RulerOverlay>(2).at(0);
    QCOMPARE(ruler->rulerCenter(), QPointF(640.5, 400));
    QCOMPARE(ruler->angle(), -15.0);
    for (QWidget *overlay : std::initializer_list<QWidget *>{curtain, spotlight, ruler})
        QCOMPARE(overlay->geometry(), QRect(0, 0, 1920, 1080));

    w.window->changePage(1);
    QVERIFY(curtain->isVisible());
    QCOMPARE(w.window->openCurtain(), curtain);
    QCOMPARE(w.window->openSpotlight(), spotlight);
    // The ruler is listed on page 2, yet it counts as open while page 1 is shown.
    QCOMPARE(w.window->openRuler(), ruler);
}

void TestMainWindowOverlays::toolButtonsOpenCurtainAndSpotlight()
{
    Window w(2);
    CommandBarButton *tool = nullptr;
    for (CommandBarButton *button : w.window->commandBar()->categoryButtons()) {
        if (button->name() == QLatin1String("tool"))
            tool = button;
    }
    QVERIFY(tool);
    tool->showPopup();
    QStringList names;
    QHash<QString, CommandBarButton *> byName;
    for (CommandBarButton *button : tool->buttons()) {
        // A null entry is kept as a bar, so a gap inside the expected row would make the
        // comparison below fail.
        names << (button ? button->name() : QStringLiteral("|"));
        if (button)
            byName.insert(button->name(), button);
    }
    // The second row: traffic light, curtain, spotlight, randomizer, RSS.
    const int row = names.indexOf(QStringLiteral("tool_traffic_light"));
    QCOMPARE(names.mid(row, 5), (QStringList{"tool_traffic_light", "tool_curtain", "tool_spotlight", "tool_randomizer",
                                             "tool_rss"}));
    QVERIFY(!names.contains(QStringLiteral("tool_ruler"))); // the ruler has no button

    // value() gives null for a missing name. The row check above has already shown that both names
    // are there.
    CommandBarButton *curtain = byName.value(QStringLiteral("tool_curtain"));
    CommandBarButton *spotlight = byName.value(QStringLiteral("tool_spotlight"));
    QVERIFY(!curtain->isActive());
    emit curtain->clicked();
    QVERIFY(w.window->openCurtain());
    QVERIFY(curtain->isActive());
    emit spotlight->clicked();
    QVERIFY(spotlight->isActive());
    // Each press opens another curtain; the window keeps the last.
    emit curtain->clicked();
    QCOMPARE(w.listed<CurtainOverlay>(0).size(), 2);
    // The first and third clicks each opened a curtain, and the later one, at index 1, is the open
    // one.
    QCOMPARE(w.window->openCurtain(), w.listed<CurtainOverlay>(0).at(1));
    // Closed by their own gestures: the buttons go dark again.
    emit w.window->openSpotlight()->closed();
    QVERIFY(!spotlight->isActive());
    w.window->changePage(1);
    // The button follows the shown page: both curtains are still open on page 0, but page 1 has
    // none.
    QVERIFY(!curtain->isActive());
}

// Creates the application object that widgets need and runs the private slots. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindowOverlays)
#include "TestMainWindowOverlays.moc"
