#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CloudDrive;

/// The stored record of one configured cloud storage account.
///
/// The settings keep the accounts as std::shared_ptr<CloudAccount> in
/// cloudAccounts() (app/Settings.h) and write every field but the two tokens
/// to app.config; the tokens are secrets and live in the credential store,
/// and only while autoLogOut is false. Tokens never appear in a log or a
/// user-interface text.
///
/// The account makes its drive on first use (drive()) and owns it. The drive
/// classes live above this folder (files/), so they reach the account through
/// registerDriveMaker(), which files/ calls from a static initialiser for each
/// drive type it builds. GUI thread.
class CloudAccount : public QObject
{
    Q_OBJECT
public:
    /// Kind of drive in driveType().
    enum DriveType { GoogleDriveType = 1, OneDriveType = 2 };

    /// How the drive of one type is made and deleted (filled in by files/).
    struct DriveMaker
    {
        std::function<CloudDrive *(CloudAccount *account)> make;
        std::function<void(CloudDrive *drive)> destroy;
    };

    explicit CloudAccount(QObject *parent = nullptr);
    /// Deletes the account's drive, if one was made.
    ~CloudAccount() override;

    /// The account's drive: made on first use with the maker registered for
    /// driveType() (1 Google Drive, 2 OneDrive) and kept, so every later call
    /// returns the same object even when driveType() changes. Null for a type
    /// without a maker; the next call tries again.
    CloudDrive *drive();

    /// Registers the maker of the drives of driveType, replacing an earlier one.
    static void registerDriveMaker(int driveType, DriveMaker maker);

    /// The name the user gave the account.
    QString driveName() const { return m_driveName; }
    void setDriveName(const QString &name) { m_driveName = name; }
    /// 1 Google Drive, 2 OneDrive.
    int driveType() const { return m_driveType; }
    void setDriveType(int type) { m_driveType = type; }
    /// True: the tokens are never persisted, every start begins logged out.
    bool autoLogOut() const { return m_autoLogOut; }
    void setAutoLogOut(bool autoLogOut) { m_autoLogOut = autoLogOut; }
    /// Hours without a drive request before the file browser logs out; 0 or less: never.
    int inactiveHoursLogOut() const { return m_inactiveHoursLogOut; }
    void setInactiveHoursLogOut(int hours) { m_inactiveHoursLogOut = hours; }
    /// The file browser lists the account in its quick-access list only when true.
    bool showInContentBrowser() const { return m_showInContentBrowser; }
    void setShowInContentBrowser(bool show) { m_showInContentBrowser = show; }
    /// OAuth 2 access token (secret).
    QString token() const { return m_token; }
    void setToken(const QString &token) { m_token = token; }
    /// OAuth 2 refresh token (secret).
    QString refreshToken() const { return m_refreshToken; }
    void setRefreshToken(const QString &token) { m_refreshToken = token; }

private:
    QString m_driveName;
    int m_driveType = GoogleDriveType;
    bool m_autoLogOut = false;
    int m_inactiveHoursLogOut = 0;
    bool m_showInContentBrowser = true;
    QString m_token;
    QString m_refreshToken;
    CloudDrive *m_drive = nullptr;
    std::function<void(CloudDrive *)> m_destroyDrive;
};
