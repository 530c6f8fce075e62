#include "app/CloudAccount.h"

#include <QHash>

namespace {

QHash<int, CloudAccount::DriveMaker> &driveMakers()
{
    static QHash<int, CloudAccount::DriveMaker> makers;
    return makers;
}

} // namespace

CloudAccount::CloudAccount(QObject *parent) : QObject(parent) {}

CloudAccount::~CloudAccount()
{
    if (m_drive && m_destroyDrive)
        m_destroyDrive(m_drive);
}

CloudDrive *CloudAccount::drive()
{
    if (m_drive)
        return m_drive;
    const auto maker = driveMakers().constFind(m_driveType);
    if (maker == driveMakers().constEnd() || !maker->make)
        return nullptr;
    m_drive = maker->make(this);
    if (m_drive)
        m_destroyDrive = maker->destroy;
    return m_drive;
}

void CloudAccount::registerDriveMaker(int driveType, DriveMaker maker)
{
    driveMakers().insert(driveType, std::move(maker));
}
