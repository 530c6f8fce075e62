#pragma once

#include <QString>

/// The folders in which the program keeps its files.
///
/// Every function computes its path on each call, so a change of the user's
/// standard folders takes effect at once. All paths use forward slashes.
/// Functions ending in "Path" return a folder with a trailing "/" to which
/// file names are joined; the plain "Location" functions return the standard
/// folder as the platform reports it. Only dataPath() creates its folder; the
/// product folders are made by createUserFolders(). Any thread.

/// The per-user writable application-data folder of the program (on Linux the
/// app-local data location named after the executable), ending in "/".
/// Created with all missing parents when it does not exist.
QString dataPath();

/// The user's Documents folder.
QString documentsLocation();
/// documentsLocation() + "/Kelpa/": lessons saved by the main window.
QString documentsPath();
/// documentsPath() + "Lessons/": target proposed for the legacy lesson import.
QString lessonsPath();
/// documentsPath() + "Received/": files received from mobile clients.
QString receivedLessonsPath();

/// The user's Movies (Videos) folder.
QString moviesLocation();
/// moviesLocation() + "/Kelpa/": camera recordings and videos of video shapes.
QString moviesPath();

/// The user's Downloads folder.
QString downloadLocation();
/// downloadLocation() + "/Kelpa/": downloaded and converted documents.
QString downloadsPath();

/// The user's home folder.
QString homeLocation();

/// Makes the product folders under Documents, Movies and Downloads and the two
/// lesson folders. Existing folders are left alone; failures are not reported
/// (later writes into a missing folder fail where they happen).
void createUserFolders();
