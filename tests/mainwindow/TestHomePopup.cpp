// The home button's menu of the lesson window: a save closes it.

#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "ui/IconSet.h"

#include <QtTest>

// Clicks each of the home menu's two save commands in a shown lesson window and checks that the
// menu is hidden by the time the path chooser is asked. The data function supplies the button
// names, and the test runs once for each. The check itself sits in the replaced choosePath hook:
// it looks at the menu in the middle of the click and hands its finding back through captured
// locals, which the test compares once the signal has returned.
class TestHomePopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initIcons(); }
    void saveClosesTheMenu_data();
    void saveClosesTheMenu();
};

void TestHomePopup::saveClosesTheMenu_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Save") << QStringLiteral("home_save_direct");
    QTest::newRow("Save As") << QStringLiteral("home_save");
}

void TestHomePopup::saveClosesTheMenu()
{
    QFETCH(QString, command);
    LessonWindowServices &services = LessonWindowServices::instance();
    services.useSplash = [] { return false; };
    int asked = 0;
    // Starts at the failing value, so the hook must find the menu hidden to turn it false.
    bool menuOpenWhileAsked = true;
    // Declared ahead of the hook, which captures the pointer by reference and reads it when
    // called, by then set to the window made below.
    MainWindow *window = nullptr;
    // The teacher cancels the file browser; the menu is gone by then.
    services.choosePath = [&](int, const QString &, const QString &, const QStringList &) {
        ++asked;
        CommandBarPopup *menu = window->commandBar()->homeButton()->popup();
        menuOpenWhileAsked = menu && menu->isVisible();
        return LessonWindowServices::ChosenPath(QString(), nullptr);
    };
    window = new MainWindow;
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CommandBarButton *home = window->commandBar()->homeButton();
    QVERIFY(home->showPopup());
    CommandBarPopup *menu = home->popup();
    QVERIFY(menu && menu->isVisible());
    CommandBarButton *save = nullptr;
    for (CommandBarButton *button : menu->buttons())
        save = button->name() == command ? button : save;
    QVERIFY(save);
    // The count is compared right after this, with no event loop in between, so the chooser has to
    // be asked before the signal returns.
    emit save->clicked();
    QCOMPARE(asked, 1);
    QVERIFY(!menuOpenWhileAsked);
    QVERIFY(!menu->isVisible());
    delete window;
    services.reset();
}

QTEST_MAIN(TestHomePopup)
#include "TestHomePopup.moc"
