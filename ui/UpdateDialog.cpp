#include "ui/UpdateDialog.h"

#include "app/RunHooks.h"
#include "app/Settings.h"
#include "ui_UpdateDialog.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

void installUpdateOffer()
{
    RunHooks::setUpdateOffer([](const QString &version, QWidget *over) {
        UpdateDialog dialog(nullptr);
        dialog.setVersion(version);
        if (over)
            centerOnParent(&dialog, over);
        if (dialog.exec() != QDialog::Accepted)
            return RunHooks::UpdateChoice::None;
        switch (dialog.choice()) {
        case UpdateDialog::UpdateNow:
            return RunHooks::UpdateChoice::UpdateNow;
        case UpdateDialog::NotNow:
            return RunHooks::UpdateChoice::NotNow;
        case UpdateDialog::SkipVersion:
            return RunHooks::UpdateChoice::SkipVersion;
        }
        return RunHooks::UpdateChoice::None;
    });
}

UpdateDialog::UpdateDialog(QWidget *)
    : Dialog(nullptr)
    , m_ui(std::make_unique<Ui::UpdateDialog>())
{
    m_ui->setupUi(this);
    setupDialog();
    m_labelTemplate = m_ui->label->text();
    connect(m_ui->yesBtn, &QPushButton::clicked, this, &UpdateDialog::yes);
    connect(m_ui->notNowBtn, &QPushButton::clicked, this, &UpdateDialog::notNow);
    connect(m_ui->skipBtn, &QPushButton::clicked, this, &UpdateDialog::skipVersion);
    connect(m_ui->changeLogBtn, &QPushButton::clicked, this, &UpdateDialog::showChangeLog);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::setVersion(const QString &version)
{
    QString text = m_labelTemplate;
    text.replace(QStringLiteral("%1"), version);
    m_ui->label->setText(text);
}

void UpdateDialog::yes()
{
    m_choice = UpdateNow;
    accept();
}

void UpdateDialog::notNow()
{
    m_choice = NotNow;
    accept();
}

void UpdateDialog::skipVersion()
{
    m_choice = SkipVersion;
    accept();
}

void UpdateDialog::showChangeLog()
{
    QDesktopServices::openUrl(QUrl(changeLogUrl()));
}
