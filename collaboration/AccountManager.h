#pragma once

#include "collaboration/Account.h"

#include <QObject>
#include <QPixmap>

/// The process-wide client of the account service: holds the logged-in
/// account and tells listeners when its picture arrived or it logged out.
/// Talking to the service comes with the account client; until then an
/// account is held through setCurrentAccount(). GUI thread only.
class AccountManager : public QObject
{
    Q_OBJECT

public:
    /// Made on first use, lives until the process ends.
    static AccountManager *instance();

    AccountPtr currentAccount() const { return m_account; }
    bool isLoggedIn() const { return m_account != nullptr; }
    /// Holds `account` as the logged-in one (null logs out).
    void setCurrentAccount(AccountPtr account);
    /// Gives the held account `image` (when `account` is it) and reports it.
    void setProfileImage(AccountPtr account, const QPixmap &image);
    /// Lets go of the account; emits logoutSuccess when one was held.
    void logout();

signals:
    void profileImageSuccess(QPixmap image, AccountPtr account);
    void logoutSuccess();

private:
    using QObject::QObject;
    AccountPtr m_account;
};
