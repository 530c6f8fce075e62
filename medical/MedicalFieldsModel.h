#pragma once

#include "medical/MedicalSchedule.h"

#include <QAbstractTableModel>
#include <QMap>

/// One record's values of the custom columns as a one-column table: a row
/// per column, showing the typed value under the column's name, else the
/// imported text of the column's type. Edits land in the typed values
/// only. Reads and writes the containers it is given (not owned), so they
/// always hold what the table shows. GUI thread.
class MedicalFieldsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    MedicalFieldsModel(QVector<MedicalSchedule::CustomColumn> *columns, QMap<QString, QString> *customValues,
                       QMap<QString, QString> *importedValues, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Replaces the column list (a model reset).
    void setColumns(const QVector<MedicalSchedule::CustomColumn> &columns);

private:
    /// The key of the column's type in the imported texts; empty for type 0.
    static QString importedKey(const MedicalSchedule::CustomColumn &column);

    QVector<MedicalSchedule::CustomColumn> *m_columns;
    QMap<QString, QString> *m_customValues;
    QMap<QString, QString> *m_importedValues;
};
