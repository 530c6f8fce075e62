#include "app/DataPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const QString kProductFolder = QStringLiteral("Kelpa");

QString standardLocation(QStandardPaths::StandardLocation type)
{
    return QDir::fromNativeSeparators(QStandardPaths::writableLocation(type));
}

QString productFolderIn(const QString &location)
{
    return location + QLatin1Char('/') + kProductFolder + QLatin1Char('/');
}

} // namespace

QString dataPath()
{
    QString path = standardLocation(QStandardPaths::AppLocalDataLocation);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (!QDir(path).exists())
        QDir().mkpath(path);
    return path;
}

QString documentsLocation()
{
    return standardLocation(QStandardPaths::DocumentsLocation);
}

QString documentsPath()
{
    return productFolderIn(documentsLocation());
}

QString lessonsPath()
{
    return documentsPath() + QStringLiteral("Lessons/");
}

QString receivedLessonsPath()
{
    return documentsPath() + QStringLiteral("Received/");
}

QString moviesLocation()
{
    return standardLocation(QStandardPaths::MoviesLocation);
}

QString moviesPath()
{
    return productFolderIn(moviesLocation());
}

QString downloadLocation()
{
    return standardLocation(QStandardPaths::DownloadLocation);
}

QString downloadsPath()
{
    return productFolderIn(downloadLocation());
}

QString homeLocation()
{
    return standardLocation(QStandardPaths::HomeLocation);
}

void createUserFolders()
{
    QDir(documentsLocation()).mkpath(kProductFolder);
    QDir(moviesLocation()).mkpath(kProductFolder);
    QDir(downloadLocation()).mkpath(kProductFolder);
    QDir documents(documentsPath());
    documents.mkpath(QStringLiteral("Lessons"));
    documents.mkpath(QStringLiteral("Received"));
}
