#include "instruments/GroupMember.h"

GroupMember::GroupMember()
    : id(QUuid::createUuid())
{
}

QPixmap GroupMember::photo() const
{
    if (!storedPhoto.isNull())
        return storedPhoto;
    static const QPixmap avatar(QStringLiteral(":/icons/icons/default_avatar.png"));
    return avatar;
}

GroupMember GroupMember::nullMember()
{
    GroupMember member;
    member.id = QUuid();
    return member;
}

GroupMember GroupMember::fromName(const QString &name)
{
    GroupMember member = nullMember();
    member.name = name;
    return member;
}
