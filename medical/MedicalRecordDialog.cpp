#include "medical/MedicalRecordDialog.h"

#include "medical/MedicalFieldsDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

MedicalRecordDialog::MedicalRecordDialog(MedicalSchedule *schedule, QWidget *parent)
    : Dialog(parent)
    , m_schedule(schedule)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MedicalRecordDialog"));
    setWindowTitle(tr("Dialog"));
    resize(741, 400);
    setStyleSheet(QStringLiteral("QLabel { color: white; }\n"));

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Patient name:"), this), 0, 0);
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("patientNameBox"));
    grid->addWidget(m_nameBox, 0, 1);
    grid->addWidget(new QLabel(tr("Patient sex:"), this), 1, 0);
    auto *sexRow = new QHBoxLayout;
    m_female = new QRadioButton(tr("Female"), this);
    m_female->setObjectName(QStringLiteral("femaleBtn"));
    m_male = new QRadioButton(tr("Male"), this);
    m_male->setObjectName(QStringLiteral("maleBtn"));
    sexRow->addWidget(m_female);
    sexRow->addWidget(m_male);
    sexRow->addStretch();
    grid->addLayout(sexRow, 1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_customFields = new QPushButton(tr("Custom fields"), this);
    m_customFields->setObjectName(QStringLiteral("customFieldsBtn"));
    m_ok = new QPushButton(tr("Add"), this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_customFields);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    setupDialog();
    if (m_schedule)
        m_columns = m_schedule->customColumns();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_customFields, &QPushButton::clicked, this, &MedicalRecordDialog::editCustomFields);
    muteDefaultSound();

    m_fieldsEditor = [schedule](QVector<MedicalSchedule::CustomColumn> &columns, QMap<QString, QString> &values,
                                const QMap<QString, QString> &imported, bool &columnsChanged, bool &removed) {
        MedicalFieldsDialog dialog(schedule);
        dialog.setColumns(columns);
        dialog.setCustomFieldValues(values);
        dialog.setImportedFieldValues(imported);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        values = dialog.customFieldValues();
        columnsChanged = dialog.columnsChanged();
        removed = dialog.columnRemoved();
        if (columnsChanged)
            columns = dialog.columns();
        return true;
    };
}

MedicalRecordDialog::~MedicalRecordDialog()
{
    restoreDefaultSound();
}

void MedicalRecordDialog::setRecord(MedicalRecord *record)
{
    m_record = record;
}

void MedicalRecordDialog::loadRecord(MedicalRecord *record)
{
    setRecord(record);
    if (!record)
        return;
    if (m_schedule)
        m_customColumnNames = m_schedule->customColumnNames();
    m_nameBox->setText(record->name);
    if (record->sex == 0)
        m_female->setChecked(true);
    else if (record->sex == 1)
        m_male->setChecked(true);
    m_customValues = record->customFieldValues;
    m_importedValues = record->importedFieldValues;
}

void MedicalRecordDialog::saveRecord(MedicalRecord *record)
{
    if (!record)
        return;
    record->name = m_nameBox->text();
    if (m_female->isChecked())
        record->sex = 0;
    else if (m_male->isChecked())
        record->sex = 1;
    record->customFieldValues = m_customValues;
    if (m_columnsChanged && m_schedule)
        m_schedule->setCustomColumns(m_columns, m_columnRemoved);
}

void MedicalRecordDialog::setEditMode()
{
    m_ok->setText(tr("Edit"));
    m_cancel->setText(tr("Close"));
}

void MedicalRecordDialog::focusName()
{
    m_nameBox->setFocus();
}

void MedicalRecordDialog::editCustomFields()
{
    if (!m_fieldsEditor)
        return;
    QVector<MedicalSchedule::CustomColumn> columns = m_columns;
    QMap<QString, QString> values = m_customValues;
    bool changed = false;
    bool removed = false;
    if (!m_fieldsEditor(columns, values, m_importedValues, changed, removed))
        return;
    m_customValues = values;
    if (changed) {
        m_columns = columns;
        m_columnsChanged = true;
        if (removed)
            m_columnRemoved = true;
    }
}

int MedicalRecordDialog::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) && widget->window() == this)
        return 1;
    return Dialog::keyboardPlacement(widget);
}
