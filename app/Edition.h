#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

/// The product configuration: which product name the windows show, the
/// progress texts of the lesson window, the group editor's wording, the
/// optional feature sets and the member-detail fields the group editor hides.
///
/// Abstract; the program builds exactly one concrete edition
/// (EducationEdition). All texts are translated in the context "Edition",
/// including those a subclass supplies. An installation may switch on the
/// health and sport feature sets of the built edition for the run
/// (readInstalledFeatures, right after the application object is made);
/// from then on every call gives the same answer. Read from any thread.
class Edition : public QObject
{
    Q_OBJECT

public:
    /// Codes of hiddenMemberFields(): the member-detail field pairs
    /// (label and entry box) of the group editor.
    enum MemberField {
        EmailAddressField = 0, ///< "emailAddressLbl", "emailAddressBox"
        PhoneNumberField = 1,  ///< "phoneNumberLbl", "phoneNumberBox"
        PlayerNumberField = 2, ///< "playerNumberLbl", "playerNumberBox"
    };

    Edition() = default;
    ~Edition() override = default;

    /// Shown in window titles, on the start screen and in the settings dialog.
    virtual QString productName() const = 0;
    /// Progress texts of the lesson window; "%1" is filled with the lesson's name.
    virtual QString loadingLessonText() const = 0;
    virtual QString savingLessonText() const = 0;
    virtual QString googleDriveDownloadText() const = 0;
    virtual QString googleDriveUploadText() const = 0;
    virtual QString oneDriveDownloadText() const = 0;
    virtual QString oneDriveUploadText() const = 0;

    /// Called by the lesson window right before it creates the group list window.
    virtual void beforeShowGroups();

    /// Wording of the group editor.
    virtual QString groupsLabel() const;
    virtual QString groupNameLabel() const;
    virtual QString membersLabel() const;
    virtual QString memberDetailsLabel() const;
    virtual QString memberNameLabel() const;

    /// Password of the safety-library archive; never null (empty when none).
    virtual const char *safetyLibraryPassword() const;

    /// Optional feature sets.
    virtual bool hasSport() const;
    virtual bool hasSafetyLibrary() const;
    virtual bool hasHealth() const;
    virtual bool hasProjects() const;

    /// MemberField codes whose label and entry box the group editor hides.
    virtual QList<int> hiddenMemberFields() const;

    /// Feature sets an installation can switch on (flags).
    enum InstalledFeature {
        HealthFeature = 0x1, ///< "health": patient records and the ward schedule
        SportFeature = 0x2,  ///< "sport": sports fields and team rosters
    };
    /// The flags the entry "edition" of installation.ini in `folder` names:
    /// "health", "sport" or both, separated by commas (case and spaces do
    /// not matter); 0 without the file or the entry. Names of no feature set
    /// are added to `unknown`.
    static int featuresInstalledIn(const QString &folder, QStringList *unknown = nullptr);
    /// Switches the feature sets that featuresInstalledIn `folder` (the
    /// program's folder) names on for the rest of the run, e.g. with
    /// `edition=sport` or `edition=health,sport`. Only the first call reads
    /// (it returns true); later ones change nothing. Unknown names are logged.
    static bool readInstalledFeatures(const QString &folder);
    /// The InstalledFeature flags switched on for this run (0 until read).
    static int installedFeatures();
};

/// The one process-wide edition (an EducationEdition). It is made before any
/// other global object of the program and destroyed after all of them, so a
/// destructor of another global may still read it. Never replaced.
extern const std::unique_ptr<Edition> edition;
