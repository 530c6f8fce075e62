#pragma once

#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QString>

#include <memory>

struct Account;
using AccountPtr = std::shared_ptr<Account>;

/// One user of the account service: the logged-in user, one of their
/// contacts, the sender of a contact request, or the form of a sign-up.
/// Passed around as AccountPtr (std::make_shared<Account>()).
struct Account
{
    QString firstName;
    QString lastName;
    /// The log-in name.
    QString email;
    /// The circular 80 x 80 avatar; null until it was downloaded.
    QPixmap profileImage;
    /// Set only on the record of a sign-up form, never on records made from
    /// the service's replies.
    QString password;
    /// The logged-in user's authentication token; it lives in memory only.
    QString token;
    /// The user's id; 0 when the service gave none.
    qint64 id = 0;
    /// The id of a pending contact request (senders only); 0 when none.
    int requestId = 0;
    /// A contact is online (set by the call relay's presence lines).
    bool online = false;
    /// The user's contacts; filled only on the logged-in user's own record.
    QList<AccountPtr> contacts;

    /// firstName, one blank, lastName.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
    /// The first contact whose id is `contactId`, or null.
    AccountPtr contactById(qint64 contactId) const
    {
        for (const AccountPtr &contact : contacts) {
            if (contact && contact->id == contactId)
                return contact;
        }
        return nullptr;
    }
};

Q_DECLARE_METATYPE(AccountPtr)
