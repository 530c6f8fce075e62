/*
 * Decides whether the library is available and opens its archive as a ZipDrive. A source set by
 * the caller answers first; otherwise the answer is worked out afresh on each call, so nothing is
 * cached here.
 */
#include "files/SafetyLibrary.h"

#include "app/Edition.h"
#include "files/ZipDrive.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

std::function<SafetyLibraryAccess()> &accessSource()
{
    static std::function<SafetyLibraryAccess()> source;
    return source;
}

SafetyLibraryAccess installationAccess()
{
    SafetyLibraryAccess access;
    access.enabled = edition->hasSafetyLibrary();
    const QString folder = QCoreApplication::applicationDirPath();
    access.archivePath = folder + QStringLiteral("/safetyLibrary.zip");
    access.password = QByteArray(edition->safetyLibraryPassword());
    QSettings installation(folder + QStringLiteral("/installation.ini"), QSettings::IniFormat);
    const QVariant password = installation.value(QStringLiteral("SafetyLibrary/password"));
    // An entry that is present but empty is still valid, so it replaces the edition's password
    // with an empty one.
    if (password.isValid())
        access.password = password.toString().toUtf8();
    return access;
}

} // namespace

SafetyLibraryAccess safetyLibraryAccess()
{
    return accessSource() ? accessSource()() : installationAccess();
}

void setSafetyLibraryAccessSource(std::function<SafetyLibraryAccess()> source)
{
    accessSource() = std::move(source);
}

ZipDrive *openSafetyLibrary(QObject *parent)
{
    const SafetyLibraryAccess access = safetyLibraryAccess();
    if (!access.enabled || !QFileInfo(access.archivePath).isFile())
        return nullptr;
    // The password travels as a C string, so it ends at its first zero byte. ZipDrive makes its
    // own copy, so `access` may go out of scope.
    return new ZipDrive(access.archivePath, access.password.constData(), parent);
}
