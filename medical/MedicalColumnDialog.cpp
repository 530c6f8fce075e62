/*
 * Builds a form that edits a working copy of a list of named, typed columns. setColumns fills the
 * copy and a fresh item model together; from then on row n of the model stands for entry n of the
 * copy, and adding or removing a column changes both at the same place. The result and the flags
 * for changes and removals stay in the dialog until its caller reads them. Cancel does not roll
 * the copy back, it only closes with a rejection, so the caller has to check how the dialog ended.
 */
#include "medical/MedicalColumnDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Types run from 0 to 17, one for each named case in columnTypeName; a higher count would put
// blank entries in the combo box.
constexpr int categoryCount = 18;
}

MedicalColumnDialog::MedicalColumnDialog(QWidget *parent)
    : Dialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MedicalColumnDialog"));
    setWindowTitle(tr("Dialog"));
    resize(412, 470);
    setStyleSheet(QStringLiteral("QLabel { color: white; }"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("New field name:"), this));
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("columnNameBox"));
    layout->addWidget(m_nameBox);
    layout->addWidget(new QLabel(tr("New field type:"), this));
    m_typeCombo = new QComboBox(this);
    m_typeCombo->setObjectName(QStringLiteral("columnTypeCombo"));
    // Items go in by rising type because addColumn takes the combo index as the type: choosing
    // "Next of Kin" gives index 5 and so type 5.
    for (int type = 0; type < categoryCount; ++type)
        m_typeCombo->addItem(columnTypeName(type));
    layout->addWidget(m_typeCombo);
    auto *addBtn = new QPushButton(tr("Add"), this);
    addBtn->setObjectName(QStringLiteral("addBtn"));
    layout->addWidget(addBtn);
    m_fieldsView = new QListView(this);
    m_fieldsView->setObjectName(QStringLiteral("fieldsView"));
    m_fieldsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_fieldsView);
    auto *deleteBtn = new QPushButton(tr("Delete"), this);
    deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    layout->addWidget(deleteBtn);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *okBtn = new QPushButton(tr("OK"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    auto *cancelBtn = new QPushButton(tr("Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);

    setupDialog();
    connect(addBtn, &QPushButton::clicked, this, &MedicalColumnDialog::addColumn);
    connect(deleteBtn, &QPushButton::clicked, this, &MedicalColumnDialog::removeColumn);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    muteDefaultSound();
}

MedicalColumnDialog::~MedicalColumnDialog()
{
    // Pairs with muteDefaultSound at the end of the constructor.
    restoreDefaultSound();
    // The model has no parent and a view does not own its model, so it is freed here; the pointer
    // is still null when no model was ever made, and deleting null does nothing.
    delete m_fieldsModel;
}

QString MedicalColumnDialog::columnTypeName(int type)
{
    switch (type) {
    case 0: return tr("Custom");
    case 1: return tr("Patient Identification");
    case 2: return tr("Additional Demographics");
    case 3: return tr("Patient Visit");
    case 4: return tr("Patient Visit - Additional Info");
    case 5: return tr("Next of Kin");
    case 6: return tr("Disability Information");
    case 7: return tr("Observation/Result");
    case 8: return tr("Allergy Information");
    case 9: return tr("Diagnosis Information");
    case 10: return tr("Diagnosis Related Group");
    case 11: return tr("Procedures");
    case 12: return tr("Guarantor");
    case 13: return tr("Insurance");
    case 14: return tr("Accident Information");
    case 15: return tr("Universal Bill Information");
    case 16: return tr("Universal Bill 92 Information");
    case 17: return tr("Patient Death and Autopsy");
    default: return QString();
    }
}

QString MedicalColumnDialog::itemText(const MedicalSchedule::CustomColumn &column) const
{
    // A column named Ward with type 3 reads "Ward (Patient Visit)"; a type outside 0..17 leaves
    // the brackets empty.
    return column.name + QStringLiteral(" (") + columnTypeName(column.type) + QStringLiteral(")");
}

void MedicalColumnDialog::setColumns(const QVector<MedicalSchedule::CustomColumn> &columns)
{
    m_columns = columns;
    auto *model = new QStandardItemModel;
    for (const auto &column : columns)
        model->appendRow(new QStandardItem(itemText(column)));
    // The view moves to the new model before the old one is deleted, so it is not left on a freed
    // model.
    m_fieldsView->setModel(model);
    delete m_fieldsModel;
    m_fieldsModel = model;
}

// The match is exact: Ward and ward count as two names.
bool MedicalColumnDialog::nameExists(const QString &name) const
{
    for (const auto &column : m_columns)
        if (column.name == name)
            return true;
    return false;
}

void MedicalColumnDialog::addColumn()
{
    const QString name = m_nameBox->text();
    // A name already in the list changes nothing and stays in the box, where it can be altered.
    if (nameExists(name))
        return;
    // Without an earlier setColumns there is no model yet. It has to be made before the append
    // below: built afterwards it would already hold the new entry, and appendRow would show it
    // twice.
    if (!m_fieldsModel)
        setColumns(m_columns);
    // The combo box lists the types in order: its index is the type.
    m_columns.append({name, qMax(0, m_typeCombo->currentIndex())});
    m_fieldsModel->appendRow(new QStandardItem(name));
    m_modified = true;
    m_nameBox->clear();
}

void MedicalColumnDialog::removeColumn()
{
    const QModelIndex index = m_fieldsView->currentIndex();
    if (!m_fieldsModel || !index.isValid() || index.row() < 0 || index.row() >= m_columns.size())
        return;
    // Both removals use the same row, which keeps model and list in step. The index is a plain
    // value, so it still gives that row after the model has dropped it.
    m_fieldsModel->removeRow(index.row());
    m_columns.remove(index.row());
    m_modified = true;
    // Stays set even when a column of the same name is added again.
    m_removed = true;
}

int MedicalColumnDialog::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) && widget->parentWidget() == this)
        return 1;
    return Dialog::keyboardPlacement(widget);
}
