#include "app/Edition.h"

#include "app/EducationEdition.h"

#include <QFileInfo>
#include <QSettings>

#include <atomic>

namespace {

// Written once, before any other thread starts; read from any thread.
std::atomic<int> installed{0};
std::atomic<bool> installedRead{false};

} // namespace

// Made first and destroyed last among the library's globals: other globals'
// constructors and destructors may read it.
__attribute__((init_priority(101))) const std::unique_ptr<Edition> edition(new EducationEdition);

void Edition::beforeShowGroups()
{
}

QString Edition::groupsLabel() const
{
    return tr("Groups");
}

QString Edition::groupNameLabel() const
{
    return tr("Group name:");
}

QString Edition::membersLabel() const
{
    return tr("Members");
}

QString Edition::memberDetailsLabel() const
{
    return tr("Member details");
}

QString Edition::memberNameLabel() const
{
    return tr("Member name:");
}

const char *Edition::safetyLibraryPassword() const
{
    return "";
}

bool Edition::hasSport() const
{
    return false;
}

bool Edition::hasSafetyLibrary() const
{
    return false;
}

bool Edition::hasHealth() const
{
    return false;
}

bool Edition::hasProjects() const
{
    return false;
}

QList<int> Edition::hiddenMemberFields() const
{
    return {PlayerNumberField};
}

int Edition::featuresInstalledIn(const QString &folder, QStringList *unknown)
{
    const QString path = folder + QStringLiteral("/installation.ini");
    if (folder.isEmpty() || !QFileInfo::exists(path))
        return 0;
    // QSettings reads an unquoted "health,sport" as a list and a quoted one
    // as one text: both come out as names here.
    const QStringList entries = QSettings(path, QSettings::IniFormat).value(QStringLiteral("edition")).toStringList();
    int features = 0;
    for (const QString &entry : entries) {
        for (const QString &part : entry.split(QLatin1Char(','))) {
            const QString name = part.trimmed().toLower();
            if (name.isEmpty())
                continue;
            if (name == QLatin1String("health"))
                features |= HealthFeature;
            else if (name == QLatin1String("sport"))
                features |= SportFeature;
            else if (unknown)
                unknown->append(part.trimmed());
        }
    }
    return features;
}

bool Edition::readInstalledFeatures(const QString &folder)
{
    if (installedRead.exchange(true))
        return false;
    QStringList unknown;
    installed.store(featuresInstalledIn(folder, &unknown));
    for (const QString &name : qAsConst(unknown))
        qWarning("edition: installation.ini names no feature set \"%s\" (known: health, sport)", qPrintable(name));
    return true;
}

int Edition::installedFeatures()
{
    return installed.load();
}
