#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;
class ZipDrive;

/// Whether the safety library is offered, where its archive is and its password.
struct SafetyLibraryAccess
{
    bool enabled = false;
    QString archivePath;
    /// Never logged or shown.
    QByteArray password;
};

/// The safety library as this installation has it: on when the edition's
/// switch is on; the archive "safetyLibrary.zip" in the program's folder; the
/// password from the entry "password" of the group [SafetyLibrary] of
/// installation.ini beside the program, else the edition's (empty in the
/// education edition, which also keeps the library switched off).
/// GUI thread.
SafetyLibraryAccess safetyLibraryAccess();

/// Replaces where safetyLibraryAccess() gets its answer (tests force the
/// library on with an archive of their own); an empty function goes back to
/// the installation's.
void setSafetyLibraryAccessSource(std::function<SafetyLibraryAccess()> source);

/// The library's drive, owned by `parent`: null when the library is off or
/// its archive file does not exist.
ZipDrive *openSafetyLibrary(QObject *parent);
