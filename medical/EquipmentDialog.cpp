#include "medical/EquipmentDialog.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

EquipmentDialog::EquipmentDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("EquipmentDialog"));
    setWindowTitle(tr("Medical equipment"));
    resize(480, 400);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Equipment groups"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("groupsList"));
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    auto *add = m_add = new QPushButton(tr("Add group"), this);
    add->setObjectName(QStringLiteral("addGroupBtn"));
    buttons->addWidget(add);
    buttons->addStretch();
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setupDialog();
    connect(add, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, tr("Add group"), tr("Group name:"), QLineEdit::Normal,
                                                   QString(), &ok);
        if (ok && !name.trimmed().isEmpty())
            addGroup(name.trimmed());
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EquipmentDialog::setGroups(const EquipmentGroups &groups)
{
    m_groups = groups;
    refreshList();
}

void EquipmentDialog::addGroup(const QString &name)
{
    EquipmentGroup group;
    group.groupName = name;
    m_groups.append(group);
    refreshList();
}

void EquipmentDialog::setAssignMode()
{
    m_assignMode = true;
    m_add->hide();
    m_ok->setText(tr("Assign"));
    refreshList();
}

QUuid EquipmentDialog::selectedEquipmentId() const
{
    const QListWidgetItem *item = m_assignMode ? m_list->currentItem() : nullptr;
    return item ? item->data(Qt::UserRole).toUuid() : QUuid();
}

void EquipmentDialog::refreshList()
{
    m_list->clear();
    for (const EquipmentGroup &group : m_groups) {
        if (!m_assignMode) {
            m_list->addItem(group.groupName);
            continue;
        }
        for (const EquipmentItem &equipment : group.equipment) {
            auto *item = new QListWidgetItem(group.groupName + QStringLiteral(": ") + equipment.name, m_list);
            item->setData(Qt::UserRole, equipment.id);
        }
    }
}
