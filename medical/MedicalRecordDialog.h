#pragma once

#include "medical/MedicalSchedule.h"
#include "ui/Dialog.h"

#include <QMap>

#include <functional>

class Canvas;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The form of one patient record of the ward schedule: name, sex and,
/// through "Custom fields", the values of the schedule's custom columns
/// (which may change the column list). The caller hands in a record
/// (setRecord() for a new one, loadRecord() for an existing one), runs the
/// dialog modally and, when accepted, calls saveRecord(): only then do the
/// values reach the record and the column changes the schedule. The schedule
/// is not owned. GUI thread.
class MedicalRecordDialog : public Dialog
{
    Q_OBJECT

public:
    explicit MedicalRecordDialog(MedicalSchedule *schedule, QWidget *parent = nullptr);
    ~MedicalRecordDialog() override;

    /// A new record: keeps it; the form stays empty.
    void setRecord(MedicalRecord *record);
    /// An existing record: keeps it and fills the form from it.
    void loadRecord(MedicalRecord *record);
    /// Writes the form into `record`; applies column changes made under
    /// "Custom fields" to the schedule.
    void saveRecord(MedicalRecord *record);
    /// Relabels the buttons "Edit" and "Close".
    void setEditMode();
    void setCanvas(Canvas *canvas) { m_canvas = canvas; }
    Canvas *canvas() const { return m_canvas; }
    void setCustomColumnNames(const QStringList &names) { m_customColumnNames = names; }
    /// Gives the name field the keyboard focus.
    void focusName();

    QLineEdit *nameBox() const { return m_nameBox; }
    QRadioButton *femaleButton() const { return m_female; }
    QRadioButton *maleButton() const { return m_male; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    /// The custom fields editor "Custom fields" runs (a MedicalFieldsDialog
    /// by default); replaceable so tests can answer it. Gets the columns and
    /// the values, returns true when accepted, with `columnsChanged` and
    /// `removed` telling what happened to the columns.
    using FieldsEditor = std::function<bool(QVector<MedicalSchedule::CustomColumn> &columns,
                                            QMap<QString, QString> &customValues,
                                            const QMap<QString, QString> &importedValues, bool &columnsChanged,
                                            bool &removed)>;
    void setFieldsEditor(FieldsEditor editor) { m_fieldsEditor = std::move(editor); }

    int keyboardPlacement(QWidget *widget) override;

public slots:
    void editCustomFields();

private:
    MedicalSchedule *m_schedule;
    MedicalRecord *m_record = nullptr;
    Canvas *m_canvas = nullptr;
    QStringList m_customColumnNames;
    QVector<MedicalSchedule::CustomColumn> m_columns;
    QMap<QString, QString> m_customValues;
    QMap<QString, QString> m_importedValues;
    bool m_columnsChanged = false;
    bool m_columnRemoved = false;
    FieldsEditor m_fieldsEditor;

    QLineEdit *m_nameBox = nullptr;
    QRadioButton *m_female = nullptr;
    QRadioButton *m_male = nullptr;
    QPushButton *m_customFields = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
