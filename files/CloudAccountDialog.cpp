#include "files/CloudAccountDialog.h"

#include "ui/VirtualKeyboard.h"

#include "ui_CloudAccountDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QQuickItem>
#include <QVariant>

CloudAccountDialog::CloudAccountDialog(QWidget *)
    : Dialog(nullptr)
    , ui(new Ui::CloudAccountDialog)
{
    ui->setupUi(this);
    setupDialog();

    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(qApp, &QApplication::focusChanged, this, &CloudAccountDialog::widgetFocused);
    connect(ui->inactiveHoursLogOutCheck, &QCheckBox::stateChanged, this,
            &CloudAccountDialog::inactiveHoursToggled);

    ui->driveTypeCombo->addItem(tr("Google Drive"));
    ui->driveTypeCombo->addItem(tr("OneDrive"));
    ui->driveTypeCombo->setCurrentIndex(0);
    ui->showInBrowserCheck->setChecked(true);
    ui->inactiveHoursLogOutCheck->setChecked(false);
    ui->autoLogOutCheck->setChecked(false);
    ui->hoursTumbler->hide();

    // The form set the source already; a tumbler that failed to load leaves
    // the root null, and the hours then read as described in the getter.
    m_tumblerRoot = ui->hoursTumbler->rootObject();

    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

CloudAccountDialog::~CloudAccountDialog()
{
    // Closing the window moves the focus; by then this is no longer a
    // Dialog, so the focus must not reach widgetFocused any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    restoreDefaultSound();
    if (keyboard) {
        keyboard->setParent(nullptr);
        keyboard->deleteLater();
        keyboard = nullptr;
    }
    delete ui;
}

QString CloudAccountDialog::driveName() const { return ui->driveNameBox->text(); }

void CloudAccountDialog::setDriveName(const QString &name) { ui->driveNameBox->setText(name); }

int CloudAccountDialog::driveType() const { return ui->driveTypeCombo->currentIndex() == 1 ? 2 : 1; }

void CloudAccountDialog::setDriveType(int type)
{
    if (type == 1)
        ui->driveTypeCombo->setCurrentIndex(0);
    else if (type == 2)
        ui->driveTypeCombo->setCurrentIndex(1);
}

bool CloudAccountDialog::showInContentBrowser() const { return ui->showInBrowserCheck->isChecked(); }

void CloudAccountDialog::setShowInContentBrowser(bool show) { ui->showInBrowserCheck->setChecked(show); }

bool CloudAccountDialog::autoLogOut() const { return ui->autoLogOutCheck->isChecked(); }

void CloudAccountDialog::setAutoLogOut(bool autoLogOut) { ui->autoLogOutCheck->setChecked(autoLogOut); }

int CloudAccountDialog::inactiveHoursLogOut() const
{
    if (!ui->inactiveHoursLogOutCheck->isChecked())
        return 0;
    // Without the tumbler the row stays an invalid variant, which reads as
    // row 0: one hour.
    QVariant row;
    if (m_tumblerRoot)
        QMetaObject::invokeMethod(m_tumblerRoot, "getValue", Q_RETURN_ARG(QVariant, row));
    return row.toInt() + 1;
}

void CloudAccountDialog::setInactiveHoursLogOut(int hours)
{
    if (hours <= 0) {
        ui->inactiveHoursLogOutCheck->setChecked(false);
        return;
    }
    ui->inactiveHoursLogOutCheck->setChecked(true);
    // The tumbler has rows for 1 to 12 hours; a larger stored value shows
    // its last row.
    const int row = qMin(hours, 12) - 1;
    if (m_tumblerRoot)
        QMetaObject::invokeMethod(m_tumblerRoot, "setValue", Q_ARG(QVariant, QVariant(row)));
}

int CloudAccountDialog::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) && widget->parentWidget() == this)
        return 1;
    return Dialog::keyboardPlacement(widget);
}

void CloudAccountDialog::inactiveHoursToggled(int)
{
    ui->hoursTumbler->setVisible(ui->inactiveHoursLogOutCheck->isChecked());
}
