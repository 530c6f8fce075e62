#include "app/EducationEdition.h"

QString EducationEdition::productName() const
{
    return tr("Kelpa Lumo");
}

QString EducationEdition::loadingLessonText() const
{
    return tr("Loading lesson %1");
}

QString EducationEdition::savingLessonText() const
{
    return tr("Saving lesson %1");
}

QString EducationEdition::googleDriveDownloadText() const
{
    return tr("Downloading lesson %1 from Google Drive");
}

QString EducationEdition::googleDriveUploadText() const
{
    return tr("Uploading lesson %1 to Google Drive");
}

QString EducationEdition::oneDriveDownloadText() const
{
    return tr("Downloading lesson %1 from OneDrive");
}

QString EducationEdition::oneDriveUploadText() const
{
    return tr("Uploading lesson %1 to OneDrive");
}

bool EducationEdition::hasSport() const
{
    return installedFeatures() & SportFeature;
}

bool EducationEdition::hasHealth() const
{
    return installedFeatures() & HealthFeature;
}
