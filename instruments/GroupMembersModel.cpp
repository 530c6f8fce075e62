#include "instruments/GroupMembersModel.h"

GroupMembersModel::GroupMembersModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

GroupMembersModel::GroupMembersModel(QVector<GroupMember> members, QObject *parent)
    : QAbstractListModel(parent)
    , m_members(std::move(members))
{
}

int GroupMembersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_members.size();
}

QVariant GroupMembersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_members.size()
        || index.column() != 0)
        return {};
    const GroupMember &member = m_members.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return member.name;
    case Qt::DecorationRole:
        if (member.storedPhoto.isNull() && !m_placeholderPhoto.isNull())
            return m_placeholderPhoto;
        if (member.storedPhoto.isNull())
            return QPixmap();
        return member.storedPhoto.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    default:
        return {};
    }
}

bool GroupMembersModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (count <= 0 || row < 0 || parent.isValid() || row > m_members.size() - count)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_members.remove(row, count);
    endRemoveRows();
    return true;
}

void GroupMembersModel::addMember(const GroupMember &member)
{
    beginInsertRows(QModelIndex(), m_members.size(), m_members.size());
    m_members.append(member);
    endInsertRows();
}

void GroupMembersModel::setMembers(const QVector<GroupMember> &members)
{
    beginResetModel();
    m_members = members;
    endResetModel();
}

void GroupMembersModel::setMember(int row, const GroupMember &member)
{
    m_members[row] = member;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

bool GroupMembersModel::contains(const GroupMember &member) const
{
    for (const GroupMember &row : m_members) {
        if (row.hasId() ? row.id == member.id : row.name == member.name)
            return true;
    }
    return false;
}
