#pragma once

#include "instruments/GroupMember.h"
#include "ui/Dialog.h"
#include "ui/DialogServices.h"

#include <QPixmap>
#include <QString>

#include <functional>

class GroupMembersModel;
class PlaceholderImageProxyModel;
class QGroupBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QStringListModel;
class QToolButton;

/// The group list editor: creates, renames and removes the groups of the
/// class groups store and adds, edits and removes their members (name,
/// e-mail address, phone, player number, photo). Every edit acts on the
/// process-wide store at once; "Save" writes groups.config and accepts,
/// "Cancel" reloads the file (dropping every unsaved change) and rejects.
///
/// Picker mode (setPickerMode, once, before showing) turns it into two
/// filterable read-only lists; "Assign" accepts and selectedMember() is the
/// choice.
///
/// The store may be reloaded or changed under an open editor (another
/// editor's Cancel or edits): the editor then refills its lists from the
/// store and keeps the same current group row where it still exists; member
/// edits find their store record by id. GUI thread only.
class GroupListSetup : public Dialog
{
    Q_OBJECT

public:
    /// An editor without services: "Select photo" asks with a plain file
    /// dialog over the picture types.
    explicit GroupListSetup(QWidget *parent = nullptr);
    /// An editor whose "Select photo" asks `services` for the picture
    /// (files/ sits above this folder); without a picture browser there, the
    /// plain file dialog. `services` is not owned and outlives the editor.
    explicit GroupListSetup(DialogServices &services, QWidget *parent = nullptr);
    ~GroupListSetup() override;

    void setPickerMode();
    bool isPickerMode() const { return m_pickerMode; }

    /// The member current in the member list; nullMember() when none.
    GroupMember selectedMember() const;

    /// The store index of the group whose members are listed, or -1.
    int currentGroup() const { return m_currentGroup; }
    /// The photo shown for the member being edited (null: none).
    QPixmap photo() const { return m_photo; }
    void setPhoto(const QPixmap &photo);
    void clearPhoto();

    /// Longest side of a chosen photo, px: it is shown at 96 px at most, and
    /// every start reads every photo from groups.config.
    static constexpr int maximumPhotoSide = 512;
    /// Reads a picture file for a member photo, scaled down to
    /// maximumPhotoSide; null when it does not decode or is absurdly large.
    static QPixmap loadPhoto(const QString &path);

    DialogServices &services() const { return m_services; }

    /// The folder whose groups.config Save writes and Cancel reads; empty
    /// (the default) is the data folder.
    void setGroupsFolder(const QString &folder) { m_groupsFolder = folder; }

    int keyboardPlacement(QWidget *widget) override;

    // The form, for the owner and for tests.
    QLabel *groupsLbl, *groupNameLbl, *membersLbl, *memberDetailsLbl, *memberNameLbl;
    QFrame *groupSearchFrame, *memberSearchFrame;
    QLineEdit *groupSearchBox, *memberSearchBox;
    QToolButton *toolButton, *toolButton_2, *addGroupBtn;
    QListView *groupNamesView, *membersView;
    QLineEdit *groupNameBox, *memberNameBox, *emailAddressBox, *phoneNumberBox;
    QLabel *emailAddressLbl, *phoneNumberLbl, *playerNumberLbl, *photoLbl_2, *photoLbl;
    QSpinBox *playerNumberBox;
    QGroupBox *groupBox;
    QPushButton *selectPhotoBtn, *addMemberBtn, *saveCurrentBtn;
    QPushButton *acceptBtn, *assignBtn, *saveBtn, *cancelBtn;

public slots:
    void groupChanged(const QModelIndex &current, const QModelIndex &previous);
    void memberChanged(const QModelIndex &current, const QModelIndex &previous);
    void widgetFocused(QWidget *old, QWidget *now) override;
    void addGroup();
    void addMember();
    void saveMember();
    void enterPressed();
    void cancelGroups();
    void saveGroups();
    void removeGroup(int row);
    void removeMember(int row);
    void groupDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void memberDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void selectPhoto();
    void groupsFilterChanged(const QString &text);
    void membersFilterChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DialogServices &m_services;
    void buildForm();
    /// The store changed under the editor: lists and current group again.
    void refillFromStore();
    /// Makes store group `storeRow` current in the group list (-1: none) and
    /// lists its members.
    void makeGroupCurrent(int storeRow);
    /// The membersModel row of the member list's current index, or -1.
    int currentMemberRow() const;
    bool validGroup(int index) const;
    /// The store row of `member` in `group`: `row` when the member is still
    /// there, else the row holding its id; -1 when it is gone.
    int indexOfMember(int group, const GroupMember &member, int row) const;

    QPixmap m_photo;
    QPixmap m_placeholderPhoto;
    QStringListModel *m_groupsModel = nullptr;
    GroupMembersModel *m_membersModel = nullptr;
    PlaceholderImageProxyModel *m_photoProxy = nullptr;
    int m_currentGroup = -1;
    QSortFilterProxyModel *m_groupsFilter = nullptr;
    QSortFilterProxyModel *m_membersFilter = nullptr;
    bool m_pickerMode = false;
    bool m_listsStyled = false;
    bool m_refilling = false;
    QString m_groupsFolder;
    // Rows of the models that the last removal took out, and whether the
    // group was the current one (a filter may stand between list and model).
    int m_removedGroupRow = -1;
    bool m_removedCurrentGroup = false;
    int m_removedMemberRow = -1;
    QUuid m_removedMemberId;
    QHBoxLayout *m_buttonRow = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_groupDetails = nullptr;
    QGridLayout *m_memberDetails = nullptr;
    QMetaObject::Connection m_focusConnection;
};
