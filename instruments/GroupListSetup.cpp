#include "instruments/GroupListSetup.h"

#include "app/DataPaths.h"
#include "app/Edition.h"
#include "app/FileTypes.h"
#include "app/Settings.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupMembersModel.h"
#include "instruments/GroupsReloadNotifier.h"
#include "instruments/PlaceholderImageProxyModel.h"
#include "instruments/RandomizerViewDelegate.h"
#include "ui/MessageBox.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const searchFrameStyle = "background: #383838;\nborder: 0px;\nborder-radius: 11px;\nheight: 22px;";
const char *const searchBoxStyle = "background: #383838;\ncolor: white;\nborder: 0px;\nheight: 22px;";
const char *const whiteText = "color: white;";
const char *const listStyle = "\nQListView { background: #383838; color: white; }";
const char *const spinBoxStyle =
    "QSpinBox {\n"
    "\tbackground: #383838;\n\tcolor: white;\n\tborder: none;\n\tborder-radius: 11px;\n"
    "\theight: 22px;\n\tpadding-left: 20px;\n\tpadding-right: 20px;\n}\n"
    "QSpinBox::up-button {\n\tsubcontrol-origin: margin;\n\tsubcontrol-position: center right;\n"
    "\twidth: 19px;\n\tborder: 1px solid transparent;\n}\n"
    "QSpinBox::up-button:pressed {\n\ttop: 1px;\n\tright: 1px;\n}\n"
    "QSpinBox::up-arrow {\n\timage: url(:/icons/icons/spin_up.png);\n\twidth: 19px;\n\theight: 14px;\n}\n"
    "QSpinBox::down-button {\n\tsubcontrol-origin: margin;\n\tsubcontrol-position: center left;\n"
    "\twidth: 19px;\n\tborder: 1px solid transparent;\n}\n"
    "QSpinBox::down-button:pressed {\n\ttop: 1px;\n\tleft: 1px;\n}\n"
    "QSpinBox::down-arrow {\n\timage: url(:/icons/icons/spin_down.png);\n\twidth: 19px;\n\theight: 14px;\n}\n";

// Largest picture decoded for a photo at all (a 100 megapixel camera frame).
constexpr qint64 maximumPhotoPixels = 100LL * 1000 * 1000;

QString choosePhotoFile(DialogServices &services, QWidget *parent)
{
    if (services.canBrowseForPictures())
        return services.browseForPicture(DialogServices::PictureUse::MemberPhoto, {}, parent);
    QStringList patterns;
    for (const QString &suffix : imageSuffixes)
        patterns << QStringLiteral("*.") + suffix;
    return QFileDialog::getOpenFileName(parent, QObject::tr("Select photo"), QDir::homePath(),
                                        QObject::tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))),
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

QToolButton *searchButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("..."));
    button->setIcon(QIcon(QStringLiteral(":/icons/svg/browser_search.svg")));
    button->setIconSize(QSize(24, 24));
    return button;
}

QFrame *searchFrame(QWidget *parent, const char *name, const char *layoutName, QLineEdit *&box,
                    const char *boxName, QToolButton *&button, const char *buttonName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumHeight(22);
    frame->setStyleSheet(QLatin1String(searchFrameStyle));
    auto *layout = new QHBoxLayout(frame);
    layout->setObjectName(QLatin1String(layoutName));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    box = new QLineEdit(frame);
    box->setObjectName(QLatin1String(boxName));
    box->setStyleSheet(QLatin1String(searchBoxStyle));
    layout->addWidget(box);
    button = searchButton(frame, buttonName);
    layout->addWidget(button);
    return frame;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, bool white = false)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    if (white)
        result->setStyleSheet(QLatin1String(whiteText));
    return result;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, bool noHandles = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (noHandles)
        edit->setInputMethodHints(Qt::ImhNoTextHandles);
    return edit;
}

QPushButton *pushButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

QPixmap GroupListSetup::loadPhoto(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > maximumPhotoPixels)
            return {};
        // Decoding straight to the smaller size spares the full camera frame.
        if (size.width() > maximumPhotoSide || size.height() > maximumPhotoSide)
            reader.setScaledSize(size.scaled(maximumPhotoSide, maximumPhotoSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > maximumPhotoSide || image.height() > maximumPhotoSide)
        image = image.scaled(maximumPhotoSide, maximumPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(image);
}

GroupListSetup::GroupListSetup(QWidget *parent)
    : GroupListSetup(DialogServices::none(), parent)
{
}

GroupListSetup::GroupListSetup(DialogServices &services, QWidget *parent)
    : Dialog(parent)
    , m_services(services)
{
    buildForm();
    setupDialog();

    groupsLbl->setText(edition->groupsLabel());
    groupNameLbl->setText(edition->groupNameLabel());
    membersLbl->setText(edition->membersLabel());
    memberDetailsLbl->setText(edition->memberDetailsLabel());
    memberNameLbl->setText(edition->memberNameLabel());
    for (int field : edition->hiddenMemberFields()) {
        switch (field) {
        case Edition::EmailAddressField:
            emailAddressLbl->hide();
            emailAddressBox->hide();
            break;
        case Edition::PhoneNumberField:
            phoneNumberLbl->hide();
            phoneNumberBox->hide();
            break;
        case Edition::PlayerNumberField:
            playerNumberLbl->hide();
            playerNumberBox->hide();
            break;
        default:
            break;
        }
    }

    groupNamesView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, groupNamesView));
    membersView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, membersView));

    m_groupsModel = new QStringListModel(groupList().groupNames(), this);
    m_membersModel = new GroupMembersModel(this);
    // The rows a removal takes out, in the models' own numbering (a filter
    // may stand between the list the user sees and the model). Connected
    // before the views, which move their current row away from a removed one.
    connect(m_groupsModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int) {
                m_removedGroupRow = first;
                m_removedCurrentGroup = first == m_currentGroup;
            });
    connect(m_membersModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int) {
                m_removedMemberRow = first;
                m_removedMemberId = m_membersModel->member(first).id;
            });

    auto *groupDelegate = new RandomizerViewDelegate(this);
    connect(groupDelegate, &RandomizerViewDelegate::itemRemoved, this, &GroupListSetup::removeGroup);
    groupNamesView->setItemDelegate(groupDelegate);
    groupNamesView->setModel(m_groupsModel);
    groupNamesView->setEditTriggers(QAbstractItemView::DoubleClicked);

    m_photoProxy = new PlaceholderImageProxyModel(this);
    m_photoProxy->setSourceModel(m_membersModel);
    auto *memberDelegate = new RandomizerViewDelegate(this);
    memberDelegate->setDecorationSize(QSize(32, 32));
    connect(memberDelegate, &RandomizerViewDelegate::itemRemoved, this, &GroupListSetup::removeMember);
    membersView->setModel(m_photoProxy);
    membersView->setItemDelegate(memberDelegate);
    membersView->setViewMode(QListView::ListMode);
    membersView->setIconSize(QSize(32, 32));
    membersView->setEditTriggers(QAbstractItemView::DoubleClicked);

    connect(groupNamesView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GroupListSetup::groupChanged);
    connect(membersView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GroupListSetup::memberChanged);
    connect(cancelBtn, &QPushButton::clicked, this, &GroupListSetup::cancelGroups);
    connect(assignBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(saveBtn, &QPushButton::clicked, this, &GroupListSetup::saveGroups);
    connect(addGroupBtn, &QToolButton::clicked, this, &GroupListSetup::addGroup);
    connect(addMemberBtn, &QPushButton::clicked, this, &GroupListSetup::addMember);
    connect(saveCurrentBtn, &QPushButton::clicked, this, &GroupListSetup::saveMember);
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &GroupListSetup::widgetFocused);
    connect(acceptBtn, &QPushButton::clicked, this, &GroupListSetup::enterPressed);
    connect(m_groupsModel, &QAbstractItemModel::dataChanged, this, &GroupListSetup::groupDataChanged);
    connect(m_membersModel, &QAbstractItemModel::dataChanged, this, &GroupListSetup::memberDataChanged);
    connect(selectPhotoBtn, &QPushButton::clicked, this, &GroupListSetup::selectPhoto);
    connect(groupNameBox, &QLineEdit::returnPressed, this, &GroupListSetup::addGroup, Qt::UniqueConnection);
    connect(memberNameBox, &QLineEdit::returnPressed, this, &GroupListSetup::addMember, Qt::UniqueConnection);
    connect(GroupsReloadNotifier::instance(), &GroupsReloadNotifier::reloaded, this,
            &GroupListSetup::refillFromStore);
    // Another open editor changed the store in place: rows here would point
    // at other pupils than the ones shown.
    connect(GroupsReloadNotifier::instance(), &GroupsReloadNotifier::changed, this, [this](QObject *source) {
        if (source != this)
            refillFromStore();
    });

    groupSearchFrame->hide();
    memberSearchFrame->hide();
    acceptBtn->hide();
    assignBtn->hide();

    keyboard = new VirtualKeyboard(this);
    m_placeholderPhoto = photoLbl->pixmap(Qt::ReturnByValue);
    muteDefaultSound();
}

GroupListSetup::~GroupListSetup()
{
    restoreDefaultSound();
    disconnect(m_focusConnection);
}

void GroupListSetup::buildForm()
{
    setObjectName(QStringLiteral("GroupListSetup"));
    resize(874, 474);
    setStyleSheet(QStringLiteral("QLabel\n{\n\tcolor: white;\n}"));
    setWindowTitle(tr("Group list"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_mainLayout = new QHBoxLayout();
    m_mainLayout->setObjectName(QStringLiteral("mainLayout"));
    verticalLayout->addLayout(m_mainLayout);

    // Column 1: the groups.
    auto *groupsColumn = new QVBoxLayout();
    groupsColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    groupsLbl = label(this, "groupsLbl", tr("Groups"));
    groupsColumn->addWidget(groupsLbl);
    groupSearchFrame = searchFrame(this, "groupSearchFrame", "horizontalLayout_2", groupSearchBox,
                                   "groupSearchBox", toolButton, "toolButton");
    groupsColumn->addWidget(groupSearchFrame);
    groupNamesView = new QListView(this);
    groupNamesView->setObjectName(QStringLiteral("groupNamesView"));
    groupsColumn->addWidget(groupNamesView);
    m_groupDetails = new QHBoxLayout();
    m_groupDetails->setObjectName(QStringLiteral("groupDetails"));
    m_groupDetails->setSpacing(0);
    groupNameLbl = label(this, "groupNameLbl", tr("Group name:"));
    m_groupDetails->addWidget(groupNameLbl);
    groupNameBox = lineEdit(this, "groupNameBox", true);
    m_groupDetails->addWidget(groupNameBox);
    addGroupBtn = new QToolButton(this);
    addGroupBtn->setObjectName(QStringLiteral("addGroupBtn"));
    addGroupBtn->setText(QStringLiteral("..."));
    addGroupBtn->setStyleSheet(QStringLiteral("border: none;"));
    addGroupBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/plusGreen.svg")));
    addGroupBtn->setIconSize(QSize(20, 20));
    m_groupDetails->addWidget(addGroupBtn);
    groupsColumn->addLayout(m_groupDetails);
    m_mainLayout->addLayout(groupsColumn, 2);

    // Column 2: the members of the current group.
    auto *membersColumn = new QVBoxLayout();
    membersColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    membersLbl = label(this, "membersLbl", tr("Members"));
    membersColumn->addWidget(membersLbl);
    memberSearchFrame = searchFrame(this, "memberSearchFrame", "horizontalLayout_3", memberSearchBox,
                                    "memberSearchBox", toolButton_2, "toolButton_2");
    membersColumn->addWidget(memberSearchFrame);
    membersView = new QListView(this);
    membersView->setObjectName(QStringLiteral("membersView"));
    membersColumn->addWidget(membersView);
    m_mainLayout->addLayout(membersColumn, 2);

    // Column 3: the details of the member being edited or added.
    auto *detailsLayout = new QVBoxLayout();
    detailsLayout->setObjectName(QStringLiteral("detailsLayout"));
    memberDetailsLbl = label(this, "memberDetailsLbl", tr("Member details"));
    detailsLayout->addWidget(memberDetailsLbl);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setFlat(false);
    auto *verticalLayout_5 = new QVBoxLayout(groupBox);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    m_memberDetails = new QGridLayout();
    m_memberDetails->setObjectName(QStringLiteral("memberDetails"));
    verticalLayout_5->addLayout(m_memberDetails);
    memberNameLbl = label(groupBox, "memberNameLbl", tr("Member name:"), true);
    memberNameBox = lineEdit(groupBox, "memberNameBox", true);
    emailAddressLbl = label(groupBox, "emailAddressLbl", tr("Email address:"), true);
    emailAddressBox = lineEdit(groupBox, "emailAddressBox");
    phoneNumberLbl = label(groupBox, "phoneNumberLbl", tr("Phone number:"), true);
    phoneNumberBox = lineEdit(groupBox, "phoneNumberBox");
    playerNumberLbl = label(groupBox, "playerNumberLbl", tr("Player number:"));
    playerNumberBox = new QSpinBox(groupBox);
    playerNumberBox->setObjectName(QStringLiteral("playerNumberBox"));
    playerNumberBox->setMinimum(1);
    playerNumberBox->setMaximum(9999);
    playerNumberBox->setStyleSheet(QLatin1String(spinBoxStyle));
    photoLbl_2 = label(groupBox, "photoLbl_2", tr("Photo:"), true);
    selectPhotoBtn = pushButton(groupBox, "selectPhotoBtn", tr("Select photo"));
    photoLbl = new QLabel(groupBox);
    photoLbl->setObjectName(QStringLiteral("photoLbl"));
    photoLbl->setMinimumHeight(96);
    photoLbl->setAlignment(Qt::AlignCenter);
    photoLbl->setPixmap(QPixmap(QStringLiteral(":/icons/icons/default_avatar.png")));
    addMemberBtn = pushButton(groupBox, "addMemberBtn", tr("Add new"));
    saveCurrentBtn = pushButton(groupBox, "saveCurrentBtn", tr("Save current"));
    m_memberDetails->addWidget(memberNameLbl, 0, 0);
    m_memberDetails->addWidget(memberNameBox, 0, 1);
    m_memberDetails->addWidget(emailAddressLbl, 2, 0);
    m_memberDetails->addWidget(emailAddressBox, 2, 1);
    m_memberDetails->addWidget(phoneNumberLbl, 3, 0);
    m_memberDetails->addWidget(phoneNumberBox, 3, 1);
    m_memberDetails->addWidget(playerNumberLbl, 4, 0);
    m_memberDetails->addWidget(playerNumberBox, 4, 1);
    m_memberDetails->addWidget(photoLbl_2, 5, 0);
    m_memberDetails->addWidget(selectPhotoBtn, 5, 1);
    m_memberDetails->addWidget(photoLbl, 6, 1);
    m_memberDetails->addWidget(addMemberBtn, 7, 1);
    m_memberDetails->addWidget(saveCurrentBtn, 8, 1);
    detailsLayout->addWidget(groupBox);
    detailsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_mainLayout->addLayout(detailsLayout, 3);

    // The button row.
    m_buttonRow = new QHBoxLayout();
    m_buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    acceptBtn = pushButton(this, "acceptBtn", QStringLiteral("PushButton"));
    acceptBtn->setDefault(true);
    acceptBtn->setAutoDefault(true);
    assignBtn = pushButton(this, "assignBtn", tr("Assign"));
    saveBtn = pushButton(this, "saveBtn", tr("Save"));
    cancelBtn = pushButton(this, "cancelBtn", tr("Cancel"));
    m_buttonRow->addWidget(acceptBtn);
    m_buttonRow->addWidget(assignBtn);
    m_buttonRow->addWidget(saveBtn);
    m_buttonRow->addWidget(cancelBtn);
    verticalLayout->addLayout(m_buttonRow);
}

bool GroupListSetup::validGroup(int index) const
{
    return index >= 0 && index < groupList().groupCount();
}

void GroupListSetup::setPickerMode()
{
    m_pickerMode = true;
    saveBtn->hide();
    groupSearchFrame->show();
    memberSearchFrame->show();
    assignBtn->show();
    hideLayoutWidgets(m_groupDetails);
    hideLayoutWidgets(m_memberDetails);
    photoLbl->hide();
    groupBox->hide();
    memberDetailsLbl->hide();

    if (groupList().groupCount() > 0)
        groupNamesView->setCurrentIndex(m_groupsModel->index(0));

    m_mainLayout->setStretch(2, 0);
    resize(width() * 4 / 7, height());

    groupNamesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    membersView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    const QModelIndex currentGroupIndex = groupNamesView->currentIndex();
    m_groupsFilter = new QSortFilterProxyModel(this);
    m_groupsFilter->setSourceModel(m_groupsModel);
    m_groupsFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_membersFilter = new QSortFilterProxyModel(this);
    m_membersFilter->setSourceModel(m_photoProxy);
    m_membersFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    groupNamesView->setModel(m_groupsFilter);
    membersView->setModel(m_membersFilter);
    connect(groupNamesView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GroupListSetup::groupChanged);
    connect(membersView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GroupListSetup::memberChanged);
    // The new selection model starts without a current row; keep the group.
    if (currentGroupIndex.isValid())
        groupNamesView->setCurrentIndex(m_groupsFilter->mapFromSource(currentGroupIndex));

    connect(groupSearchBox, &QLineEdit::textChanged, this, &GroupListSetup::groupsFilterChanged);
    connect(memberSearchBox, &QLineEdit::textChanged, this, &GroupListSetup::membersFilterChanged);
}

GroupMember GroupListSetup::selectedMember() const
{
    const int row = currentMemberRow();
    if (row < 0 || row >= m_membersModel->rowCount())
        return GroupMember::nullMember();
    return m_membersModel->member(row);
}

int GroupListSetup::currentMemberRow() const
{
    QModelIndex index = membersView->currentIndex();
    if (m_membersFilter && index.model() == m_membersFilter)
        index = m_membersFilter->mapToSource(index);
    return index.isValid() ? index.row() : -1;
}

void GroupListSetup::setPhoto(const QPixmap &photo)
{
    m_photo = photo;
    if (photo.isNull())
        photoLbl->setPixmap(m_placeholderPhoto);
    else
        photoLbl->setPixmap(photo.scaled(96, 96, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void GroupListSetup::clearPhoto()
{
    setPhoto(QPixmap());
}

void GroupListSetup::groupChanged(const QModelIndex &current, const QModelIndex &)
{
    QModelIndex index = current;
    if (m_groupsFilter && index.model() == m_groupsFilter)
        index = m_groupsFilter->mapToSource(index);
    m_currentGroup = index.isValid() && validGroup(index.row()) ? index.row() : -1;
    if (m_currentGroup < 0)
        m_membersModel->setMembers({});
    else
        m_membersModel->setMembers(groupList().members(m_currentGroup));
}

void GroupListSetup::memberChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_refilling)
        return;
    QModelIndex index = current;
    if (m_membersFilter && index.model() == m_membersFilter)
        index = m_membersFilter->mapToSource(index);
    if (!index.isValid() || index.row() >= m_membersModel->rowCount())
        return;
    const GroupMember &member = m_membersModel->member(index.row());
    memberNameBox->setText(member.name);
    emailAddressBox->setText(member.emailAddress);
    phoneNumberBox->setText(member.phone);
    playerNumberBox->setValue(member.number);
    setPhoto(member.storedPhoto);
}

void GroupListSetup::makeGroupCurrent(int storeRow)
{
    QModelIndex index = storeRow >= 0 ? m_groupsModel->index(storeRow) : QModelIndex();
    if (m_groupsFilter)
        index = m_groupsFilter->mapFromSource(index);
    if (index.isValid())
        groupNamesView->setCurrentIndex(index);
    else
        groupNamesView->selectionModel()->clearCurrentIndex();
    // Whatever the selection model reported, the list shows this group.
    groupChanged(groupNamesView->currentIndex(), QModelIndex());
}

void GroupListSetup::refillFromStore()
{
    const int previous = m_currentGroup;
    const int memberRow = currentMemberRow();
    const QUuid memberId = memberRow >= 0 && memberRow < m_membersModel->rowCount()
                               ? m_membersModel->member(memberRow).id
                               : QUuid();
    // What is typed in the detail boxes stays: only the lists follow the store.
    m_refilling = true;
    m_currentGroup = -1;
    m_groupsModel->setStringList(groupList().groupNames());
    const int count = groupList().groupCount();
    makeGroupCurrent(previous < 0 || count == 0 ? -1 : qMin(previous, count - 1));
    if (!memberId.isNull()) {
        for (int row = 0; row < m_membersModel->rowCount(); ++row) {
            if (m_membersModel->member(row).id != memberId)
                continue;
            QModelIndex index = m_photoProxy->mapFromSource(m_membersModel->index(row));
            if (m_membersFilter)
                index = m_membersFilter->mapFromSource(index);
            if (index.isValid())
                membersView->setCurrentIndex(index);
            break;
        }
    }
    m_refilling = false;
}

void GroupListSetup::addGroup()
{
    if (m_pickerMode || groupNameBox->text().isEmpty())
        return;
    groupList().addGroup(groupNameBox->text(), {});
    m_groupsModel->setStringList(groupList().groupNames());
    makeGroupCurrent(groupList().groupCount() - 1);
    groupNamesView->selectionModel()->select(groupNamesView->currentIndex(), QItemSelectionModel::ClearAndSelect);
    groupNameBox->clear();
    announceGroupsChanged(this);
}

void GroupListSetup::addMember()
{
    if (m_pickerMode || memberNameBox->text().isEmpty() || !validGroup(m_currentGroup))
        return;
    GroupMember member;
    member.externalId = member.id.toString(QUuid::WithBraces);
    member.name = memberNameBox->text();
    member.emailAddress = emailAddressBox->text();
    member.phone = phoneNumberBox->text();
    member.number = playerNumberBox->value();
    member.storedPhoto = m_photo;
    groupList().addMember(m_currentGroup, member);
    m_membersModel->setMembers(groupList().members(m_currentGroup));
    memberNameBox->clear();
    emailAddressBox->clear();
    phoneNumberBox->clear();
    playerNumberBox->setValue(1);
    clearPhoto();
    announceGroupsChanged(this);
}

void GroupListSetup::saveMember()
{
    const int row = currentMemberRow();
    if (!validGroup(m_currentGroup) || row < 0 || row >= m_membersModel->rowCount())
        return;
    GroupMember member = m_membersModel->member(row);
    // The store member is found by its id, so a list that is out of step
    // with the store can never overwrite another pupil.
    const int storeRow = indexOfMember(m_currentGroup, member, row);
    if (storeRow < 0)
        return;
    member.name = memberNameBox->text();
    member.emailAddress = emailAddressBox->text();
    member.phone = phoneNumberBox->text();
    member.number = playerNumberBox->value();
    member.storedPhoto = m_photo;
    groupList().setMember(m_currentGroup, storeRow, member);
    m_membersModel->setMember(row, member);
    announceGroupsChanged(this);
}

int GroupListSetup::indexOfMember(int group, const GroupMember &member, int row) const
{
    const QVector<GroupMember> &members = groupList().members(group);
    if (row >= 0 && row < members.size() && members.at(row).id == member.id && members.at(row).name == member.name)
        return row;
    if (!member.hasId())
        return -1;
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i).id == member.id)
            return i;
    }
    return -1;
}

void GroupListSetup::enterPressed()
{
}

void GroupListSetup::cancelGroups()
{
    if (m_groupsFolder.isEmpty())
        loadGroups();
    else
        loadGroups(m_groupsFolder);
    reject();
}

void GroupListSetup::saveGroups()
{
    const bool saved = m_groupsFolder.isEmpty() ? ::saveGroups() : ::saveGroups(m_groupsFolder);
    if (!saved) {
        // The edits stay in memory and the editor stays open, so nothing the
        // teacher typed is lost; Save can be pressed again once the folder or
        // the disk is fixed.
        const QString folder = QDir::toNativeSeparators(m_groupsFolder.isEmpty() ? dataPath() : m_groupsFolder);
        MessageBox box(this);
        box.setWindowTitle(tr("Groups not saved"));
        box.setText(tr("The groups could not be written to %1 (the folder cannot be written or the disk "
                       "is full). Your changes are kept in this window; press Save to try again.")
                        .arg(folder));
        centerOnParent(&box, this);
        box.exec();
        return;
    }
    accept();
}

void GroupListSetup::removeGroup(int row)
{
    // The delegate's row is the row of the list it showed; a filter in
    // between numbers differently, so the model's own row is taken.
    const int storeRow = m_groupsFilter ? m_removedGroupRow : row;
    const bool wasCurrent = m_groupsFilter ? m_removedCurrentGroup : m_removedCurrentGroup && m_removedGroupRow == row;
    m_removedGroupRow = -1;
    if (!validGroup(storeRow))
        return;
    groupList().removeGroup(storeRow);
    if (wasCurrent) {
        // The neighbour above takes over, or the next one for the first row.
        const int count = groupList().groupCount();
        makeGroupCurrent(count == 0 ? -1 : qMax(0, storeRow - 1));
    } else {
        QModelIndex index = groupNamesView->currentIndex();
        if (m_groupsFilter && index.model() == m_groupsFilter)
            index = m_groupsFilter->mapToSource(index);
        m_currentGroup = index.isValid() && validGroup(index.row()) ? index.row() : -1;
    }
    announceGroupsChanged(this);
}

void GroupListSetup::removeMember(int row)
{
    const int memberRow = m_membersFilter ? m_removedMemberRow : row;
    GroupMember removed = GroupMember::nullMember();
    removed.id = m_removedMemberId;
    m_removedMemberRow = -1;
    m_removedMemberId = QUuid();
    if (!validGroup(m_currentGroup) || memberRow < 0)
        return;
    // The row is checked against the id the list showed there.
    const QVector<GroupMember> &members = groupList().members(m_currentGroup);
    const int storeRow = memberRow < members.size() && members.at(memberRow).id == removed.id
                             ? memberRow
                             : indexOfMember(m_currentGroup, removed, -1);
    if (storeRow < 0)
        return;
    groupList().removeMember(m_currentGroup, storeRow);
    announceGroupsChanged(this);
}

void GroupListSetup::groupDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (!validGroup(row))
            continue;
        const QString name = m_groupsModel->index(row).data(Qt::DisplayRole).toString();
        if (name.trimmed().isEmpty()) {
            // A group is never left without a name: the list shows the old one again.
            m_groupsModel->setData(m_groupsModel->index(row), groupList().groupNames().at(row));
            continue;
        }
        groupList().setGroupName(row, name);
        announceGroupsChanged(this);
    }
}

void GroupListSetup::memberDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!validGroup(m_currentGroup))
        return;
    QVector<GroupMember> &members = groupList().members(m_currentGroup);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (row >= 0 && row < members.size() && row < m_membersModel->rowCount())
            members[row].name = m_membersModel->member(row).name;
    }
}

void GroupListSetup::selectPhoto()
{
    const QString path = choosePhotoFile(m_services, this);
    if (path.isEmpty())
        return;
    const QPixmap picture = loadPhoto(path);
    if (!picture.isNull())
        setPhoto(picture);
}

void GroupListSetup::groupsFilterChanged(const QString &text)
{
    if (m_groupsFilter)
        m_groupsFilter->setFilterFixedString(text);
}

void GroupListSetup::membersFilterChanged(const QString &text)
{
    if (m_membersFilter)
        m_membersFilter->setFilterFixedString(text);
}

int GroupListSetup::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QSpinBox *>(widget))
        return 0;
    auto *edit = qobject_cast<QLineEdit *>(widget);
    if (!edit)
        return 3;
    const bool inList = groupNamesView->isAncestorOf(edit) || membersView->isAncestorOf(edit);
    const bool allowed = edit->parentWidget() == this || edit->parentWidget() == groupBox
                         || edit == groupSearchBox || edit == memberSearchBox || inList;
    if (!allowed)
        return 3;
    return edit->objectName().contains(QLatin1String("Search")) ? 1 : 0;
}

void GroupListSetup::widgetFocused(QWidget *old, QWidget *now)
{
    if (isFocusFromSystemKeyboard(old))
        return;
    auto *edit = qobject_cast<QLineEdit *>(now);
    if (edit && keyboardPlacement(edit) != 3 && edit != groupNameBox && edit != memberNameBox
        && edit != groupSearchBox && edit != memberSearchBox) {
        // Return ends typing in the other boxes: the keyboard goes away.
        auto *context = new QObject(this);
        connect(edit, &QLineEdit::returnPressed, context, [this, context] {
            QTimer::singleShot(20, this, [this] { hideKeyboard(); });
            context->deleteLater();
        });
        connect(edit, &QLineEdit::editingFinished, context, [context] { context->deleteLater(); });
    }
    Dialog::widgetFocused(old, now);
}

void GroupListSetup::resizeEvent(QResizeEvent *event)
{
    // The base keeps the size grip in the corner.
    Dialog::resizeEvent(event);
    if (m_listsStyled)
        return;
    const QString sheet = scrollbarsStyleSheet() + QLatin1String(listStyle);
    groupNamesView->setStyleSheet(sheet);
    membersView->setStyleSheet(sheet);
    m_listsStyled = true;
}
