// The contact list's delete question in the real MessageBox on an X server:
// a hold on a row opens the box over the list, and its buttons decide.

#include "AccountTestSupport.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "collaboration/AccountManager.h"
#include "collaboration/ContactListDialog.h"
#include "collaboration/ContactListModel.h"
#include "tests/HangLimit.h"
#include "ui/MessageBox.h"
#include "ui/TapAndHoldListener.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace AccountTests;

// The single test runs once per button against one fake account service. It logs in, shows the
// contact list, holds the third row and checks what the button left in the list. The modal box
// blocks whoever opened it, so its answer comes from a timer that is armed before the hold is
// triggered. Texts and geometry are copied out while the box is up and compared after it has gone.
class TestContactListOnX : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeAccountServer> m_fake;

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake service");
        m_fake = std::make_unique<FakeAccountServer>();
        QVERIFY2(m_fake->running(), "the fake account service did not start");
    }

    void cleanupTestCase() { m_fake.reset(); }

    void theRealBoxDecides_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("left");
        QTest::newRow("Delete") << "okBtn" << 2;
        QTest::newRow("Cancel") << "cancelBtn" << 3;
    }

    void theRealBoxDecides()
    {
        QFETCH(QString, button);
        QFETCH(int, left);
        restoreDefaultSettings();
        // Both rows share the fake, and the Delete row removes a contact from it. Loading the
        // users again gives the Cancel row its 3 contacts back.
        m_fake->reset();
        m_fake->control(users());
        setAccountApiBaseUrl(m_fake->baseUrl());
        AccountManager manager;
        QSignalSpy in(&manager, &AccountManager::loginSuccess);
        manager.login(annaEmail, annaPassword);
        QVERIFY(in.wait(15000));
        ContactListDialog dialog(&manager);
        dialog.move(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.contactsModel() && dialog.contactsModel()->rowCount() == 3, 15000);

        // Answered from inside the box's own event loop, as a person would.
        QString title;
        QString text;
        QRect boxGeometry;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<MessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Ticks that find no visible box return above and leave the timer running. The first
            // one that finds it stops the timer before clicking, so the box is read and answered
            // once.
            answer.stop();
            title = box->windowTitle();
            text = box->findChild<QLabel *>("messageLbl")->text();
            boxGeometry = box->geometry();
            QTest::mouseClick(box->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        // Has to be armed before tick() below: that call returns only after the box is answered,
        // so no later line could press the button.
        answer.start(20);

        QWidget *viewport = dialog.contactsView()->viewport();
        auto *hold = viewport->findChild<TapAndHoldListener *>();
        const QPoint eli = dialog.contactsView()->visualRect(dialog.contactsModel()->index(2, 0)).center() - QPoint(80, 0);
        QSignalSpy deleted(&manager, &AccountManager::deleteContactSuccess);
        ManualClock clock;
        QTest::mousePress(viewport, Qt::LeftButton, {}, eli);
        // The hold becomes due by moving the clock between press and tick(), without half a second
        // of real waiting.
        clock.advance(500);
        hold->tick(); // runs the box until it is answered
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, eli);

        QCOMPARE(title, QStringLiteral("Delete contact"));
        QCOMPARE(text, QStringLiteral("Are you sure you want to delete Eli Stone from your contact list?"));
        // Centred on the list.
        QVERIFY((boxGeometry.center() - dialog.geometry().center()).manhattanLength() < 4);
        // Delete takes the list from 3 rows to 2, but only once the service has confirmed it.
        // Cancel has no signal to wait for, and the count is compared at once.
        if (left == 2)
            QVERIFY(deleted.wait(15000));
        QCOMPARE(dialog.contactsModel()->rowCount(), left);
    }
};

QTEST_MAIN(TestContactListOnX)
#include "TestContactListOnX.moc"
