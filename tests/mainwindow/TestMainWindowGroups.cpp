/*
 * Drives a real MainWindow through the group editor and the randomizer, from the command to the
 * closed dialog or the finished draw. Every test starts from the one group that init stores and
 * builds its own window on it. Dialogs and overlay are held in QPointers, and the tests deliver
 * deferred deletions by hand, so a null pointer proves that the widget is gone and not just
 * hidden.
 */
#include "instruments/GroupConfig.h"
#include "instruments/GroupListSetup.h"
#include "instruments/GroupMembersModel.h"
#include "instruments/RandomizerOverlay.h"
#include "instruments/RandomizerSetup.h"
#include "mainwindow/MainWindow.h"
#include "tests/instruments/GroupsFixture.h"

#include <QAnimationGroup>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace GroupsFixture;

/// The lesson window's groups and randomizer commands and the draw.
class TestMainWindowGroups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void groupsCommandOpensAndCloses();
    void randomizerDrawShowsTheTrimmedList();
    void emptyListDrawsNothing();
};

void TestMainWindowGroups::init()
{
    // Runs before each test function. Five names are stored so that the draw, which drops one, is
    // left with four for its four teams.
    storeGroups({{QStringLiteral("5a"),
                  {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Dan"),
                   QStringLiteral("Eve")}}});
}

void TestMainWindowGroups::groupsCommandOpensAndCloses()
{
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    window.showGroups();
    QPointer<GroupListSetup> editor = window.openGroupListSetup();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->isModal());
    QCOMPARE(editor->parentWidget(), &window);
    window.showGroups();
    QVERIFY(!window.openGroupListSetup());
    // Deferred deletions wait for an event loop; this delivers them at once, with nullptr meaning
    // for any receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);

    // Its own Cancel ends it too; the window then opens a new one.
    window.showGroups();
    editor = window.openGroupListSetup();
    editor->cancelBtn->click();
    QVERIFY(!window.openGroupListSetup());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    window.showGroups();
    QVERIFY(window.openGroupListSetup());
}

void TestMainWindowGroups::randomizerDrawShowsTheTrimmedList()
{
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showRandomizer();
    RandomizerSetup *setup = window.openRandomizerSetup();
    QVERIFY(setup);
    // Rows count from 0, so with Anna at 0 row 1 is Ben.
    QVERIFY(setup->membersModel()->removeRow(1)); // Ben is absent
    setup->methodSelectionCombo->setCurrentIndex(RandomizerSetup::FourTeams);

    QString title, question;
    bool accepting = false;
    bool openedInsideAccept = false;
    whenBoxOpens([&](MessageBox *box) {
        title = box->windowTitle();
        openedInsideAccept = accepting;
        // The overlay is up behind the question, not yet playing.
        RandomizerOverlay *overlay = window.randomizerOverlay();
        question = overlay && overlay->isVisible() && !overlay->game() ? QStringLiteral("shown") : QString();
        box->accept();
    });
    // The set-up deletes itself on close: the question's event loop must not run
    // inside its accept, which still uses the set-up after the accepted signal.
    accepting = true;
    setup->accept();
    accepting = false;
    // The box opens only after accept has returned, so this spins the event loop until the
    // callback has filled the title.
    QTRY_COMPARE(title, QStringLiteral("Randomizer"));
    QVERIFY(!openedInsideAccept);
    QCOMPARE(question, QStringLiteral("shown"));
    QVERIFY(!window.openRandomizerSetup());

    QPointer<RandomizerOverlay> overlay = window.randomizerOverlay();
    QVERIFY(overlay);
    QCOMPARE(overlay->geometry(), window.rect());
    QStringList names;
    for (const RandomizerBall &ball : overlay->balls())
        names << ball.name();
    QCOMPARE(names, (QStringList{"Anna", "Cleo", "Dan", "Eve"}));
    QVERIFY(overlay->game());
    // Jumping to the end spares the wait for the animation and leaves the balls in their final
    // colours. Four names in four teams make one name per team, hence four different colours.
    overlay->game()->setCurrentTime(overlay->game()->totalDuration());
    QSet<QRgb> colours;
    for (const RandomizerBall &ball : overlay->balls())
        colours.insert(ball.color().rgba());
    QCOMPARE(colours.size(), 4);

    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(200, 200));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!overlay);
}

void TestMainWindowGroups::emptyListDrawsNothing()
{
    MainWindow window;
    window.resize(1280, 800);
    window.showRandomizer();
    RandomizerSetup *setup = window.openRandomizerSetup();
    setup->clearAll();
    setup->accept();
    // Gives a question or overlay queued by accept the chance to appear; without it the next check
    // could pass too early.
    QCoreApplication::processEvents();
    QVERIFY(!window.randomizerOverlay());
    // Pressing the command again with a set-up open closes it.
    window.showRandomizer();
    QPointer<RandomizerSetup> second = window.openRandomizerSetup();
    QVERIFY(second);
    window.showRandomizer();
    QVERIFY(!window.openRandomizerSetup());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included here.
QTEST_MAIN(TestMainWindowGroups)
#include "TestMainWindowGroups.moc"
