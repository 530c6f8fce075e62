#pragma once

// Zip files written by tests: a package of named entries.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

/// A zip file at `path` holding `entries` (name -> bytes).
inline bool writeZip(const QString &path, const QMap<QString, QByteArray> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())) || file.write(it.value()) != it.value().size())
            return false;
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}
