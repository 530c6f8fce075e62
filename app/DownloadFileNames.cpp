#include "app/DownloadFileNames.h"

#include "app/DataPaths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

QString nextDownloadFileName(const QString &prefix, const QString &extension, bool reserve)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString folder = downloadsPath();
    if (!QDir().mkpath(folder))
        return QString();
    const QString suffix = QLatin1Char('.') + extension;
    int highest = 0;
    const QStringList names = QDir(folder).entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const int n = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    const QString fileName = prefix + QString::number(highest + 1) + suffix;
    if (reserve) {
        QFile file(folder + fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QString();
    }
    return fileName;
}

QString nextPdfFileName(const QString &prefix, bool reserve)
{
    return nextDownloadFileName(prefix, QStringLiteral("pdf"), reserve);
}
