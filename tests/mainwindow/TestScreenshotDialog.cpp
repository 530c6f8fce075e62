// The screenshot question of the desktop tool bar, and the board's own
// screenshot command.

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ScreenshotDialog.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestScreenshotDialog : public QObject
{
    Q_OBJECT

private slots:
    void eachButtonAnswersAtOnce_data();
    void eachButtonAnswersAtOnce();
    void closedWithoutChoiceAnswersNothing();
    void boardScreenshotFitsInto480();
};

void TestScreenshotDialog::eachButtonAnswersAtOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("choice");
    QTest::newRow("save") << "saveFileBtn" << "Save in File" << 1;
    QTest::newRow("clipboard") << "copyClipboardBtn" << "Copy to Clipboard" << 2;
    QTest::newRow("send") << "sendKelpaBtn" << "Send to Kelpa" << 3;
}

void TestScreenshotDialog::eachButtonAnswersAtOnce()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, choice);
    ScreenshotDialog dialog;
    QCOMPARE(dialog.choice(), 0);
    auto *pressed = dialog.findChild<QPushButton *>(button);
    QVERIFY(pressed);
    QCOMPARE(pressed->text(), text);
    QTimer::singleShot(0, pressed, &QPushButton::click);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.choice(), choice);
}

void TestScreenshotDialog::closedWithoutChoiceAnswersNothing()
{
    ScreenshotDialog dialog;
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.choice(), 0);
}

void TestScreenshotDialog::boardScreenshotFitsInto480()
{
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(window.canvas());
    PagePtr page = window.canvas()->page();
    QVERIFY(page);
    const int before = page->shapes().size();
    window.screenshot();
    QCOMPARE(page->shapes().size(), before + 1);
    const QSizeF size = page->shapes().last()->boundingRect().size();
    QVERIFY2(size.width() <= 480 && size.height() <= 480, qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    QVERIFY(size.width() > 0 && size.height() > 0);
}

QTEST_MAIN(TestScreenshotDialog)
#include "TestScreenshotDialog.moc"
