// The ringing and calling windows on their own: the forms, the caller's or
// callee's name and avatar, and which signal each way out gives.

#include "collaboration/CallDialogs.h"
#include "tests/collaboration/CallTestSupport.h"

#include "ui_IncomingCallDialog.h"
#include "ui_OutgoingCallDialog.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// Builds the real ringing and calling dialogs without a call service, reads their widgets through
// form() and watches their signals with spies. Tests that close a dialog keep it on the heap
// behind a QPointer, because closing only schedules the deletion; sending the posted
// DeferredDelete events carries it out, and the pointer then turns null. Slots ending in _data
// supply the rows for the test of the same name.
class TestCallDialogs : public QObject
{
    Q_OBJECT

private slots:
    void forms();
    void namesAndAvatars_data();
    void namesAndAvatars();
    void acceptingIsNotDeclining();
    void everyOtherWayOutDeclines_data();
    void everyOtherWayOutDeclines();
    void declinedNoticeGoesLater();
};

namespace {

// The id is fixed because the tests compare the shared pointer, not the number. A null `picture`,
// the default, stands for a contact without an avatar.
AccountPtr person(const QString &first, const QString &last, const QPixmap &picture = QPixmap())
{
    auto account = std::make_shared<Account>();
    account->firstName = first;
    account->lastName = last;
    account->id = 5;
    account->profileImage = picture;
    return account;
}

} // namespace

void TestCallDialogs::forms()
{
    IncomingCallDialog incoming;
    QCOMPARE(incoming.objectName(), QStringLiteral("IncomingCallDialog"));
    QCOMPARE(incoming.size(), QSize(345, 353));
    QCOMPARE(incoming.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(incoming.form()->acceptBtn->text(), QStringLiteral("Accept"));
    QCOMPARE(incoming.form()->declineBtn->text(), QStringLiteral("Decline"));
    QVERIFY(incoming.form()->callFromLbl->wordWrap());
    QCOMPARE(incoming.form()->avatarLbl->maximumSize(), QSize(160, 160));
    QVERIFY(!incoming.form()->acceptBtn->styleSheet().isEmpty());
    // The dialogs are created without a parent, so each must be a window of its own.
    QVERIFY(incoming.isWindow());

    OutgoingCallDialog outgoing;
    QCOMPARE(outgoing.objectName(), QStringLiteral("OutgoingCallDialog"));
    QCOMPARE(outgoing.size(), QSize(400, 321));
    QCOMPARE(outgoing.form()->cancelBtn->text(), QStringLiteral("Cancel"));
    QVERIFY(!outgoing.form()->cancelBtn->styleSheet().isEmpty());
    QVERIFY(outgoing.isWindow());
}

void TestCallDialogs::namesAndAvatars_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("withAvatar");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("outgoing");
    QTest::newRow("full name, avatar") << "Mira" << "Holt" << true << "Incoming call from Mira Holt"
                                       << "Calling Mira Holt ...";
    // The name is joined as first + " " + last, so "Mira" and "" give "Mira ". The outgoing text
    // adds its own " ..." after that, hence the two blanks in "Mira  ...".
    QTest::newRow("no last name: the blank stays") << "Mira" << "" << false << "Incoming call from Mira "
                                                   << "Calling Mira  ...";
}

void TestCallDialogs::namesAndAvatars()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, withAvatar);
    QPixmap picture(80, 80);
    // A new QPixmap holds undefined pixels, so it needs a fill before its colour can be compared.
    picture.fill(Qt::yellow);
    const AccountPtr contact = person(first, last, withAvatar ? picture : QPixmap());

    IncomingCallDialog incoming;
    // Taken before setContact(), which may replace it. It later serves as the expected picture for
    // both dialogs, so they must share one default avatar.
    const QPixmap defaultAvatar = incoming.form()->avatarLbl->pixmap(Qt::ReturnByValue);
    QVERIFY(!defaultAvatar.isNull());
    QVERIFY(incoming.form()->avatarLbl->hasScaledContents());
    incoming.setContact(contact);
    QTEST(incoming.form()->callFromLbl->text(), "incoming");
    OutgoingCallDialog outgoing;
    outgoing.setContact(contact);
    QTEST(outgoing.form()->callingLbl->text(), "outgoing");

    // Both dialogs must treat the avatar alike. Without a picture the scaled default stays; with
    // one, scaling is switched off, so the label shows 80 x 80 pixels and not a stretched copy.
    for (QLabel *avatar : {incoming.form()->avatarLbl, outgoing.form()->avatarLbl}) {
        const QImage shown = avatar->pixmap(Qt::ReturnByValue).toImage();
        if (withAvatar) {
            // Unscaled: the picture itself.
            QVERIFY(!avatar->hasScaledContents());
            QCOMPARE(shown.size(), QSize(80, 80));
            QCOMPARE(shown.pixelColor(40, 40), QColor(Qt::yellow));
        } else {
            QVERIFY(avatar->hasScaledContents());
            QCOMPARE(shown, defaultAvatar.toImage());
        }
    }
}

void TestCallDialogs::acceptingIsNotDeclining()
{
    QPointer<IncomingCallDialog> dialog = new IncomingCallDialog;
    const AccountPtr contact = person(QStringLiteral("Mira"), QStringLiteral("Holt"));
    dialog->setContact(contact);
    dialog->show();
    QSignalSpy accepted(dialog.data(), &IncomingCallDialog::callAccepted);
    QSignalSpy declined(dialog.data(), &IncomingCallDialog::callDeclined);
    // click() runs the connected slots before it returns, so the spies can be read without
    // waiting.
    dialog->form()->acceptBtn->click();
    QCOMPARE(accepted.count(), 1);
    // Shared pointers compare by address: the signal has to carry the very account given to
    // setContact().
    QCOMPARE(accepted.first().first().value<AccountPtr>(), contact);
    QCOMPARE(declined.count(), 0);
    // No event loop runs here, so the deletion requested by the dialog is delivered by hand; a
    // null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    // Counted again because destroying the dialog must not report a decline after the acceptance.
    // The spy is a separate object and keeps its count.
    QCOMPARE(declined.count(), 0);
}

void TestCallDialogs::everyOtherWayOutDeclines_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("incoming");
    // Two dialogs times three ways out make six rows.
    for (bool incoming : {true, false}) {
        const char *side = incoming ? "ringing" : "calling";
        QTest::addRow("%s: button", side) << "button" << incoming;
        QTest::addRow("%s: close button", side) << "close" << incoming;
        QTest::addRow("%s: Escape", side) << "escape" << incoming;
    }
}

void TestCallDialogs::everyOtherWayOutDeclines()
{
    QFETCH(QString, way);
    QFETCH(bool, incoming);
    const AccountPtr contact = person(QStringLiteral("Mira"), QStringLiteral("Holt"));
    QPointer<Dialog> dialog;
    // The two classes announce the refusal with different signals, so the spy is created inside
    // the branch and kept here for the common checks.
    std::unique_ptr<QSignalSpy> said;
    QPushButton *button = nullptr;
    if (incoming) {
        auto *d = new IncomingCallDialog;
        d->setContact(contact);
        said = std::make_unique<QSignalSpy>(d, &IncomingCallDialog::callDeclined);
        button = d->form()->declineBtn;
        dialog = d;
    } else {
        auto *d = new OutgoingCallDialog;
        d->setContact(contact);
        said = std::make_unique<QSignalSpy>(d, &OutgoingCallDialog::callCanceled);
        button = d->form()->cancelBtn;
        dialog = d;
    }
    dialog->show();
    // The ways are a click on the form's own button, a direct call of the close handler and a real
    // key press; a value other than "button" and "close" ends up as Escape.
    if (way == QLatin1String("button"))
        button->click();
    else if (way == QLatin1String("close"))
        dialog->closeClicked();
    else
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QCOMPARE(said->count(), 1);
    QCOMPARE(said->first().first().value<AccountPtr>(), contact);
    // The dialog is hidden at once but deleted only by the events sent next.
    QVERIFY(!dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    // Still one: hiding and deleting must not send the signal a second time.
    QCOMPARE(said->count(), 1);
}

void TestCallDialogs::declinedNoticeGoesLater()
{
    // Created before the dialog starts its timer, so the delay can be read with delaysOf() and
    // ended with fire() instead of being waited for.
    CallTests::Timers timers;
    QPointer<OutgoingCallDialog> dialog = new OutgoingCallDialog;
    dialog->setContact(person(QStringLiteral("Mira"), QStringLiteral("Holt")));
    dialog->show();
    QSignalSpy canceled(dialog.data(), &OutgoingCallDialog::callCanceled);
    dialog->showDeclined();
    QCOMPARE(dialog->form()->callingLbl->text(), QStringLiteral("Mira Holt is unable to take your call at the moment"));
    QVERIFY(!dialog->form()->cancelBtn->isEnabled());
    QVERIFY(dialog->isVisible());
    QCOMPARE(timers.delaysOf(dialog), QList<int>{OutgoingCallDialog::declinedNoticeMs});
    // Nothing may be scheduled for deletion while the notice is still showing, so this first flush
    // has to leave the dialog alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
    timers.fire();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    // The other side has already refused, so the closing notice must not also report a cancelled
    // call.
    QCOMPARE(canceled.count(), 0);
}

// The class has Q_OBJECT inside a .cpp file, so its moc file must be included here.
QTEST_MAIN(TestCallDialogs)
#include "TestCallDialogs.moc"
