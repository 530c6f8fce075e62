#pragma once

#include "ui/Dialog.h"

class QComboBox;

/// "Select team:": a modal choice of one class group by name, for the team
/// roster command. Made on the stack and run with exec. GUI thread.
class GroupSelectDialog : public Dialog
{
    Q_OBJECT

public:
    explicit GroupSelectDialog(QWidget *parent = nullptr);
    ~GroupSelectDialog() override;

    /// The group shown in the box; empty when there are no groups.
    QString selectedGroup() const;
    QComboBox *groupsCombo() const { return m_groups; }

private:
    QComboBox *m_groups = nullptr;
};
