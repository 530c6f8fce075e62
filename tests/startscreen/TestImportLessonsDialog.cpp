// The legacy import prompt: the folder it shows and returns, Return in the
// folder box, the browse button and the two answers.

#include "app/DataPaths.h"
#include "startscreen/ImportLessonsDialog.h"
#include "tests/QuietWait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Drives the dialog from outside: child widgets are found by object name, then clicked or sent
// events, and the outcome is read through folder(), result() or the return value of exec(). The
// folder chooser is reached through a reference shared by the dialogs, so the test that swaps it
// must put it back.
class TestImportLessonsDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsAndReturnsTheFolder();
    void returnKeepsTheDialogOpen();
    void browse_data();
    void browse();
    void answers_data();
    void answers();
};

void TestImportLessonsDialog::showsAndReturnsTheFolder()
{
    ImportLessonsDialog dialog(nullptr);
    dialog.setFolder(lessonsPath());
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("targetFolderBox"));
    QVERIFY(box);
    // The box shows the platform's separators while folder() gives forward slashes, so the two are
    // compared in different forms.
    QCOMPARE(box->text(), QDir::toNativeSeparators(lessonsPath()));
    QCOMPARE(dialog.folder(), QDir::fromNativeSeparators(lessonsPath()));
    QCOMPARE(dialog.keyboardPlacement(box), 0);
}

void TestImportLessonsDialog::returnKeepsTheDialogOpen()
{
    ImportLessonsDialog dialog(nullptr);
    dialog.show();
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("targetFolderBox"));
    box->setText(QStringLiteral("/tmp/typed"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // True means the filter consumed Return. Otherwise QDialog could take the key as a press of
    // its default button.
    QVERIFY(dialog.eventFilter(box, &press));
    // A result of 0 also fits a rejected dialog, so visibility is what proves it is still open.
    QVERIFY(expectQuietFor([&dialog] { return dialog.isVisible() && dialog.result() == 0; }));
    QCOMPARE(dialog.folder(), QStringLiteral("/tmp/typed"));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QVERIFY(!dialog.eventFilter(box, &other));
}

void TestImportLessonsDialog::browse_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a choice replaces the text") << QStringLiteral("/srv/lessons") << QStringLiteral("/srv/lessons");
    QTest::newRow("a cancelled browser keeps it") << QString() << QStringLiteral("/tmp/typed");
}

void TestImportLessonsDialog::browse()
{
    QFETCH(QString, chosen);
    QFETCH(QString, folder);
    const ImportLessonsDialog::FolderChooser real = ImportLessonsDialog::folderChooser();
    ImportLessonsDialog::folderChooser() = [chosen] { return chosen; };
    ImportLessonsDialog dialog(nullptr);
    dialog.setFolder(QStringLiteral("/tmp/typed"));
    dialog.findChild<QToolButton *>(QStringLiteral("browseBtn"))->click();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the fake chooser installed.
    ImportLessonsDialog::folderChooser() = real;
    QCOMPARE(dialog.folder(), folder);
}

void TestImportLessonsDialog::answers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("Import") << QStringLiteral("yesBtn") << 1;
    QTest::newRow("Cancel") << QStringLiteral("noBtn") << 0;
}

void TestImportLessonsDialog::answers()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    ImportLessonsDialog dialog(nullptr);
    // Queued before exec(), which blocks; the click then runs inside the dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton *>(button)->click(); });
    QCOMPARE(dialog.exec(), result);
}

QTEST_MAIN(TestImportLessonsDialog)
#include "TestImportLessonsDialog.moc"
