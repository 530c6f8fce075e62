#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class MobileCollabSharedFile;

/// A phone or tablet logged in to the collaboration service: the user name it
/// gave, the address that identifies it (and under which its own HTTP
/// endpoint is reached) and the items offered to it alone. The files list is
/// guarded by the service's mutex.
struct MobileCollabClient {
    QString name;
    QString address;
    QList<std::shared_ptr<MobileCollabSharedFile>> files;
};

using MobileCollabClientPtr = std::shared_ptr<MobileCollabClient>;

Q_DECLARE_METATYPE(MobileCollabClientPtr)
