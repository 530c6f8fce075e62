#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class MobileCollabSharedFile;

/// A phone or tablet logged in to the collaboration service: the user name it
/// gave, the address of its own HTTP endpoint (where the board posts its
/// notifications: the connection's peer, or that peer with the port the phone
/// named), the items offered to it alone, the session token its browser
/// presents in the kl_session cookie, and the socket peer it logged in from
/// (which alone may watch the screen stream). The files list is guarded by the
/// service's mutex; the other fields never change once the record is listed.
struct MobileCollabClient {
    QString name;
    QString address;
    QList<std::shared_ptr<MobileCollabSharedFile>> files;
    QString token;
    QString peer;
};

using MobileCollabClientPtr = std::shared_ptr<MobileCollabClient>;

Q_DECLARE_METATYPE(MobileCollabClientPtr)
