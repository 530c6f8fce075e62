#pragma once

#include "instruments/GroupMember.h"
#include "ui/Dialog.h"
#include "ui/DialogServices.h"

#include <QVector>

#include <functional>

class GroupMembersModel;
class GroupListSetup;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

/// The randomizer's set-up: a class group is chosen, its list of names
/// trimmed for this draw (remove icons, "Clear all", typed names) and a game
/// mode picked; OK accepts and the owner reads members() and gameMode().
///
/// The list is a working copy: nothing done here reaches the store. Choosing
/// a group (also the same one again) starts from the store's list again, and
/// so does a reload of the store under the dialog. "Groups" opens the group
/// list editor beside it. Deletes itself when closed. GUI thread only.
class RandomizerSetup : public Dialog
{
    Q_OBJECT

public:
    /// Indexes of the game mode box.
    enum GameMode { LastPersonStanding = 0, List = 1, TwoTeams = 2, ThreeTeams = 3, FourTeams = 4 };

    explicit RandomizerSetup(QWidget *parent = nullptr);
    /// A set-up whose group list editor gets `services` and runs modally
    /// through them (not owned; outlives the dialog).
    explicit RandomizerSetup(DialogServices &services, QWidget *parent = nullptr);
    ~RandomizerSetup() override;

    /// A copy of the names of the draw as they are now.
    QVector<GroupMember> members() const;
    int gameMode() const;

    /// The combo box gets the store's group names again; the first is current.
    void fillGroups();

    GroupMembersModel *membersModel() const { return m_membersModel; }

    DialogServices &services() const { return m_services; }

    QToolButton *clearBtn;
    QListView *listView;
    QLineEdit *nameBox;
    QComboBox *classListCombo, *methodSelectionCombo;
    QPushButton *classesBtn;
    QDialogButtonBox *buttonBox;

public slots:
    void widgetFocused(QWidget *old, QWidget *now) override;
    void clearAll();
    void showClasses();
    void groupChanged(int index);
    void groupActivated(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DialogServices &m_services;
    void buildForm();
    void addTypedName();

    GroupMembersModel *m_membersModel;
    QObject *m_typingContext = nullptr;
    QMetaObject::Connection m_focusConnection;
};
