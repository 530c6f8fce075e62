// The web address dialog: its four modes, acceptance 100 ms after Load or
// Return, the texts handed back unchanged, the bookmark list (opened once,
// holding the bookmark tree's addresses), the box that gets the focus and
// where what is typed lands.
#include "online/EnterUrlDialog.h"

#include "online/BookmarksModel.h"
#include "online/OnlineConfig.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Drives real dialogs through their setters and through child widgets found by object name, so
// those names are part of what is checked. Qt Test runs each private slot, and before a slot X it
// calls X_data, whose rows X then reads one at a time with QFETCH. Every test builds its own
// dialog, so modes, texts and heights don't carry over. Bookmarks are the exception: they are
// loaded outside the dialog and have to be dropped again by the test that loads them.
class TestEnterUrlDialog : public QObject
{
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void acceptsShortlyAfterLoadOrReturn_data();
    void acceptsShortlyAfterLoadOrReturn();
    void textsComeBackAsTyped();
    void bookmarkListOpensOnce();
    void bookmarkListHoldsTheTreesAddresses();
    void theFirstVisibleBoxGetsTheFocus_data();
    void theFirstVisibleBoxGetsTheFocus();
    void typingGoesAfterWhatTheBoxHolds_data();
    void typingGoesAfterWhatTheBoxHolds();
};

void TestEnterUrlDialog::modes_data()
{
    // The mode numbers belong to this test alone: 1, 2 and 3 pick a setter, and 0 calls none, so
    // the plain row describes the dialog as constructed. Column names and types must match the
    // QFETCH lines in modes(), or the fetch fails at run time.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("bookmarksBtn");
    QTest::addColumn<bool>("titleBox");
    QTest::addColumn<bool>("urlBox");
    QTest::addColumn<QString>("loadText");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("plain") << 0 << true << false << true << "Load" << "Web Page Address";
    QTest::newRow("bookmark") << 1 << false << true << true << "OK" << "Add bookmark";
    QTest::newRow("folder") << 2 << false << true << false << "OK" << "Add folder";
    QTest::newRow("feed") << 3 << false << false << true << "Load" << "RSS feed URL";
}

void TestEnterUrlDialog::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, bookmarksBtn);
    QFETCH(bool, titleBox);
    QFETCH(bool, urlBox);
    QFETCH(QString, loadText);
    QFETCH(QString, windowTitle);
    EnterUrlDialog dialog(nullptr);
    if (mode == 1)
        dialog.setBookmarkMode();
    else if (mode == 2)
        dialog.setFolderMode();
    else if (mode == 3)
        dialog.setFeedMode();
    QVERIFY(dialog.hasTitleBar());
    // The dialog is never shown here, so isVisible() would be false for every child. isHidden()
    // reports the child's own state even then. In the folder row, for example, urlBox is false, so
    // the address box must report itself hidden.
    QCOMPARE(!dialog.findChild<QToolButton *>(QStringLiteral("bookmarksBtn"))->isHidden(), bookmarksBtn);
    QCOMPARE(!dialog.findChild<QLineEdit *>(QStringLiteral("titleBox"))->isHidden(), titleBox);
    // The label shares the titleBox column: a title box without its label, or the reverse, fails
    // the row.
    QCOMPARE(!dialog.findChild<QLabel *>(QStringLiteral("titleLbl"))->isHidden(), titleBox);
    QCOMPARE(!dialog.findChild<QLineEdit *>(QStringLiteral("urlBox"))->isHidden(), urlBox);
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("loadBtn"))->text(), loadText);
    QCOMPARE(dialog.windowTitle(), windowTitle);
    QVERIFY(dialog.findChild<QListView *>(QStringLiteral("bookmarksView"))->isHidden());
    // Both boxes are asked in every mode, including the one that is hidden: the folder row still
    // expects 0 for the address box.
    QCOMPARE(dialog.keyboardPlacement(dialog.findChild<QLineEdit *>(QStringLiteral("urlBox"))), 0);
    QCOMPARE(dialog.keyboardPlacement(dialog.findChild<QLineEdit *>(QStringLiteral("titleBox"))), 0);
}

void TestEnterUrlDialog::acceptsShortlyAfterLoadOrReturn_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("Load") << false;
    QTest::newRow("Return in the address box") << true;
}

void TestEnterUrlDialog::acceptsShortlyAfterLoadOrReturn()
{
    QFETCH(bool, byReturn);
    EnterUrlDialog dialog(nullptr);
    // The spy has to exist before the click, because it counts only what is emitted after it is
    // connected.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The signal is emitted directly, which tests what the dialog does on returnPressed and leaves
    // out how the line edit turns a key into that signal.
    if (byReturn)
        emit dialog.findChild<QLineEdit *>(QStringLiteral("urlBox"))->returnPressed();
    else
        dialog.findChild<QPushButton *>(QStringLiteral("loadBtn"))->click();
    // click() and emit run directly connected slots before they return, so an acceptance made
    // straight in the slot would already count as 1 here.
    QCOMPARE(accepted.count(), 0);
    // wait() runs the event loop and returns at the first signal; 2000 ms is the upper limit, not
    // the expected delay.
    QVERIFY(accepted.wait(2000));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Nothing typed: the address box's own start text.
    QCOMPARE(dialog.url(), QStringLiteral("http://"));
}

void TestEnterUrlDialog::textsComeBackAsTyped()
{
    EnterUrlDialog dialog(nullptr);
    // Folder mode hides the address box, yet url() must still give back what setUrl() stored, with
    // the blanks at both ends kept.
    dialog.setFolderMode();
    dialog.setUrl(QStringLiteral("  not an address "));
    dialog.setTitle(QString());
    QCOMPARE(dialog.url(), QStringLiteral("  not an address "));
    // A null and an empty QString compare equal, so this holds whichever of the two title()
    // returns.
    QCOMPARE(dialog.title(), QString());

    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    // Unlike acceptance, rejection is expected at once: the count is read without running the
    // event loop.
    QCOMPARE(rejected.count(), 1);
}

void TestEnterUrlDialog::bookmarkListOpensOnce()
{
    EnterUrlDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Measured only after the window is exposed, since showing it can still change the size the
    // layout gives it.
    const int height = dialog.height();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("bookmarksView"));
    dialog.findChild<QToolButton *>(QStringLiteral("bookmarksBtn"))->click();
    QVERIFY(view->isVisible());
    // At least 160 px more; the layout may ask more room for the list.
    QVERIFY(dialog.height() >= height + 160);
    const int opened = dialog.height();
    QVERIFY(view->model());
    // The button has already opened the list, so this second call must not grow the dialog again:
    // opened from 300 to 460, say, it has to stay at 460 and not reach 620.
    dialog.showBookmarks();
    QCOMPARE(dialog.height(), opened);
}

void TestEnterUrlDialog::bookmarkListHoldsTheTreesAddresses()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("bookmarks.config")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Algebra lies two folders deep, so a walk that stops after the first level would miss it.
    file.write(R"({"bookmarks": [
        {"name": "Zoo", "url": "https://zoo.example/", "folder": false},
        {"name": "School", "url": "", "folder": true, "children": [
            {"name": "atlas", "url": "http://atlas.example/", "folder": false},
            {"name": "Maths", "url": "", "folder": true, "children": [
                {"name": "Algebra", "url": "https://algebra.example/", "folder": false}]}]}]})");
    // Closing flushes QFile's buffer, so the whole text is on disk before the folder is handed to
    // loadBookmarks().
    file.close();
    loadBookmarks(folder.path());

    EnterUrlDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.showBookmarks();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("bookmarksView"));
    QAbstractItemModel *model = view->model();
    // The expected order ignores case: by character code "atlas" would come after "Zoo", as 'a' is
    // 97 and 'Z' is 90. School and Maths have no rows of their own.
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    // Web addresses only, folders walked, by name.
    QCOMPARE(names, QStringList({"Algebra", "atlas", "Zoo"}));
    // Making a row current is enough to fill in the address, with no click or Return. The second
    // choice must replace the first address, not add to it.
    view->setCurrentIndex(model->index(1, 0));
    QCOMPARE(dialog.url(), QStringLiteral("http://atlas.example/"));
    view->setCurrentIndex(model->index(2, 0));
    QCOMPARE(dialog.url(), QStringLiteral("https://zoo.example/"));
    // The loaded bookmarks don't belong to the dialog and would outlive it, so they are dropped
    // here for the tests that follow.
    deleteBookmarksModel();
}

void TestEnterUrlDialog::theFirstVisibleBoxGetsTheFocus_data()
{
    // The box column holds an object name, which the test passes to findChild() as it is.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("box");
    QTest::newRow("plain") << 0 << "urlBox";
    QTest::newRow("bookmark") << 1 << "titleBox";
    QTest::newRow("folder") << 2 << "titleBox";
    QTest::newRow("feed") << 3 << "urlBox";
}

void TestEnterUrlDialog::theFirstVisibleBoxGetsTheFocus()
{
    QFETCH(int, mode);
    QFETCH(QString, box);
    EnterUrlDialog dialog(nullptr);
    if (mode == 1)
        dialog.setBookmarkMode();
    else if (mode == 2)
        dialog.setFolderMode();
    else if (mode == 3)
        dialog.setFeedMode();
    // The mode is set before show(), so the boxes are already hidden or shown when the dialog
    // picks one for the focus.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *expected = dialog.findChild<QLineEdit *>(box);
    // The box the dialog gives the focus to (the window need not be active).
    QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget *>(expected));
    // The keyboard goes below the box that has the focus.
    QCOMPARE(dialog.keyboardPlacement(expected), 0);
}

void TestEnterUrlDialog::typingGoesAfterWhatTheBoxHolds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("tapAddressStart");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("typedTitle");
    QTest::newRow("feed address") << 3 << QString() << false << "localhost:8099/feed.xml"
                                  << "http://localhost:8099/feed.xml" << QString();
    QTest::newRow("web page address") << 0 << QString() << false << "example.org" << "http://example.org" << QString();
    // The address box of a new bookmark, tapped on its "http://".
    QTest::newRow("bookmark address tapped") << 1 << QString() << true << "atlas.example" << "http://atlas.example"
                                             << QString();
    // A bookmark edited: its name gets the focus with the name in it.
    QTest::newRow("bookmark title edited") << 1 << "Zoo" << false << " park" << "http://" << "Zoo park";
}

void TestEnterUrlDialog::typingGoesAfterWhatTheBoxHolds()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(bool, tapAddressStart);
    QFETCH(QString, typed);
    QFETCH(QString, url);
    QFETCH(QString, typedTitle);
    EnterUrlDialog dialog(nullptr);
    if (mode == 1)
        dialog.setBookmarkMode();
    else if (mode == 3)
        dialog.setFeedMode();
    // Set before show(), so the title box already holds its text when it receives the focus. In
    // the plain and feed rows the title is empty and must still be empty at the end.
    dialog.setTitle(title);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *titleBox = dialog.findChild<QLineEdit *>(QStringLiteral("titleBox"));
    auto *urlBox = dialog.findChild<QLineEdit *>(QStringLiteral("urlBox"));
    QLineEdit *first = mode == 1 ? titleBox : urlBox;
    // The first focus has to settle before the tap; otherwise it could arrive late and take the
    // focus back from the address box.
    QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget *>(first));
    QLineEdit *box = first;
    if (tapAddressStart) {
        QTest::mouseClick(urlBox, Qt::LeftButton, Qt::NoModifier, QPoint(3, urlBox->height() / 2));
        QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget *>(urlBox));
        box = urlBox;
    }
    QTest::keyClicks(box, typed);
    QCOMPARE(dialog.url(), url);
    QCOMPARE(dialog.title(), typedTitle);
}

// The class is declared in a .cpp file, so moc's output for it has to be included below; without
// it the test would not link.
QTEST_MAIN(TestEnterUrlDialog)
#include "TestEnterUrlDialog.moc"
