#pragma once

#include "medical/EquipmentGroup.h"
#include "ui/Dialog.h"
#include "ui/DialogServices.h"

#include <QModelIndex>
#include <QPixmap>

#include <functional>
#include <memory>

class EquipmentGroupsModel;
class EquipmentModel;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

/// The ward's equipment catalogue on the board, in two modes.
///
/// Manage mode (the default): three columns, the groups (with a name box and
/// an add button), the items of the current group, and the details of an
/// item (name, photo, "Add new", "Save current"). Names are edited in place
/// by a double tap and rows are deleted through the remove icon after a
/// confirmation. Everything happens on a working copy handed in with
/// setGroups(); the caller takes groups() after "Save" and stores it.
///
/// Assign mode (setAssignMode()): only the two lists, narrowed to 4/7 of the
/// width, the first group current; "Assign" accepts and the caller reads
/// selectedEquipment().
///
/// Return in a name box adds a group or an item and never closes the
/// dialog. The photo is chosen in the program's file browser, which comes
/// with the DialogServices it is made with. GUI thread only.
class EquipmentDialog : public Dialog
{
    Q_OBJECT

public:
    /// A dialog without services: "Select photo" does nothing.
    explicit EquipmentDialog(QWidget *parent = nullptr);
    /// A dialog whose "Select photo" runs the picture browser of `services`
    /// (not owned; outlives the dialog).
    explicit EquipmentDialog(DialogServices &services, QWidget *parent = nullptr);
    ~EquipmentDialog() override;

    /// Gives the dialog its working copy; called once, before it is shown.
    void setGroups(EquipmentGroups groups);
    /// The working copy with all edits (a copy of its own).
    EquipmentGroups groups() const;

    /// Switches to assign mode for good; after setGroups().
    void setAssignMode();
    bool isAssignMode() const { return m_assignMode; }
    /// The item on the current row of the item list (a copy), or
    /// EquipmentItem::nullItem() when no row is current.
    EquipmentItem selectedEquipment() const;

    /// The photo "Add new" and "Save current" store; null when none.
    EquipmentPhoto currentPhoto() const { return m_photo; }
    /// Shows `photo` in the details (scaled to 96 x 96, decoded off the GUI
    /// thread; the placeholder until then) and keeps it unscaled.
    void setPhoto(const EquipmentPhoto &photo);
    void clearPhoto();

    EquipmentGroupsModel *groupsModel() const { return m_groupsModel.get(); }
    EquipmentModel *equipmentModel() const { return m_equipmentModel.get(); }

    DialogServices &services() const { return m_services; }

    // --- The form ("EquipmentDialog") ---------------------------------------
    QVBoxLayout *verticalLayout;
    QHBoxLayout *mainLayout, *groupDetails, *horizontalLayout;
    QGridLayout *memberDetails;
    QLabel *groupsLbl, *equipmentLbl, *equipmentDetailsLbl, *photoLbl;
    QListView *groupNamesView, *equipmentView;
    QLineEdit *groupNameBox, *equipmentNameBox;
    QToolButton *addGroupBtn;
    QGroupBox *groupBox;
    QPushButton *selectPhotoBtn, *addEquipmentBtn, *saveCurrentBtn, *acceptBtn, *assignBtn, *saveBtn, *cancelBtn;

public slots:
    void groupChanged(const QModelIndex &current, const QModelIndex &previous);
    void equipmentChanged(const QModelIndex &current, const QModelIndex &previous);
    void addGroup();
    void addEquipment();
    void saveEquipment();
    void enterPressed();
    void selectPhoto();
    void widgetFocused(QWidget *old, QWidget *current) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DialogServices &m_services;
    void buildForm();
    void showItems(QVector<EquipmentItem> *items);
    void groupsAboutToBeRemoved(int first, int last);

    EquipmentPhoto m_photo;
    // Ends the preview decodes still under way for this dialog.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QPixmap m_placeholder;
    EquipmentGroups m_groups;
    std::shared_ptr<EquipmentGroupsModel> m_groupsModel;
    std::shared_ptr<EquipmentModel> m_equipmentModel;
    int m_currentGroupRow = -1;
    bool m_assignMode = false;
    bool m_styled = false;
    QMetaObject::Connection m_focusConnection;
};
