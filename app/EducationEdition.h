#pragma once

#include "app/Edition.h"

/// The education edition, the one the program is built as: the product and
/// progress texts of the classroom product with every optional feature set
/// (sport, safety library, health, projects) switched off, except the health
/// and sport sets an installation switches on (Edition::readInstalledFeatures).
///
/// Has no meta-object of its own, so its texts are translated in the
/// context "Edition".
class EducationEdition : public Edition
{
public:
    QString productName() const override;
    QString loadingLessonText() const override;
    QString savingLessonText() const override;
    QString googleDriveDownloadText() const override;
    QString googleDriveUploadText() const override;
    QString oneDriveDownloadText() const override;
    QString oneDriveUploadText() const override;
    bool hasSport() const override;
    bool hasHealth() const override;
};
