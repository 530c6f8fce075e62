/*
 * Shows one value per custom column in an editable table and can run a second dialog that changes
 * the column list. The columns and both value maps live in this dialog, and the table model works
 * on them through pointers, so an edit in a cell lands directly in what customFieldValues returns.
 * The model is made only when both value setters have been called; until then the table is empty
 * and newField does nothing. After that, column changes go through the model so that the view
 * learns of them.
 */
#include "medical/MedicalFieldsDialog.h"

#include "medical/MedicalColumnDialog.h"
#include "medical/MedicalFieldsModel.h"
#include "ui/RoundedScrollbar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

MedicalFieldsDialog::MedicalFieldsDialog(MedicalSchedule *schedule, QWidget *parent)
    : Dialog(parent)
    , m_schedule(schedule)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MedicalFieldsDialog"));
    setWindowTitle(tr("Dialog"));
    resize(612, 495);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Edit custom fields:"), this);
    label->setObjectName(QStringLiteral("customFieldsLbl"));
    label->setStyleSheet(QStringLiteral("QLabel { color: white; }\n"));
    layout->addWidget(label);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    layout->addWidget(m_tableView);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *newFieldBtn = new QPushButton(tr("New field"), this);
    newFieldBtn->setObjectName(QStringLiteral("newFieldBtn"));
    auto *okBtn = new QPushButton(tr("OK"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    auto *cancelBtn = new QPushButton(tr("Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(newFieldBtn);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);

    setupDialog();
    // A null schedule is allowed and leaves the list empty until setColumns. The columns are
    // copied, so later edits do not reach the schedule.
    if (m_schedule)
        m_columns = m_schedule->customColumns();
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(newFieldBtn, &QPushButton::clicked, this, &MedicalFieldsDialog::newField);
    m_tableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_tableView->setHorizontalScrollBar(new RoundedScrollbar(Qt::Horizontal, m_tableView));
    m_tableView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, m_tableView));
    muteDefaultSound();

    // The default editor uses a fresh dialog for each run, so its change flags start false. On
    // Cancel, or OK without a change, it returns false and leaves both references untouched.
    m_columnEditor = [](QVector<MedicalSchedule::CustomColumn> &columns, bool &removed) {
        MedicalColumnDialog dialog;
        dialog.setColumns(columns);
        if (dialog.exec() != QDialog::Accepted || !dialog.isModified())
            return false;
        columns = dialog.columns();
        removed = dialog.columnRemoved();
        return true;
    };
}

MedicalFieldsDialog::~MedicalFieldsDialog()
{
    restoreDefaultSound();
}

void MedicalFieldsDialog::setColumns(const QVector<MedicalSchedule::CustomColumn> &columns)
{
    // With a model in place the list has to change inside a model reset, or the view would keep
    // its old rows; before that a plain assignment is enough.
    if (m_model)
        m_model->setColumns(columns);
    else
        m_columns = columns;
}

void MedicalFieldsDialog::setCustomFieldValues(const QMap<QString, QString> &values)
{
    m_customValues = values;
    createModel();
}

void MedicalFieldsDialog::setImportedFieldValues(const QMap<QString, QString> &values)
{
    m_importedValues = values;
    createModel();
}

void MedicalFieldsDialog::createModel()
{
    // Counts down from 2: the first map leaves 1 and returns, the second leaves 0 and builds the
    // model. A further call goes below 0 and makes no second model.
    if (--m_mapsToCome != 0)
        return;
    // The model gets the addresses of the members, not copies, and has this dialog as its parent,
    // which deletes it.
    m_model = new MedicalFieldsModel(&m_columns, &m_customValues, &m_importedValues, this);
    m_tableView->setModel(m_model);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setShowGrid(true);
}

void MedicalFieldsDialog::newField()
{
    if (!m_model || !m_columnEditor)
        return;
    // The editor works on a copy, so a refused run leaves the shown columns as they were.
    QVector<MedicalSchedule::CustomColumn> columns = m_columns;
    bool removed = false;
    if (!m_columnEditor(columns, removed))
        return;
    // Writes through the model's pointer into m_columns, so columns() returns the new list from
    // here on.
    m_model->setColumns(columns);
    m_columnsChanged = true;
    // Only ever raised: a removal in one run is still reported after a later run that removes
    // nothing.
    if (removed)
        m_columnRemoved = true;
}

int MedicalFieldsDialog::keyboardPlacement(QWidget *widget)
{
    // Cell editors are children of the table's viewport, not of the dialog, so both parents are
    // checked.
    if (qobject_cast<QLineEdit *>(widget)
        && (widget->parentWidget() == this || widget->parentWidget() == m_tableView->viewport()))
        return 0;
    return Dialog::keyboardPlacement(widget);
}
