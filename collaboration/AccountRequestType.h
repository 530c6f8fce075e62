#pragma once

#include <QMetaType>

/// The account service request that failed (AccountManager::requestFailed),
/// in the order of the requests.
enum class AccountRequestType {
    LoginRequest = 0,
    SignupRequest = 1,
    UploadImageRequest = 2,
    ProfileImageRequest = 3,
    ListContactsRequest = 4,
    DeleteContactRequest = 5,
    SendContactRequest = 6,
    PendingContactRequests = 7,
    AcceptContactRequest = 8,
    RejectContactRequest = 9,
};

Q_DECLARE_METATYPE(AccountRequestType)
