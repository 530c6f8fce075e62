#include "medical/MedicalSchedule.h"

MedicalSchedule::MedicalSchedule(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int MedicalSchedule::rowCount(const QModelIndex &) const
{
    return 0;
}

int MedicalSchedule::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant MedicalSchedule::data(const QModelIndex &, int) const
{
    return QVariant();
}
