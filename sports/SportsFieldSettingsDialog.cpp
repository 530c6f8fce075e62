/*
 * Builds a small form in code: two team-name edits, a roster check box and an OK/Cancel row. The
 * constructor does all the work, and callers reach the widgets through the header's accessors.
 */
#include "sports/SportsFieldSettingsDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SportsFieldSettingsDialog::SportsFieldSettingsDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("SportsFieldSettingsDialog"));
    setWindowTitle(tr("Sport settings"));
    auto *layout = new QVBoxLayout(this);
    // Made without a parent; addLayout() below hands it to the outer layout, which then owns it.
    auto *form = new QFormLayout;
    m_home = new QLineEdit(this);
    m_home->setObjectName(QStringLiteral("homeTeamBox"));
    m_guest = new QLineEdit(this);
    m_guest->setObjectName(QStringLiteral("guestTeamBox"));
    form->addRow(tr("Home team"), m_home);
    form->addRow(tr("Guest team"), m_guest);
    layout->addLayout(form);
    m_showRosters = new QCheckBox(tr("Show team rosters"), this);
    m_showRosters->setObjectName(QStringLiteral("showRostersBox"));
    layout->addWidget(m_showRosters);
    auto *buttons = new QHBoxLayout;
    // The stretch takes the spare width, so the two buttons stay together at the row's end.
    buttons->addStretch();
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okBtn"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setupDialog();
    // No check runs on OK, so empty team names are accepted too.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
