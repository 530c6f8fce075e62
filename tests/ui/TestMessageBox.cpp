// The message box: growing for long texts, its buttons and the yes/no question.
#include "ui/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>
#include <QTimer>
#include <QTouchDevice>

#include <functional>

namespace {

// Runs `action` on the modal box once it is open.
void whenBoxOpens(std::function<void(MessageBox *)> action)
{
    // Held through a shared pointer, since the timers run it after this function has returned and
    // a retry needs the same function again.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll]() {
        if (auto *box = qobject_cast<MessageBox *>(QApplication::activeModalWidget())) {
            action(box);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // Only queues the first look, so the caller can go on to the call that opens the box and
    // blocks.
    QTimer::singleShot(0, *poll);
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void formAndLook();
    void growsForLongTextAndNeverShrinks();
    void buttonTexts_data();
    void buttonTexts();
    void questionAnswers_data();
    void questionAnswers();

private:
    // Simulated touches need a registered device. The test object is built after the application,
    // so the device can be created here.
    QTouchDevice *m_device = QTest::createTouchDevice();
};

void TestMessageBox::formAndLook()
{
    QWidget owner;
    MessageBox box(&owner);
    QCOMPARE(box.parentWidget(), nullptr);
    QVERIFY(box.isWindow());
    QCOMPARE(box.objectName(), QStringLiteral("MessageBox"));
    QVERIFY(box.hasTitleBar());
    // The box was never shown, so isVisible() would be false for both buttons; isHidden() picks
    // out the one hidden on purpose.
    QVERIFY(!box.findChild<QPushButton *>(QStringLiteral("okBtn"))->isHidden());
    QVERIFY(box.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->isHidden());
    // Room for the 32 px title strip and the close circle above the message.
    QDialog plain;
    // The style's default margins are read from an otherwise empty dialog, so the check is not
    // tied to one style. A default of 11 would require 66 at the top and 37 on the right.
    auto *plainLayout = new QVBoxLayout(&plain);
    QCOMPARE(box.layout()->contentsMargins().top(), plainLayout->contentsMargins().top() + 32 + 23);
    QCOMPARE(box.layout()->contentsMargins().right(), plainLayout->contentsMargins().right() + 26);
}

// Heights are read straight after setText(), with no event loop in between, so the box has to
// resize within that call.
void TestMessageBox::growsForLongTextAndNeverShrinks()
{
    MessageBox box;
    box.setText(QStringLiteral("One line"));
    const int oneLine = box.height();
    auto *label = box.findChild<QLabel *>(QStringLiteral("messageLbl"));
    const int lineSpacing = QFontMetrics(label->font()).lineSpacing();

    box.setText(QStringLiteral("One line\nTwo\nThree\nFour"));
    // Three more lines, with 2 px of play: at 120 px for one line and a spacing of 15, heights
    // from 163 to 167 pass.
    QVERIFY2(qAbs(box.height() - (oneLine + 3 * lineSpacing)) <= 2,
             qPrintable(QStringLiteral("height %1, expected about %2").arg(box.height()).arg(oneLine + 3 * lineSpacing)));
    const int fourLines = box.height();

    box.setText(QStringLiteral("Short again"));
    QCOMPARE(box.height(), fourLines);

    // Shown, the whole message fits in the label.
    box.setText(QStringLiteral("One line\nTwo\nThree\nFour"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

void TestMessageBox::buttonTexts_data()
{
    QTest::addColumn<QString>("okText");
    QTest::addColumn<QString>("cancelText");
    QTest::newRow("two buttons") << QStringLiteral("Save") << QStringLiteral("Discard");
    QTest::newRow("first only") << QStringLiteral("Close") << QString();
    QTest::newRow("none: only the close button is left") << QString() << QString();
}

// An empty text hides its button, but the button still exists and reports the empty text.
void TestMessageBox::buttonTexts()
{
    QFETCH(QString, okText);
    QFETCH(QString, cancelText);
    MessageBox box;
    box.setButtonTexts(okText, cancelText);
    auto *ok = box.findChild<QPushButton *>(QStringLiteral("okBtn"));
    auto *cancel = box.findChild<QPushButton *>(QStringLiteral("cancelBtn"));
    QCOMPARE(ok->text(), okText);
    QCOMPARE(cancel->text(), cancelText);
    QCOMPARE(ok->isHidden(), okText.isEmpty());
    QCOMPARE(cancel->isHidden(), cancelText.isEmpty());
}

// The answer is the object name of the button to click, or the word close for a touch on the box's
// own close square.
void TestMessageBox::questionAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("yes") << "okBtn" << true;
    QTest::newRow("no") << "cancelBtn" << false;
    QTest::newRow("tap on the close button") << "close" << false;
}

void TestMessageBox::questionAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QString title;
    QString yesText;
    QString noText;
    QRect geometry;
    QTouchDevice *device = m_device;
    // Queued before question(), which blocks until the box is answered. The values are only stored
    // here: a failing QCOMPARE would merely leave the lambda, with the box still open.
    whenBoxOpens([&, device](MessageBox *box) {
        title = box->windowTitle();
        yesText = box->findChild<QPushButton *>(QStringLiteral("okBtn"))->text();
        noText = box->findChild<QPushButton *>(QStringLiteral("cancelBtn"))->text();
        geometry = box->geometry();
        if (answer == QLatin1String("close")) {
            // The close square, in the box's top-right corner.
            const QPoint square(box->width() - 20, 18);
            // Each touch sequence is sent when its temporary dies at the end of the statement, so
            // the press arrives before the release.
            QTest::touchEvent(box, device).press(0, square, box);
            QTest::touchEvent(box, device).release(0, square, box);
        } else {
            box->findChild<QPushButton *>(answer)->click();
        }
    });
    const bool answered = MessageBox::question(QStringLiteral("Save the lesson?"),
                                               QStringLiteral("The lesson has changes."), &owner);
    QCOMPARE(answered, result);
    QCOMPARE(title, QStringLiteral("Save the lesson?"));
    QCOMPARE(yesText, QStringLiteral("Yes"));
    QCOMPARE(noText, QStringLiteral("No"));
    // Centred on the owner, in global coordinates.
    const QPoint ownerCentre = owner.mapToGlobal(owner.rect().center());
    // With the owner where it was asked to be, its centre is (399, 299); a 300 by 150 box then
    // starts at (249, 224).
    QCOMPARE(geometry.topLeft(), ownerCentre - QPoint(geometry.width() / 2, geometry.height() / 2));
}

QTEST_MAIN(TestMessageBox)
#include "TestMessageBox.moc"
