#pragma once

#include "instruments/GroupMember.h"

#include <QAbstractTableModel>
#include <QUuid>
#include <QVector>

/// The players of one side of a match, as the table shape shows them: shirt
/// number, name, bench mark and photo (columns 0 to 3, display role only).
/// The members are a snapshot of a class group, or twenty placeholder
/// players "Player 1" to "Player 20"; the rows never change after
/// construction, only the bench marks do. Owned by the table that shows it.
/// GUI thread.
class SportTeamRoster : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// A copy of `members`; nobody on the bench.
    SportTeamRoster(QVector<GroupMember> members, bool visitingTeam, QObject *parent = nullptr);
    /// Twenty placeholder players, numbered 1 to 20, with the null id.
    explicit SportTeamRoster(bool visitingTeam, QObject *parent = nullptr);
    /// A copy with the other roster's parent, side, members and bench marks.
    SportTeamRoster(const SportTeamRoster &other);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// The member of a valid row.
    GroupMember &member(int row) { return m_members[row]; }
    /// The first row with that member id and shirt number, -1 when none.
    int indexOf(const QUuid &id, int number) const;
    /// Sets the bench mark of a valid row; emits nothing.
    void setSubstitute(int row, bool substitute) { m_substitutes[row] = substitute; }
    bool isSubstitute(int row) const { return m_substitutes.value(row); }
    bool isVisitingTeam() const { return m_visitingTeam; }

private:
    QVector<GroupMember> m_members;
    QVector<bool> m_substitutes;
    bool m_visitingTeam = false;
};
