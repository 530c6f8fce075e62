#pragma once

#include <QPixmap>
#include <QString>

#include <memory>

/// A registered user of the account service, as the client knows it.
struct Account
{
    qint64 id = 0;
    QString name;
    /// The user's picture; null when none was fetched.
    QPixmap profileImage;
};

using AccountPtr = std::shared_ptr<Account>;
