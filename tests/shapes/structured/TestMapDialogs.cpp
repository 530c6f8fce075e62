// The map's address search dialog and the map type dialog: acceptance 100 ms
// after Return, Cancel and the close button search nothing, the keyboard
// below the text box, and the type dialog's entries and choice. The map side
// runs against the stand-in component (StandInMapItem.h), which records the
// searches.
#include "shapes/structured/Map.h"
#include "shapes/structured/MapSearchDialog.h"
#include "shapes/structured/MapTypeDialog.h"

#include "tests/QuietWait.h"
#include "tests/TestFolders.h"
#include "tests/shapes/structured/MapScene.h"
#include "tests/shapes/structured/StandInMapItem.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

// Drives both dialogs through child widgets found by object name and checks what comes back: the
// search dialog's result and address, the type dialog's selected index. Four of the tests build a
// dialog on the stack, so no dialog state passes from one to the next. The map-side test lets a
// tap on the map open the dialog modally, and a polling timer started before the tap answers it
// from inside the dialog's own event loop. The properties of the map's root item then tell whether
// a search was made and which zoom it left.
class TestMapDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void searchFormAsGiven();
    void returnAcceptsShortlyAfter();
    void mapSearchesWhatWasAccepted_data();
    void mapSearchesWhatWasAccepted();
    void keyboardGoesBelowTheTextBox();
    void typeDialogListsEntriesAndAnswersTheChoice();
};

namespace {

/// Runs `action` on the search dialog once the map has opened it.
void whenSearchDialogOpens(std::function<void(MapSearchDialog *)> action)
{
    // Has to be started before the call that opens the dialog, since that call comes back only
    // after the dialog has closed. The ticks are delivered by the dialog's event loop.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Both are captured by value because this function has returned before the first tick.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // Null while no modal widget is up, and also when the modal one is of another class;
        // either way the next tick tries again.
        auto *dialog = qobject_cast<MapSearchDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the action runs, so that events handled during the action cannot enter
        // this lambda a second time. The timer is still emitting its signal here, hence
        // deleteLater rather than delete.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

} // namespace

void TestMapDialogs::initTestCase()
{
    // Registered before a map loads the viewer, so that QML importing KlTest 1.0 can resolve
    // StandInMap.
    qmlRegisterType<StandInMapItem>("KlTest", 1, 0, "StandInMap");
    Map::setViewerUrl(QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/StandInMapViewer.qml"))));
}

void TestMapDialogs::searchFormAsGiven()
{
    MapSearchDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("MapSearchDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Search Map"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Address:"));
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("textBox"));
    QVERIFY(box);
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->inputMethodHints() & Qt::ImhNoTextHandles);
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(dialog.findChild<VirtualKeyboard *>());
}

void TestMapDialogs::returnAcceptsShortlyAfter()
{
    MapSearchDialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("textBox"));
    box->setText(QStringLiteral("Stephansplatz 1, Wien"));
    // Started before the dialog's own delay, so it passes first.
    TimeMark early(MapSearchDialog::acceptDelayMs - 10);
    // With a delay of 100 ms the mark passes at 90 ms, so an acceptance after 50 ms would leave
    // this false. It is read inside the signal, because by the time the wait below returns the
    // mark could have passed on a slow machine whatever the delay was.
    bool waited = false;
    connect(&dialog, &QDialog::accepted, this, [&] { waited = early.passed(); });
    // A directly emitted signal runs its slots before the next line, so the count of 0 shows that
    // Return only starts the delay.
    emit box->returnPressed();
    QCOMPARE(accepted.count(), 0);
    // The 30 seconds are a ceiling for slow machines; the wait ends as soon as the signal arrives.
    QVERIFY(accepted.wait(30000));
    QVERIFY(waited);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.address(), QStringLiteral("Stephansplatz 1, Wien"));
}

void TestMapDialogs::mapSearchesWhatWasAccepted_data()
{
    QTest::addColumn<QString>("text");
    // Picks the widget that answers the dialog; a word other than return, ok or cancel falls
    // through to the close button.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("searched");
    QTest::newRow("Return") << "Trafalgar Square" << "return" << true;
    QTest::newRow("OK") << "Trafalgar Square" << "ok" << true;
    // The map must go by the dialog's result and not by whether there is text: an accepted empty
    // address still counts as one search.
    QTest::newRow("empty text still searches") << "" << "ok" << true;
    QTest::newRow("Cancel") << "Trafalgar Square" << "cancel" << false;
    QTest::newRow("close button") << "Trafalgar Square" << "close" << false;
}

void TestMapDialogs::mapSearchesWhatWasAccepted()
{
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(bool, searched);
    MapScene scene;
    auto map = std::make_shared<Map>(&scene.canvas);
    map->setCenter(QPointF(400, 400));
    map->setSize(QSizeF(400, 300));
    scene.page->addShape(map);
    QQuickItem *root = map->quickItem();
    QVERIFY(root);
    // Differs from the 5 that a search leaves, so an unchanged 11 after Cancel proves that the map
    // was not touched.
    root->setProperty("zoomLevel", 11.0);

    whenSearchDialogOpens([text, how](MapSearchDialog *dialog) {
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("textBox"));
        box->setText(text);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (how == QLatin1String("return"))
            emit box->returnPressed();
        else if (how == QLatin1String("ok"))
            buttons->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("cancel"))
            buttons->button(QDialogButtonBox::Cancel)->click();
        else
            dialog->closeClicked();
    });
    // The search control button (the third).
    const QPointF searchButton = map->controlButtonRect().center() + QPointF(2 * 35, 0);
    // controlButtonRect() is the first button and the buttons lie 35 apart, so two steps to the
    // right reach the third. The tap returns once the timer has answered the dialog, which is why
    // the checks below need no waiting.
    QVERIFY(map->tap(searchButton, map));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(root->property("searches").toInt(), searched ? 1 : 0);
    if (searched) {
        QCOMPARE(root->property("lastSearch").toString(), text);
        QCOMPARE(root->property("zoomLevel").toDouble(), 5.0);
    } else {
        QCOMPARE(root->property("zoomLevel").toDouble(), 11.0);
    }
}

void TestMapDialogs::keyboardGoesBelowTheTextBox()
{
    MapSearchDialog dialog;
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("textBox"));
    // The text box has a placement of its own, while the button box and a null widget share one,
    // so a missing focus widget gets an answer too.
    QCOMPARE(dialog.keyboardPlacement(box), 0);
    QCOMPARE(dialog.keyboardPlacement(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))), 3);
    QCOMPARE(dialog.keyboardPlacement(nullptr), 3);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Near the top of the screen, so that the keyboard fits below.
    dialog.move(100, 0);
    // Called directly, so the test does not depend on the window system giving the dialog the real
    // focus.
    dialog.widgetFocused(nullptr, box);
    auto *keyboard = dialog.findChild<VirtualKeyboard *>();
    QTRY_VERIFY(keyboard->isVisible());
    // Compares with the lower edge of the box in screen coordinates and allows one pixel of
    // overlap.
    QVERIFY(keyboard->frameGeometry().top() >= box->mapToGlobal(QPoint(0, box->height())).y() - 1);
}

void TestMapDialogs::typeDialogListsEntriesAndAnswersTheChoice()
{
    MapTypeDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("MapTypeDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Map Providers"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Select map type:"));
    QCOMPARE(dialog.selectedIndex(), -1);
    const QStringList entries{QStringLiteral("esri: World Street Map"), QStringLiteral("osm: Street Map"),
                              QStringLiteral("osm: Satellite Map")};
    dialog.setEntries(entries);
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("mapTypesBox"));
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(1), entries.at(1));
    // Filling the list chooses the first entry without any action by the user, so OK pressed
    // straight away answers 0 and not -1.
    QCOMPARE(dialog.selectedIndex(), 0);
    box->setCurrentIndex(2);
    QCOMPARE(dialog.selectedIndex(), 2);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Unlike Return in the search dialog, OK here accepts within the click, so the spy can be read
    // at once.
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(accepted.count(), 1);
    // New entries replace the old ones.
    dialog.setEntries({QStringLiteral("osm: Street Map")});
    // The index chosen before was 2, which a list of one entry no longer has; the selection must
    // go back to 0.
    QCOMPARE(box->count(), 1);
    QCOMPARE(dialog.selectedIndex(), 0);
}

QTEST_MAIN(TestMapDialogs)
#include "TestMapDialogs.moc"
