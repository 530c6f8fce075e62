/*
 * Turns a click on a day into an accepted dialog, after which selectedDate reads the day from the
 * calendar itself.
 */
#include "ui/CalendarDialog.h"

#include "ui_CalendarDialog.h"

CalendarDialog::CalendarDialog(QWidget *parent)
    : Dialog(parent)
    , m_ui(new Ui::CalendarDialog)
{
    m_ui->setupUi(this);
    setupDialog();
    connect(m_ui->calendarWidget, &QCalendarWidget::clicked, this, &CalendarDialog::dateSelected);
}

CalendarDialog::~CalendarDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog.
    delete m_ui;
}

QDate CalendarDialog::selectedDate() const
{
    return m_ui->calendarWidget->selectedDate();
}

void CalendarDialog::dateSelected(QDate)
{
    accept();
}
