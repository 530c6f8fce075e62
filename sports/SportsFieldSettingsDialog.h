#pragma once

#include "ui/Dialog.h"

class QCheckBox;
class QLineEdit;

/// The settings of one sports field: the two team names (a name that is a
/// class group's name stands for that group) and whether team rosters are
/// added with a new field. Made on the stack by SportsField::showSettings,
/// run modally and read afterwards; changes nothing itself. GUI thread.
class SportsFieldSettingsDialog : public Dialog
{
    Q_OBJECT

public:
    explicit SportsFieldSettingsDialog(QWidget *parent = nullptr);

    QLineEdit *homeTeamBox() const { return m_home; }
    QLineEdit *guestTeamBox() const { return m_guest; }
    /// "Show team rosters"; shown only for a new field.
    QCheckBox *showRostersBox() const { return m_showRosters; }

private:
    QLineEdit *m_home = nullptr;
    QLineEdit *m_guest = nullptr;
    QCheckBox *m_showRosters = nullptr;
};
