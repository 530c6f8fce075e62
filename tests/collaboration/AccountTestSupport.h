#pragma once

// Shared pieces of the account tests: the users the fake service starts with,
// a translator that marks every text of the account contexts, a recorder of
// every outcome signal of the manager, and an injected reconnect timer.

#include "AccountFakes.h"

#include "collaboration/AccountManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <vector>

namespace AccountTests {

inline const QString annaEmail = QStringLiteral("anna.berg@school.test");
inline const QString annaPassword = QStringLiteral("goldfinch7");
constexpr qint64 annaId = 7;
inline const QString benEmail = QStringLiteral("ben.ott@school.test");
inline const QString benPassword = QStringLiteral("kestrel-8");
constexpr qint64 benId = 8;

/// Anna (7) has the contacts Cleo (4), Dan (5) and Eli (6) and one pending
/// request (31) from Fay (9); Ben (8) has the contact Gus (10).
inline QJsonObject users()
{
    auto user = [](qint64 id, const QString &email, const QString &password, const QString &first,
                   const QString &last) {
        return QJsonObject{{"id", id}, {"email", email}, {"password", password}, {"first_name", first},
                           {"last_name", last}};
    };
    return QJsonObject{
        {"users", QJsonArray{user(annaId, annaEmail, annaPassword, "Anna", "Berg"),
                             user(benId, benEmail, benPassword, "Ben", "Ott"),
                             user(4, "cleo@school.test", "x-cleo-pass", "Cleo", "Rivers"),
                             user(5, "dan@school.test", "x-dan-pass", "Dan", "Moss"),
                             user(6, "eli@school.test", "x-eli-pass", "Eli", "Stone"),
                             user(9, "fay@school.test", "x-fay-pass", "Fay", "Lund"),
                             user(10, "gus@school.test", "x-gus-pass", "Gus", "Hale")}},
        {"contacts", QJsonArray{QJsonArray{annaId, 4}, QJsonArray{annaId, 5}, QJsonArray{annaId, 6},
                                QJsonArray{benId, 10}}},
        {"requests", QJsonArray{QJsonObject{{"id", 31}, {"from", 9}, {"to", annaId}}}},
    };
}

/// Marks every text of the account contexts as "<context>|text", so a test
/// sees which context a text was looked up in.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QStringList contexts = {"AccountManager", "LoginDialog", "RegisterDialog", "ContactListDialog"};
        if (!sourceText || !*sourceText || !contexts.contains(QLatin1String(context)))
            return QString();
        return QLatin1String(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
    }
};

/// The text `source` as the marking translator gives it in "AccountManager".
inline QString marked(const QString &source)
{
    return QStringLiteral("AccountManager|") + source;
}

/// Counts every outcome signal of a manager, by name.
class Outcomes : public QObject
{
public:
    explicit Outcomes(AccountManager *manager)
    {
        auto count = [this](const char *name) { return [this, name] { names.append(QLatin1String(name)); }; };
        connect(manager, &AccountManager::loginSuccess, this, count("loginSuccess"));
        connect(manager, &AccountManager::logoutSuccess, this, count("logoutSuccess"));
        connect(manager, &AccountManager::signupSuccess, this, count("signupSuccess"));
        connect(manager, &AccountManager::uploadProfileImageSuccess, this, count("uploadProfileImageSuccess"));
        connect(manager, &AccountManager::profileImageSuccess, this, count("profileImageSuccess"));
        connect(manager, &AccountManager::listContactsSuccess, this, count("listContactsSuccess"));
        connect(manager, &AccountManager::deleteContactSuccess, this, count("deleteContactSuccess"));
        connect(manager, &AccountManager::contactRequestSuccess, this, count("contactRequestSuccess"));
        connect(manager, &AccountManager::pendingRequestsSuccess, this, count("pendingRequestsSuccess"));
        connect(manager, &AccountManager::acceptRequestSuccess, this, count("acceptRequestSuccess"));
        connect(manager, &AccountManager::rejectRequestSuccess, this, count("rejectRequestSuccess"));
        connect(manager, &AccountManager::requestFailed, this, [this](AccountRequestType type, const QString &message) {
            names.append(QStringLiteral("requestFailed"));
            failedType = type;
            messages.append(message);
        });
    }

    QStringList names;
    QStringList messages;
    AccountRequestType failedType = AccountRequestType::LoginRequest;
};

/// The reconnect timer the tests fire themselves.
class ManualTimers
{
public:
    struct Timer
    {
        int ms;
        QPointer<QObject> context;
        std::function<void()> fire;
    };

    AccountManager::TimerStarter starter()
    {
        return [this](int ms, QObject *context, std::function<void()> fire) {
            delays.append(ms);
            timers.push_back({ms, context, std::move(fire)});
        };
    }
    /// Timers whose context is still alive.
    int pending() const
    {
        int n = 0;
        for (const Timer &timer : timers)
            n += timer.context ? 1 : 0;
        return n;
    }
    /// Fires every pending timer once.
    void fire()
    {
        std::vector<Timer> due;
        due.swap(timers);
        for (Timer &timer : due) {
            if (timer.context)
                timer.fire();
        }
    }

    std::vector<Timer> timers;
    /// The delay of every timer started, in order.
    QList<int> delays;
};

} // namespace AccountTests
