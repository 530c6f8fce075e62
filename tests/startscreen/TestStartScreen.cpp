// The start screen's strip of minimised lessons, its selection and split
// screen, leaving the program with unsaved lessons, minimising to it and the
// one-time legacy import.

#include "app/CurrentWindow.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "collaboration/AccountManager.h"
#include "importexport/LessonImporter.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/SplitScreenWindow.h"
#include "startscreen/StartScreen.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// An importer that finds `count` legacy lessons and reports them converted.
class FakeImporter : public LessonImporter
{
public:
    explicit FakeImporter(int count)
        : LessonImporter(QSize(1920, 1080))
        , m_count(count)
    {
    }
    bool lessonsAvailable() const override { return m_count > 0; }
    // Converts nothing and reports synchronously. The integer division gives 33, 66 and 100 for
    // three lessons; with a count of zero the loop body, and so the division, is never reached.
    void importLessons(const QString &folder) override
    {
        importedInto = folder;
        for (int done = 1; done <= m_count; ++done)
            emit importProgress(done * 100 / m_count);
    }
    // Stays empty until an import is started, which is how a test tells that none was.
    QString importedInto;

private:
    int m_count;
};

// Null when no window is current or when the current one is a lesson or a split screen.
StartScreen *currentStartScreen()
{
    return qobject_cast<StartScreen *>(currentWindow);
}

} // namespace

// The tests share program-wide state: currentWindow, the static list of minimised windows, the
// hooks of LessonWindowServices, the signed-in account and the import flag. init sets what each
// test relies on, and cleanup takes the windows, hooks and account away again. Fades are not
// waited for: a test emits transitionDone itself, which makes the moments before and after a fade
// separately checkable.
class TestStartScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void circularThumbnailShowsTheLeftSquareInAGreenRing();
    void strip_data();
    void strip();
    void holdSelectsAndShowsTheLayoutButton();
    void tapRestoresTheLesson();
    void showMultipleOpensSplitScreen();
    void exitAppStopsAtACancelledLesson();
    void exitAppClosesEverythingAndCloses();
    void closeFromOutsideAsksAboutMinimisedLessons();
    void minimiseOutsideSplitScreenFadesInAStartScreen();
    void minimiseInsideSplitScreenOpensNoStartScreen();
    void legacyImport_data();
    void legacyImport();
    void deletedMinimisedWindowDropsOut();

private:
    // Minimises n new lesson windows; the last start screen stays current.
    QList<QPointer<MainWindow>> minimise(int n, bool modified = false);

    // How often the save question was asked since init.
    int m_questions = 0;
    // Answers handed out in order, one per question. When none are left, the answer is 1.
    QList<int> m_answers;
};

void TestStartScreen::init()
{
    m_questions = 0;
    m_answers.clear();
    LessonWindowServices &services = LessonWindowServices::instance();
    services.useSplash = [] { return false; };
    // An answer of 1 lets the lesson close and 2 cancels. Without this hook a modified lesson
    // could not be closed unattended.
    services.askToSave = [this] {
        ++m_questions;
        return m_answers.isEmpty() ? 1 : m_answers.takeFirst();
    };
    setLessonsImported(true);
}

void TestStartScreen::cleanup()
{
    // Deleting one window may delete others of the list (a split screen
    // holds its lessons): each is checked before it goes.
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows << widget;
    for (const QPointer<QWidget> &widget : qAsConst(windows)) {
        // Other top-level widgets are left alone, since they do not belong to these tests.
        if (widget && (qobject_cast<StartScreen *>(widget) || qobject_cast<MainWindow *>(widget)
                       || qobject_cast<SplitScreenWindow *>(widget)))
            delete widget.data();
    }
    // The list is static and would carry entries over into the next test. It is cleared after the
    // windows are gone.
    StartScreen::minimizedWindows().clear();
    // Drops the hooks set by init, one of which captures this test object.
    LessonWindowServices::instance().reset();
    // The test with a cancelled exit ends with the account still signed in.
    AccountManager::instance()->logout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each round opens a lesson, minimises it and ends the fade of the start screen that this brings
// up. Failed steps only warn, because QVERIFY returns without a value and cannot be used in a
// function that returns a list.
QList<QPointer<MainWindow>> TestStartScreen::minimise(int n, bool modified)
{
    QList<QPointer<MainWindow>> windows;
    for (int i = 0; i < n; ++i) {
        auto *window = new MainWindow;
        window->showWindow(false);
        // Set before minimising, so that the later exit tests find a lesson that has to ask about
        // saving.
        window->canvas()->setModified(modified);
        window->homeMinimize();
        // The window stays on screen until the new start screen has faded in.
        StartScreen *start = currentStartScreen();
        if (!start || !window->isVisible() || !StartScreen::minimizedLessons().contains(window))
            qWarning("minimising did not fade in a start screen over the window");
        else
            emit start->transitionDone();
        // Hiding the lesson is the work of the start screen's transitionDone, emitted just above.
        if (!window->isHidden())
            qWarning("the minimised window is still shown after the fade");
        windows.append(window);
    }
    return windows;
}

void TestStartScreen::circularThumbnailShowsTheLeftSquareInAGreenRing()
{
    QPixmap thumbnail(240, 180);
    thumbnail.fill(Qt::blue);
    {
        QPainter painter(&thumbnail);
        // Red covers the left 180 of 240 columns and blue the rest. A crop from the left is red up
        // to its right side, whereas scaling 240 down to 180 would turn blue from column 135 on,
        // so the check at column 170 tells the two apart.
        painter.fillRect(0, 0, 180, 180, Qt::red);
    }
    const QImage round = StartScreen::circularThumbnail(thumbnail).toImage();

    QCOMPARE(round.size(), QSize(180, 180));
    QCOMPARE(QColor(round.pixel(90, 90)), QColor(Qt::red));
    QCOMPARE(QColor(round.pixel(170, 90)), QColor(Qt::red)); // the left 180 px, not scaled
    // The corner lies outside the circle and must be fully transparent.
    QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
    // Two pixels in from the left edge at half height falls on the ring. The limits are loose so
    // that smoothed edges do not fail the check.
    const QColor ring = round.pixelColor(2, 90);
    QVERIFY2(ring.green() > 200 && ring.red() < 100 && ring.blue() < 100, qPrintable(ring.name()));
}

void TestStartScreen::strip_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none: hidden") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestStartScreen::strip()
{
    QFETCH(int, count);
    minimise(count);
    StartScreen *start = currentStartScreen();
    // With a count of zero nothing was minimised, so no start screen exists yet and the test opens
    // its own.
    if (!start) {
        start = new StartScreen;
        start->showWindow(false);
    }
    start->refreshLessons();
    QListView *view = start->lessonsView();
    QCOMPARE(view->isVisible(), count > 0);
    if (count == 0)
        return;
    // A grid cell is the 240 by 180 icon plus 5 pixels in each direction.
    QCOMPARE(view->gridSize(), QSize(245, 185));
    QCOMPARE(view->iconSize(), QSize(240, 180));
    // The strip is 240 wide per lesson, so 720 for three. It is 190 high and starts 210 above the
    // bottom, which leaves 20 pixels free below it.
    QCOMPARE(view->geometry(), QRect(0, start->height() - 210, 240 * count, 190));
    QCOMPARE(view->model()->rowCount(), count);
    const QPixmap picture = view->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
    // The picture is the square, circular thumbnail, narrower than the 240 wide icon area it is
    // shown in.
    QCOMPARE(picture.size(), QSize(180, 180));
}

void TestStartScreen::holdSelectsAndShowsTheLayoutButton()
{
    const QList<QPointer<MainWindow>> windows = minimise(2);
    StartScreen *start = currentStartScreen();
    QVERIFY(start);
    QListView *view = start->lessonsView();
    // Both points are in the coordinates of the list view, as visualRect gives them and indexAt
    // takes them.
    const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();

    start->lessonHold(first);
    // The click that follows a hold must be swallowed. If it counted as a tap, the lesson would be
    // restored and would leave the minimised list, which the next checks rule out.
    start->lessonClicked(view->indexAt(first)); // the release of the hold
    QVERIFY(windows[0]->isHidden());
    QCOMPARE(StartScreen::minimizedLessons().size(), 2);
    QVERIFY(view->selectionModel()->isSelected(view->model()->index(0, 0)));
    // A split screen needs at least two lessons, so one selected lesson does not bring up the
    // button.
    QVERIFY(start->showMultipleButton()->isHidden());

    start->lessonHold(second);
    QVERIFY(!start->showMultipleButton()->isHidden());
    // Holding a selected lesson again deselects it, which brings the selection back to one and
    // hides the button.
    start->lessonHold(second);
    QVERIFY(!view->selectionModel()->isSelected(view->model()->index(1, 0)));
    QVERIFY(start->showMultipleButton()->isHidden());

    // One selected: nothing to put side by side.
    start->showMultiple();
    QCOMPARE(StartScreen::minimizedLessons().size(), 2);

    // The A key selects all the minimised lessons.
    QTest::keyClick(start, Qt::Key_A);
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 2);
    QVERIFY(!start->showMultipleButton()->isHidden());
}

void TestStartScreen::tapRestoresTheLesson()
{
    const QList<QPointer<MainWindow>> windows = minimise(2);
    QPointer<StartScreen> start = currentStartScreen();

    // With no hold before it, the click is a plain tap and opens the lesson.
    start->lessonClicked(start->lessonsView()->model()->index(1, 0));

    QVERIFY(windows[1]->isVisible());
    QCOMPARE(StartScreen::minimizedLessons(), QList<MainWindow *>{windows[0]});
    QVERIFY(start && start->isVisible()); // until the lesson has faded in
    // The end of the lesson's fade only schedules the start screen's deletion, so the deferred
    // events have to be delivered before it is gone.
    emit windows[1]->transitionDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!start);
    QVERIFY(windows[0] && windows[0]->isHidden());
}

// Here the start screen goes without any transitionDone being emitted, unlike when a single lesson
// is restored.
void TestStartScreen::showMultipleOpensSplitScreen()
{
    const QList<QPointer<MainWindow>> windows = minimise(2);
    QPointer<StartScreen> start = currentStartScreen();
    QTest::keyClick(start, Qt::Key_A);

    start->showMultiple();

    QVERIFY(StartScreen::minimizedLessons().isEmpty());
    auto *container = qobject_cast<SplitScreenWindow *>(currentWindow);
    QVERIFY(container);
    // The split screen takes the lessons in strip order, and so the first one minimised comes
    // first.
    QCOMPARE(container->windows(), (QList<MainWindow *>{windows[0], windows[1]}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!start);
}

void TestStartScreen::exitAppStopsAtACancelledLesson()
{
    const QList<QPointer<MainWindow>> windows = minimise(3, true);
    QPointer<StartScreen> start = currentStartScreen();
    auto account = std::make_shared<Account>();
    account->id = 7;
    AccountManager::instance()->setCurrentAccount(account);
    // The first lesson closes, the second is cancelled and the third is never asked about, hence
    // two questions for three lessons.
    m_answers = {1, 2};

    QVERIFY(!start->exitApp());

    QCOMPARE(m_questions, 2);
    // The first lesson closed before the second was cancelled: the program
    // is not left, so the account stays signed in.
    QVERIFY(AccountManager::instance()->isLoggedIn());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!windows[0]);
    // The cancelled lesson comes back on screen and leaves the minimised list, while the untouched
    // third stays hidden in it.
    QVERIFY(windows[1] && windows[1]->isVisible());
    QVERIFY(windows[2] && windows[2]->isHidden());
    QCOMPARE(StartScreen::minimizedLessons(), QList<MainWindow *>{windows[2]});
    QVERIFY(start && start->isVisible());
    QCOMPARE(start->lessonsView()->model()->rowCount(), 1);
}

// m_answers is left empty, so both questions are answered with 1 and nothing holds up the exit.
void TestStartScreen::exitAppClosesEverythingAndCloses()
{
    const QList<QPointer<MainWindow>> windows = minimise(2, true);
    QPointer<StartScreen> start = currentStartScreen();
    auto account = std::make_shared<Account>();
    account->id = 7;
    AccountManager::instance()->setCurrentAccount(account);

    QVERIFY(start->exitApp());
    // Checked before the deferred events are delivered: signing out happens within exitApp, not as
    // a result of the windows' deletion.
    QVERIFY(!AccountManager::instance()->isLoggedIn());

    QCOMPARE(m_questions, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!windows[0] && !windows[1]);
    QVERIFY(!start);
}

void TestStartScreen::closeFromOutsideAsksAboutMinimisedLessons()
{
    // Closing the start screen used to end the program with the unsaved
    // lesson still minimised, without a question.
    const QList<QPointer<MainWindow>> windows = minimise(1, true);
    QPointer<StartScreen> start = currentStartScreen();
    m_answers = {2};

    // QWidget::close returns false when the close event is ignored, which is how the cancelled
    // question keeps the start screen open.
    QVERIFY(!start->close());
    QCOMPARE(m_questions, 1);
    QVERIFY(start && start->isVisible());
    QVERIFY(windows[0]);

    QVERIFY(windows[0]->isVisible());
    QVERIFY(StartScreen::minimizedLessons().isEmpty());

    // The cancelled lesson is open on screen now: the start screen may go.
    QVERIFY(start->close());
    QCOMPARE(m_questions, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!start);
    QVERIFY(windows[0] && windows[0]->isVisible());
}

void TestStartScreen::minimiseOutsideSplitScreenFadesInAStartScreen()
{
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    window->homeMinimize();

    StartScreen *start = currentStartScreen();
    QVERIFY(start);
    // The lesson is already in the minimised list but stays visible under the fade; it is hidden
    // only at transitionDone.
    QVERIFY(window->isVisible());
    QCOMPARE(StartScreen::minimizedLessons(), QList<MainWindow *>{window});
    QCOMPARE(start->lessonsView()->model()->rowCount(), 1);
    emit start->transitionDone();
    QVERIFY(window->isHidden());
}

// Minimising one of two lessons leaves a single one, so the container dissolves and the remaining
// lesson becomes a window of its own.
void TestStartScreen::minimiseInsideSplitScreenOpensNoStartScreen()
{
    QList<QPointer<MainWindow>> windows;
    for (int i = 0; i < 2; ++i)
        windows.append(new MainWindow);
    auto *container = new SplitScreenWindow;
    container->resize(1920, 1080);
    container->show();
    container->setWindows({windows[0], windows[1]});

    windows[0]->homeMinimize();

    QCOMPARE(currentWindow, windows[1].data()); // shown alone, no start screen
    QVERIFY(!windows[1]->parentWidget());
    // Hidden at once: there is no start screen whose fade it would have to wait for.
    QVERIFY(windows[0]->isHidden());
    QCOMPARE(StartScreen::minimizedLessons(), QList<MainWindow *>{windows[0]});
}

// The column imported says whether the importer ran, offerMade whether the question counts as
// settled. Cancelling settles it without an import, while a folder that cannot be created leaves
// it open for another time.
void TestStartScreen::legacyImport_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("offerMade");
    QTest::addColumn<int>("messages");
    QTest::newRow("cancel marks the offer made") << false << QStringLiteral("new") << false << true << 0;
    QTest::newRow("missing folder is created and imported into")
        << true << QStringLiteral("new/deeper") << true << true << 0;
    QTest::newRow("uncreatable folder: message, offer kept")
        << true << QStringLiteral("file/below") << false << false << 1;
}

void TestStartScreen::legacyImport()
{
    QFETCH(bool, accept);
    QFETCH(QString, folder);
    QFETCH(bool, imported);
    QFETCH(bool, offerMade);
    QFETCH(int, messages);
    QTemporaryDir dir;
    // An ordinary file of this name makes "file/below" impossible to create, because a file cannot
    // be the parent of a folder.
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = dir.filePath(folder);
    setLessonsImported(false);
    int shown = 0;
    // Both hooks are static and the replacements refer to local variables, so the real ones are
    // kept and put back before the first comparison. A failing QCOMPARE returns at once and would
    // otherwise leave hooks that refer to dead variables.
    const StartScreen::ImportPrompt realPrompt = StartScreen::importPrompt();
    const auto realMessage = StartScreen::showMessage();
    StartScreen::importPrompt() = [&](QWidget *, QString *chosen) {
        *chosen = target;
        return accept;
    };
    StartScreen::showMessage() = [&](QWidget *, const QString &) { ++shown; };
    FakeImporter importer(3);
    QList<int> progress;
    connect(&importer, &LessonImporter::importProgress, this, [&](int value) { progress.append(value); });
    QWidget window;

    StartScreen::importLegacyLessons(&window, importer);

    StartScreen::importPrompt() = realPrompt;
    StartScreen::showMessage() = realMessage;
    QCOMPARE(shown, messages);
    QCOMPARE(lessonsImported(), offerMade);
    // The importer receives the folder with a slash at its end.
    QCOMPARE(importer.importedInto, imported ? target + QLatin1Char('/') : QString());
    // In the cancel row the folder must not have been created either.
    QCOMPARE(QFileInfo(target).isDir(), imported);
    QCOMPARE(progress, imported ? (QList<int>{33, 66, 100}) : QList<int>{});
    setLessonsImported(true);
}

void TestStartScreen::deletedMinimisedWindowDropsOut()
{
    QList<QPointer<MainWindow>> windows = minimise(2);
    // The lesson is deleted behind the start screen's back. The refresh has to leave out its entry
    // rather than reach for the destroyed window.
    delete windows[0].data();
    StartScreen *start = currentStartScreen();
    start->refreshLessons();
    QCOMPARE(StartScreen::minimizedLessons(), QList<MainWindow *>{windows[1]});
    QCOMPARE(start->lessonsView()->model()->rowCount(), 1);
}

QTEST_MAIN(TestStartScreen)
#include "TestStartScreen.moc"
