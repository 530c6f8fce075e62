/*
 * Presents a list of columns as table rows with a single value cell each, over containers that
 * belong to the caller and must outlive the model's use. A cell shows the custom value stored
 * under the column's name, or else the imported value for its category. Edits go into the custom
 * map alone, so the imported values stay unchanged underneath.
 */
#include "medical/MedicalFieldsModel.h"

MedicalFieldsModel::MedicalFieldsModel(QVector<MedicalSchedule::CustomColumn> *columns,
                                       QMap<QString, QString> *customValues, QMap<QString, QString> *importedValues,
                                       QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
    , m_customValues(customValues)
    , m_importedValues(importedValues)
{
}

// Type 5 gives the key "5"; type 0 gives an empty string, which callers take as having no imported
// value.
QString MedicalFieldsModel::importedKey(const MedicalSchedule::CustomColumn &column)
{
    // Imported texts are keyed by their category number; "Custom" has none.
    return column.type > 0 ? QString::number(column.type) : QString();
}

int MedicalFieldsModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_columns->size();
}

int MedicalFieldsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant MedicalFieldsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_columns->size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const auto &column = m_columns->at(index.row());
    // Presence decides, not content: an empty custom text still hides the imported value.
    if (m_customValues->contains(column.name))
        return m_customValues->value(column.name);
    const QString imported = importedKey(column);
    if (!imported.isEmpty() && m_importedValues->contains(imported))
        return m_importedValues->value(imported);
    return QVariant();
}

bool MedicalFieldsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return false;
    if (!index.isValid() || index.row() >= m_columns->size())
        return false;
    const QString text = value.toString();
    const auto &column = m_columns->at(index.row());
    const QString imported = importedKey(column);
    // Works out the text the cell shows now, with the same precedence as data().
    QString current = imported.isEmpty() ? QString() : m_importedValues->value(imported);
    if (m_customValues->contains(column.name))
        current = m_customValues->value(column.name);
    // Closing an editor without a change must not turn an imported value into a custom one. If "A"
    // is imported, entering "A" stores nothing, while clearing the cell stores an empty custom
    // text.
    if (text != current) {
        m_customValues->insert(column.name, text);
        emit dataChanged(index, index, {role});
    }
    return true;
}

QVariant MedicalFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return tr("Value");
    // Row headers carry the column names, so the section is checked against the list.
    if (section < 0 || section >= m_columns->size())
        return QVariant();
    return m_columns->at(section).name;
}

bool MedicalFieldsModel::setHeaderData(int, Qt::Orientation, const QVariant &, int)
{
    // Names cannot be changed through the header.
    return false;
}

Qt::ItemFlags MedicalFieldsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void MedicalFieldsModel::setColumns(const QVector<MedicalSchedule::CustomColumn> &columns)
{
    // The reset makes views drop their indexes and read the rows anew. The argument must not be
    // the model's own list, which is emptied before the append. Both value maps are left alone, so
    // a value comes back when its column name does.
    beginResetModel();
    m_columns->clear();
    m_columns->append(columns);
    endResetModel();
}
