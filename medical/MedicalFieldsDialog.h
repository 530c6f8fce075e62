#pragma once

#include "medical/MedicalSchedule.h"
#include "ui/Dialog.h"

#include <QMap>

#include <functional>

class MedicalFieldsModel;
class QTableView;

/// Shows one record's values of the schedule's custom columns as a table
/// and lets the user edit them and, through "New field", the column list.
/// Never writes into a record or the schedule: the caller reads
/// customFieldValues(), columns(), columnsChanged() and columnRemoved()
/// after an accepted run. Both value maps must be handed in (either order)
/// before the table fills. The schedule is not owned. GUI thread.
class MedicalFieldsDialog : public Dialog
{
    Q_OBJECT

public:
    explicit MedicalFieldsDialog(MedicalSchedule *schedule, QWidget *parent = nullptr);
    ~MedicalFieldsDialog() override;

    void setColumns(const QVector<MedicalSchedule::CustomColumn> &columns);
    void setCustomFieldValues(const QMap<QString, QString> &values);
    void setImportedFieldValues(const QMap<QString, QString> &values);

    QMap<QString, QString> customFieldValues() const { return m_customValues; }
    QVector<MedicalSchedule::CustomColumn> columns() const { return m_columns; }
    bool columnsChanged() const { return m_columnsChanged; }
    bool columnRemoved() const { return m_columnRemoved; }

    QTableView *tableView() const { return m_tableView; }
    MedicalFieldsModel *model() const { return m_model; }

    /// The column editor "New field" runs; replaceable so tests can answer
    /// it. Returns true when accepted with a change, filling the list and
    /// the removal flag.
    using ColumnEditor = std::function<bool(QVector<MedicalSchedule::CustomColumn> &columns, bool &removed)>;
    void setColumnEditor(ColumnEditor editor) { m_columnEditor = std::move(editor); }

    int keyboardPlacement(QWidget *widget) override;

public slots:
    void newField();

private:
    void createModel();

    MedicalSchedule *m_schedule;
    QTableView *m_tableView = nullptr;
    MedicalFieldsModel *m_model = nullptr;
    QVector<MedicalSchedule::CustomColumn> m_columns;
    QMap<QString, QString> m_customValues;
    QMap<QString, QString> m_importedValues;
    int m_mapsToCome = 2;
    bool m_columnsChanged = false;
    bool m_columnRemoved = false;
    ColumnEditor m_columnEditor;
};
