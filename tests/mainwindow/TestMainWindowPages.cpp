// Page operations through the lesson window: each is checked in the
// document's page list, the page the canvas shows and the page bullets;
// moves between pages never leave the lesson's pages.
#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Instrument.h"
#include "document/Page.h"
#include "files/FileBrowser.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/IconOverlay.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/NavigationOverlay.h"
#include "mainwindow/PageBar.h"
#include "shapes/ink/Scribble.h"
#include "shapes/structured/Tag.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include <memory>

namespace {

/// An instrument window of a page or of the lesson, as the curtain and the
/// stopwatch are.
class TestInstrument : public QWidget, public Instrument
{
public:
    // Built without a parent and hidden, so a test can keep it on its stack and decides itself
    // when it is first shown.
    explicit TestInstrument(bool pageBound)
        : m_pageBound(pageBound)
    {
    }
    bool isPageBound() const override { return m_pageBound; }
    void save(QJsonObject &) override {}
    void load(const QJsonObject &) override {}
    QString typeName() const override { return QStringLiteral("test"); }

private:
    bool m_pageBound;
};

// A lesson window with a known number of pages, whose questions are answered by the test instead
// of a dialog. Tests reach the real window through it and compare its canvas, document and
// bullets. It must stay where it was built, because the question hook keeps its address.
struct Window
{
    explicit Window(int pages)
    {
        // The hook captures this and reads answer at the time of the call, so a test may change
        // answer after construction. Each question adds its title to titles, which lets a test
        // count how often the window asked.
        LessonWindowServices::instance().askQuestion = [this](const QString &title, const QString &,
                                                              QWidget *) {
            titles << title;
            return answer;
        };
        lesson = window.document();
        // Pages are only added here. Window w(1) therefore relies on a new lesson starting with no
        // more than one page, which deleteTheOnlyPageUndoRedo checks first.
        while (lesson->pageCount() < pages)
            lesson->appendNewPage();
        // A copy of the list taken once the lesson is filled. Its indices keep naming the same
        // pages after the lesson has been reordered or shortened, which is how the tests tell a
        // page's identity from its position.
        original = lesson->pages();
    }
    // Runs before the members are destroyed, so the hooks are gone before titles, answer and the
    // window itself. It also drops hooks a test has installed that refer to the test's own locals.
    ~Window() { LessonWindowServices::instance().reset(); }

    // Goes through the window, as a user's move would. A failed QCOMPARE returns from this helper
    // only: the test goes on, although the failure is recorded.
    void show(int index)
    {
        window.changePage(index);
        QCOMPARE(shown(), index);
    }
    // Derived from the canvas rather than from an index the window may hold. It gives -1 when the
    // canvas shows a page that the lesson does not contain.
    int shown() const { return lesson->indexOf(window.canvas()->page()); }
    // Ties the three views together: the current bullet must match the canvas, and the number of
    // bullets must match the document. It is called after undo as well, since the history changes
    // the page list without going through the page commands.
    void checkBullets() const
    {
        QCOMPARE(window.bulletsWidget()->current(), shown());
        QCOMPARE(window.bulletsWidget()->count(), lesson->pageCount());
    }

    MainWindow window;
    Document *lesson = nullptr;
    QVector<PagePtr> original;
    QStringList titles;
    bool answer = true;
};

} // namespace

// QTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the test of the same name. Each test builds its own Window, so pages, history and hooks do
// not carry over from one to the next.
class TestMainWindowPages : public QObject
{
    Q_OBJECT

private slots:
    void deleteTheOnlyPageUndoRedo();
    void deleteAroundTheShownPage_data();
    void deleteAroundTheShownPage();
    void duplicatePageTwoOfFive();
    void declinedDeletePushesNothing();
    void addPageShowsIt();
    void navigationStaysInTheLesson();
    void swipePastTheLastPageOffersANewOne();
    void linksAreUndoable_data();
    void linksAreUndoable();
    void reorderKeepsTheShownPage_data();
    void reorderKeepsTheShownPage();
    void pageBarDrivesThePageOperations();
    void pageGridNavigatesAndAdds();
    void undoRedoButtonsDimAfterTheLastChange();
    void undoRedoButtonsFade();
    void undoAndRedoFollowTheHistory();
    void neighbourPagesArePaintedAhead();
    void instrumentsFollowTheirPage();
};

// A lesson is never left empty: deleting its last page puts a new one in its place within the same
// undo step. One undo therefore brings back the old page, with no moment at which the canvas has
// nothing to show.
void TestMainWindowPages::deleteTheOnlyPageUndoRedo()
{
    Window w(1);
    QCOMPARE(w.lesson->pageCount(), 1);
    const PagePtr only = w.lesson->pageAt(0);
    w.window.removePage();
    QCOMPARE(w.titles, QStringList{QStringLiteral("Delete Page")});
    QCOMPARE(w.lesson->pageCount(), 1);
    const PagePtr replacement = w.lesson->pageAt(0);
    QVERIFY(replacement != only);
    QCOMPARE(w.window.canvas()->page(), replacement);
    w.checkBullets();

    w.window.editUndo();
    QCOMPARE(w.lesson->pages(), QVector<PagePtr>{only});
    QCOMPARE(w.window.canvas()->page(), only);
    w.checkBullets();

    // Redo has to bring back the very page made by the first delete, not another blank one. Later
    // history steps could otherwise refer to a page that is no longer in the lesson.
    w.window.editRedo();
    QCOMPARE(w.lesson->pages(), QVector<PagePtr>{replacement});
    QCOMPARE(w.window.canvas()->page(), replacement);
    w.checkBullets();
}

void TestMainWindowPages::deleteAroundTheShownPage_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("shownAfter"); // index into the original pages
    // In this row the shown page stays but its position changes: with page 1 gone, original page 3
    // sits at index 2. A window that kept only the index would jump to original page 4.
    QTest::newRow("the page before the shown one") << 3 << 1 << 3;
    // No page follows the last one, so the view falls back to the page before it. In the next row
    // a page does follow, and original page 3 moves up into index 2.
    QTest::newRow("the last page while shown") << 4 << 4 << 3;
    QTest::newRow("the shown page in the middle") << 2 << 2 << 3;
}

void TestMainWindowPages::deleteAroundTheShownPage()
{
    QFETCH(int, shown);
    QFETCH(int, removed);
    QFETCH(int, shownAfter);
    Window w(5);
    w.show(shown);
    // Both ways of deleting are covered: removePage takes the shown page, while removePage_ is
    // told which page to take.
    if (removed == shown)
        w.window.removePage();
    else
        w.window.removePage_(w.original.at(removed));
    QCOMPARE(w.lesson->pageCount(), 4);
    QCOMPARE(w.lesson->indexOf(w.original.at(removed)), -1);
    QCOMPARE(w.window.canvas()->page(), w.original.at(shownAfter));
    w.checkBullets();

    // Undo must restore the original order, not just the original set of pages. Which page is
    // shown afterwards is left open; the bullets only have to agree with it.
    w.window.editUndo();
    QCOMPARE(w.lesson->pages(), w.original);
    w.checkBullets();
}

void TestMainWindowPages::duplicatePageTwoOfFive()
{
    Window w(5);
    w.show(0);
    // The copied page is not the shown one, so the call must use its argument and not the canvas.
    // The copy goes to the end of the lesson, index 5 of 6, rather than next to its source, and
    // becomes the shown page.
    w.window.clonePage_(w.original.at(1));
    QCOMPARE(w.lesson->pageCount(), 6);
    const PagePtr copy = w.lesson->pageAt(5);
    QVERIFY(copy != w.original.at(1));
    QCOMPARE(copy->shapes().size(), w.original.at(1)->shapes().size());
    QCOMPARE(w.window.canvas()->page(), copy);
    w.checkBullets();

    w.window.editUndo();
    QCOMPARE(w.lesson->pages(), w.original);
    w.checkBullets();
}

void TestMainWindowPages::declinedDeletePushesNothing()
{
    Window w(3);
    w.answer = false;
    w.show(1);
    // Noted after the page change and before the deletes, so the later comparison concerns the
    // declined deletes alone.
    const bool couldUndo = w.lesson->canUndo();
    w.window.removePage();
    w.window.removePage_(w.original.at(0));
    // Both ways of deleting asked, and both took no for an answer. The count stays at 2 further
    // down, which shows that a page from elsewhere is turned away before any question.
    QCOMPARE(w.titles.size(), 2);
    QCOMPARE(w.lesson->pages(), w.original);
    QCOMPARE(w.lesson->canUndo(), couldUndo);
    QCOMPARE(w.shown(), 1);

    // A page of another lesson is neither asked about nor removed.
    Document other;
    other.appendNewPage();
    w.window.removePage_(other.pageAt(0));
    w.window.clonePage_(other.pageAt(0));
    QCOMPARE(w.titles.size(), 2);
    QCOMPARE(w.lesson->pages(), w.original);
}

void TestMainWindowPages::addPageShowsIt()
{
    Window w(2);
    w.show(0);
    w.window.addPage();
    QCOMPARE(w.lesson->pageCount(), 3);
    QCOMPARE(w.shown(), 2);
    // The new page goes after the existing ones, whose order is untouched, even though the first
    // page was showing.
    QCOMPARE(w.lesson->pages().mid(0, 2), w.original);
    w.checkBullets();
    w.window.editUndo();
    QCOMPARE(w.lesson->pages(), w.original);
    // Undo removes the page on the canvas, so another has to take its place. Any page of the
    // lesson will do; -1 would mean the canvas still shows the removed one.
    QVERIFY(w.shown() >= 0);
    w.checkBullets();
}

void TestMainWindowPages::navigationStaysInTheLesson()
{
    Window w(4);
    w.show(0);
    w.window.previousPage();
    QCOMPARE(w.shown(), 0);
    w.show(3);
    w.window.nextPage();
    QCOMPARE(w.shown(), 3);

    // The index just below and the one just above the valid range 0 to 3 are both ignored. They
    // are not clamped: clamping -1 would have shown page 0.
    w.window.changePage(-1);
    QCOMPARE(w.shown(), 3);
    w.window.changePage(w.lesson->pageCount());
    QCOMPARE(w.shown(), 3);
    w.window.changePage(1);
    QCOMPARE(w.shown(), 1);
    w.checkBullets();

    w.window.navigateTo(w.original.at(2));
    QCOMPARE(w.shown(), 2);
    Document other;
    // A page of another document and a null page both leave the view where it was, so callers of
    // navigateTo need not check first.
    other.appendNewPage();
    w.window.navigateTo(other.pageAt(0));
    w.window.navigateTo(nullptr);
    QCOMPARE(w.shown(), 2);
    w.checkBullets();
}

void TestMainWindowPages::swipePastTheLastPageOffersANewOne()
{
    Window w(3);
    w.window.resize(1280, 800);
    w.show(1);
    // The canvas signal stands in for the gesture. This first swipe only moves from page 1 to page
    // 2, the last; the offer needs a further swipe made while the last page is already showing.
    emit w.window.canvas()->swipeLeft();
    QCOMPARE(w.shown(), 2);
    QVERIFY(!w.window.addPageOverlay());

    emit w.window.canvas()->swipeLeft();
    // The offer by itself changes nothing: the page is added only when the icon is clicked, so
    // ignoring the overlay leaves both lesson and history alone.
    QCOMPARE(w.lesson->pages(), w.original);
    QCOMPARE(w.shown(), 2);
    IconOverlay *overlay = w.window.addPageOverlay();
    QVERIFY(overlay);
    QCOMPARE(overlay->parentWidget(), static_cast<QWidget *>(&w.window));
    QCOMPARE(overlay->geometry(), w.window.rect());
    // A second swipe while it is open opens no second offer.
    emit w.window.canvas()->swipeLeft();
    QCOMPARE(w.window.findChildren<IconOverlay *>().size(), 1);

    emit overlay->iconClicked(0);
    QCOMPARE(w.lesson->pageCount(), 4);
    QCOMPARE(w.shown(), 3);
    w.checkBullets();
}

void TestMainWindowPages::linksAreUndoable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("link");
    QTest::newRow("page 3") << "page" << true << "page://3";
    // The space in the path stays a space in the stored link; it is not percent-encoded.
    QTest::newRow("file") << "file" << true << "file:///tmp/lesson notes.pdf";
    // The empty link in the cancelled rows is never compared. The test returns early there, after
    // checking that the old link is still in place.
    QTest::newRow("file, browser cancelled") << "file" << false << "";
    // The address is stored just as it was entered, with no scheme put in front.
    QTest::newRow("web page") << "web" << true << "example.org/a?b=1";
    QTest::newRow("web page, dialog cancelled") << "web" << false << "";
}

void TestMainWindowPages::linksAreUndoable()
{
    QFETCH(QString, kind);
    QFETCH(bool, chosen);
    QFETCH(QString, link);
    Window w(5);
    w.window.resize(1280, 800);
    LessonWindowServices &services = LessonWindowServices::instance();
    QList<int> modes;
    // An empty path is how the file browser reports a cancel, while the web dialog reports it
    // through its return value. Both lambdas refer to locals of this test, which is sound only
    // because ~Window resets the services at its end.
    services.choosePath = [&](int mode, const QString &, const QString &, const QStringList &) {
        modes << mode;
        return LessonWindowServices::ChosenPath(chosen ? QStringLiteral("/tmp/lesson notes.pdf") : QString(),
                                                nullptr);
    };
    services.enterWebAddress = [&](QString *address) {
        if (chosen)
            *address = QStringLiteral("example.org/a?b=1");
        return chosen;
    };
    auto shape = std::make_shared<Tag>(w.window.canvas());
    w.lesson->pageAt(0)->addShape(shape);
    // Gives the shape a link to lose, so that undo can be told apart from merely clearing the
    // link. The undo state is read after this setup and so does not count it as part of the change
    // under test.
    shape->setLink(QStringLiteral("page://1"));
    const bool couldUndo = w.lesson->canUndo();

    if (kind == QLatin1String("page")) {
        w.window.linkToPage(shape);
        auto *overlay = w.window.findChild<NavigationOverlay *>();
        QVERIFY(overlay);
        emit overlay->navigate(w.lesson->pageAt(3));
    } else if (kind == QLatin1String("file")) {
        w.window.linkToFile(shape);
        // Exactly one browser was opened, and in the mode for loading a file.
        QCOMPARE(modes, QList<int>{int(FileBrowser::LoadFile)});
    } else {
        w.window.linkToWebPage(shape);
    }

    if (!chosen) {
        QCOMPARE(shape->link(), QStringLiteral("page://1"));
        QCOMPARE(w.lesson->canUndo(), couldUndo);
        return;
    }
    QCOMPARE(shape->link(), link);
    QVERIFY(w.lesson->canUndo());
    w.window.editUndo();
    QCOMPARE(shape->link(), QStringLiteral("page://1"));
    w.window.editRedo();
    QCOMPARE(shape->link(), link);
}

void TestMainWindowPages::reorderKeepsTheShownPage_data()
{
    // A new order as undo and redo set it, and a page moved in the page bar
    // (the list view moves its row through the model).
    QTest::addColumn<bool>("moveRow");
    QTest::newRow("new order") << false;
    QTest::newRow("row moved") << true;
}

void TestMainWindowPages::reorderKeepsTheShownPage()
{
    QFETCH(bool, moveRow);
    Window w(4);
    w.show(1);
    const PagePtr shown = w.original.at(1);
    // Both rows bring the shown page from index 1 to index 2. The model's destination 3 means
    // "before row 3", so 0 1 2 3 becomes 0 2 1 3; the new order is 3 0 1 2. The page on the canvas
    // must stay the same while its index changes.
    if (moveRow)
        QVERIFY(w.lesson->moveRow(QModelIndex(), 1, QModelIndex(), 3)); // to just before the last
    else
        w.lesson->setPageOrder({w.original.at(3), w.original.at(0), w.original.at(1), w.original.at(2)});
    QCOMPARE(w.window.canvas()->page(), shown);
    QCOMPARE(w.shown(), 2);
    QCOMPARE(w.window.bulletsWidget()->current(), 2);
    w.window.nextPage(); // moves on from the new index
    QCOMPARE(w.window.canvas()->page(), w.lesson->pageAt(3));
}

void TestMainWindowPages::pageBarDrivesThePageOperations()
{
    Window w(3);
    w.window.resize(1280, 800);
    w.show(0);
    QVERIFY(!w.window.pageBar());
    w.window.togglePageBar();
    PageBar *bar = w.window.pageBar();
    QVERIFY(bar);
    QCOMPARE(bar->height(), w.window.height());
    w.window.showPageBar(); // already open: the same bar
    QCOMPARE(w.window.pageBar(), bar);

    // The bar's signals are emitted directly, in place of clicks. The counts follow from the
    // order: duplicating page 0 gives 0 1 2 copy, removing page 1 leaves 0 2 copy, and adding
    // makes four again with the new page shown at index 3.
    emit bar->navigate(w.original.at(2));
    QCOMPARE(w.shown(), 2);
    emit bar->duplicatePage(w.original.at(0));
    QCOMPARE(w.lesson->pageCount(), 4);
    QCOMPARE(w.shown(), 3);
    emit bar->removePage(w.original.at(1));
    QCOMPARE(w.titles, QStringList{QStringLiteral("Delete Page")});
    QCOMPARE(w.lesson->indexOf(w.original.at(1)), -1);
    emit bar->addPage();
    QCOMPARE(w.lesson->pageCount(), 4);
    QCOMPARE(w.shown(), 3);
    w.checkBullets();

    QPointer<PageBar> closing = bar;
    w.window.togglePageBar();
    QVERIFY(!w.window.pageBar());
    // The window lets go of the bar at once, but the widget itself is deleted later through an
    // event. Sending the deferred deletes here makes that happen without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closing.isNull());
}

void TestMainWindowPages::pageGridNavigatesAndAdds()
{
    Window w(3);
    w.window.resize(1280, 800);
    w.window.selectPage();
    auto *grid = w.window.findChild<NavigationOverlay *>();
    QVERIFY(grid);
    QCOMPARE(grid->geometry(), w.window.rect());
    // The grid pointer is used again two lines on, so navigating must not delete the overlay on
    // the spot. A deferred delete would do no harm, since no events run in between.
    emit grid->navigate(w.original.at(2));
    QCOMPARE(w.shown(), 2);
    emit grid->addPage();
    QCOMPARE(w.lesson->pageCount(), 4);
    QCOMPARE(w.shown(), 3);
}

void TestMainWindowPages::undoRedoButtonsDimAfterTheLastChange()
{
    // Declared before the window so that it outlives it. Time then moves only through advance,
    // which makes the wait exact to the millisecond.
    ManualClock clock;
    Window w(2);
    QVERIFY(w.window.undoRedoHidden());
    w.window.addPage();
    QVERIFY(!w.window.undoRedoHidden());
    clock.advance(3000);
    w.window.addPage();
    clock.advance(3000);
    // hideUndoRedo is called by hand in place of a timer and decides from the clock whether to
    // dim. The changes came at 0 and 3000 and the wait is 4500 ms from the latest, so at 6000 and
    // 7499 the buttons stay lit, and at exactly 7500 they dim.
    w.window.hideUndoRedo(); // the first change's wait is over, not the second's
    QVERIFY(!w.window.undoRedoHidden());
    clock.advance(1499);
    w.window.hideUndoRedo();
    QVERIFY(!w.window.undoRedoHidden());
    clock.advance(1);
    w.window.hideUndoRedo();
    QVERIFY(w.window.undoRedoHidden());
    w.window.editUndo(); // undo is a change of the history too
    QVERIFY(!w.window.undoRedoHidden());
}

void TestMainWindowPages::undoRedoButtonsFade()
{
    ManualClock clock;
    Window w(2);
    CommandBarButton *undo = w.window.commandBar()->undoButton();
    CommandBarButton *redo = w.window.commandBar()->redoButton();
    QCOMPARE(undo->opacity(), 0.1);
    QCOMPARE(redo->opacity(), 0.1);
    QVERIFY(!w.window.undoRedoFade());

    // A change lights the buttons over 750 ms, OutCubic: Undo, which has a
    // step now; Redo has none and stays dim.
    w.window.addPage();
    // Held in a QPointer because the group deletes itself after it finishes, which is checked
    // further down.
    QPointer<QParallelAnimationGroup> fade = w.window.undoRedoFade();
    QVERIFY(fade);
    QCOMPARE(fade->animationCount(), 2);
    QList<QObject *> targets;
    QList<double> ends;
    for (int i = 0; i < fade->animationCount(); ++i) {
        auto *animation = qobject_cast<QPropertyAnimation *>(fade->animationAt(i));
        QVERIFY(animation);
        targets << animation->targetObject();
        ends << animation->endValue().toDouble();
        QCOMPARE(animation->propertyName(), QByteArray("opacity"));
        QCOMPARE(animation->startValue().toDouble(), 0.1);
        QCOMPARE(animation->duration(), 750);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
    }
    // The order matters: Undo's animation comes first, and the later check on animationAt(0)
    // relies on it. Redo gets an animation even when it has nowhere to go, here from 0.1 to 0.1.
    QCOMPARE(targets, (QList<QObject *>{undo, redo}));
    QCOMPARE(ends, (QList<double>{1.0, 0.1}));
    // Setting the time by hand runs the fade without waiting. At half time OutCubic gives 1 - 0.5³
    // = 0.875, so the opacity is 0.1 + 0.9 × 0.875, about 0.89.
    fade->setCurrentTime(375);
    QVERIFY(undo->opacity() > 0.8 && undo->opacity() < 1.0); // OutCubic is past 87 % at half time
    fade->setCurrentTime(750);
    QCOMPARE(undo->opacity(), 1.0);
    QCOMPARE(redo->opacity(), 0.1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fade);

    // A change while lit starts no fade; 4.5 s after the last they dim.
    w.window.addPage();
    QVERIFY(!w.window.undoRedoFade());
    clock.advance(4500);
    w.window.hideUndoRedo();
    fade = w.window.undoRedoFade();
    QVERIFY(fade);
    // Stops partway through the dimming. The value read here must lie strictly between the two
    // ends, or the next check could not tell a fade from the current opacity from one that starts
    // at an end.
    fade->setCurrentTime(300);
    const double halfway = undo->opacity();
    QVERIFY(halfway > 0.1 && halfway < 1.0);

    // A change halfway through the dimming lights them from where they are
    // (after an undo both have a step).
    w.window.editUndo();
    QPointer<QParallelAnimationGroup> again = w.window.undoRedoFade();
    // The old group is stopped and a new one takes over, so the two never set the same opacity in
    // turn. The old one may still be read on the next line because its deletion is at most
    // pending.
    QVERIFY(again && again != fade);
    QCOMPARE(fade->state(), QAbstractAnimation::Stopped);
    auto *animation = qobject_cast<QPropertyAnimation *>(again->animationAt(0));
    QCOMPARE(animation->startValue().toDouble(), halfway);
    QCOMPARE(animation->endValue().toDouble(), 1.0);
    again->setCurrentTime(750);
    QCOMPARE(undo->opacity(), 1.0);
    QCOMPARE(redo->opacity(), 1.0);
}

void TestMainWindowPages::undoAndRedoFollowTheHistory()
{
    // A new lesson: the first strokes light Undo only; an undo lights Redo;
    // a new stroke after it takes Redo's step away, and Redo dims again.
    ManualClock clock;
    Window w(1);
    CommandBarButton *undo = w.window.commandBar()->undoButton();
    CommandBarButton *redo = w.window.commandBar()->redoButton();
    // Adds the stroke through the canvas, as drawing does, so that each call makes one step in the
    // history.
    const auto stroke = [&] {
        auto scribble = std::make_shared<Scribble>(w.window.canvas());
        scribble->addPoint(QPointF(100, 100), 1);
        scribble->addPoint(QPointF(200, 150), 1);
        w.window.canvas()->addShape(scribble);
    };
    // Runs a fade in progress to its end and then reads both opacities, Undo first. With no fade
    // running, the buttons are already at rest and are read as they are.
    const auto settled = [&] {
        if (QParallelAnimationGroup *fade = w.window.undoRedoFade())
            fade->setCurrentTime(MainWindow::undoRedoFadeMs);
        // In hundredths: a fade's end value is reached up to rounding.
        return QList<double>{qRound(undo->opacity() * 100) / 100.0, qRound(redo->opacity() * 100) / 100.0};
    };
    const QList<double> dim{0.1, 0.1};
    QCOMPARE(settled(), dim);
    // The expected values follow the steps left to undo and redo: 1/0 and 2/0 after the strokes,
    // 1/1 and 0/2 after the undos, 1/1 after the redo, 2/0 after the last stroke. A button is lit
    // when its own count is above zero.
    stroke();
    QCOMPARE(settled(), (QList<double>{1.0, 0.1}));
    stroke();
    QCOMPARE(settled(), (QList<double>{1.0, 0.1}));
    w.window.editUndo();
    QCOMPARE(settled(), (QList<double>{1.0, 1.0}));
    w.window.editUndo();
    QCOMPARE(settled(), (QList<double>{0.1, 1.0}));
    w.window.editRedo();
    QCOMPARE(settled(), (QList<double>{1.0, 1.0}));
    stroke();
    QCOMPARE(settled(), (QList<double>{1.0, 0.1}));
    // Dimmed after the wait, whatever the history holds.
    clock.advance(MainWindow::undoRedoHideDelayMs);
    w.window.hideUndoRedo();
    QCOMPARE(settled(), dim);
}

void TestMainWindowPages::neighbourPagesArePaintedAhead()
{
    Window w(4);
    // Puts the same stroke, from (100, 100) to (290, 195), on all four pages, so that each has
    // something to paint.
    for (int i = 0; i < 4; ++i) {
        auto stroke = std::make_shared<Scribble>(w.window.canvas());
        for (int p = 0; p < 20; ++p)
            stroke->addPoint(QPointF(100 + 10 * p, 100 + 5 * p), 6);
        w.lesson->pageAt(i)->addShape(stroke);
    }
    w.window.resize(1024, 700);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    Canvas *canvas = w.window.canvas();
    w.show(0);
    canvas->syncRestingLayers();
    // Shortly after a page is shown, the page after it is painted too (the
    // first page has none before it).
    QTRY_VERIFY(canvas->hiddenLayerBytes() > 0);
    // The size of one painted page, taken while only page 1 is held. It serves as the unit below,
    // so the window must keep its size from here on.
    const qint64 one = canvas->hiddenLayerBytes();
    // Asking for page 1 again succeeds without using more memory, which shows that the bytes
    // counted belonged to that page.
    QVERIFY(canvas->prepareRestingLayers(w.lesson->pageAt(1)));
    QCOMPARE(canvas->hiddenLayerBytes(), one); // it was page 1's, kept

    // From a page in the middle, both neighbours are kept.
    w.show(2);
    QTRY_VERIFY(canvas->hiddenLayerBytes() >= 3 * one); // pages 0, 1 and 3
}

void TestMainWindowPages::instrumentsFollowTheirPage()
{
    Window w(3);
    w.window.show();
    w.show(1);
    TestInstrument curtain(true);
    TestInstrument stopwatch(false);
    // The page and the lesson hold plain pointers to these two locals. Whether an instrument hides
    // with its page depends on isPageBound, so each is put in the list that matches its flag.
    w.lesson->pageAt(1)->instruments().append(&curtain);
    w.lesson->instruments().append(&stopwatch);
    curtain.show();
    stopwatch.show();

    w.show(2);
    QVERIFY(!curtain.isVisible());
    QVERIFY(stopwatch.isVisible());
    w.show(1);
    QVERIFY(curtain.isVisible());
    QVERIFY(stopwatch.isVisible());
    w.window.previousPage();
    QVERIFY(!curtain.isVisible());
    QVERIFY(stopwatch.isVisible());

    // The locals are destroyed before the window, which was declared first. Taking them out of the
    // lists keeps the window's teardown from reaching dead widgets.
    w.lesson->pageAt(1)->instruments().removeAll(&curtain);
    w.lesson->instruments().removeAll(&stopwatch);
}

// Supplies main with an application object. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowPages)
#include "TestMainWindowPages.moc"
