#pragma once

#include "medical/MedicalSchedule.h"
#include "ui/Dialog.h"

class QComboBox;
class QLineEdit;
class QListView;
class QStandardItemModel;

/// Edits a copy of the ward schedule's custom columns: a name and a type
/// (category 0..17) each. The caller reads columns(), isModified() and columnRemoved() after
/// an accepted run and applies them; any other close leaves its list alone.
/// GUI thread.
class MedicalColumnDialog : public Dialog
{
    Q_OBJECT

public:
    explicit MedicalColumnDialog(QWidget *parent = nullptr);
    ~MedicalColumnDialog() override;

    /// Takes the list and shows it; call before showing the dialog.
    void setColumns(const QVector<MedicalSchedule::CustomColumn> &columns);
    QVector<MedicalSchedule::CustomColumn> columns() const { return m_columns; }
    bool isModified() const { return m_modified; }
    bool columnRemoved() const { return m_removed; }

    /// Readable name of an HL7 field category 0..17; empty for others.
    static QString columnTypeName(int type);

    QLineEdit *nameBox() const { return m_nameBox; }
    QComboBox *typeCombo() const { return m_typeCombo; }
    QListView *fieldsView() const { return m_fieldsView; }

    int keyboardPlacement(QWidget *widget) override;

public slots:
    void addColumn();
    void removeColumn();

private:
    bool nameExists(const QString &name) const;
    QString itemText(const MedicalSchedule::CustomColumn &column) const;

    QLineEdit *m_nameBox = nullptr;
    QComboBox *m_typeCombo = nullptr;
    QListView *m_fieldsView = nullptr;
    QVector<MedicalSchedule::CustomColumn> m_columns;
    bool m_modified = false;
    bool m_removed = false;
    QStandardItemModel *m_fieldsModel = nullptr;
};
