#include "medical/EquipmentDialog.h"

#include "app/FileTypes.h"
#include "app/Settings.h"
#include "instruments/RandomizerViewDelegate.h"
#include "medical/EquipmentGroupsModel.h"
#include "medical/EquipmentModel.h"
#include "ui/IconSet.h"
#include "ui/Notification.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/SystemKeyboard.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The item list while no group is current; nothing is ever added to it.
QVector<EquipmentItem> &noItems()
{
    static QVector<EquipmentItem> empty;
    return empty;
}

constexpr int kPreviewSide = 96;
constexpr int kListIconSide = 32;

} // namespace

EquipmentDialog::EquipmentDialog(QWidget *parent)
    : EquipmentDialog(DialogServices::none(), parent)
{
}

EquipmentDialog::EquipmentDialog(DialogServices &services, QWidget *parent)
    : Dialog(parent)
    , m_services(services)
{
    buildForm();
    setupDialog();

    for (QListView *view : {groupNamesView, equipmentView})
        view->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, view));
    groupNamesView->setItemDelegate(new RandomizerViewDelegate(this));
    groupNamesView->setEditTriggers(QAbstractItemView::DoubleClicked);
    auto *itemDelegate = new RandomizerViewDelegate(this);
    itemDelegate->setDecorationSize(QSize(kListIconSide, kListIconSide));
    equipmentView->setItemDelegate(itemDelegate);
    equipmentView->setEditTriggers(QAbstractItemView::DoubleClicked);
    equipmentView->setViewMode(QListView::ListMode);
    equipmentView->setIconSize(QSize(kListIconSide, kListIconSide));

    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(addGroupBtn, &QToolButton::clicked, this, &EquipmentDialog::addGroup);
    connect(addEquipmentBtn, &QPushButton::clicked, this, &EquipmentDialog::addEquipment);
    connect(assignBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(saveCurrentBtn, &QPushButton::clicked, this, &EquipmentDialog::saveEquipment);
    connect(acceptBtn, &QPushButton::clicked, this, &EquipmentDialog::enterPressed);
    connect(selectPhotoBtn, &QPushButton::clicked, this, &EquipmentDialog::selectPhoto);
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &EquipmentDialog::widgetFocused);
    connect(groupNameBox, &QLineEdit::returnPressed, this, &EquipmentDialog::addGroup, Qt::UniqueConnection);
    connect(equipmentNameBox, &QLineEdit::returnPressed, this, &EquipmentDialog::addEquipment,
            Qt::UniqueConnection);

    acceptBtn->hide();
    assignBtn->hide();
    m_placeholder = recoloredSvgIcon(QStringLiteral(":/icons/svg/medical_equipment.svg"), QStringLiteral("white"))
                        .pixmap(QSize(64, 64), QIcon::Normal, QIcon::Off);
    photoLbl->setPixmap(m_placeholder);
    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

EquipmentDialog::~EquipmentDialog()
{
    restoreDefaultSound();
    // Closing a shown dialog moves the focus; this part of it is gone by then.
    disconnect(m_focusConnection);
    delete keyboard;
    keyboard = nullptr;
    groupNamesView->setModel(nullptr);
    equipmentView->setModel(nullptr);
    m_equipmentModel.reset();
    m_groupsModel.reset();
}

void EquipmentDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EquipmentDialog"));
    resize(874, 474);
    setStyleSheet(QStringLiteral("QLabel\n{\n\tcolor: white;\n}"));
    setWindowTitle(tr("Group list"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    mainLayout = new QHBoxLayout;
    mainLayout->setObjectName(QStringLiteral("mainLayout"));

    auto *groupsColumn = new QVBoxLayout;
    groupsColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    groupsLbl = new QLabel(tr("Groups"), this);
    groupsLbl->setObjectName(QStringLiteral("groupsLbl"));
    groupsColumn->addWidget(groupsLbl);
    groupNamesView = new QListView(this);
    groupNamesView->setObjectName(QStringLiteral("groupNamesView"));
    groupsColumn->addWidget(groupNamesView);
    auto *groupDetailsCell = new QVBoxLayout;
    groupDetailsCell->setObjectName(QStringLiteral("groupDetailsCell"));
    groupDetailsCell->setSpacing(0);
    groupDetails = new QHBoxLayout;
    groupDetails->setObjectName(QStringLiteral("groupDetails"));
    auto *groupNameLbl = new QLabel(tr("Group name:"), this);
    groupNameLbl->setObjectName(QStringLiteral("label"));
    groupDetails->addWidget(groupNameLbl);
    groupNameBox = new QLineEdit(this);
    groupNameBox->setObjectName(QStringLiteral("groupNameBox"));
    groupNameBox->setInputMethodHints(Qt::ImhNoTextHandles);
    groupDetails->addWidget(groupNameBox);
    addGroupBtn = new QToolButton(this);
    addGroupBtn->setObjectName(QStringLiteral("addGroupBtn"));
    addGroupBtn->setStyleSheet(QStringLiteral("border: none;"));
    addGroupBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/plusGreen.svg")));
    addGroupBtn->setIconSize(QSize(20, 20));
    addGroupBtn->setText(QStringLiteral("..."));
    groupDetails->addWidget(addGroupBtn);
    groupDetailsCell->addLayout(groupDetails);
    groupsColumn->addLayout(groupDetailsCell);
    mainLayout->addLayout(groupsColumn);

    auto *itemsColumn = new QVBoxLayout;
    itemsColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    equipmentLbl = new QLabel(tr("Equipment"), this);
    equipmentLbl->setObjectName(QStringLiteral("equipmentLbl"));
    itemsColumn->addWidget(equipmentLbl);
    equipmentView = new QListView(this);
    equipmentView->setObjectName(QStringLiteral("equipmentView"));
    itemsColumn->addWidget(equipmentView);
    mainLayout->addLayout(itemsColumn);

    auto *detailsLayout = new QVBoxLayout;
    detailsLayout->setObjectName(QStringLiteral("detailsLayout"));
    equipmentDetailsLbl = new QLabel(tr("Equipment details"), this);
    equipmentDetailsLbl->setObjectName(QStringLiteral("equipmentDetailsLbl"));
    detailsLayout->addWidget(equipmentDetailsLbl);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setFlat(false);
    auto *boxLayout = new QVBoxLayout(groupBox);
    boxLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    memberDetails = new QGridLayout;
    memberDetails->setObjectName(QStringLiteral("memberDetails"));
    auto *nameLbl = new QLabel(tr("Name:"), groupBox);
    nameLbl->setObjectName(QStringLiteral("label_2"));
    nameLbl->setStyleSheet(QStringLiteral("color: white;"));
    memberDetails->addWidget(nameLbl, 0, 0);
    equipmentNameBox = new QLineEdit(groupBox);
    equipmentNameBox->setObjectName(QStringLiteral("equipmentNameBox"));
    equipmentNameBox->setInputMethodHints(Qt::ImhNoTextHandles);
    memberDetails->addWidget(equipmentNameBox, 0, 1);
    auto *photoTitle = new QLabel(tr("Photo:"), groupBox);
    photoTitle->setObjectName(QStringLiteral("label_4"));
    photoTitle->setStyleSheet(QStringLiteral("color: white;"));
    memberDetails->addWidget(photoTitle, 2, 0);
    selectPhotoBtn = new QPushButton(tr("Select photo"), groupBox);
    selectPhotoBtn->setObjectName(QStringLiteral("selectPhotoBtn"));
    memberDetails->addWidget(selectPhotoBtn, 2, 1);
    photoLbl = new QLabel(groupBox);
    photoLbl->setObjectName(QStringLiteral("photoLbl"));
    photoLbl->setMinimumSize(0, 128);
    photoLbl->setAlignment(Qt::AlignCenter);
    memberDetails->addWidget(photoLbl, 3, 1);
    addEquipmentBtn = new QPushButton(tr("Add new"), groupBox);
    addEquipmentBtn->setObjectName(QStringLiteral("addEquipmentBtn"));
    memberDetails->addWidget(addEquipmentBtn, 4, 1);
    saveCurrentBtn = new QPushButton(tr("Save current"), groupBox);
    saveCurrentBtn->setObjectName(QStringLiteral("saveCurrentBtn"));
    memberDetails->addWidget(saveCurrentBtn, 5, 1);
    boxLayout->addLayout(memberDetails);
    detailsLayout->addWidget(groupBox);
    detailsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addLayout(detailsLayout);
    mainLayout->setStretch(0, 2);
    mainLayout->setStretch(1, 2);
    mainLayout->setStretch(2, 3);
    verticalLayout->addLayout(mainLayout);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    acceptBtn = new QPushButton(QStringLiteral("PushButton"), this);
    acceptBtn->setObjectName(QStringLiteral("acceptBtn"));
    acceptBtn->setAutoDefault(true);
    acceptBtn->setDefault(true);
    horizontalLayout->addWidget(acceptBtn);
    assignBtn = new QPushButton(tr("Assign"), this);
    assignBtn->setObjectName(QStringLiteral("assignBtn"));
    horizontalLayout->addWidget(assignBtn);
    saveBtn = new QPushButton(tr("Save"), this);
    saveBtn->setObjectName(QStringLiteral("saveBtn"));
    horizontalLayout->addWidget(saveBtn);
    cancelBtn = new QPushButton(tr("Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    horizontalLayout->addWidget(cancelBtn);
    verticalLayout->addLayout(horizontalLayout);

    setTabOrder(groupNameBox, addGroupBtn);
    setTabOrder(addGroupBtn, equipmentNameBox);
    setTabOrder(equipmentNameBox, selectPhotoBtn);
    setTabOrder(selectPhotoBtn, assignBtn);
    setTabOrder(assignBtn, saveBtn);
    setTabOrder(saveBtn, cancelBtn);
    setTabOrder(cancelBtn, acceptBtn);
}

void EquipmentDialog::setGroups(EquipmentGroups groups)
{
    // The models point into the working copy: it must own its groups, so
    // that no later write detaches it and moves them.
    m_groups = std::move(groups);
    m_groups.detach();
    equipmentView->setModel(nullptr);
    m_equipmentModel.reset();
    m_currentGroupRow = -1;
    m_groupsModel = std::make_shared<EquipmentGroupsModel>(&m_groups);
    // Before the rows go: the selection model has moved the current row
    // already, but an item list of a removed group must not outlive it.
    connect(m_groupsModel.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { groupsAboutToBeRemoved(first, last); });
    groupNamesView->setModel(m_groupsModel.get());
    connect(groupNamesView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EquipmentDialog::groupChanged);
}

EquipmentGroups EquipmentDialog::groups() const
{
    // Element by element: a shared copy would let the next edit detach the
    // working copy under the models.
    EquipmentGroups copy;
    copy.reserve(m_groups.size());
    for (const EquipmentGroup &group : m_groups)
        copy.append(group);
    return copy;
}

void EquipmentDialog::groupsAboutToBeRemoved(int first, int last)
{
    if (!m_equipmentModel)
        return;
    const QVector<EquipmentItem> *shown = m_equipmentModel->items();
    for (int row = first; row <= last && row < m_groups.size(); ++row) {
        if (&m_groups.at(row).equipment == shown) {
            showItems(nullptr);
            m_currentGroupRow = -1;
            return;
        }
    }
}

void EquipmentDialog::showItems(QVector<EquipmentItem> *items)
{
    equipmentView->setModel(nullptr);
    if (!items) {
        m_equipmentModel.reset();
        return;
    }
    m_equipmentModel = std::make_shared<EquipmentModel>(items);
    m_equipmentModel->setDecorationSize(QSize(kListIconSide, kListIconSide));
    equipmentView->setModel(m_equipmentModel.get());
    connect(equipmentView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EquipmentDialog::equipmentChanged);
}

void EquipmentDialog::groupChanged(const QModelIndex &current, const QModelIndex &)
{
    m_currentGroupRow = current.isValid() && current.row() < m_groups.size() ? current.row() : -1;
    showItems(m_currentGroupRow >= 0 ? &m_groups[m_currentGroupRow].equipment : &noItems());
}

void EquipmentDialog::equipmentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid() || !m_equipmentModel || current.row() >= m_equipmentModel->items()->size())
        return;
    const EquipmentItem &item = m_equipmentModel->items()->at(current.row());
    equipmentNameBox->setText(item.name);
    setPhoto(item.storedPhoto);
}

void EquipmentDialog::addGroup()
{
    if (m_assignMode || !m_groupsModel || groupNameBox->text().isEmpty())
        return;
    EquipmentGroup group;
    group.groupName = groupNameBox->text();
    m_groupsModel->addGroup(group);
    const QModelIndex added = m_groupsModel->index(m_groupsModel->rowCount() - 1);
    groupNamesView->selectionModel()->setCurrentIndex(added, QItemSelectionModel::ClearAndSelect);
    groupNameBox->clear();
}

void EquipmentDialog::addEquipment()
{
    if (m_assignMode || !m_equipmentModel || equipmentNameBox->text().isEmpty() || m_currentGroupRow < 0)
        return;
    EquipmentItem item;
    item.name = equipmentNameBox->text();
    item.storedPhoto = m_photo;
    m_equipmentModel->addItem(item);
    equipmentNameBox->clear();
    clearPhoto();
}

void EquipmentDialog::saveEquipment()
{
    if (m_currentGroupRow < 0 || !m_equipmentModel)
        return;
    const QModelIndex current = equipmentView->currentIndex();
    if (!current.isValid() || current.row() >= m_equipmentModel->items()->size())
        return;
    // Through the model's list: rows of the group list may have moved since
    // this group became current.
    EquipmentItem &item = (*m_equipmentModel->items())[current.row()];
    item.name = equipmentNameBox->text();
    item.storedPhoto = m_photo;
    emit m_equipmentModel->dataChanged(current, current, {});
}

void EquipmentDialog::enterPressed()
{
    // Return in a field lands here: it never accepts or rejects the dialog.
}

void EquipmentDialog::selectPhoto()
{
    if (!m_services.canBrowseForPictures())
        return;
    QStringList filters;
    for (const QString &suffix : imageSuffixes)
        filters << QStringLiteral("*.") + suffix;
    const QString path = m_services.browseForPicture(DialogServices::PictureUse::Photo, filters, this);
    if (path.isEmpty())
        return;
    const EquipmentPhoto photo = EquipmentPhoto::fromFile(path);
    if (photo.isNull()) {
        (new Notification(tr("The picture could not be read."), this, true))->showFor(3000);
        return;
    }
    setPhoto(photo);
}

void EquipmentDialog::setPhoto(const EquipmentPhoto &photo)
{
    m_photo = photo;
    photoLbl->setPixmap(m_placeholder);
    if (photo.isNull())
        return;
    const qint64 key = photo.cacheKey();
    photo.decodeLater(QSize(kPreviewSide, kPreviewSide), Qt::FastTransformation, m_alive,
                      [this, key](const QImage &preview) {
                          if (m_photo.cacheKey() == key && !preview.isNull())
                              photoLbl->setPixmap(QPixmap::fromImage(preview));
                      });
}

void EquipmentDialog::clearPhoto()
{
    setPhoto(EquipmentPhoto());
}

void EquipmentDialog::setAssignMode()
{
    m_assignMode = true;
    saveBtn->hide();
    assignBtn->show();
    hideLayoutWidgets(groupDetails);
    hideLayoutWidgets(memberDetails);
    photoLbl->hide();
    groupBox->hide();
    equipmentDetailsLbl->hide();
    if (m_groupsModel && m_groupsModel->rowCount() > 0)
        groupNamesView->setCurrentIndex(m_groupsModel->index(0));
    mainLayout->setStretch(2, 0);
    resize(width() * 4 / 7, height());
}

EquipmentItem EquipmentDialog::selectedEquipment() const
{
    const QModelIndex current = equipmentView->currentIndex();
    if (!m_equipmentModel || !current.isValid() || current.row() >= m_equipmentModel->items()->size())
        return EquipmentItem::nullItem();
    return m_equipmentModel->items()->at(current.row());
}

void EquipmentDialog::resizeEvent(QResizeEvent *)
{
    // The Dialog base's resize handling (its size grip) is left out on purpose.
    if (m_styled)
        return;
    const QString sheet = scrollbarsStyleSheet() + QStringLiteral("\nQListView { background: #383838; color: white; }");
    groupNamesView->setStyleSheet(sheet);
    equipmentView->setStyleSheet(sheet);
    m_styled = true;
}

void EquipmentDialog::widgetFocused(QWidget *old, QWidget *current)
{
    if (isFocusFromSystemKeyboard(old))
        return;
    auto *edit = qobject_cast<QLineEdit *>(current);
    QWidget *owner = edit ? edit->parentWidget() : nullptr;
    if (!edit
        || (owner != this && owner != groupBox && owner != groupNamesView->viewport()
            && owner != equipmentView->viewport())) {
        hideKeyboard();
        return;
    }
    if (edit != groupNameBox && edit != equipmentNameBox) {
        // An in-place name editor: its first Return commits and, a moment
        // later, takes the keyboard away. The context object ends the
        // connection after that first use (or with the editor).
        auto *once = new QObject(edit);
        connect(edit, &QLineEdit::returnPressed, once, [this, once] {
            QTimer::singleShot(20, this, [this] { hideKeyboard(); });
            once->deleteLater();
        });
    }
    keyboardShown = true;
    if (systemKeyboard()) {
        showSystemKeyboard();
        positionSystemKeyboard(current, 0);
    } else if (keyboard) {
        keyboard->placeNear(current, 0);
        keyboard->show();
    }
}
