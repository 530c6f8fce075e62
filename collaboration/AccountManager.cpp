#include "collaboration/AccountManager.h"

#include "app/MetaTypeRegistry.h"

#include <QMetaType>

namespace {

// The account travels in queued signals of the account client.
void registerAccountTypes()
{
    qRegisterMetaType<AccountPtr>("AccountPtr");
}

const MetaTypeRegistration registration(registerAccountTypes);

} // namespace

AccountManager *AccountManager::instance()
{
    static AccountManager *manager = new AccountManager(nullptr);
    return manager;
}

void AccountManager::setCurrentAccount(AccountPtr account)
{
    if (!account) {
        logout();
        return;
    }
    m_account = std::move(account);
}

void AccountManager::setProfileImage(AccountPtr account, const QPixmap &image)
{
    if (!account)
        return;
    account->profileImage = image;
    emit profileImageSuccess(image, account);
}

void AccountManager::logout()
{
    if (!m_account)
        return;
    m_account.reset();
    emit logoutSuccess();
}
