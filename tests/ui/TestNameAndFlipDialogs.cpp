// The small question dialogs of the toolkit: how to flip a shape, and the
// one-line name question with its on-screen keyboard.

#include "ui/EnterNameDialog.h"
#include "ui/FlipDialog.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

namespace {

/// Records which placement the dialog answered for each focused widget.
class WatchedNameDialog : public EnterNameDialog
{
public:
    int keyboardPlacement(QWidget *widget) override
    {
        const int placement = EnterNameDialog::keyboardPlacement(widget);
        if (widget)
            asked << qMakePair(widget->objectName(), placement);
        return placement;
    }
    QList<QPair<QString, int>> asked;
};

/// Asks for no keyboard, so the focus stays in the dialog's window.
class QuietNameDialog : public EnterNameDialog
{
public:
    int keyboardPlacement(QWidget *) override { return 3; }
};

} // namespace

class TestNameAndFlipDialogs : public QObject
{
    Q_OBJECT

private slots:
    void flipAcceptedAtOnceIsHorizontalWithoutDuplicate();
    void flipButtonsExcludeEachOther();
    void emptyNameIsAcceptedOnReturn();
    void cancelRejectsAndKeepsTheName();
    void keyboardGoesAboveOnlyForTheNameBox();
    void destroyedWithTheFocusInsideHearsNoMoreFocusChanges();
};

void TestNameAndFlipDialogs::flipAcceptedAtOnceIsHorizontalWithoutDuplicate()
{
    FlipDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Flip shape"));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.buttonBox()->button(QDialogButtonBox::Ok)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(dialog.horizontalChecked());
    QVERIFY(!dialog.duplicateChecked());
}

void TestNameAndFlipDialogs::flipButtonsExcludeEachOther()
{
    FlipDialog dialog;
    dialog.findChild<QRadioButton *>(QStringLiteral("verticalBtn"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("duplicateCheck"))->setChecked(true);
    QVERIFY(!dialog.findChild<QRadioButton *>(QStringLiteral("horizontalBtn"))->isChecked());
    QVERIFY(!dialog.horizontalChecked());
    QVERIFY(dialog.duplicateChecked());
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestNameAndFlipDialogs::emptyNameIsAcceptedOnReturn()
{
    EnterNameDialog dialog;
    dialog.setMessage(QStringLiteral("Enter column name"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(), QStringLiteral("Enter column name"));
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(dialog.nameBox(), Qt::Key_Return); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.name(), QString());
}

void TestNameAndFlipDialogs::cancelRejectsAndKeepsTheName()
{
    EnterNameDialog dialog;
    dialog.setName(QStringLiteral("  To do "));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.name(), QStringLiteral("  To do "));
}

void TestNameAndFlipDialogs::keyboardGoesAboveOnlyForTheNameBox()
{
    WatchedNameDialog dialog;
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The name field takes the focus with the window: the application's focus
    // change reaches the dialog, which asks for the keyboard above the field.
    dialog.nameBox()->setFocus();
    QTRY_VERIFY(dialog.asked.contains(qMakePair(QStringLiteral("nameBox"), 2)));
    QVERIFY(dialog.virtualKeyboard());

    // Any other widget gets the base's answer: no keyboard.
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okBtn"));
    dialog.asked.clear();
    dialog.widgetFocused(dialog.nameBox(), ok);
    QCOMPARE(dialog.asked, (QList<QPair<QString, int>>{qMakePair(QStringLiteral("okBtn"), 3)}));
}

void TestNameAndFlipDialogs::destroyedWithTheFocusInsideHearsNoMoreFocusChanges()
{
    // Deleted while shown, its name box focused: the box's own destruction
    // moves the application focus, which must no longer reach the dialog.
    auto *dialog = new QuietNameDialog;
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    dialog->nameBox()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->nameBox()));
    QSignalSpy moved(qApp, &QApplication::focusChanged);
    delete dialog;
    QVERIFY(!moved.isEmpty());
    QVERIFY(!QApplication::focusWidget());
}

QTEST_MAIN(TestNameAndFlipDialogs)
#include "TestNameAndFlipDialogs.moc"
