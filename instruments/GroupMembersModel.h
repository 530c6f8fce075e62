#pragma once

#include "instruments/GroupMember.h"

#include <QAbstractListModel>
#include <QPixmap>
#include <QVector>

/// A flat, read-only list model over member records: the display role is the
/// name, the decoration the photo scaled to fit 32 x 32 (or the placeholder
/// photo, when one is set, for members without photo).
///
/// Holds copies: changing the rows never changes the class groups store.
/// GUI thread only.
class GroupMembersModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit GroupMembersModel(QObject *parent = nullptr);
    GroupMembersModel(QVector<GroupMember> members, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// Refuses (false, nothing changed) an empty or negative count, a negative
    /// row, a range past the end and a valid parent.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void addMember(const GroupMember &member);
    /// Replaces every row (a model reset).
    void setMembers(const QVector<GroupMember> &members);
    const QVector<GroupMember> &members() const { return m_members; }
    /// The record of a row, which must be valid.
    const GroupMember &member(int row) const { return m_members.at(row); }
    /// Replaces the record of a valid row and announces the change.
    void setMember(int row, const GroupMember &member);

    /// Whether a row stands for this member: a row with an id matches the same
    /// id only, a name-only row matches the same name (exact).
    bool contains(const GroupMember &member) const;

    /// The decoration of rows without photo; rows are not refreshed.
    void setPlaceholderPhoto(const QPixmap &photo) { m_placeholderPhoto = photo; }

private:
    QVector<GroupMember> m_members;
    QPixmap m_placeholderPhoto;
};
