#pragma once

#include "medical/EquipmentGroup.h"
#include "ui/Dialog.h"

#include <QUuid>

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

    /// Turns the editor into a picker of one item: the list shows every item
    /// as "group: item", "Add group" is hidden and OK reads "Assign".
    void setAssignMode();
    bool isAssignMode() const { return m_assignMode; }
    /// The id of the item selected in assign mode; null when none.
    QUuid selectedEquipmentId() const;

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
    QPushButton *m_add = nullptr;
    bool m_assignMode = false;
};
