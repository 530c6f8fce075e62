#pragma once

#include "medical/EquipmentGroup.h"
#include "ui/Dialog.h"

class QListWidget;
class QPushButton;

/// The editor of the medical equipment catalogue: a copy of the groups goes
/// in with setGroups, the caller reads groups() after OK and saves them; a
/// cancelled dialog changes nothing anywhere. Shown without blocking by the
/// lesson window. GUI thread.
class EquipmentDialog : public Dialog
{
    Q_OBJECT

public:
    explicit EquipmentDialog(QWidget *parent = nullptr);

    void setGroups(const EquipmentGroups &groups);
    /// The groups as edited.
    const EquipmentGroups &groups() const { return m_groups; }

    /// Adds an empty group named `name` (the "Add group" button's action).
    void addGroup(const QString &name);
    QListWidget *groupList() const { return m_list; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void refreshList();

    EquipmentGroups m_groups;
    QListWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
