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
/// including those a subclass supplies. Stateless: every call gives the same
/// answer. Read from any thread.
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
};

/// The one process-wide edition (an EducationEdition). It is made before any
/// other global object of the program and destroyed after all of them, so a
/// destructor of another global may still read it. Never replaced.
extern const std::unique_ptr<Edition> edition;
