#pragma once

#include <QAbstractTableModel>

/// The table model of the ward schedule shape: one column per doctor or
/// assistant, one row per time slot. The schedule's rows, columns and their
/// records come with the medical schedule itself; until then the table is
/// empty. Owned by the table shape that shows it. GUI thread.
class MedicalSchedule : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MedicalSchedule(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
