// The calendar dialog: one tap on a day picks it and closes.
#include "ui/CalendarDialog.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTouchDevice>

// Drives a shown CalendarDialog by touch and checks when it closes and which date it then reports.
// init() builds a new dialog before each test function and data row, with 15 December 2026
// selected and weeks starting on Monday, so that a row number means the same days under every
// locale. cellOf() turns a row and a day's text into a point of the dialog, and tap() sends a
// press and a release there.
class TestCalendarDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tapOnDayAccepts_data();
    void tapOnDayAccepts();
    void monthButtonsDoNotClose();
    void closeButtonRejects();

private:
    void tap(QPoint pos);
    // The centre, in dialog pixels, of the first cell in `row` showing `day`.
    QPoint cellOf(int row, const QString &day);

    QTouchDevice *m_device = QTest::createTouchDevice();
    std::unique_ptr<CalendarDialog> m_dialog;
    // Belongs to the calendar inside m_dialog, so init() must look it up again whenever it
    // replaces the dialog.
    QTableView *m_view = nullptr;
};

void TestCalendarDialog::init()
{
    m_dialog = std::make_unique<CalendarDialog>();
    auto *calendar = m_dialog->findChild<QCalendarWidget *>(QStringLiteral("calendarWidget"));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setSelectedDate(QDate(2026, 12, 15));
    m_view = calendar->findChild<QTableView *>();
    m_dialog->move(50, 40);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestCalendarDialog::tap(QPoint pos)
{
    // Each sequence is a temporary that sends its event when it is destroyed at the end of the
    // statement, so the press arrives before the release.
    QTest::touchEvent(m_dialog.get(), m_device).press(0, pos, m_dialog.get());
    QTest::touchEvent(m_dialog.get(), m_device).release(0, pos, m_dialog.get());
}

// Row 0 holds the weekday names, so row 1 is 30 November to 6 December and the 16th is in row 3.
// Without a match the result is (-1, -1), which callers must check before tapping.
QPoint TestCalendarDialog::cellOf(int row, const QString &day)
{
    QAbstractItemModel *model = m_view->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        if (index.data().toString() == day)
            return m_view->viewport()->mapTo(m_dialog.get(), m_view->visualRect(index).center());
    }
    return QPoint(-1, -1);
}

void TestCalendarDialog::tapOnDayAccepts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QDate>("expected");
    // December 2026 starts on a Tuesday: its first row begins with 30 November.
    QTest::newRow("a day of the month") << 3 << "16" << QDate(2026, 12, 16);
    // The row is needed because 30 appears twice in this grid: 30 November in row 1 and 30
    // December in row 5.
    QTest::newRow("a greyed day of the month before") << 1 << "30" << QDate(2026, 11, 30);
}

void TestCalendarDialog::tapOnDayAccepts()
{
    QFETCH(int, row);
    QFETCH(QString, day);
    QFETCH(QDate, expected);
    const QPoint cell = cellOf(row, day);
    QVERIFY(cell.x() >= 0);
    tap(cell);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->selectedDate(), expected);
}

void TestCalendarDialog::monthButtonsDoNotClose()
{
    auto *next = m_dialog->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
    QVERIFY(next);
    auto *calendar = m_dialog->findChild<QCalendarWidget *>();
    tap(next->mapTo(m_dialog.get(), next->rect().center()));
    // One month on from December 2026 is January, month 1.
    QCOMPARE(calendar->monthShown(), 1);
    QVERIFY(m_dialog->isVisible());
    // 0 is also the value of QDialog::Rejected, so the visibility check above is what shows that
    // the dialog is still open.
    QCOMPARE(m_dialog->result(), 0);
}

void TestCalendarDialog::closeButtonRejects()
{
    tap(m_dialog->closeButtonRect().center());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(m_dialog->selectedDate(), QDate(2026, 12, 15));
}

QTEST_MAIN(TestCalendarDialog)
#include "TestCalendarDialog.moc"
