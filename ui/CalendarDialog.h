#pragma once

#include "ui/Dialog.h"

#include <QDate>

namespace Ui {
class CalendarDialog;
}

/// A month calendar in a Dialog that closes as soon as a day is tapped.
/// Users create it with `new` and their dialog as parent, exec() it, take
/// selectedDate() when it returns QDialog::Accepted, then deleteLater() it.
/// GUI thread only.
class CalendarDialog : public Dialog
{
    Q_OBJECT

public:
    explicit CalendarDialog(QWidget *parent = nullptr);
    ~CalendarDialog() override;

    /// The day the calendar has selected (today until a day is tapped).
    QDate selectedDate() const;

public slots:
    /// A day was tapped: accepts the dialog.
    void dateSelected(QDate date);

private:
    Ui::CalendarDialog *m_ui;
};
