// The web address dialog: its four modes, acceptance 100 ms after Load or
// Return, the texts handed back unchanged and the bookmark list opened once.
#include "online/EnterUrlDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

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
};

void TestEnterUrlDialog::modes_data()
{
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
    QCOMPARE(!dialog.findChild<QToolButton *>(QStringLiteral("bookmarksBtn"))->isHidden(), bookmarksBtn);
    QCOMPARE(!dialog.findChild<QLineEdit *>(QStringLiteral("titleBox"))->isHidden(), titleBox);
    QCOMPARE(!dialog.findChild<QLabel *>(QStringLiteral("titleLbl"))->isHidden(), titleBox);
    QCOMPARE(!dialog.findChild<QLineEdit *>(QStringLiteral("urlBox"))->isHidden(), urlBox);
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("loadBtn"))->text(), loadText);
    QCOMPARE(dialog.windowTitle(), windowTitle);
    QVERIFY(dialog.findChild<QListView *>(QStringLiteral("bookmarksView"))->isHidden());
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
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (byReturn)
        emit dialog.findChild<QLineEdit *>(QStringLiteral("urlBox"))->returnPressed();
    else
        dialog.findChild<QPushButton *>(QStringLiteral("loadBtn"))->click();
    QCOMPARE(accepted.count(), 0);
    QVERIFY(accepted.wait(2000));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Nothing typed: the address box's own start text.
    QCOMPARE(dialog.url(), QStringLiteral("http://"));
}

void TestEnterUrlDialog::textsComeBackAsTyped()
{
    EnterUrlDialog dialog(nullptr);
    dialog.setFolderMode();
    dialog.setUrl(QStringLiteral("  not an address "));
    dialog.setTitle(QString());
    QCOMPARE(dialog.url(), QStringLiteral("  not an address "));
    QCOMPARE(dialog.title(), QString());

    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    QCOMPARE(rejected.count(), 1);
}

void TestEnterUrlDialog::bookmarkListOpensOnce()
{
    EnterUrlDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int height = dialog.height();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("bookmarksView"));
    dialog.findChild<QToolButton *>(QStringLiteral("bookmarksBtn"))->click();
    QVERIFY(view->isVisible());
    // At least 160 px more; the layout may ask more room for the list.
    QVERIFY(dialog.height() >= height + 160);
    const int opened = dialog.height();
    QVERIFY(view->model());
    QCOMPARE(view->model()->rowCount(), 0);
    dialog.showBookmarks();
    QCOMPARE(dialog.height(), opened);
}

QTEST_MAIN(TestEnterUrlDialog)
#include "TestEnterUrlDialog.moc"
