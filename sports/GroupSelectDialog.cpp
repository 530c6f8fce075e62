/*
 * Builds a small modal dialog whose combo box is filled once, in the constructor, from
 * groupList(). OK and Cancel only set the dialog's result; the choice stays in the box, where
 * selectedGroup() reads it after exec.
 */
#include "sports/GroupSelectDialog.h"

#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "ui/StyleSheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GroupSelectDialog::GroupSelectDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("GroupSelectDialog"));
    resize(387, 157);
    setWindowTitle(tr("Dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(tr("Select team:"), this);
    label->setObjectName(QStringLiteral("selectTeamLbl"));
    row->addWidget(label);
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("groupsCombo"));
    m_groups->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_groups);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->addStretch();
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okBtn"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setupDialog();

    for (const QString &name : groupList().groupNames())
        m_groups->addItem(name);
    // Without groups the index stays at -1 and selectedGroup() returns an empty string.
    if (m_groups->count() > 0)
        m_groups->setCurrentIndex(0);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_groups->setStyleSheet(scrollbarsStyleSheet());
    // Paired with restoreDefaultSound() in the destructor, so the two calls span the dialog's
    // lifetime.
    muteDefaultSound();
}

GroupSelectDialog::~GroupSelectDialog()
{
    restoreDefaultSound();
}

// The first group is preselected, so a cancelled dialog still returns a name; check the exec
// result before using it.
QString GroupSelectDialog::selectedGroup() const
{
    return m_groups->currentText();
}
