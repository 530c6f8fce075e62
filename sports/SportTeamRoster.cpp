/*
 * Presents a team as a read-only table of four columns. Two parallel lists, members and bench
 * marks, are brought to equal length by the constructors, and data() reads both with the same row.
 * Cells are worked out on request, so a changed mark shows when a view asks again.
 */
#include "sports/SportTeamRoster.h"

#include <QPixmap>

SportTeamRoster::SportTeamRoster(QVector<GroupMember> members, bool visitingTeam, QObject *parent)
    : QAbstractTableModel(parent)
    , m_members(std::move(members))
    , m_substitutes(m_members.size(), false)
    , m_visitingTeam(visitingTeam)
{
}

SportTeamRoster::SportTeamRoster(bool visitingTeam, QObject *parent)
    : QAbstractTableModel(parent)
    , m_visitingTeam(visitingTeam)
{
    for (int i = 1; i <= 20; ++i) {
        GroupMember member = GroupMember::nullMember();
        member.number = i;
        member.name = tr("Player %1").arg(i);
        m_members.append(member);
    }
    m_substitutes.fill(false, m_members.size());
}

// QAbstractTableModel hides QObject::parent() behind its own parent(index), so the base class has
// to be named here.
SportTeamRoster::SportTeamRoster(const SportTeamRoster &other)
    : QAbstractTableModel(other.QObject::parent())
    , m_members(other.m_members)
    , m_substitutes(other.m_substitutes)
    , m_visitingTeam(other.m_visitingTeam)
{
}

int SportTeamRoster::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows below.
    return parent.isValid() ? 0 : m_members.size();
}

int SportTeamRoster::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant SportTeamRoster::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= m_members.size())
        return QVariant();
    const GroupMember &member = m_members.at(index.row());
    switch (index.column()) {
    case 0:
        return QString::number(member.number);
    case 1:
        return member.name;
    case 2:
        return m_substitutes.at(index.row());
    case 3:
        return member.photo();
    default:
        return QVariant();
    }
}

int SportTeamRoster::indexOf(const QUuid &id, int number) const
{
    for (int row = 0; row < m_members.size(); ++row) {
        // The number is compared too because the placeholders share the null id: that id with
        // number 7 gives row 6.
        if (m_members.at(row).id == id && m_members.at(row).number == number)
            return row;
    }
    return -1;
}
