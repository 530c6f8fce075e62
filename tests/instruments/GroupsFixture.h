#pragma once

#include "instruments/GroupConfig.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

// Helpers of the class groups dialog tests. The tests run with a private
// data folder, so the store is groups.config of that folder.
namespace GroupsFixture {

inline GroupMember person(const QString &name)
{
    GroupMember member;
    member.name = name;
    return member;
}

// Makes the store (and groups.config) hold these groups.
inline void storeGroups(const QList<QPair<QString, QStringList>> &groups)
{
    loadGroups();
    while (groupList().groupCount() > 0)
        groupList().removeGroup(0);
    for (const auto &group : groups) {
        QVector<GroupMember> members;
        for (const QString &name : group.second)
            members.append(person(name));
        groupList().addGroup(group.first, members);
    }
    saveGroups();
}

inline QStringList memberNames(int group)
{
    QStringList names;
    for (const GroupMember &member : groupList().members(group))
        names << member.name;
    return names;
}

// Runs `action` on the next modal MessageBox once it is open.
inline void whenBoxOpens(std::function<void(MessageBox *)> action)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll]() {
        if (auto *box = qobject_cast<MessageBox *>(QApplication::activeModalWidget())) {
            action(box);
            return;
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace GroupsFixture
