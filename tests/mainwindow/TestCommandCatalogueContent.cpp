// The command bar's style, content, tool and collaborate categories: which
// categories each edition shows, the style panel behind "style", and the
// buttons whose drawn state follows the windows they open.

#include "mainwindow/MainWindow.h"

#include "app/EducationEdition.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "collaboration/MobileCollaboration.h"
#include "document/Document.h"
#include "document/Instrument.h"
#include "instruments/Calculator.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/StylePopup.h"

#include <QAbstractButton>
#include <QDialog>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// The test edition: every optional feature set switched on.
class EverythingEdition : public EducationEdition
{
public:
    // With all three on, the bar gains "sport", "health" and "project" between "content" and
    // "camera", and the last row of the tool popup grows from two tools to six. The tests compare
    // both lists in full order against the edition the program is built with.
    bool hasSport() const override { return true; }
    bool hasHealth() const override { return true; }
    bool hasProjects() const override { return true; }
};

// Flattens buttons to their names so that one QCOMPARE checks content, order and row breaks
// together. A null entry in the list is a row break and becomes "|": a button "tool_rss", a null
// and a button "tool_groups" give "tool_rss", "|", "tool_groups".
QStringList names(const QList<CommandBarButton *> &buttons)
{
    QStringList list;
    for (CommandBarButton *button : buttons)
        list << (button ? button->name() : QStringLiteral("|"));
    return list;
}

// Gives null when the bar has no such category. Each entry is read without a null check, so the
// category list, unlike a popup's list, must hold no row breaks.
CommandBarButton *category(MainWindow &window, const QString &name)
{
    for (CommandBarButton *button : window.commandBar()->categoryButtons()) {
        if (button->name() == name)
            return button;
    }
    return nullptr;
}

// Opens the popup before reading its buttons, since the popup is made only when first shown. It
// needs a "tool" category on the bar and gives null when the popup has no button of that name.
CommandBarButton *toolButton(MainWindow &window, const QString &name)
{
    CommandBarButton *tool = category(window, QStringLiteral("tool"));
    tool->showPopup();
    for (CommandBarButton *button : tool->buttons()) {
        // Row breaks are null entries, so the pointer is tested before its name is read.
        if (button && button->name() == name)
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared: initTestCase() once at the start,
// cleanup() after every test function and after every data row. The slot ending in _data is not a
// test of its own but fills the table for its namesake.
class TestCommandCatalogueContent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void builtEditionHasNoOptionalCategories();
    void testEditionAddsSportHealthAndProject();
    void toolPopupFollowsTheEditionTheBarWasBuiltWith();
    void styleCategoryCarriesThePanelWithTheCanvasStyle();
    void instrumentButtonsFollowTheirWindows();
    void lessonWideInstrumentOpensAndClosesBothWays_data();
    void lessonWideInstrumentOpensAndClosesBothWays();
    void lessonWithAStopwatchShowsItAndItsButtonActive();
    void collaborateButtonsFollowTheService();
};

void TestCommandCatalogueContent::initTestCase()
{
    // The phone server these tests start listens on loopback only.
    setCollaborationListenAddress(QStringLiteral("127.0.0.1"));
}

void TestCommandCatalogueContent::cleanup()
{
    // A failed check returns from its test at once, so state that outlives a window is put back
    // here and not at the end of each test. The edition set by a test is a local object of that
    // test and is already gone by now, so the pointer to it must not stay for the next window.
    MainWindow::setCatalogueEdition(nullptr);
    // The service and its file setting are static and shared by the whole run. The collaborate
    // test leaves both on and itself expects to start with both off.
    MobileCollaboration::stopService();
    MobileCollaboration::setAcceptsFiles(false);
    MainWindow::current = nullptr;
}

void TestCommandCatalogueContent::builtEditionHasNoOptionalCategories()
{
    MainWindow window;
    const QStringList categories = names(window.commandBar()->categoryButtons());
    QCOMPARE(categories, (QStringList{"draw", "shapes", "style", "text", "page", "content", "camera", "map", "web",
                                      "screen", "layout", "tool", "collaborate"}));
    for (const char *name : {"content", "camera", "map", "web", "tool", "collaborate"})
        QVERIFY2(categories.contains(QLatin1String(name)), name);
    for (const char *name : {"sport", "health", "project"})
        QVERIFY2(!categories.contains(QLatin1String(name)), name);
    // Nothing may stand between these two here, because this is the place where the optional
    // categories are put when an edition has them.
    QCOMPARE(categories.indexOf("camera"), categories.indexOf("content") + 1);
    category(window, QStringLiteral("tool"))->showPopup();
    const QStringList tools = names(category(window, QStringLiteral("tool"))->buttons());
    // Rows of 5, 5 and 2.
    QCOMPARE(tools, (QStringList{"tool_calc", "tool_clock", "clock_digital", "stopwatch_analog", "stopwatch_digital",
                                 "|", "tool_traffic_light", "tool_curtain", "tool_spotlight", "tool_randomizer",
                                 "tool_rss", "|", "tool_podcasts", "tool_groups"}));
    QVERIFY(!tools.contains("tool_equipment"));
    QVERIFY(!tools.contains("sport_team_roster"));
}

void TestCommandCatalogueContent::testEditionAddsSportHealthAndProject()
{
    // Declared before the window so that it is destroyed after it: the window never outlives the
    // edition it was built with.
    EverythingEdition everything;
    // Has to come before the window is constructed, as the bar settles its categories while it is
    // built.
    MainWindow::setCatalogueEdition(&everything);
    MainWindow window;
    const QStringList categories = names(window.commandBar()->categoryButtons());
    QCOMPARE(categories, (QStringList{"draw", "shapes", "style", "text", "page", "content", "sport", "health",
                                      "project", "camera", "map", "web", "screen", "layout", "tool", "collaborate"}));
    category(window, QStringLiteral("tool"))->showPopup();
    const QStringList tools = names(category(window, QStringLiteral("tool"))->buttons());
    // Takes the last row only: everything after the last "|". Were there no row break,
    // lastIndexOf() would give -1 and mid(0) the whole list, so the comparison would fail on the
    // extra names.
    QCOMPARE(tools.mid(tools.lastIndexOf("|") + 1),
             (QStringList{"tool_podcasts", "tool_groups", "tool_equipment", "sport_team_roster", "tool_task",
                          "tool_taskboard"}));
    // The task tools are tool toggles: on, and off again.
    CommandBarButton *task = toolButton(window, QStringLiteral("tool_task"));
    QVERIFY(task->isCheckable());
    // The signal is emitted by hand, so this checks what the window does with it and not the
    // button's own handling of a click. The same name sent a second time switches the tool off,
    // which brings the tool kind back to 0.
    emit task->toggled(task->name());
    QCOMPARE(window.activeToolKind(), 25);
    QCOMPARE(window.activeCommand(), QStringLiteral("tool_task"));
    emit task->toggled(task->name());
    QCOMPARE(window.activeToolKind(), 0);
}

void TestCommandCatalogueContent::toolPopupFollowsTheEditionTheBarWasBuiltWith()
{
    // given a bar built with every feature set on
    EverythingEdition everything;
    MainWindow::setCatalogueEdition(&everything);
    MainWindow window;
    // when the program's own edition is back before the popup is first made
    MainWindow::setCatalogueEdition(nullptr);
    // then the popup still matches the bar's categories
    QVERIFY(category(window, QStringLiteral("project")));
    // This is the first time the popup is opened, after the edition has been switched back. A
    // popup that asked for the current edition now would lack both tools.
    QVERIFY(toolButton(window, QStringLiteral("tool_task")));
    QVERIFY(toolButton(window, QStringLiteral("tool_equipment")));
}

void TestCommandCatalogueContent::styleCategoryCarriesThePanelWithTheCanvasStyle()
{
    MainWindow window;
    MainWindow::current = &window;
    StylePopup *popup = window.stylePopup();
    QVERIFY(popup);
    QCOMPARE(category(window, QStringLiteral("style"))->popupWidget(), popup);
    // Loaded with the canvas's drawing style at once.
    QCOMPARE(popup->lineThicknessSlider()->value(), int(window.canvas()->lineWidth()));

    // The panel drives the window's canvas.
    popup->lineThicknessSlider()->setValue(4);
    QCOMPARE(window.canvas()->lineWidth(), 4.0);
    // Choosing a line width with nothing selected is a setting for later strokes, not an edit, so
    // it must leave no undo step.
    QCOMPARE(window.document()->historySize(), 0);

    // Its pick buttons switch the window into the colour picker and out.
    popup->linePickButton()->click();
    QCOMPARE(window.activeToolKind(), 22);
    popup->linePickButton()->click();
    QCOMPARE(window.activeToolKind(), 0);
}

void TestCommandCatalogueContent::instrumentButtonsFollowTheirWindows()
{
    MainWindow window;
    window.show();
    // The three buttons are fetched once and kept. Their state is read again after each command,
    // so the window has to update the existing buttons, not just draw them right when the popup
    // opens.
    CommandBarButton *calc = toolButton(window, QStringLiteral("tool_calc"));
    CommandBarButton *clock = toolButton(window, QStringLiteral("tool_clock"));
    CommandBarButton *rss = toolButton(window, QStringLiteral("tool_rss"));
    QVERIFY(calc && clock && rss);
    QVERIFY(!calc->isActive());
    window.showCalculator();
    QVERIFY(calc->isActive());
    QVERIFY(window.canvas()->isModified());
    // The same command opens and closes: a second call while the window is up takes it away.
    window.showCalculator();
    QVERIFY(!calc->isActive());
    window.showAnalogClock();
    QVERIFY(clock->isActive());
    window.showAnalogClock();
    QVERIFY(!clock->isActive());
    window.showRss();
    QVERIFY(rss->isActive());
    window.showRss();
    QVERIFY(!rss->isActive());
}

using WindowCommand = void (MainWindow::*)();
// Lets the member pointer travel through the test table, whose values are stored by meta-type. It
// must stand at global scope, before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(WindowCommand)

void TestCommandCatalogueContent::lessonWideInstrumentOpensAndClosesBothWays_data()
{
    QTest::addColumn<QString>("button");
    // The name the document lists the instrument under, which does not follow from the button's
    // name: "clock_digital" goes with "clock", but "tool_clock" with "analogClock".
    QTest::addColumn<QString>("type");
    QTest::addColumn<WindowCommand>("command");
    // Values must follow the order and types of the columns, hence the explicit conversion to the
    // declared command type.
    QTest::newRow("calculator") << "tool_calc" << "calculator" << WindowCommand(&MainWindow::showCalculator);
    QTest::newRow("analog clock") << "tool_clock" << "analogClock" << WindowCommand(&MainWindow::showAnalogClock);
    QTest::newRow("digital clock") << "clock_digital" << "clock" << WindowCommand(&MainWindow::showDigitalClock);
    QTest::newRow("analog stopwatch") << "stopwatch_analog" << "analogStopwatch"
                                      << WindowCommand(&MainWindow::showAnalogStopwatch);
    QTest::newRow("digital stopwatch") << "stopwatch_digital" << "stopwatch"
                                       << WindowCommand(&MainWindow::showDigitalStopwatch);
    QTest::newRow("traffic light") << "tool_traffic_light" << "trafficLight"
                                   << WindowCommand(&MainWindow::showTrafficLight);
}

void TestCommandCatalogueContent::lessonWideInstrumentOpensAndClosesBothWays()
{
    QFETCH(QString, button);
    QFETCH(QString, type);
    QFETCH(WindowCommand, command);
    MainWindow window;
    window.show();
    CommandBarButton *toolButtonOf = toolButton(window, button);
    QVERIFY(toolButtonOf);
    // Counts afresh on each call. A count rather than a yes or no also catches an instrument
    // listed twice.
    const auto listed = [&window, &type] {
        int count = 0;
        for (Instrument *instrument : window.document()->instruments())
            count += instrument->typeName() == type ? 1 : 0;
        return count;
    };

    // Opened by its button: listed with the lesson, the button active, the lesson modified.
    window.canvas()->setModified(false);
    (window.*command)();
    QCOMPARE(listed(), 1);
    QVERIFY(toolButtonOf->isActive());
    // The flag was cleared just before the command, so it can only have been set by this step and
    // not by an earlier one.
    QVERIFY(window.canvas()->isModified());
    // Closed by its button.
    window.canvas()->setModified(false);
    (window.*command)();
    QCOMPARE(listed(), 0);
    QVERIFY(!toolButtonOf->isActive());
    QVERIFY(window.canvas()->isModified());

    // Opened again and closed by its own control.
    (window.*command)();
    // The calculator has an accessor of its own and the others are found by type. The cast gives
    // both branches one pointer type. The result is null if nothing is open or the widget is no
    // dialog.
    auto *dialog = qobject_cast<QDialog *>(type == QLatin1String("calculator")
                                               ? static_cast<QWidget *>(window.openCalculator())
                                               : window.openInstrument(type));
    QVERIFY(dialog);
    // A lesson saved with it must hear that it is gone, or closing the
    // lesson asks nothing and the instrument comes back when it is opened.
    window.canvas()->setModified(false);
    // Goes past the window's command, so the list, the button and the modified flag can only
    // follow if the window listens to the dialog closing.
    dialog->reject();
    QCOMPARE(listed(), 0);
    QVERIFY(!toolButtonOf->isActive());
    QVERIFY(window.canvas()->isModified());
    // No event loop runs here, so objects waiting on deleteLater() are deleted now, while the
    // window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestCommandCatalogueContent::lessonWithAStopwatchShowsItAndItsButtonActive()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stopwatch.klp"));
    {
        // The inner block destroys this window before the lesson is loaded, so the stopwatch found
        // later can only come from the saved file.
        MainWindow window;
        window.showDigitalStopwatch();
        QString error;
        QVERIFY2(window.document()->save(path, QPixmap(), &error), qPrintable(error));
    }
    MainWindow window;
    window.show();
    QVERIFY(window.loadLesson(path, nullptr, true));
    QWidget *stopwatch = window.openInstrument(QStringLiteral("stopwatch"));
    QVERIFY(stopwatch);
    QVERIFY(stopwatch->isVisible());
    // The popup is first opened after the lesson has loaded, so the button must come up active
    // without having seen the stopwatch open. The digital clock's button guards against a mix-up
    // of the two.
    QVERIFY(toolButton(window, QStringLiteral("stopwatch_digital"))->isActive());
    QVERIFY(!toolButton(window, QStringLiteral("clock_digital"))->isActive());
}

void TestCommandCatalogueContent::collaborateButtonsFollowTheService()
{
    MainWindow window;
    CommandBarButton *collaborate = category(window, QStringLiteral("collaborate"));
    collaborate->showPopup();
    const QList<CommandBarButton *> buttons = collaborate->buttons();
    // Also fixes the positions used below: 0 is the service's button and 3 the one for accepting
    // files.
    QCOMPARE(names(buttons), (QStringList{"collaborate_enable", "collaborate_connect_screen",
                                          "collaborate_control_panel", "collaborate_accept_files"}));
    QVERIFY(!buttons.at(0)->isActive());
    window.toggleCollaborationService();
    QVERIFY(buttons.at(0)->isActive());
    // Starting the service must not switch on file acceptance by itself; that takes its own
    // command.
    QVERIFY(!buttons.at(3)->isActive());
    window.collaborationAcceptFiles();
    QVERIFY(buttons.at(3)->isActive());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestCommandCatalogueContent)
#include "TestCommandCatalogueContent.moc"
