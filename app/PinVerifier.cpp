#include "app/PinVerifier.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

const QString kKdfName = QStringLiteral("pbkdf2-sha256");
constexpr int kHashBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kMinRounds = 1000;
constexpr int kMaxRounds = 1000000;
constexpr int kMinSaltBytes = 8;
constexpr int kMaxSaltBytes = 64;

// Compares two byte strings of equal length without stopping at the first
// difference, so the time taken tells nothing about where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

bool PinVerifier::isFourDigits(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QByteArray PinVerifier::derive(const QString &pin, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, rounds, kHashBytes);
}

PinVerifier PinVerifier::make(const QString &pin)
{
    PinVerifier verifier;
    if (pin.isEmpty())
        return verifier;
    quint32 words[kSaltBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    verifier.m_salt = QByteArray(reinterpret_cast<const char *>(words), kSaltBytes);
    verifier.m_rounds = defaultRounds;
    verifier.m_hash = derive(pin, verifier.m_salt, defaultRounds);
    verifier.m_fourDigits = isFourDigits(pin);
    return verifier;
}

PinVerifier PinVerifier::fromJson(const QJsonObject &record)
{
    PinVerifier verifier;
    if (record.value(QLatin1String("kdf")).toString() != kKdfName)
        return verifier;
    const int rounds = record.value(QLatin1String("rounds")).toInt();
    const QByteArray salt = QByteArray::fromBase64(record.value(QLatin1String("salt")).toString().toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray hash = QByteArray::fromBase64(record.value(QLatin1String("hash")).toString().toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (rounds < kMinRounds || rounds > kMaxRounds || salt.size() < kMinSaltBytes || salt.size() > kMaxSaltBytes
        || hash.size() != kHashBytes)
        return verifier;
    verifier.m_salt = salt;
    verifier.m_hash = hash;
    verifier.m_rounds = rounds;
    verifier.m_fourDigits = record.value(QLatin1String("fourDigits")).toBool();
    return verifier;
}

QJsonObject PinVerifier::toJson() const
{
    if (!isValid())
        return {};
    QJsonObject record;
    record.insert(QStringLiteral("kdf"), kKdfName);
    record.insert(QStringLiteral("rounds"), m_rounds);
    record.insert(QStringLiteral("salt"), QString::fromLatin1(m_salt.toBase64()));
    record.insert(QStringLiteral("hash"), QString::fromLatin1(m_hash.toBase64()));
    record.insert(QStringLiteral("fourDigits"), m_fourDigits);
    return record;
}

bool PinVerifier::matches(const QString &pin) const
{
    if (!isValid() || pin.isEmpty())
        return false;
    return sameBytes(derive(pin, m_salt, m_rounds), m_hash);
}
